#!/usr/bin/env python3
"""The update server of the upgrade scenarios: serves a folder on 127.0.0.1 and, for the
paths named in a rules file read at each request, answers with an error status, a body
cut short of its announced length, a body sent slowly, a byte at a time, a body of 1 GiB,
or silence.

usage: update_server.py FOLDER PORTFILE RULES
RULES holds lines "PATH status CODE", "PATH short", "PATH slow", "PATH trickle",
"PATH huge" or "PATH silent".
"""
import http.server
import os
import socketserver
import sys
import time

folder, port_file, rules_file = sys.argv[1:4]


def rules():
    found = {}
    try:
        with open(rules_file) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2:
                    found[parts[0]] = parts[1:]
    except FileNotFoundError:
        pass
    return found


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def log_message(self, fmt, *args):
        sys.stderr.write("%s\n" % (fmt % args))

    def served(self):
        """The bytes of the requested file."""
        with open(os.path.join(folder, self.path.lstrip("/")), "rb") as f:
            return f.read()

    def send_body(self, length, pieces, pause=0.0, end=True):
        """Answers 200 with `length` bytes announced and sends the pieces, pausing after
        each, for as long as the client reads; with `end`, the connection ends after it."""
        self.send_response(200)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        try:
            for piece in pieces:
                self.wfile.write(piece)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass
        if end:
            self.close_connection = True

    def do_GET(self):
        rule = rules().get(self.path)
        if rule is None:
            return super().do_GET()
        if rule[0] == "status":
            self.send_response(int(rule[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif rule[0] == "short":
            data = self.served()
            self.send_body(len(data), [data[: len(data) // 2]])
        elif rule[0] == "slow":
            data = self.served()
            step = max(1, len(data) // 60)
            self.send_body(len(data), (data[at:at + step] for at in range(0, len(data), step)), 0.05, end=False)
        elif rule[0] == "trickle":
            # Never silent, but a byte every 0.1 s.
            data = self.served()
            self.send_body(len(data), (data[at:at + 1] for at in range(len(data))), 0.1)
        elif rule[0] == "huge":
            # 1 GiB announced and sent for as long as the client reads.
            chunk = b"\0" * 65536
            self.send_body(1 << 30, (chunk for _ in range((1 << 30) // len(chunk))))
        elif rule[0] == "silent":
            time.sleep(60)
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
