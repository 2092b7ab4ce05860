#!/usr/bin/env python3
"""Writes the base MavCmdInfo file (every command the plan editor knows, in full).

Ids, parameter labels, units, ranges, defaults and choices come from the MAV_CMD
definitions of the MAVLink XML (with its includes); names, categories, map
flags, which parameters the editor shows and any correction come from our own
table. Usage: generate_mav_cmd_info.py --definitions common.xml --table T --output F
"""

import argparse
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

# MAVLink unit symbols as the editor shows them.
UNITS = {"s": "secs", "ms": "msecs", "us": "usecs", "m/s/s": "m/s/s"}

# Enumerations with more choices than this are left as plain numbers.
MAX_CHOICES = 16


def read_definitions(path, seen=None):
    """Returns (commands by raw name, enums by name) of the file and its includes."""
    seen = set() if seen is None else seen
    path = os.path.abspath(path)
    if path in seen:
        return {}, {}
    seen.add(path)
    root = ET.parse(path).getroot()
    commands, enums = {}, {}
    for include in root.findall("include"):
        sub_commands, sub_enums = read_definitions(os.path.join(os.path.dirname(path), include.text.strip()), seen)
        commands.update(sub_commands)
        enums.update(sub_enums)
    for enum in root.iter("enum"):
        name = enum.get("name")
        if name == "MAV_CMD":
            for entry in enum.findall("entry"):
                commands[entry.get("name")] = entry
        else:
            enums.setdefault(name, []).append(enum)
    return commands, enums


def inputs_of(path, seen=None):
    seen = [] if seen is None else seen
    path = os.path.abspath(path)
    if path in seen:
        return seen
    seen.append(path)
    root = ET.parse(path).getroot()
    for include in root.findall("include"):
        inputs_of(os.path.join(os.path.dirname(path), include.text.strip()), seen)
    return seen


def number(text):
    value = float(text)
    return int(value) if value.is_integer() else value


def choices(enum_elements):
    if not enum_elements or any(e.get("bitmask") == "true" for e in enum_elements):
        return None
    entries = [entry for e in enum_elements for entry in e.findall("entry")]
    if not entries or len(entries) > MAX_CHOICES:
        return None
    names = [entry.get("name") for entry in entries]
    prefix = os.path.commonprefix(names)
    prefix = prefix[: prefix.rfind("_") + 1]
    texts = [name[len(prefix):].replace("_", " ").capitalize() or name for name in names]
    return ",".join(texts), ",".join(entry.get("value") for entry in entries)


def first_sentence(text):
    text = " ".join((text or "").split())
    match = re.match(r"(.+?\.)(\s|$)", text)
    return match.group(1) if match else text


def param_from_xml(param, enums):
    info = {"label": param.get("label")}
    units = param.get("units")
    if units:
        info["units"] = UNITS.get(units, units)
    default = param.get("default")
    if default == "NaN":
        info["nanUnchanged"] = True
        info["default"] = None
    elif default is not None:
        info["default"] = number(default)
    if param.get("minValue") is not None:
        info["min"] = number(param.get("minValue"))
    if param.get("maxValue") is not None:
        info["max"] = number(param.get("maxValue"))
    increment = param.get("increment")
    if increment is not None and float(increment).is_integer():
        info["decimalPlaces"] = 0
    enum = choices(enums.get(param.get("enum")))
    if enum:
        info["enumStrings"], info["enumValues"] = enum
        info["decimalPlaces"] = 0
    return info


def build_entry(row, commands, enums):
    raw_name = row["rawName"]
    xml_entry = commands.get(raw_name)
    if "id" in row:
        command_id = row["id"]
    elif xml_entry is not None:
        command_id = int(xml_entry.get("value"))
    else:
        sys.exit(f"{raw_name}: not in the MAVLink definitions and no id in the table")

    entry = {"comment": raw_name, "id": command_id, "rawName": raw_name}
    for key in ("friendlyName", "description", "category"):
        if key in row:
            entry[key] = row[key]
    if "description" not in entry and xml_entry is not None:
        entry["description"] = first_sentence(xml_entry.findtext("description"))

    has_location = xml_entry is not None and xml_entry.get("hasLocation") == "true"
    destination = xml_entry is not None and xml_entry.get("isDestination") == "true"
    entry["specifiesCoordinate"] = row.get("specifiesCoordinate", has_location)
    entry["standaloneCoordinate"] = row.get("standaloneCoordinate", has_location and not destination)
    for key in ("specifiesAltitudeOnly", "isLandCommand", "isTakeoffCommand", "isLoiterCommand", "friendlyEdit"):
        if key in row:
            entry[key] = row[key]

    xml_params = {}
    if xml_entry is not None:
        for param in xml_entry.findall("param"):
            if param.get("label") and param.get("reserved") != "true":
                xml_params[int(param.get("index"))] = param
    # The editor edits a position on the map, not through parameters 5 to 7.
    shown = row.get("show")
    if shown is None:
        shown = [i for i in sorted(xml_params) if not (entry["specifiesCoordinate"] and i >= 5)]
    overrides = row.get("params", {})
    for index in shown:
        info = param_from_xml(xml_params[index], enums) if index in xml_params else {}
        info.update(overrides.get(str(index), {}))
        if "label" not in info or info["label"] is None:
            sys.exit(f"{raw_name}: param{index} has no label")
        if info.get("default") is None and not info.get("nanUnchanged"):
            info.pop("default", None)
        if "min" in info and info.get("default", 0) is not None and info.get("default", 0) < info["min"]:
            info["default"] = info["min"]
        entry[f"param{index}"] = info
    if "paramRemove" in row:
        entry["paramRemove"] = row["paramRemove"]
    return entry


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--definitions", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--output")
    parser.add_argument("--list-inputs", action="store_true")
    args = parser.parse_args()
    if args.list_inputs:
        print(";".join(inputs_of(args.definitions)))
        return
    commands, enums = read_definitions(args.definitions)
    with open(args.table, encoding="utf-8") as table_file:
        table = json.load(table_file)
    document = {
        "comment": table["comment"],
        "version": 1,
        "fileType": "MavCmdInfo",
        "mavCmdInfo": [build_entry(row, commands, enums) for row in table["commands"]],
    }
    text = json.dumps(document, indent=4, ensure_ascii=False) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as output:
        output.write(text)


if __name__ == "__main__":
    main()
