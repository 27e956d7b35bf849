#!/usr/bin/env python3
"""Times kvscan against the floor side by side; run by bench/scan-bench.sh.

usage: scan_bench.py BIN_DIR WORK_DIR PLANTED RUNS

Every configuration runs RUNS times, interleaved with the others, and its best time
counts, so that the load of a shared machine hits every configuration alike.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_timing import best_load_seconds, best_read_crc_seconds, interleaved_best  # noqa: E402

bin_dir, work, planted, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
cores = os.cpu_count() or 1
jobs = sorted({1, 2, 4, 8, cores})
kvscan = os.path.join(bin_dir, "kvscan")
floor = os.path.join(bin_dir, "scan_floor")


def found(out):
    return [line for line in out.splitlines() if line.endswith(" FOUND")]


def count_files(tree):
    return sum(len(f) for _, _, f in os.walk(tree))


configs = {}
for tree in ("tree", "small"):
    path = os.path.join(work, tree)
    for n in jobs:
        configs[(tree, "floor", n)] = [floor, "--threads", str(n), path]
        configs[(tree, "kvscan", n)] = [kvscan, "--db", os.path.join(work, "db10k"), "--jobs", str(n), path]
# The fixed cost of a process (start-up, loading its libraries, the database load): an
# empty folder.
empty_dir = os.path.join(work, "empty-folder")
os.makedirs(empty_dir, exist_ok=True)
for n in jobs:
    configs[("empty", "floor", n)] = [floor, "--threads", str(n), empty_dir]
    configs[("empty", "kvscan", n)] = [kvscan, "--db", os.path.join(work, "db10k"), "--jobs", str(n), empty_dir]
for db in ("db10", "db100k"):
    configs[("tree", db, 1)] = [kvscan, "--db", os.path.join(work, db), "--jobs", "1", os.path.join(work, "tree")]

best, outputs = interleaved_best(configs, runs, lambda key: key[1] != "floor" and key[0] != "empty")
detections = {key: found(out) for key, out in outputs.items()}

print("machine: %d cores (os.cpu_count), shared with other work; best of %d interleaved runs" % (cores, runs))
for tree, label in (("tree", "mixed tree"), ("small", "small-file tree")):
    n_files = count_files(os.path.join(work, tree))
    print()
    print("%s: %d files" % (label, n_files))
    print("%-6s %12s %12s %12s %10s %14s" % ("jobs", "floor s", "kvscan s", "files/s", "kv/floor", "start-up out"))
    for n in jobs:
        f, k = best[(tree, "floor", n)], best[(tree, "kvscan", n)]
        f0, k0 = best[("empty", "floor", n)], best[("empty", "kvscan", n)]
        print("%-6d %12.3f %12.3f %12.0f %9.2fx %13.2fx" % (n, f, k, n_files / k, k / f, (k - k0) / (f - f0)))
    print("targets: jobs 1 <= 1.2x, jobs 8 <= 1.6x the floor with as many threads (whole runs);")
    print("'start-up out': the same with each program's run on an empty folder taken out")

print()
print("start-up, an empty folder, jobs 1: floor %.4f s, kvscan %.4f s (process start, its libraries, the"
      " 10,000-signature load)" % (best[("empty", "floor", 1)], best[("empty", "kvscan", 1)]))
s10, s10k, s100k = best[("tree", "db10", 1)], best[("tree", "kvscan", 1)], best[("tree", "db100k", 1)]
print()
print("signatures, mixed tree, jobs 1: 10: %.3f s, 10,000: %.3f s, 100,000: %.3f s" % (s10, s10k, s100k))
print("100,000 / 10 signatures, whole scan: %.2fx (target 1.15x)" % (s100k / s10))

empty = os.path.join(work, "empty")
open(empty, "w").close()


load100k = best_load_seconds(kvscan, os.path.join(work, "db100k"), empty, runs)
load10 = best_load_seconds(kvscan, os.path.join(work, "db10"), empty, runs)
readcrc = best_read_crc_seconds(floor, os.path.join(work, "db100k", "TarvelDb.dat"), runs)
print("load of 100,000 signatures: %.4f s (10 signatures: %.4f s); one read + CRC of the file: %.4f s"
      % (load100k, load10, readcrc))
print("load / (read + CRC): %.2fx (target 1.5x), with the fixed start-up of a 10-signature load taken out: %.2fx"
      % (load100k / readcrc, (load100k - load10) / readcrc))

# Every run must report the planted files and nothing else, and the same in every run.
reference = {}
for key, lines in detections.items():
    tree = key[0]
    if len(lines) != planted or any(not re.search(r"/planted\d+\.exe: ", l) for l in lines):
        sys.exit("bench: %s reports %d detections, expected exactly the %d planted files" % (key, len(lines), planted))
    if key[1] == "kvscan":
        if reference.setdefault(tree, lines) != lines:
            sys.exit("bench: %s changes the detections or their order" % (key,))
print()
print("detections: the %d planted files in every run, in the same order with every --jobs" % planted)

probe = os.path.join(bin_dir, "memory_probe")
if os.path.exists(probe):
    print()
    subprocess.run([probe, os.path.join(work, "memory")], check=True)
