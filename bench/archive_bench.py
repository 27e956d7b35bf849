#!/usr/bin/env python3
"""Times kvscan on archives against the libarchive floor and clamscan; run by
bench/archive-bench.sh.

usage: archive_bench.py BIN_DIR WORK_DIR RUNS

Every configuration runs RUNS times, interleaved with the others, and its best time
counts, so that the load of a shared machine hits every configuration alike. Peak memory
is each child's own maximum resident set, from wait4.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_timing import interleaved_best  # noqa: E402

bin_dir, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
cores = os.cpu_count() or 1
kvscan = os.path.join(bin_dir, "kvscan")
floor = os.path.join(bin_dir, "archive_floor")
clamscan = shutil.which("clamscan")
tree = os.path.join(work, "tree")
db = os.path.join(work, "db")


def peak(cmd):
    """(seconds, peak KiB, stdout) of one run, measured on the child alone."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 2)
        out = os.open(os.path.join(work, "peak.out"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        os.dup2(out, 1)
        os.execv(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    with open(os.path.join(work, "peak.out")) as f:
        return seconds, usage.ru_maxrss, f.read()


def found(out):
    return sorted(line for line in out.splitlines() if line.endswith(" FOUND"))


configs = {
    ("floor", 1): [floor, "--threads", "1", tree],
    ("kvscan", 1): [kvscan, "--db", db, "--jobs", "1", tree],
    ("floor", cores): [floor, "--threads", str(cores), tree],
    ("kvscan", cores): [kvscan, "--db", db, "--jobs", str(cores), tree],
}
if clamscan:
    # clamscan opens archives by default; its database is the samples' hash list.
    configs[("clamscan", 1)] = [clamscan, "--no-summary", "-d", os.path.join(work, "samples.hdb"), "-r", tree]

best, outputs = interleaved_best(configs, runs)

print("machine: %d cores (os.cpu_count), shared with other work; best of %d interleaved runs" % (cores, runs))
print(outputs[("floor", 1)].strip())
print()
print("%-10s %6s %10s %10s" % ("program", "jobs", "seconds", "x floor"))
for (name, jobs), seconds in best.items():
    f = best[("floor", jobs)]
    print("%-10s %6d %10.3f %9.2fx" % (name, jobs, seconds, seconds / f))
ratio = best[("kvscan", 1)] / best[("floor", 1)]
print("kvscan --jobs 1 against the floor on one thread: %.2fx, bound 1.3x: %s" % (ratio, "met" if ratio <= 1.3 else "missed"))
kv = found(outputs[("kvscan", 1)])
print("kvscan found %d: %s" % (len(kv), ", ".join(line.split(": ")[0].replace(tree + "/", "") for line in kv)))
if clamscan:
    cl = found(outputs[("clamscan", 1)])
    print("clamscan found %d: %s" % (len(cl), ", ".join(line.split(": ")[0].replace(tree + "/", "") for line in cl)))
    print("clamscan against kvscan --jobs 1: %.2fx the time" % (best[("clamscan", 1)] / best[("kvscan", 1)]))
else:
    print("clamscan is not installed: no comparison")

print()
print("a gibibyte of zeros (peak resident memory of the scanning process alone):")
for bomb in ("zeros.zip", "zeros.gz"):
    path = os.path.join(work, "bomb", bomb)
    seconds, kib, out = peak([kvscan, "--db", db, "--json", path])
    skips = [line for line in out.splitlines() if '"skipped"' in line]
    print("  %-9s %8d bytes on disk: %.3f s, peak %.1f MiB; %s" % (bomb, os.path.getsize(path), seconds, kib / 1024.0,
                                                                  skips[0] if skips else "no skip reported"))
seconds, kib, _ = peak([kvscan, "--db", db, "--jobs", "1", tree])
print("  for scale, the tree with --jobs 1: %.3f s, peak %.1f MiB" % (seconds, kib / 1024.0))
