#!/usr/bin/env python3
"""Writes each icon of an Iconify JSON icon set as an SVG file of its own.

Usage: make-svgs.py ICONS_JSON OUTPUT_DIR

Icons are drawn in black for the "coloredsvg" image provider, which tints them. A few names are
stored with spaces, as the instrument grids' saved settings name them.
"""

import json
import os
import sys

STORED_NAMES = {"bookmark-copy-3": "bookmark copy 3"}


def main():
    icons_json, output_dir = sys.argv[1], sys.argv[2]
    with open(icons_json, encoding="utf-8") as f:
        icon_set = json.load(f)
    os.makedirs(output_dir, exist_ok=True)
    default_width = icon_set.get("width", 16)
    default_height = icon_set.get("height", 16)
    for name, icon in icon_set["icons"].items():
        width = icon.get("width", default_width)
        height = icon.get("height", default_height)
        body = icon["body"].replace("currentColor", "#000")
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{b}</svg>\n'
               .format(w=width, h=height, b=body))
        path = os.path.join(output_dir, STORED_NAMES.get(name, name) + ".svg")
        # Unchanged files keep their time stamps, so the resources are not rebuilt for nothing.
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == svg:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(svg)


if __name__ == "__main__":
    main()
