#!/usr/bin/env python3
"""HTTP peer for the network tests.

Binds 127.0.0.1 on a port chosen by the system, prints "PORT <n>" and serves
scripted routes until it is killed. GET /xyz/Z/X/Y.png answers a 256 x 256 PNG of one
colour, xyz_colour(x, y, zoom); /xyz-headers the headers of the last such request. POST /upload answers a multipart form with its parts
as JSON; POST /upload-rejected answers 400. With --tls CERT KEY it speaks HTTPS.
"""
import email.parser
import functools
import email.policy
import gzip
import hashlib
import json
import os
import ssl
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import elevation_routes
import terrain_texture_routes

FILE_SIZE = 200 * 1024
FILE_BODY = bytes(i % 251 for i in range(FILE_SIZE))
LAST_MODIFIED = "Mon, 01 Jan 2024 00:00:00 GMT"

counter_lock = threading.Lock()
counters = {}

# Map tiles: a small PNG, and the most tile requests the server has had open at once.
TILE_PNG = bytes.fromhex("89504e470d0a1a0a") + b"tile" * 64
tiles_lock = threading.Lock()
tiles_open = 0
tiles_most_open = 0

# Coloured tiles (/xyz/Z/X/Y.png): one colour per tile, so a picture of the map names the tile under
# each pixel (see xyz_colour); the headers of the last such request, for /xyz-headers.
xyz_headers = ""

# Files under /static/ come from this folder when the test names one (the update tests' feeds);
# read at each request, so a test may change a file between requests.
STATIC_ROOT = os.environ.get("OBK_HTTP_STATIC_ROOT", "")

slow_lock = threading.Lock()
slow_open = set()


def xyz_colour(x, y, zoom):
    return ((x * 16 + 8) % 256, (y * 16 + 8) % 256, (zoom * 10 + 5) % 256)


