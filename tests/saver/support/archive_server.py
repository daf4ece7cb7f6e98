#!/usr/bin/env python3
"""A small archive server for tests, bound to 127.0.0.1 only.

Usage: archive_server.py FOLDER
Serves FOLDER's files under /SOD_archive/, prints "PORT <n>" on standard
output once it listens, and ends when its standard input closes (the test
that started it went away) or after ten minutes at the latest. With
ARCHIVE_SERVER_BIND=::1 in the environment it listens on [::1] instead.

Control requests:
  /control?name=N&mode=M   how /SOD_archive/N answers from now on:
                           ok (default), 404, 500, hang (never answers),
                           break (sends half the file, then closes),
                           big (an endless body), redirect-ftp,
                           redirect-loop (a redirect to itself, for ever),
                           drip:S (the file one byte every S seconds),
                           endless-headers:S (a header line every S seconds,
                           never the end of the headers),
                           short-hold (claims more than it sends, then
                           keeps the connection open, silent),
                           signin (a network's sign-in page, status 200,
                           declared as text/html),
                           signin-plain (a sign-in page with no type
                           declared as HTML: text/plain and no planet),
                           html-system (the file itself, declared as
                           text/html), hold (says nothing until the
                           mode is changed, then answers as it says)
  /count?name=N            how many times /SOD_archive/N was asked for
  /count                   how many requests came in (other than these two kinds)
"""
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

root = sys.argv[1]
modes = {}
counts = {}
total = [0]
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        if url.path == "/control":
            with lock:
                modes[query["name"][0]] = query["mode"][0]
            return self.reply(200, b"ok")
        if url.path == "/count":
            with lock:
                n = counts.get(query["name"][0], 0) if "name" in query else total[0]
            return self.reply(200, str(n).encode())
        with lock:
            total[0] += 1
        prefix = "/SOD_archive/"
        if not url.path.startswith(prefix):
            return self.reply(404, b"not found")
        name = url.path[len(prefix):]
        with lock:
            counts[name] = counts.get(name, 0) + 1
            mode = modes.get(name, "ok")
        while mode == "hold":
            time.sleep(0.02)
            with lock:
                mode = modes.get(name, "ok")
        if mode == "hang":
            time.sleep(600)
            return
        if mode in ("404", "500"):
            return self.reply(int(mode), b"<html><body>Error page\nPlanet\n</body></html>\n")
        if mode in ("signin", "signin-plain"):
            page = (b"<!DOCTYPE html>\n<html><head><title>Welcome to Airport Wi-Fi</title></head>\n"
                    b"<body><form action=\"/login\">[Simulation Settings]\nG=1\n"
                    b"<input name=\"accept\"> Accept the terms</form></body></html>\n")
            kind = "text/html; charset=UTF-8" if mode == "signin" else "text/plain"
            return self.reply(200, page, [("Content-Type", kind)])
        if mode == "redirect-ftp":
            return self.reply(302, b"", [("Location", "ftp://127.0.0.1/" + name)])
        if mode == "redirect-loop":
            return self.reply(302, b"", [("Location", self.path)])
        if mode.startswith("endless-headers:"):
            interval = float(mode.split(":", 1)[1])
            self.send_response(200)
            try:
                for n in range(100000):
                    self.send_header(f"X-Padding-{n}", "x" * 20)
                    self.flush_headers()
                    time.sleep(interval)
            except OSError:
                pass
            self.close_connection = True
            return
        if mode == "big":
            self.send_response(200)
            self.end_headers()
            chunk = b"; padding line of a body that never ends\n" * 1000
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                return
        path = os.path.join(root, os.path.basename(name))
        if not os.path.isfile(path):
            return self.reply(404, b"not found")
        with open(path, "rb") as f:
            data = f.read()
        if mode == "break":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + 1000))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if mode.startswith("drip:"):
            interval = float(mode.split(":", 1)[1])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(interval)
            except OSError:
                pass
            self.close_connection = True
            return
        if mode == "short-hold":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + 1000))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(600)
            return
        if mode == "html-system":
            return self.reply(200, data, [("Content-Type", "Text/HTML")])
        return self.reply(200, data)


def main():
    bind = os.environ.get("ARCHIVE_SERVER_BIND", "127.0.0.1")
    if ":" in bind:
        class Server6(ThreadingHTTPServer):
            address_family = socket.AF_INET6
        server = Server6((bind, 0), Handler)
    else:
        server = ThreadingHTTPServer((bind, 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = time.time() + 600

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    while time.time() < deadline:
        time.sleep(1)
    os._exit(0)


main()
