#!/usr/bin/env python3
"""A scripted u-blox receiver for the RTK base-station tests.

Speaks UBX on a pseudo-terminal (one end of a socat pair). It records every UBX message it is
sent (one JSON line each in --log: class, id, payload in hex) and answers by script:
acknowledges configuration, stays silent for the first --silent configuration messages (a
pseudo-terminal ignores baud rates, so silence stands for a wrong rate), refuses the key
interface (--legacy) or everything (--refuse), answers the MON-VER poll, streams fixes and
satellites, reports survey-in progress once survey-in is configured and RTCM 3 frames once
their output is switched on. Prints "ready" when listening.
"""

import argparse
import json
import math
import os
import struct
import sys
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lib'))
from receiver_common import rtcm_frame, serve  # noqa: E402

SYNC = b'\xb5\x62'
CFG_VALSET = (0x06, 0x8A)
CFG_PRT = (0x06, 0x00)
MON_VER = (0x0A, 0x04)
KEY_TMODE_MODE = 0x20030001
KEY_RTCM_1005_UART1 = 0x209102be


def checksum(body):
    a = b = 0
    for byte in body:
        a = (a + byte) & 0xFF
        b = (b + a) & 0xFF
    return bytes([a, b])


def ubx(cls, msg_id, payload=b''):
    body = bytes([cls, msg_id]) + struct.pack('<H', len(payload)) + payload
    return SYNC + body + checksum(body)


def ecef(lat_deg, lon_deg, alt):
    a, e2 = 6378137.0, 0.0066943799901414
    lat, lon = math.radians(lat_deg), math.radians(lon_deg)
    n = a / math.sqrt(1 - e2 * math.sin(lat) ** 2)
    return ((n + alt) * math.cos(lat) * math.cos(lon), (n + alt) * math.cos(lat) * math.sin(lon),
            (n * (1 - e2) + alt) * math.sin(lat))


def valset_pairs(payload):
    """Key-value pairs of a CFG-VALSET payload."""
    pairs, offset = [], 4
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8}
    while offset + 4 <= len(payload):
        key = struct.unpack_from('<I', payload, offset)[0]
        size = sizes.get((key >> 28) & 0x7, 1)
        offset += 4
        value = int.from_bytes(payload[offset:offset + size], 'little')
        offset += size
        pairs.append((key, value))
    return pairs