@functools.lru_cache(maxsize=4096)
def solid_png(rgb, size=256):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * size
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    # A text chunk of 4 KiB: the size of a real tile, which the memory-bound tests need.
    padding = chunk(b"tEXt", b"Comment\x00" + b"x" * 4096)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + padding + chunk(b"IDAT", zlib.compress(row * size, 1))
            + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, status, body, content_type="application/octet-stream", extra=None, chunk=0, pause=0.0):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", LAST_MODIFIED)
        for key, value in (extra or {}).items():
            self.send_header(key, value)
        self.end_headers()
        if chunk <= 0:
            self.wfile.write(body)
            return
        # Several writes with short pauses, so the client sees progress in steps.
        for start in range(0, len(body), chunk):
            self.wfile.write(body[start:start + chunk])
            self.wfile.flush()
            time.sleep(pause)

    def do_GET(self):
        try:
            if elevation_routes.handle(self):
                return
            if terrain_texture_routes.handle(self, solid_png, xyz_colour):
                return
            self._route(self.path.split("?", 1)[0])
        except (BrokenPipeError, ConnectionResetError):
            # The client gave up (cancel, write failure): nothing to report.
            pass

    def do_POST(self):
        try:
            body = self._request_body()
            path = self.path.split("?", 1)[0]
            if path == "/upload":
                self._send(200, self._describe_form(body), "application/json")
            elif path == "/upload-rejected":
                self._send(400, b"rejected", "text/plain")
            else:
                self._send(404, b"not here", "text/plain")
        except (BrokenPipeError, ConnectionResetError):
            pass

    def _request_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", 0)))

    def _describe_form(self, body):
        # A multipart form as JSON, its parts in order: text fields with their values, files
        # with their name, type, size and SHA-256.
        head = f"Content-Type: {self.headers.get('Content-Type', '')}\r\n\r\n".encode()
        form = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        parts = []
        for part in form.iter_parts():
            name = part.get_param("name", header="content-disposition")
            payload = part.get_payload(decode=True) or b""
            filename = part.get_filename()
            if filename is None:
                parts.append({"name": name, "value": payload.decode("utf-8")})
            else:
                parts.append({"name": name, "filename": filename, "contentType": part.get_content_type(),
                              "size": len(payload), "sha256": hashlib.sha256(payload).hexdigest()})
        return json.dumps({"parts": parts}).encode()

    def _route(self, path):
        if path == "/file.bin":
            self._send(200, FILE_BODY)
        elif path == "/paced.bin":
            # Qt reports progress at most every 100 ms: take longer than that.
            self._send(200, FILE_BODY, chunk=25 * 1024, pause=0.06)
        elif path in ("/file.bin.gz", "/file.bin.gzip"):
            self._send(200, gzip.compress(FILE_BODY), "application/gzip")
        elif path == "/missing":
            self._send(404, b"not here", "text/plain")
        elif path == "/busy":
            self._send(503, b"busy", "text/plain")
        elif path == "/redirect":
            self._send(301, b"", "text/plain", {"Location": "/file.bin"})
        elif path == "/headers":
            text = "".join(f"{k}: {v}\n" for k, v in self.headers.items())
            self._send(200, text.encode(), "text/plain")
        elif path.startswith("/counter"):
            with counter_lock:
                counters[path] = counters.get(path, 0) + 1
                count = counters[path]
            self._send(200, f"count={count}".encode(), "text/plain")
        elif path.startswith("/tiles/"):
            self._tile(path)
        elif path.startswith("/xyz/"):
            global xyz_headers
            zoom, x, y = (int(part) for part in path[5:].split(".")[0].split("/"))
            xyz_headers = "".join(f"{k}: {v}\n" for k, v in self.headers.items())
            self._send(200, solid_png(xyz_colour(x, y, zoom)), "image/png")
        elif path == "/xyz-headers":
            self._send(200, xyz_headers.encode(), "text/plain")
        elif path == "/tile-stats":
            with tiles_lock:
                body = f"most_open={tiles_most_open}".encode()
            self._send(200, body, "text/plain")
        elif path.startswith("/mixed/"):
            # Even columns are missing, odd ones answer text instead of an image.
            column = int(path.rsplit("/", 1)[1].split(".")[0])
            if column % 2 == 0:
                self._send(404, b"no tile", "text/plain")
            else:
                self._send(200, b"hello", "text/plain")
        elif path == "/slow":
            self._slow()
        elif path == "/slow-open":
            with slow_lock:
                body = "\n".join(sorted(slow_open)).encode()
            self._send(200, body, "text/plain")
        elif path.startswith("/static/") and STATIC_ROOT:
            self._static(path[len("/static/"):])
        else:
            self._send(200, b"root", "text/plain")

    def _static(self, relative):
        root = os.path.realpath(STATIC_ROOT)
        full = os.path.realpath(os.path.join(root, relative))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            self._send(404, b"missing", "text/plain")
            return
        with open(full, "rb") as f:
            self._send(200, f.read())

    def _tile(self, path):
        global tiles_open, tiles_most_open
        with tiles_lock:
            tiles_open += 1
            tiles_most_open = max(tiles_most_open, tiles_open)
        try:
            # Long enough that the client's parallel requests overlap here.
            time.sleep(0.02)
            self._send(200, TILE_PNG, "image/png")
        finally:
            with tiles_lock:
                tiles_open -= 1

    def _slow(self):
        # Announces far more than it sends, then trickles until the client
        # goes away: the transfer only ends by cancelling. /slow-open lists those still open.
        with slow_lock:
            slow_open.add(self.path)
        try:
            self._trickle()
        finally:
            with slow_lock:
                slow_open.discard(self.path)

    def _trickle(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(100 * 1024 * 1024))
        self.end_headers()
        for _ in range(600):
            self.wfile.write(b"x" * 1024)
            self.wfile.flush()
            time.sleep(0.05)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
