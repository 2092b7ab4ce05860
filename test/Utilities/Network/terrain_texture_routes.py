"""3D terrain tile routes of the scripted HTTP server ("/v3d-...").

GET /v3d-bing/tiles/<layer><quadkey>.<ext>: the no-imagery placeholder
(resources/res/BingNoTileBytes.dat) for tiles at zoom 0 and 17, else the coloured tile of
/xyz/ (scripted_http_server.xyz_colour).
GET /v3d-placeholder/...: the placeholder for every tile, whatever the map.
GET /v3d-stall/...: headers of a large body, then nothing until the client goes away.
GET /v3d-trickle/...: headers of a large body, then a byte every 50 ms until the client
goes away (both at most ten minutes).
GET /v3d-count answers "stall=N trickle=M": the requests of those two routes so far.
"""
import os
import threading
import time

PLACEHOLDER_ZOOMS = (0, 17)
PLACEHOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                           "resources", "res", "BingNoTileBytes.dat")

lock = threading.Lock()
counts = {"stall": 0, "trickle": 0}


def _quadkey_tile(quadkey):
    x = y = 0
    zoom = len(quadkey)
    for i, digit in enumerate(quadkey):
        mask = 1 << (zoom - i - 1)
        value = int(digit)
        if value & 1:
            x |= mask
        if value & 2:
            y |= mask
    return x, y, zoom


def _hold(handler, kind, pause, data):
    with lock:
        counts[kind] += 1
    handler.send_response(200)
    handler.send_header("Content-Type", "image/png")
    handler.send_header("Content-Length", str(100 * 1024 * 1024))
    handler.end_headers()
    handler.wfile.flush()
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline:
        time.sleep(pause)
        if data:
            handler.wfile.write(data)
            handler.wfile.flush()


def handle(handler, solid_png, xyz_colour):
    path = handler.path.split("?", 1)[0]
    if path.startswith("/v3d-bing/tiles/"):
        name = path.rsplit("/", 1)[1].split(".")[0]
        x, y, zoom = _quadkey_tile(name[1:])
        if zoom in PLACEHOLDER_ZOOMS:
            with open(PLACEHOLDER, "rb") as f:
                body = f.read()
        else:
            body = solid_png(xyz_colour(x, y, zoom))
        handler._send(200, body, "image/png")
        return True
    if path.startswith("/v3d-placeholder/"):
        with open(PLACEHOLDER, "rb") as f:
            handler._send(200, f.read(), "image/png")
        return True
    if path.startswith("/v3d-stall/"):
        _hold(handler, "stall", 0.5, b"")
        return True
    if path.startswith("/v3d-trickle/"):
        _hold(handler, "trickle", 0.05, b"x")
        return True
    if path == "/v3d-count":
        with lock:
            body = f"stall={counts['stall']} trickle={counts['trickle']}".encode()
        handler._send(200, body, "text/plain")
        return True
    return False
