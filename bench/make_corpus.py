#!/usr/bin/env python3
"""Generates the benchmark's scanned tree and its program-like virus samples.

usage: make_corpus.py OUT_DIR FILES SAMPLES PLANTED [SMALL_FILES]

OUT_DIR/tree     FILES files of mixed kinds and sizes in nested folders, PLANTED of them
                 copies of the first samples
OUT_DIR/small    SMALL_FILES files of 1 to 8 KiB in nested folders (when given), PLANTED
                 of them copies of the first samples
OUT_DIR/samples  SAMPLES program-like samples (a common executable header, then bytes of
                 their own), of realistic sizes
OUT_DIR/samples.lst  NAME=FILE lines for kvsig build --list
"""
import itertools
import math
import os
import random
import sys

out, files, samples, planted = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
small_files = int(sys.argv[5]) if len(sys.argv) > 5 else 0
rng = random.Random(20261218)


def log_uniform(lo, hi):
    return int(math.exp(rng.uniform(math.log(lo), math.log(hi))))


def program_header():
    # A DOS stub and a PE header, the same in every program apart from its time stamp.
    h = bytearray(1024)
    h[0:16] = b"MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00"
    h[0x3C:0x40] = (0x80).to_bytes(4, "little")
    stub = b"This program cannot be run in DOS mode.\r\r\n$"
    h[0x4E:0x4E + len(stub)] = stub
    h[0x80:0x88] = b"PE\x00\x00\xc0\x01\x04\x00"
    h[0x88:0x8C] = rng.getrandbits(32).to_bytes(4, "little")
    return bytes(h)


TEXT = bytes((b"abcdefghij klmnop\n" * 15)[:256])


def leaf_folders(root, levels):
    # The leaves of a three-level tree, made on disk; levels are (name, count) per level,
    # and the leaves are listed level by level in counting order.
    leaves = [os.path.join(root, *("%s%d" % (name, i) for (name, _), i in zip(levels, index)))
              for index in itertools.product(*(range(count) for _, count in levels))]
    for d in leaves:
        os.makedirs(d, exist_ok=True)
    return leaves


os.makedirs(os.path.join(out, "samples"), exist_ok=True)
kinds = ["Worm", "Trojan", "Virus", "Backdoor", "Spyware", "Dialer"]
with open(os.path.join(out, "samples.lst"), "w") as lst:
    sample_bytes = []
    for i in range(samples):
        size = log_uniform(8 * 1024, 128 * 1024)
        data = program_header() + rng.randbytes(size - 1024)
        path = os.path.join(out, "samples", "s%05d.exe" % i)
        with open(path, "wb") as f:
            f.write(data)
        if i < planted:
            sample_bytes.append(data)
        lst.write("%s.Fam%03d.%s=%s\n" % (kinds[i % 6], i // 26 % 1000, chr(97 + i % 26), path))

folders = leaf_folders(os.path.join(out, "tree"), [("dir", 8), ("sub", 6), ("leaf", 3)])
for i in range(files):
    folder = folders[i % len(folders)]
    if i < planted:
        name, data = "planted%d.exe" % i, sample_bytes[i]
    else:
        kind = rng.random()
        if kind < 0.05:
            data = rng.randbytes(rng.randrange(0, 64))
            name = "tiny%d.dat" % i
        elif kind < 0.35:
            data = program_header() + rng.randbytes(log_uniform(2048, 256 * 1024))
            name = "prog%d.%s" % (i, "exe" if kind < 0.25 else "dll")
        elif kind < 0.70:
            data = rng.randbytes(log_uniform(64, 8192)).translate(TEXT)
            name = "text%d.txt" % i
        else:
            data = rng.randbytes(log_uniform(64, 128 * 1024))
            name = "data%d.bin" % i
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)

if small_files:
    small_folders = leaf_folders(os.path.join(out, "small"), [("d", 10), ("s", 10), ("l", 5)])
    for i in range(small_files):
        folder = small_folders[i % len(small_folders)]
        if i < planted:
            name, data = "planted%d.exe" % i, sample_bytes[i]
        elif i % 3 == 0:
            name, data = "prog%d.exe" % i, program_header() + rng.randbytes(rng.randrange(0, 7 * 1024))
        else:
            name, data = "file%d.txt" % i, rng.randbytes(rng.randrange(1024, 8 * 1024)).translate(TEXT)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
