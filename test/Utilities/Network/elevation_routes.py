"""Elevation service routes of the scripted HTTP server ("/api/v1...").

Tiles: GET /api/v1/carpet?points=swLat,swLon,neLat,neLon (the tile URL, numbers
as %g) answers a tile envelope {"status", "data": {"bounds", "stats", "carpet"}}.
The answer depends on where the tile lies:
  - sw (-0.01, 0): the carpet [[10, 11], [12, 20]];
  - longitude in [10, 11): 404; in [11, 12): 503;
  - longitude in [12, 13): the usual grid, gzip-compressed;
  - longitude in [13, 14): "status": "Success" (refused by the reader);
  - longitude in [14, 15): a large body announced and sent a little at a time, never
    pausing long, until the client goes away (at most ten minutes);
  - longitude in [15, 16): flat ground, 400 m in every cell;
  - longitude in [16, 17): flat ground at 0 m with a ridge of RIDGE_HEIGHT m along
    longitude 16.5 (cells whose centre lies within RIDGE_HALF_WIDTH degrees of it);
  - elsewhere: GRID x GRID cells of height_at(row, col) over the tile, where row and
    col count cells of 0.01 / GRID degrees from latitude -90 and longitude -180.
Online queries (numbers with ten decimals): /api/v1?points=... answers one height
per point, /api/v1/path a step and a profile (latitude 1 of the start: one step
value only), /api/v1/carpet a stats-and-carpet array. Any online query whose first
point lies at latitude 2 answers 503, at latitude 3 "status": "Success".
GET /elevation-log lists every /api/v1 request (path and query) so far, in order.
"""
import gzip
import json
import math
import threading
import urllib.parse

GRID = 100
CELL = 0.0001
FLAT_GROUND = 400.0
RIDGE_LONGITUDE = 16.5
RIDGE_HALF_WIDTH = 0.0003
RIDGE_HEIGHT = 30.0

log_lock = threading.Lock()
request_log = []


def height_at(row, col):
    # Tenths of a metre, so that the reader's truncation toward zero shows (-0.7, 12.9).
    return ((row * 7 + col * 3) % 400) / 10.0 - 5.0


def height_for(lat, lon):
    return height_at(math.floor((lat + 90.0) / CELL), math.floor((lon + 180.0) / CELL))


def _tile(sw_lat, sw_lon, ne_lat, ne_lon):
    if abs(sw_lat + 0.01) < 1e-9 and abs(sw_lon) < 1e-9:
        carpet = [[10, 11], [12, 20]]
    elif 15 <= sw_lon < 16:
        carpet = [[FLAT_GROUND] * GRID for _ in range(GRID)]
    elif 16 <= sw_lon < 17:
        row = [RIDGE_HEIGHT if abs(sw_lon + (c + 0.5) * CELL - RIDGE_LONGITUDE) < RIDGE_HALF_WIDTH else 0.0
               for c in range(GRID)]
        carpet = [list(row) for _ in range(GRID)]
    else:
        row0 = round((sw_lat + 90.0) / CELL)
        col0 = round((sw_lon + 180.0) / CELL)
        carpet = [[height_at(row0 + r, col0 + c) for c in range(GRID)] for r in range(GRID)]
    values = [v for row in carpet for v in row]
    return {"bounds": {"sw": [sw_lat, sw_lon], "ne": [ne_lat, ne_lon]},
            "stats": {"min": math.floor(min(values)), "max": math.ceil(max(values)),
                      "avg": sum(values) / len(values)},
            "carpet": carpet}


def handle(handler):
    """Answers handler's GET when it is an elevation route; False otherwise."""
    parsed = urllib.parse.urlsplit(handler.path)
    if parsed.path == "/elevation-log":
        with log_lock:
            body = json.dumps(request_log).encode()
        handler._send(200, body, "application/json")
        return True
    if not parsed.path.startswith("/api/v1"):
        return False
    with log_lock:
        request_log.append(handler.path)
    text = urllib.parse.parse_qs(parsed.query).get("points", [""])[0]
    online = any(len(n.split(".")[-1]) == 10 and "." in n for n in text.split(","))
    numbers = [float(n) for n in text.split(",") if n]
    points = list(zip(numbers[0::2], numbers[1::2]))
    if online:
        return _online(handler, parsed.path, points)
    if parsed.path != "/api/v1/carpet" or len(points) != 2:
        handler._send(404, b"no such route", "text/plain")
        return True
    (sw_lat, sw_lon), (ne_lat, ne_lon) = points
    if 10 <= sw_lon < 11:
        handler._send(404, b"no tile", "text/plain")
    elif 11 <= sw_lon < 12:
        handler._send(503, b"busy", "text/plain")
    elif 14 <= sw_lon < 15:
        # The server's own trickle: data a little at a time, never the whole answer.
        handler._trickle()
    else:
        status = "Success" if 13 <= sw_lon < 14 else "success"
        body = json.dumps({"status": status, "data": _tile(sw_lat, sw_lon, ne_lat, ne_lon)}).encode()
        if 12 <= sw_lon < 13:
            body = gzip.compress(body)
        handler._send(200, body, "application/json")
    return True


def _online(handler, path, points):
    if points and points[0][0] == 2.0:
        handler._send(503, b"busy", "text/plain")
        return True
    status = "Success" if points and points[0][0] == 3.0 else "success"
    if path == "/api/v1":
        data = [height_for(lat, lon) for lat, lon in points]
    elif path == "/api/v1/path":
        step = [30.0] if points[0][0] == 1.0 else [30.0, 12.5]
        data = [{"step": step, "profile": [height_for(lat, lon) for lat, lon in points]}]
    else:
        data = [{"stats": {"min": -5.0, "max": 34.9}, "carpet": [[1.5, 2.5], [3.5, 4.5]]}]
    handler._send(200, json.dumps({"status": status, "data": data}).encode(), "application/json")
    return True
