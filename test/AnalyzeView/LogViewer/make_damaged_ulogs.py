#!/usr/bin/env python3
"""Makes damaged copies of a clean PX4 ULog for the log viewer's tests, with a manifest of what
each copy loses.

    make_damaged_ulogs.py CLEAN.ulg OUTPUT_FOLDER

Written to OUTPUT_FOLDER:
- unknown-type.ulg: a message header of a type no ULog has, claiming 40000 bytes, put in before a
  data message in the middle of the data section;
- bad-utf8-format.ulg: a byte of a field's type in one format definition replaced by 0xFF, which
  is no UTF-8 and leaves that field's type unknown;
- damaged-length-at-end.ulg: the size of the last message other than a record that lies within
  65535 bytes of the end raised to 65535, past the end of the file;
- damaged-logs.json: per copy, the series that the damage takes away ("lostSeries"), those of the
  damaged topic that it must leave ("keptSeries") and the logged texts it takes away
  ("lostMessages"); every other record of the clean log must read the same.

The clean log is only read; the copies are made where the build puts them, never in the sources.
"""

import json
import os
import struct
import sys

HEADER_SIZE = 16
BASIC_TYPES = {"int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t", "uint32_t", "int64_t", "uint64_t",
               "float", "double", "bool", "char"}
PLOTTED_TYPES = BASIC_TYPES - {"char"}


def messages(log):
    """(offset, type, payload size) of every whole message after the file header."""
    out = []
    pos = HEADER_SIZE
    while pos + 3 <= len(log):
        size, kind = struct.unpack_from("<HB", log, pos)
        if pos + 3 + size > len(log):
            break
        out.append((pos, chr(kind), size))
        pos += 3 + size
    return out


def payload(log, message):
    pos, _, size = message
    return log[pos + 3:pos + 3 + size]


def fields_of(definition):
    """[(type, name)] of a format definition "name:type name;type[n] name;..."."""
    out = []
    for item in definition.split(":", 1)[1].split(";"):
        item = item.strip()
        if item:
            kind, name = item.split(" ", 1)
            out.append((kind, name.strip()))
    return out


def prefixes_of(log, all_messages, topic):
    prefixes = []
    for message in all_messages:
        if message[1] == "A":
            body = payload(log, message)
            if body[3:].decode() == topic:
                multi_id = body[0]
                prefixes.append(topic + "." if multi_id == 0 else "%s[%d]." % (topic, multi_id))
    return sorted(set(prefixes))


def unknown_type(log, all_messages):
    middle = next(m for m in all_messages if m[1] == "D" and m[0] >= len(log) * 2 // 5)
    damage = struct.pack("<HB", 40000, ord("X"))
    return log[:middle[0]] + damage + log[middle[0]:], {"lostSeries": [], "keptSeries": [], "lostMessages": []}


def bad_utf8_format(log, all_messages):
    formats = {}
    for message in all_messages:
        if message[1] == "F":
            text = payload(log, message).decode()
            formats[text.split(":", 1)[0]] = (message, text)
    subscribed = {}
    for message in all_messages:
        if message[1] == "A":
            body = payload(log, message)
            subscribed[struct.unpack_from("<H", body, 1)[0]] = body[3:].decode()
    with_data = {subscribed.get(struct.unpack_from("<H", payload(log, m), 0)[0])
                 for m in all_messages if m[1] == "D"}
    nested = {kind.split("[")[0] for _, text in formats.values() for kind, _ in fields_of(text)}
    # The first topic by name that has records, nests in no other format, and has a plotted
    # field before the one damaged: the formats after it by name must all still read.
    for name in sorted(with_data - {None}):
        if name in nested or name not in formats:
            continue
        message, text = formats[name]
        fields = [f for f in fields_of(text) if not f[1].startswith("_padding")]
        if (len(fields) < 3 or fields[0] != ("uint64_t", "timestamp") or fields[1][0] not in PLOTTED_TYPES
                or fields[2][0] not in BASIC_TYPES):
            continue
        damaged_field = fields[2]
        at = text.index("%s %s;" % damaged_field)
        offset = message[0] + 3 + len(text[:at].encode()) + 1
        damaged = bytearray(log)
        damaged[offset] = 0xFF
        prefixes = prefixes_of(log, all_messages, name)
        lost_names = [f[1] for f in fields_of(text)[fields_of(text).index(damaged_field):]]
        return bytes(damaged), {
            "topic": name,
            "lostSeries": [p + f for p in prefixes for f in lost_names],
            "keptSeries": [p + fields[1][1] for p in prefixes],
            "lostMessages": [],
        }
    raise SystemExit("no format fit to damage")


def damaged_length_at_end(log, all_messages):
    # The last message other than a record close enough to the end for 65535 bytes to run past
    # it, with records after it.
    reach = 0xFFFF + 3
    candidates = [m for m in all_messages if m[1] != "D" and len(log) - m[0] < reach
                  and any(d[1] == "D" and d[0] > m[0] for d in all_messages)]
    if not candidates:
        raise SystemExit("no message near the end to damage")
    message = candidates[-1]
    lost = []
    if message[1] in "LC":
        lost.append(payload(log, message)[9 if message[1] == "L" else 11:].split(b"\0", 1)[0].decode())
    damaged = bytearray(log)
    struct.pack_into("<H", damaged, message[0], 0xFFFF)
    return bytes(damaged), {"lostSeries": [], "keptSeries": [], "lostMessages": lost, "damagedType": message[1]}


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    clean_path, folder = sys.argv[1], sys.argv[2]
    with open(clean_path, "rb") as f:
        log = f.read()
    if log[:4] != b"ULog":
        raise SystemExit("%s is no ULog" % clean_path)
    all_messages = messages(log)
    os.makedirs(folder, exist_ok=True)
    manifest = {"clean": os.path.abspath(clean_path), "logs": {}}
    for name, make in (("unknown-type", unknown_type), ("bad-utf8-format", bad_utf8_format),
                       ("damaged-length-at-end", damaged_length_at_end)):
        damaged, expected = make(log, all_messages)
        with open(os.path.join(folder, name + ".ulg"), "wb") as f:
            f.write(damaged)
        manifest["logs"][name] = expected
    # Written last: the build takes the manifest as the sign that the logs are there.
    with open(os.path.join(folder, "damaged-logs.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
