"""Programs run and timed, each configuration at its best of interleaved runs: shared by
the scan, hash and archive benchmarks."""
import json
import subprocess
import sys
import time


def timed(cmd, ok=(0, 1)):
    """(seconds, stdout) of one run of `cmd`; the benchmark stops when it exits otherwise."""
    start = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if p.returncode not in ok:
        sys.exit("bench: %s failed (%d): %s" % (" ".join(cmd), p.returncode, p.stderr.decode()[-500:]))
    return seconds, p.stdout.decode("utf-8", "replace")


def interleaved_best(configs, runs, keeps_output=lambda key: True):
    """Runs every configuration of `configs` (key -> command) once to warm the page cache,
    then `runs` times interleaved with the others, so that the load of a shared machine
    hits them alike. Returns the best time of each and the output of its first timed run
    (for the keys that `keeps_output` accepts)."""
    for cmd in configs.values():
        timed(cmd)
    best, outputs = {}, {}
    for _ in range(runs):
        for key, cmd in configs.items():
            seconds, out = timed(cmd)
            best[key] = min(best.get(key, seconds), seconds)
            if keeps_output(key):
                outputs.setdefault(key, out)
    return best, outputs


def best_load_seconds(kvscan, db, empty, runs):
    """The shortest database load kvscan reports for the database folder `db` over
    max(runs, 5) scans of the empty file `empty`."""
    values = []
    for _ in range(max(runs, 5)):
        _, out = timed([kvscan, "--db", db, "--json", empty])
        values.append(json.loads(out.splitlines()[-1])["summary"]["load_seconds"])
    return min(values)


def best_read_crc_seconds(floor, path, runs):
    """The shortest time the floor takes to read `path` and compute its CRC, over
    max(runs, 5) runs."""
    values = []
    for _ in range(max(runs, 5)):
        _, out = timed([floor, "--read-crc", path])
        values.append(float(out.split()[1]))
    return min(values)
