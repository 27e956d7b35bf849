"""Programs run and timed, each configuration at its best of interleaved runs: shared by
the scan, hash and archive benchmarks."""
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
