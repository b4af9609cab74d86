#!/usr/bin/env python3
"""A small HTTP/1.1 server for the network tests. Loopback only.

Every response is described by the request's query parameters, so a test needs no set-up
beyond starting the server:

  status=N          status code (default 200)
  ctype=TEXT        Content-Type (default "text/html"; "none" sends no Content-Type)
  header=Name:Value extra response header (repeatable)
  cookie=TEXT       a Set-Cookie header (repeatable)
  location=URL      a Location header
  chain=N           N > 0: a 302 (or rstatus=...) to the same URL with chain=N-1;
                    N = 0: the response described by the other parameters
  rstatus=N         the status of the chain's redirects
  body=TEXT         the body (default "ok")
  size=N            a generated body of N bytes (fill=C, default "a"); wins over body
  file=PATH         the body read from a file
  echo=1            the body is the request as JSON: {"method", "path", "headers"}
  gzip=1            the body is gzip-compressed and sent with Content-Encoding: gzip
  cenc=TEXT         Content-Encoding to send instead ("none" for none)
  delay=MS          wait before the status line
  slow=MS           wait between 4 KiB pieces of the body
  endless=1         a chunked body that never ends (until the client goes away)
  chunked=1         send the body chunked instead of with Content-Length
  truncate=N        declare the full length but send only N bytes, then close
  loop=1            a 302 whose Location is the request's own path and query
  endlessheaders=1  a status line, then header lines without end (until the client goes away)
  bigheader=N       one extra header line whose value is N bytes

Start: http_test_server.py [--host 127.0.0.1] [--port 0] [--log FILE] [--port-file FILE]
The bound port is printed on standard output as one line once the server listens.
With --log, each request is appended to FILE as one JSON line (method, path, headers, and
the client's address and port as "peer").
"""

import argparse
import gzip
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit

LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "qae-test-server"
    sys_version = ""

    def log_message(self, fmt, *args):  # quiet
        pass

    def _headers_dict(self):
        out = {}
        for name, value in self.headers.items():
            out.setdefault(name, []).append(value)
        return out

    def _log(self):
        path = self.server.log_path
        if not path:
            return
        peer = "%s:%d" % (self.client_address[0], self.client_address[1])
        line = json.dumps({"method": self.command, "path": self.path, "headers": self._headers_dict(), "peer": peer})
        with LOG_LOCK, open(path, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def do_GET(self):
        self._log()
        try:
            self._respond()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    do_HEAD = do_GET
    do_POST = do_GET
    do_PUT = do_GET

    def _respond(self):
        parts = urlsplit(self.path)
        q = parse_qs(parts.query, keep_blank_values=True)

        def one(name, default=None):
            return q[name][-1] if name in q else default

        if "delay" in q:
            time.sleep(int(one("delay")) / 1000.0)

        if one("loop") == "1":
            self.send_response(302)
            self.send_header("Location", self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        if one("endlessheaders") == "1":
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            line = b"X-Filler: " + b"f" * 1000 + b"\r\n"
            while True:
                self.wfile.write(line * 64)
                self.wfile.flush()

        chain = int(one("chain", "0"))
        if chain > 0:
            nq = {k: v for k, v in q.items()}
            nq["chain"] = [str(chain - 1)]
            loc = parts.path + "?" + urlencode(nq, doseq=True)
            self.send_response(int(one("rstatus", "302")))
            self.send_header("Location", loc)
            for c in q.get("cookie", []):
                self.send_header("Set-Cookie", c)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        status = int(one("status", "200"))
        if "echo" in q:
            body = json.dumps({"method": self.command, "path": self.path, "headers": self._headers_dict()}).encode()
        elif "file" in q:
            with open(one("file"), "rb") as f:
                body = f.read()
        elif "size" in q:
            body = (one("fill", "a").encode() or b"a")[:1] * int(one("size"))
        else:
            body = one("body", "ok").encode("utf-8", "surrogateescape")

        cenc = one("cenc")
        if one("gzip") == "1":
            body = gzip.compress(body)
            if cenc is None:
                cenc = "gzip"

        self.send_response(status)
        ctype = one("ctype", "text/html")
        if ctype != "none":
            self.send_header("Content-Type", ctype)
        if cenc and cenc != "none":
            self.send_header("Content-Encoding", cenc)
        if "location" in q:
            self.send_header("Location", one("location"))
        for c in q.get("cookie", []):
            self.send_header("Set-Cookie", c)
        if "bigheader" in q:
            self.send_header("X-Big", "b" * int(one("bigheader")))
        for h in q.get("header", []):
            name, _, value = h.partition(":")
            self.send_header(name, value.strip())

        slow = int(one("slow", "0")) / 1000.0
        if one("endless") == "1":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            piece = b"x" * 4096
            while True:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(slow or 0.05)

        if one("chunked") == "1":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if self.command != "HEAD":
                for i in range(0, len(body), 65536):
                    piece = body[i:i + 65536]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    if slow:
                        self.wfile.flush()
                        time.sleep(slow)
                self.wfile.write(b"0\r\n\r\n")
            return

        self.send_header("Content-Length", str(len(body)))
        if "truncate" in q:
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: int(one("truncate"))])
            self.wfile.flush()
            self.close_connection = True
            return
        self.end_headers()
        if self.command == "HEAD":
            return
        if slow:
            for i in range(0, len(body), 4096):
                self.wfile.write(body[i:i + 4096])
                self.wfile.flush()
                time.sleep(slow)
        else:
            self.wfile.write(body)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--log", default="")
    ap.add_argument("--port-file", default="")
    args = ap.parse_args()
    if ":" in args.host:
        Server.address_family = socket.AF_INET6
    srv = Server((args.host, args.port), Handler)
    srv.log_path = args.log
    port = srv.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        import os
        os.rename(args.port_file + ".tmp", args.port_file)
    print(port, flush=True)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
