#!/usr/bin/env python3
"""Times kvscan with hash signatures, and clamscan with the same lists; run by
bench/hash-bench.sh.

usage: hash_bench.py BIN_DIR WORK_DIR PLANTED RUNS

Every configuration runs RUNS times, interleaved with the others, and its best time
counts, so that the load of a shared machine hits every configuration alike.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_timing import best_load_seconds, best_read_crc_seconds, interleaved_best  # noqa: E402

bin_dir, work, planted, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
kvscan = os.path.join(bin_dir, "kvscan")
floor = os.path.join(bin_dir, "scan_floor")
clamscan = shutil.which("clamscan")
tree = os.path.join(work, "tree")
lists = os.path.join(work, "lists")


def found(out):
    return sorted(line.rsplit(": ", 1)[0] for line in out.splitlines() if line.endswith(" FOUND"))


LISTS = (("h10", "listed.hdb"), ("h100k", "h100k.hdb"), ("h100k-tree", "h100k-tree.hdb"))
configs = {}
for name, _ in LISTS:
    configs[("kvscan", name)] = [kvscan, "--db", os.path.join(work, name), "--jobs", "1", tree]
if clamscan:
    # Only the list is loaded, no other database; the tree holds no archives.
    for name, lst in LISTS:
        configs[("clamscan", name)] = [clamscan, "--no-summary", "--infected", "-r", "-d", os.path.join(lists, lst), tree]

best, outputs = interleaved_best(configs, runs)
detections = {key: found(out) for key, out in outputs.items()}

n_files = sum(len(f) for _, _, f in os.walk(tree))
print("machine: %d cores (os.cpu_count), shared with other work; best of %d interleaved runs" % (os.cpu_count(), runs))
print("tree: %d files, %d planted (sampled) and 10 listed by their MD5" % (n_files, planted))
k10, k100k, ktree = (best[("kvscan", n)] for n, _ in LISTS)
print("kvscan --jobs 1, 10 hash signatures: %.3f s; 100,000 of random sizes (1 B to 64 MiB): %.3f s; "
      "ratio %.2fx (target 1.15x)" % (k10, k100k, k100k / k10))
print("kvscan --jobs 1, 100,000 with sizes from the tree's own range (a third of its files hashed): %.3f s; "
      "ratio %.2fx" % (ktree, ktree / k10))
if clamscan:
    c10, c100k, ctree = (best[("clamscan", n)] for n, _ in LISTS)
    print("clamscan, the same .hdb lists alone: 10: %.3f s, 100,000: %.3f s, 100,000 of the tree's range: %.3f s"
          % (c10, c100k, ctree))
    print("kvscan / clamscan: 10: %.3fx, 100,000: %.3fx, the tree's range: %.3fx" % (k10 / c10, k100k / c100k, ktree / ctree))
else:
    print("clamscan: not installed, left out")


empty = os.path.join(work, "empty")
open(empty, "w").close()
hash_file = os.path.join(work, "h1m", "TarvelDbHash.dat")
load1m = best_load_seconds(kvscan, os.path.join(work, "h1m"), empty, runs)
load10 = best_load_seconds(kvscan, os.path.join(work, "h10"), empty, runs)
readcrc = best_read_crc_seconds(floor, hash_file, runs)
print("load of 1,000,000 hash signatures (%.1f MB): %.4f s (with 10: %.4f s); one read + CRC of the file: %.4f s"
      % (os.path.getsize(hash_file) / 1e6, load1m, load10, readcrc))
print("load / (read + CRC), with the fixed start-up of the 10-signature load taken out: %.2fx (target 1.5x); whole: %.2fx"
      % ((load1m - load10) / readcrc, load1m / readcrc))

# kvscan must report the planted and the listed files and nothing else, the same with 10
# and with 100,000 hash signatures; clamscan the listed ones.
with open(os.path.join(lists, "listed.txt")) as f:
    listed = sorted(line.strip() for line in f)
planted_files = sorted(os.path.join(d, n) for d, _, names in os.walk(tree) for n in names if n.startswith("planted"))
expected = sorted(listed + planted_files)
for key, lines in detections.items():
    want = expected if key[0] == "kvscan" else listed
    if lines != want:
        sys.exit("bench: %s reports %d detections, expected %d" % (key, len(lines), len(want)))
print("detections: kvscan the %d planted and 10 listed files with either list; clamscan the 10 listed" % planted)