class Receiver:
    def __init__(self, args):
        self.args = args
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.log = open(args.log, 'a') if args.log else None
        self.buffer = bytearray()
        self.config_seen = 0
        self.streaming = False
        self.survey_in = False
        self.survey_steps = 0
        self.rtcm_on = False
        self.rtcm_sequence = 0
        self.next_tick = time.monotonic()

    def send(self, data):
        os.write(self.fd, data)

    def record(self, cls, msg_id, payload):
        if self.log:
            self.log.write(json.dumps({'cls': cls, 'id': msg_id, 'payload': payload.hex()}) + '\n')
            self.log.flush()

    def answer(self, cls, msg_id, payload):
        self.record(cls, msg_id, payload)
        if (cls, msg_id) == MON_VER:
            if not self.args.refuse:
                software = b'ROM SPG 5.10 (7b202e)'.ljust(30, b'\0')
                hardware = self.args.hw.encode().ljust(10, b'\0')
                extensions = b''.join(text.encode().ljust(30, b'\0')
                                      for text in ['FWVER=HPG 1.32', 'PROTVER=27.31', 'MOD=' + self.args.mod])
                self.send(ubx(0x0A, 0x04, software + hardware + extensions))
                self.streaming = True
            return
        if cls != 0x06:
            return
        self.config_seen += 1
        if self.config_seen <= self.args.silent:
            return
        refuse = self.args.refuse or ((cls, msg_id) == CFG_VALSET and self.args.legacy)
        self.send(ubx(0x05, 0x00 if refuse else 0x01, bytes([cls, msg_id])))
        if refuse:
            return
        if (cls, msg_id) == CFG_VALSET:
            for key, value in valset_pairs(payload):
                if key == KEY_TMODE_MODE:
                    self.survey_in = value == 1
                    self.rtcm_on = self.rtcm_on or value == 2
                if key == KEY_RTCM_1005_UART1 and value == 1:
                    self.rtcm_on = True

    def nav_pvt(self):
        payload = bytearray(92)
        struct.pack_into('<HBBBBB', payload, 4, 2026, 12, 15, 12, 0, 0)
        payload[11] = 0x07
        payload[20] = 3
        payload[21] = 0x01
        payload[23] = 12
        struct.pack_into('<iiii', payload, 24, int(8.5417 * 1e7), int(47.3769 * 1e7), 456000, 408000)
        return ubx(0x01, 0x07, bytes(payload))

    def nav_sat(self):
        count = self.args.satellites
        payload = bytearray(8 + 12 * count)
        payload[5] = count
        for i in range(count):
            block = 8 + 12 * i
            payload[block] = 0
            payload[block + 1] = i + 1
            payload[block + 2] = 40
            payload[block + 3] = 30
            struct.pack_into('<I', payload, block + 8, 0x08 if i % 2 == 0 else 0)
        return ubx(0x01, 0x35, bytes(payload))

    def nav_svin(self):
        self.survey_steps += 1
        done = self.survey_steps > self.args.survey_steps and not self.args.survey_until_told
        x, y, z = ecef(47.3769, 8.5417, 456.0)
        payload = bytearray(40)
        cm = [int(v * 100) for v in (x, y, z)]
        hp = [int(round((v * 100 - c) * 100)) for v, c in zip((x, y, z), cm)]
        struct.pack_into('<Iiii', payload, 8, self.survey_steps, *cm)
        struct.pack_into('<bbb', payload, 24, *hp)
        struct.pack_into('<I', payload, 28, max(15000 - 1000 * self.survey_steps, 5000))
        payload[36] = 1 if done else 0
        payload[37] = 0 if done else 1
        return ubx(0x01, 0x3B, bytes(payload))

    def command(self, line):
        # "finish survey" ends a survey-in held by --survey-until-told at its next report.
        if line == 'finish survey':
            self.args.survey_until_told = False
            self.survey_steps = max(self.survey_steps, self.args.survey_steps)

    def tick(self):
        if not self.streaming or self.args.mute_stream:
            return
        # Satellites first: the driver returns once the fix is complete.
        self.send(self.nav_sat() + self.nav_pvt())
        if self.survey_in and not self.rtcm_on:
            self.send(self.nav_svin())
        if self.rtcm_on and self.rtcm_sequence < self.args.rtcm_count:
            frame = rtcm_frame(1005, self.rtcm_sequence)
            self.rtcm_sequence += 1
            if self.log:
                self.log.write(json.dumps({'rtcm': frame.hex()}) + '\n')
                self.log.flush()
            self.send(frame)

    def parse(self):
        while True:
            start = self.buffer.find(SYNC)
            if start < 0:
                del self.buffer[:max(0, len(self.buffer) - 1)]
                return
            del self.buffer[:start]
            if len(self.buffer) < 6:
                return
            length = struct.unpack_from('<H', self.buffer, 4)[0]
            if len(self.buffer) < 8 + length:
                return
            frame = bytes(self.buffer[:8 + length])
            del self.buffer[:8 + length]
            if checksum(frame[2:6 + length]) == frame[6 + length:]:
                self.answer(frame[2], frame[3], frame[6:6 + length])

    def run(self):
        serve(self)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', required=True)
    parser.add_argument('--log')
    parser.add_argument('--silent', type=int, default=0, help='configuration messages left unanswered first')
    parser.add_argument('--legacy', action='store_true', help='refuse CFG-VALSET (an older receiver)')
    parser.add_argument('--refuse', action='store_true', help='refuse every configuration message')
    parser.add_argument('--hw', default='00190000')
    parser.add_argument('--mod', default='ZED-F9P')
    parser.add_argument('--satellites', type=int, default=10)
    parser.add_argument('--survey-steps', type=int, default=3)
    parser.add_argument('--survey-until-told', action='store_true',
                        help='survey-in goes on until "finish survey" arrives on standard input')
    parser.add_argument('--rtcm-count', type=int, default=5)
    parser.add_argument('--interval', type=float, default=0.2)
    parser.add_argument('--mute-stream', action='store_true', help='answer configuration but send nothing else')
    Receiver(parser.parse_args()).run()


if __name__ == '__main__':
    sys.exit(main())
