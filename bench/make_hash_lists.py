#!/usr/bin/env python3
"""Writes the hash lists of the hash benchmark; run by bench/hash-bench.sh.

usage: make_hash_lists.py TREE OUT_DIR

OUT_DIR/listed.hdb   MD5:SIZE:NAME lines of 10 files of the tree (found in every run)
OUT_DIR/h100k.hdb    those 10 and 99,990 lines of random digests and random sizes from 1 B
                     to 64 MiB, as a public list's sizes are unrelated to the scanned files
OUT_DIR/h100k-tree.hdb  the same with the sizes drawn from the tree's own range (1 B to its
                     largest file), so that about a third of its files share a size with
                     some entry and are hashed: the cost of hashing itself
OUT_DIR/h1m.hsb      1,000,000 lines: random SHA-256 digests and sizes, and every tenth one
                     an MD5 line (a list as public sets mix them), for the load
"""
import hashlib
import os
import random
import sys

tree, out = sys.argv[1], sys.argv[2]
rng = random.Random(20270103)
os.makedirs(out, exist_ok=True)

files = sorted(os.path.join(d, f) for d, _, names in os.walk(tree) for f in names)
largest = max(os.path.getsize(f) for f in files)
# Ten files of the tree, none of the planted ones, listed by their MD5.
chosen = [f for f in files if "planted" not in f and os.path.getsize(f) > 0][::len(files) // 10][:10]
listed = []
for i, f in enumerate(chosen):
    with open(f, "rb") as fh:
        listed.append("%s:%d:Hash.Bench.f%d\n" % (hashlib.md5(fh.read()).hexdigest(), os.path.getsize(f), i))
with open(os.path.join(out, "listed.hdb"), "w") as f:
    f.writelines(listed)
with open(os.path.join(out, "listed.txt"), "w") as f:
    f.writelines(p + "\n" for p in chosen)

for name, top in (("h100k.hdb", 64 << 20), ("h100k-tree.hdb", largest)):
    with open(os.path.join(out, name), "w") as f:
        f.writelines(listed)
        for i in range(100000 - len(listed)):
            f.write("%032x:%d:Random.Md5.r%d\n" % (rng.getrandbits(128), rng.randint(1, top), i))

with open(os.path.join(out, "h1m.hsb"), "w") as f:
    for i in range(1000000):
        if i % 10 == 0:
            f.write("%032x:%d:Load.Md5.m%d\n" % (rng.getrandbits(128), rng.randint(1, 1 << 24), i))
        else:
            f.write("%064x:%d:Load.Sha256.s%d\n" % (rng.getrandbits(256), rng.randint(1, 1 << 24), i))
print("tree: %d files, largest %d bytes" % (len(files), largest))
