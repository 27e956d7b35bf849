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

    def do_GET(self):
        rule = rules().get(self.path)
        if rule is None:
            return super().do_GET()
        if rule[0] == "status":
            self.send_response(int(rule[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif rule[0] == "short":
            with open(os.path.join(folder, self.path.lstrip("/")), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif rule[0] == "slow":
            with open(os.path.join(folder, self.path.lstrip("/")), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            step = max(1, len(data) // 60)
            for at in range(0, len(data), step):
                self.wfile.write(data[at:at + step])
                self.wfile.flush()
                time.sleep(0.05)
        elif rule[0] == "trickle":
            # Never silent, but a byte every 0.1 s.
            with open(os.path.join(folder, self.path.lstrip("/")), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for at in range(len(data)):
                    self.wfile.write(data[at:at + 1])
                    self.wfile.flush()
                    time.sleep(0.1)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif rule[0] == "huge":
            # 1 GiB announced and sent for as long as the client reads.
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            chunk = b"\0" * 65536
            try:
                for _ in range((1 << 30) // len(chunk)):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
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
