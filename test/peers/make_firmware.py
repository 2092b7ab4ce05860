#!/usr/bin/env python3
"""Writes the firmware files of the upgrade tests.

  px4 OUT --board N --size N [--seed N] [--no-space] [--stated-size N] [--params N]
      a .px4/.apj JSON file: zlib + base64 sections as the firmware build writes them
  bin OUT --size N [--seed N]
      raw bytes
  ihx OUT --size N --address N [--gap N]
      Intel hex through objcopy -O ihex (two blocks when --gap is given)
The image bytes are a repeatable pseudo-random sequence of the seed.
"""

import argparse
import base64
import json
import os
import random
import subprocess
import sys
import tempfile
import zlib


def image_bytes(size, seed):
    rng = random.Random(seed)
    return bytes(rng.getrandbits(8) for _ in range(size))


def section(data):
    return base64.b64encode(zlib.compress(data, 9)).decode()


def write_px4(args):
    image = image_bytes(args.size, args.seed)
    doc = {
        'board_id': args.board,
        'image_size': args.stated_size if args.stated_size is not None else len(image),
        'magic': 'PX4FWv1',
        'image': section(image),
    }
    if args.params:
        doc['parameter_xml_size'] = args.params
        doc['parameter_xml'] = section(b'{"parameters": []}'.ljust(args.params, b' '))
    text = json.dumps(doc, indent=1)
    if args.no_space:
        text = text.replace('"image": "', '"image":"')
    with open(args.out, 'w') as f:
        f.write(text)


def write_bin(args):
    with open(args.out, 'wb') as f:
        f.write(image_bytes(args.size, args.seed))


def objcopy_ihex(data, address, tmp, name):
    raw = os.path.join(tmp, name + '.bin')
    out = os.path.join(tmp, name + '.ihx')
    with open(raw, 'wb') as f:
        f.write(data)
    subprocess.run(['objcopy', '-I', 'binary', '-O', 'ihex', '--change-section-address', '.data+%d' % address, raw, out], check=True)
    with open(out) as f:
        return f.read().splitlines()


def write_ihx(args):
    data = image_bytes(args.size, args.seed)
    with tempfile.TemporaryDirectory() as tmp:
        if args.gap:
            # Two blocks: the second half starts `gap` bytes after the first ends.
            half = len(data) // 2
            first = objcopy_ihex(data[:half], args.address, tmp, 'first')[:-1]
            second = objcopy_ihex(data[half:], args.address + half + args.gap, tmp, 'second')
            lines = first + second
        else:
            lines = objcopy_ihex(data, args.address, tmp, 'image')
    with open(args.out, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('kind', choices=['px4', 'bin', 'ihx'])
    parser.add_argument('out')
    parser.add_argument('--board', type=int, default=9)
    parser.add_argument('--size', type=int, default=1000)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--no-space', action='store_true')
    parser.add_argument('--stated-size', type=int)
    parser.add_argument('--params', type=int, default=0)
    parser.add_argument('--address', type=lambda v: int(v, 0), default=0)
    parser.add_argument('--gap', type=int, default=0)
    args = parser.parse_args()
    {'px4': write_px4, 'bin': write_bin, 'ihx': write_ihx}[args.kind](args)


if __name__ == '__main__':
    sys.exit(main())
