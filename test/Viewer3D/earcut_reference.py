#!/usr/bin/env python3
"""Triangulates polygons with python3-mapbox-earcut, an independent implementation.

Reads a JSON list of polygons (each a list of rings, each a list of [x, y]) from stdin and
prints, one line per polygon, its triangle indices separated by blanks.
"""
import json
import sys

import mapbox_earcut
import numpy


def main():
    for polygon in json.load(sys.stdin):
        points = [point for ring in polygon for point in ring]
        ends = []
        total = 0
        for ring in polygon:
            total += len(ring)
            ends.append(total)
        vertices = numpy.array(points, dtype=numpy.float32).reshape(-1, 2)
        indices = mapbox_earcut.triangulate_float32(vertices, numpy.array(ends, dtype=numpy.uint32))
        print(" ".join(str(int(i)) for i in indices))


if __name__ == "__main__":
    main()
