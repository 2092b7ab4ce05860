#!/usr/bin/env python3
"""Checks that the includes of src/ point one way, bottom up.

Every source file gets a layer from LAYERS (longest path prefix wins). An
include of a file in a higher layer fails, and so does any cycle between the
top-level folders of src/, whatever their layers; the folders of one unit in
UNITS count as one folder. Each failure names the including file and line. Usage: check-layers.py [SRC_DIR]
"""

import os
import re
import sys

# Path prefix under src/ -> layer. Lower layers never include higher ones.
LAYERS = {
    "Utilities/": 0,
    "MAVLink/": 0,
    # The generic object models hold plain QObjects and need nothing but Qt and
    # the utilities; facts build their group lists on them, so they sit below
    # facts while the rest of QmlControls stays above settings.
    "QmlControls/ObjectItemModelBase.": 0,
    "QmlControls/ObjectListModelBase.": 0,
    "QmlControls/QmlObjectListModel.": 0,
    "QmlControls/QmlObjectTreeModel.": 0,
    "FactSystem/": 1,
    "Settings/": 2,
    "QmlControls/": 3,
    "Comms/": 4,
    "Vehicle/": 5,
    "FirmwarePlugin/": 5,
    "MissionManager/": 5,
    "MapEngine/": 5,
    "Terrain/": 5,
    "VideoManager/": 5,
    "Camera/": 5,
    "Gimbal/": 5,
    "Joystick/": 5,
    "Sarvo/": 5,
    "AutoPilotPlugins/": 5,
    "GPS/": 5,
    "PositionManager/": 5,
    "FollowMe/": 5,
    "ADSB/": 5,
    "AnalyzeView/": 5,
    "Viewer3D/": 5,
    "AppUpdate/": 5,
    "FlyView/": 5,
    "API/": 6,
    "OBKApplication.": 6,
    "main.cc": 6,
}

# Folders that form one unit for the cycle check. A vehicle owns its per-vehicle
# services (firmware plug-in, setup pages, cameras, gimbals, plan managers) and
# each of them works on its vehicle, so the hub and its services know each
# other by design; outside the unit the one-way rule holds as for any folder.
UNITS = {
    "Vehicle": "vehicle core",
    "FirmwarePlugin": "vehicle core",
    "AutoPilotPlugins": "vehicle core",
    "Camera": "vehicle core",
    "Gimbal": "vehicle core",
    "MissionManager": "vehicle core",
}

# Allowed includes that break the rules: (including file, included file, why).
# Each one is a debt; keep this short.
EXCEPTIONS = [
]

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".cc", ".cpp", ".cxx")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path, layers):
    best = None
    for prefix, layer in layers.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return None if best is None else best[1]


def folder_of(path, units=None):
    """Top-level folder (or its unit) of a src-relative path; files at the top are the app."""
    folder = path.split("/", 1)[0] if "/" in path else "(app)"
    return (units or {}).get(folder, folder)


def resolve(src, including, name):
    """Resolves an include like the compiler: beside the file, then from src/."""
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(src, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def collect_includes(src):
    """Yields (file, line, included file) for every include found inside src/."""
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    match = INCLUDE_RE.match(text)
                    if match:
                        target = resolve(src, path, match.group(1))
                        if target is not None:
                            yield path, number, target


def find_cycles(edges):
    """Strongly connected components with more than one folder (Tarjan)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return result


def check(src, layers=LAYERS, exceptions=EXCEPTIONS, units=UNITS):
    """Returns the list of failure lines (empty when the tree is clean)."""
    allowed = {(a, b) for a, b, _why in exceptions}
    failures = []
    folder_edges = {}
    unmapped = set()
    for path, line, target in collect_includes(src):
        if (path, target) in allowed:
            continue
        here, there = layer_of(path, layers), layer_of(target, layers)
        for p, l in ((path, here), (target, there)):
            if l is None and p not in unmapped:
                unmapped.add(p)
                failures.append(f"src/{p}: no layer for this file")
        if here is not None and there is not None and there > here:
            failures.append(f"src/{path}:{line}: includes {target} (layer {there}) from layer {here}: points up")
        a = (folder_of(path, units), -1 if here is None else here)
        b = (folder_of(target, units), -1 if there is None else there)
        if a != b:
            folder_edges.setdefault((a, b), (path, line, target))
    # A folder whose files sit in two layers (the generic models in
    # QmlControls) counts as one node per layer: its lower part may serve a
    # folder that its upper part uses without that being a cycle.
    layers_of = {}
    for folder, layer in {node for edge in folder_edges for node in edge}:
        layers_of.setdefault(folder, set()).add(layer)

    def name(node):
        folder, layer = node
        return folder if len(layers_of[folder]) == 1 else f"{folder} (layer {layer})"

    for component in find_cycles(folder_edges):
        members = set(component)
        failures.append("cycle between " + ", ".join(name(n) for n in component) + ":")
        for (a, b), (path, line, target) in sorted(folder_edges.items(), key=lambda e: str(e)):
            if a in members and b in members:
                failures.append(f"  src/{path}:{line}: {name(a)} -> {name(b)} ({target})")
    return failures


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = argv[1] if len(argv) > 1 else os.path.join(here, "..", "src")
    failures = check(os.path.abspath(src))
    if failures:
        print("\n".join(failures))
        print(f"check-layers: {len(failures)} problem(s)", file=sys.stderr)
        return 1
    print("check-layers: includes point one way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
