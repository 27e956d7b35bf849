#!/usr/bin/env python3
"""Time from a file's close to its bubble on a booted handset: writes N infected files into
the store one after the other, each closed before the clock starts, and asks the shell for
its screen state until the bubble naming the file shows. Prints p50 and p99 in ms.

    bubble_latency.py RUN_FOLDER STORE_FOLDER SAMPLE_FILE COUNT
"""
import json
import os
import socket
import sys
import time


def ask(path, request):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        s.sendall((json.dumps(request) + "\n").encode())
        data = b""
        while True:
            chunk = s.recv(1 << 16)
            if not chunk:
                raise RuntimeError("the shell closed the connection")
            data += chunk
            while b"\n" in data:
                line, data = data.split(b"\n", 1)
                message = json.loads(line)
                if message.get("reply"):
                    return message


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    run, store, sample, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    shell = os.path.join(run, "shell.sock")
    content = open(sample, "rb").read()
    latencies = []
    for i in range(count):
        name = "bench%03d.com" % i
        with open(os.path.join(store, "My Documents", name), "wb") as f:
            f.write(content)
        start = time.perf_counter()
        deadline = start + 10
        while True:
            state = ask(shell, {"op": "screen", "seq": 1})["state"]
            if any(name in b.get("html", "") for b in state.get("bubbles", [])):
                latencies.append((time.perf_counter() - start) * 1000)
                break
            if time.perf_counter() > deadline:
                sys.exit("no bubble for %s within 10 s" % name)
        ask(shell, {"op": "input", "tap": "cmd:10", "seq": 2})
    print("files %d  p50 %.1f ms  p99 %.1f ms  max %.1f ms" %
          (count, percentile(latencies, 50), percentile(latencies, 99), max(latencies)))


if __name__ == "__main__":
    main()
