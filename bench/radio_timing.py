"""Requests to the handset's radio, one connection each, timed: shared by the call and SMS
benchmarks."""
import json
import socket
import time


def ask(path, request):
    """Sends `request` as one line to the radio's socket at `path`; returns the time until
    the answer's line in ms, and the answer."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        start = time.perf_counter()
        s.sendall((json.dumps(request) + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
        return (time.perf_counter() - start) * 1000, json.loads(reply)


def summary(times):
    """The p50, p99 and largest of `times` (ms), in the line verdict.sh reads."""
    times = sorted(times)
    return "p50 %.2f ms, p99 %.2f ms, max %.2f ms" % (
        times[len(times) // 2], times[int(len(times) * 0.99) - 1], times[-1])
