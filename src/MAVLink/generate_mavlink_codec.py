#!/usr/bin/env python3
"""Generates the program's MAVLink message code from the published XML definitions.

Reads the top-level definitions file (all.xml), follows its <include>s (each file once) and
writes into the output folder:

  MAVLinkLib.h            umbrella header: codec, enums and every message
  mavlink_enums.h         every enumeration of every dialect (same-named enums merged)
  mavlink_msg_<name>.h    one header per message: ids, lengths, CRC extra, the typed struct,
                          pack/encode/decode declarations and inline field getters
  mavlink_msg_entries.cc  the message entry table, sorted by id
  mavlink_msgs_<n>.cc     out-of-line pack/encode/decode definitions, a few messages per file

Wire order: fields sorted by type size, largest first (stable), extension fields last in
declaration order. The CRC extra is computed here from the definitions (message name, then
type, name and array length of every base field in wire order), never typed in.

Files are only rewritten when their content changes, so an unchanged definition set does not
trigger a rebuild of everything that includes the headers.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

TYPE_SIZES = {
    'char': 1, 'int8_t': 1, 'uint8_t': 1,
    'int16_t': 2, 'uint16_t': 2,
    'int32_t': 4, 'uint32_t': 4, 'float': 4,
    'int64_t': 8, 'uint64_t': 8, 'double': 8,
}

TYPE_CODES = {
    'char': 'CHAR', 'uint8_t': 'UINT8_T', 'int8_t': 'INT8_T', 'uint16_t': 'UINT16_T', 'int16_t': 'INT16_T',
    'uint32_t': 'UINT32_T', 'int32_t': 'INT32_T', 'uint64_t': 'UINT64_T', 'int64_t': 'INT64_T',
    'float': 'FLOAT', 'double': 'DOUBLE',
}

# Field names that are keywords in C++ but not in C get a trailing underscore.
CPP_KEYWORDS = {
    'alignas', 'alignof', 'and', 'and_eq', 'asm', 'bitand', 'bitor', 'bool', 'catch', 'class',
    'compl', 'concept', 'const_cast', 'consteval', 'constexpr', 'constinit', 'co_await',
    'co_return', 'co_yield', 'decltype', 'delete', 'dynamic_cast', 'explicit', 'export', 'false',
    'friend', 'mutable', 'namespace', 'new', 'noexcept', 'not', 'not_eq', 'nullptr', 'operator',
    'or', 'or_eq', 'private', 'protected', 'public', 'reinterpret_cast', 'requires',
    'static_assert', 'static_cast', 'template', 'this', 'thread_local', 'throw', 'true', 'try',
    'typeid', 'typename', 'using', 'virtual', 'wchar_t', 'xor', 'xor_eq',
}

CHUNK_COUNT = 8


def x25_accumulate(crc, data):
    for byte in data:
        tmp = byte ^ (crc & 0xFF)
        tmp = (tmp ^ (tmp << 4)) & 0xFF
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xFFFF
    return crc


def one_line(text):
    return ' '.join((text or '').split()).replace('*/', '* /')


class Field:
    def __init__(self, element, extension, version):
        self.name = element.get('name')
        self.cname = self.name + '_' if self.name in CPP_KEYWORDS else self.name
        raw_type = element.get('type')
        self.description = one_line(element.text)
        self.units = element.get('units') or ''
        self.const_value = None
        match = re.fullmatch(r'([a-z0-9_]+)\[(\d+)\]', raw_type)
        if match:
            self.type = match.group(1)
            self.array_length = int(match.group(2))
        elif raw_type == 'uint8_t_mavlink_version':
            # Filled with the definitions' protocol version, never an argument.
            self.type = 'uint8_t'
            self.array_length = 0
            self.const_value = version
        else:
            self.type = raw_type
            self.array_length = 0
        if self.type not in TYPE_SIZES:
            raise SystemExit('unknown field type %s in field %s' % (raw_type, self.name))
        self.type_length = TYPE_SIZES[self.type]
        self.wire_length = self.type_length * max(1, self.array_length)
        self.extension = extension
        self.wire_offset = 0


class Message:
    def __init__(self, element, version, source):
        self.name = element.get('name')
        self.id = int(element.get('id'))
        self.source = source
        self.description = one_line(element.findtext('description'))
        self.fields = []
        extension = False
        for child in element:
            if child.tag == 'extensions':
                extension = True
            elif child.tag == 'field':
                self.fields.append(Field(child, extension, version))
        base = [f for f in self.fields if not f.extension]
        ext = [f for f in self.fields if f.extension]
        # Python's sort is stable: equal sizes keep their declaration order.
        self.ordered = sorted(base, key=lambda f: f.type_length, reverse=True) + ext
        offset = 0
        for f in self.ordered:
            f.wire_offset = offset
            offset += f.wire_length
        self.max_length = offset
        self.min_length = sum(f.wire_length for f in base)
        if self.max_length > 255:
            raise SystemExit('message %s is longer than 255 bytes' % self.name)
        crc = x25_accumulate(0xFFFF, (self.name + ' ').encode('ascii'))
        for f in self.ordered[:len(base)]:
            crc = x25_accumulate(crc, (f.type + ' ').encode('ascii'))
            crc = x25_accumulate(crc, (f.name + ' ').encode('ascii'))
            if f.array_length:
                crc = x25_accumulate(crc, [f.array_length])
        self.crc_extra = (crc & 0xFF) ^ (crc >> 8)
        # Routing: target_system names the target system; a message without one may call it
        # plain `target` (MANUAL_CONTROL). Offsets are wire offsets.
        self.flags = 0
        self.target_system_ofs = 0
        self.target_component_ofs = 0
        names = {f.name: f for f in self.ordered}
        system = names.get('target_system') or names.get('target')
        if system is not None:
            self.flags |= 1
            self.target_system_ofs = system.wire_offset
        if 'target_component' in names:
            self.flags |= 2
            self.target_component_ofs = names['target_component'].wire_offset
        self.lower = self.name.lower()


class EnumEntry:
    def __init__(self, element, value):
        self.name = element.get('name')
        self.value = value
        self.description = one_line(element.findtext('description'))


class Enum:
    def __init__(self, name):
        self.name = name
        self.description = ''
        self.bitmask = False
        self.entries = []


def load_definitions(top):
    """Returns (files in load order, messages sorted by id, enums in first-seen order)."""
    folder = os.path.dirname(os.path.abspath(top))
    loaded = []
    documents = []

    def load(path):
        path = os.path.abspath(path)
        if path in loaded:
            return
        loaded.append(path)
        root = ET.parse(path).getroot()
        for include in root.findall('include'):
            load(os.path.join(folder, include.text.strip()))
        documents.append((path, root))

    load(top)

    messages = {}
    names = {}
    enums = {}
    enum_order = []
    for path, root in documents:
        version = root.findtext('version')
        version = int(version) if version else 0
        for element in root.iter('message'):
            msg = Message(element, version, os.path.basename(path))
            if msg.id in messages:
                raise SystemExit('duplicate message id %d (%s, %s)' % (msg.id, msg.name, messages[msg.id].name))
            if msg.name in names:
                raise SystemExit('duplicate message name %s' % msg.name)
            messages[msg.id] = msg
            names[msg.name] = msg
        for element in root.iter('enum'):
            name = element.get('name')
            if name not in enums:
                enums[name] = Enum(name)
                enum_order.append(name)
            enum = enums[name]
            if not enum.description:
                enum.description = one_line(element.findtext('description'))
            enum.bitmask = enum.bitmask or element.get('bitmask') == 'true'
            next_value = (enum.entries[-1].value + 1) if enum.entries else 0
            for entry in element.findall('entry'):
                text = entry.get('value')
                value = int(text, 0) if text is not None else next_value
                enum.entries.append(EnumEntry(entry, value))
                next_value = value + 1
    return loaded, [messages[i] for i in sorted(messages)], [enums[n] for n in enum_order]


HEADER_NOTE = '// Generated by src/MAVLink/generate_mavlink_codec.py from the MAVLink message definitions.\n// Do not edit: change the generator instead.\n'


def c_param(f):
    if f.array_length:
        return 'const %s *%s' % (f.type, f.cname)
    return '%s %s' % (f.type, f.cname)


def pack_params(m):
    return [c_param(f) for f in m.fields if f.const_value is None]


def message_header(m):
    upper = m.name
    out = ['#pragma once', HEADER_NOTE.rstrip('\n'), '#include "MAVLink/MAVLinkCodec.h"', '']
    out.append('// %s (%d), from %s. %s' % (m.name, m.id, m.source, m.description))
    out.append('inline constexpr uint32_t MAVLINK_MSG_ID_%s = %d;' % (upper, m.id))
    out.append('inline constexpr uint8_t MAVLINK_MSG_ID_%s_LEN = %d;' % (upper, m.max_length))
    out.append('inline constexpr uint8_t MAVLINK_MSG_ID_%s_MIN_LEN = %d;' % (upper, m.min_length))
    out.append('inline constexpr uint8_t MAVLINK_MSG_ID_%s_CRC = %d;' % (upper, m.crc_extra))
    for f in m.ordered:
        if f.array_length:
            out.append('inline constexpr uint16_t MAVLINK_MSG_%s_FIELD_%s_LEN = %d;' % (upper, f.name.upper(), f.array_length))
    out.append('')
    out.append('#pragma pack(push, 1)')
    out.append('struct mavlink_%s_t {' % m.lower)
    for f in m.ordered:
        comment = f.description
        if f.units:
            comment = '[%s] %s' % (f.units, comment)
        if f.extension:
            comment = '(extension) ' + comment
        dim = '[%d]' % f.array_length if f.array_length else ''
        out.append('    %s %s%s; ///< %s' % (f.type, f.cname, dim, comment))
    out.append('};')
    out.append('#pragma pack(pop)')
    out.append('static_assert(sizeof(mavlink_%s_t) == %d);' % (m.lower, m.max_length))
    out.append('')
    params = pack_params(m)
    tail = (', ' + ', '.join(params)) if params else ''
    out.append('uint16_t mavlink_msg_%s_pack(uint8_t system_id, uint8_t component_id, mavlink_message_t *msg%s);' % (m.lower, tail))
    out.append('uint16_t mavlink_msg_%s_pack_chan(uint8_t system_id, uint8_t component_id, uint8_t chan, mavlink_message_t *msg%s);' % (m.lower, tail))
    out.append('uint16_t mavlink_msg_%s_encode(uint8_t system_id, uint8_t component_id, mavlink_message_t *msg, const mavlink_%s_t *%s);' % (m.lower, m.lower, m.lower))
    out.append('uint16_t mavlink_msg_%s_encode_chan(uint8_t system_id, uint8_t component_id, uint8_t chan, mavlink_message_t *msg, const mavlink_%s_t *%s);' % (m.lower, m.lower, m.lower))
    out.append('void mavlink_msg_%s_decode(const mavlink_message_t *msg, mavlink_%s_t *%s);' % (m.lower, m.lower, m.lower))
    out.append('')
    for f in m.fields:
        if f.array_length:
            out.append('inline uint16_t mavlink_msg_%s_get_%s(const mavlink_message_t *msg, %s *%s)' % (m.lower, f.name, f.type, f.cname))
            out.append('{')
            out.append('    return mavlink_payload_get_array(msg, %s, %d, %d);' % (f.cname, f.array_length, f.wire_offset))
            out.append('}')
        else:
            out.append('inline %s mavlink_msg_%s_get_%s(const mavlink_message_t *msg)' % (f.type, m.lower, f.name))
            out.append('{')
            out.append('    return mavlink_payload_get<%s>(msg, %d);' % (f.type, f.wire_offset))
            out.append('}')
    out.append('')
    return '\n'.join(out)


def message_source(m):
    lower = m.lower
    upper = m.name
    params = pack_params(m)
    tail = (', ' + ', '.join(params)) if params else ''
    fill = ['    mavlink_%s_t packet{};' % lower]
    for f in m.ordered:
        if f.const_value is not None:
            fill.append('    packet.%s = %d;' % (f.cname, f.const_value))
        elif f.array_length:
            fill.append('    mav_array_memcpy(packet.%s, %s, sizeof(%s) * %d);' % (f.cname, f.cname, f.type, f.array_length))
        else:
            fill.append('    packet.%s = %s;' % (f.cname, f.cname))
    fill.append('    memcpy(_MAV_PAYLOAD_NON_CONST(msg), &packet, MAVLINK_MSG_ID_%s_LEN);' % upper)
    fill.append('    msg->msgid = MAVLINK_MSG_ID_%s;' % upper)
    finalize = 'MAVLINK_MSG_ID_%s_MIN_LEN, MAVLINK_MSG_ID_%s_LEN, MAVLINK_MSG_ID_%s_CRC' % (upper, upper, upper)
    names = ', '.join(f.cname for f in m.fields if f.const_value is None)
    names = (', ' + names) if names else ''
    out = []
    out.append('uint16_t mavlink_msg_%s_pack_chan(uint8_t system_id, uint8_t component_id, uint8_t chan, mavlink_message_t *msg%s)' % (lower, tail))
    out.append('{')
    out.extend(fill)
    out.append('    return mavlink_finalize_message_chan(msg, system_id, component_id, chan, %s);' % finalize)
    out.append('}')
    out.append('')
    # Without a channel, a message is packed on channel 0, as the C library does.
    out.append('uint16_t mavlink_msg_%s_pack(uint8_t system_id, uint8_t component_id, mavlink_message_t *msg%s)' % (lower, tail))
    out.append('{')
    out.append('    return mavlink_msg_%s_pack_chan(system_id, component_id, MAVLINK_COMM_0, msg%s);' % (lower, names))
    out.append('}')
    out.append('')
    args = ', '.join('%s->%s' % (lower, f.cname) for f in m.fields if f.const_value is None)
    args = (', ' + args) if args else ''
    out.append('uint16_t mavlink_msg_%s_encode(uint8_t system_id, uint8_t component_id, mavlink_message_t *msg, const mavlink_%s_t *%s)' % (lower, lower, lower))
    out.append('{')
    out.append('    return mavlink_msg_%s_pack(system_id, component_id, msg%s);' % (lower, args))
    out.append('}')
    out.append('')
    out.append('uint16_t mavlink_msg_%s_encode_chan(uint8_t system_id, uint8_t component_id, uint8_t chan, mavlink_message_t *msg, const mavlink_%s_t *%s)' % (lower, lower, lower))
    out.append('{')
    out.append('    return mavlink_msg_%s_pack_chan(system_id, component_id, chan, msg%s);' % (lower, args))
    out.append('}')
    out.append('')
    out.append('void mavlink_msg_%s_decode(const mavlink_message_t *msg, mavlink_%s_t *%s)' % (lower, lower, lower))
    out.append('{')
    out.append('    mavlink_payload_decode(msg, %s, MAVLINK_MSG_ID_%s_LEN);' % (lower, upper))
    out.append('}')
    out.append('')
    return '\n'.join(out)


def enums_header(enums):
    out = ['#pragma once', HEADER_NOTE.rstrip('\n'), '']
    for e in enums:
        out.append('/// %s%s' % ('(bitmask) ' if e.bitmask else '', e.description))
        out.append('enum %s {' % e.name)
        for entry in e.entries:
            out.append('    %s = %d, ///< %s' % (entry.name, entry.value, entry.description))
        end = (max(x.value for x in e.entries) + 1) if e.entries else 0
        out.append('    %s_ENUM_END = %d,' % (e.name, end))
        out.append('};')
        out.append('')
    return '\n'.join(out)


def umbrella_header(messages):
    out = ['#pragma once', HEADER_NOTE.rstrip('\n'), '',
           '// Everything: the codec, every enumeration and all %d messages. Files that use only a few' % len(messages),
           '// messages include their mavlink_msg_<name>.h headers (and mavlink_enums.h) instead.',
           '#include "MAVLink/MAVLinkCodec.h"', '#include "mavlink_enums.h"', '',
           '// moc learns nothing from the message headers, and its preprocessor slows down with the',
           '// square of what one file includes: all of them cost it a minute or more per moc run.',
           '#ifndef Q_MOC_RUN']
    for m in messages:
        out.append('#include "mavlink_msg_%s.h"' % m.lower)
    out.append('#endif')
    out.append('')
    return '\n'.join(out)


def entries_source(messages):
    out = [HEADER_NOTE.rstrip('\n'), '#include "MAVLink/MAVLinkCodec.h"', '',
           '// {msgid, crc_extra, min_msg_len, max_msg_len, flags, target_system_ofs, target_component_ofs}, sorted by id.',
           'extern const mavlink_msg_entry_t mavlink_message_entries_table[];',
           'extern const size_t mavlink_message_entries_count;', '',
           'const mavlink_msg_entry_t mavlink_message_entries_table[] = {']
    for m in messages:
        out.append('    {%d, %d, %d, %d, %d, %d, %d}, // %s' % (m.id, m.crc_extra, m.min_length, m.max_length, m.flags,
                                                        m.target_system_ofs, m.target_component_ofs, m.name))
    out.append('};')
    out.append('')
    out.append('const size_t mavlink_message_entries_count = %d;' % len(messages))
    out.append('')
    # Names and fields in wire order, for the tools that show any message; same order as above.
    out.append('extern const mavlink_message_info_t mavlink_message_info_table[];')
    out.append('')
    out.append('namespace {')
    for m in messages:
        if not m.ordered:
            continue
        out.append('const mavlink_field_info_t fields_%s[] = {' % m.lower)
        for f in m.ordered:
            out.append('    {"%s", MAVLINK_TYPE_%s, %d, %d},' % (f.name, TYPE_CODES[f.type], f.array_length, f.wire_offset))
        out.append('};')
    out.append('} // namespace')
    out.append('')
    out.append('const mavlink_message_info_t mavlink_message_info_table[] = {')
    for m in messages:
        out.append('    {%d, "%s", %d, %s},' % (m.id, m.name, len(m.ordered), ('fields_' + m.lower) if m.ordered else 'nullptr'))
    out.append('};')
    out.append('')
    return '\n'.join(out)


def chunks(messages):
    size = (len(messages) + CHUNK_COUNT - 1) // CHUNK_COUNT
    return [messages[i:i + size] for i in range(0, len(messages), size)]


def chunk_source(part):
    out = [HEADER_NOTE.rstrip('\n'), '#include <cstring>', '']
    for m in part:
        out.append('#include "mavlink_msg_%s.h"' % m.lower)
    out.append('')
    for m in part:
        out.append(message_source(m))
    return '\n'.join(out)


def output_names(messages):
    names = ['MAVLinkLib.h', 'mavlink_enums.h', 'mavlink_msg_entries.cc']
    names += ['mavlink_msg_%s.h' % m.lower for m in messages]
    names += ['mavlink_msgs_%d.cc' % i for i in range(len(chunks(messages)))]
    return names


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, 'r', encoding='utf-8') as handle:
            if handle.read() == text:
                return False
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as handle:
        handle.write(text)
    os.replace(tmp, path)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--definitions', required=True, help='top-level definitions file (all.xml)')
    parser.add_argument('--output', required=True, help='folder for the generated files')
    parser.add_argument('--list', action='store_true',
                        help='print the input files, then the output files (comma-separated, one line each) and stop')
    args = parser.parse_args()

    inputs, messages, enums = load_definitions(args.definitions)
    outputs = [os.path.join(args.output, name) for name in output_names(messages)]
    if args.list:
        print(','.join(inputs))
        print(','.join(outputs))
        return 0

    os.makedirs(args.output, exist_ok=True)
    files = {
        'MAVLinkLib.h': umbrella_header(messages),
        'mavlink_enums.h': enums_header(enums),
        'mavlink_msg_entries.cc': entries_source(messages),
    }
    for m in messages:
        files['mavlink_msg_%s.h' % m.lower] = message_header(m)
    for i, part in enumerate(chunks(messages)):
        files['mavlink_msgs_%d.cc' % i] = chunk_source(part)
    for name, text in files.items():
        write_if_changed(os.path.join(args.output, name), text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
