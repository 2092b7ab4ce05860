#!/usr/bin/env python3
"""Scripted Septentrio, Ashtech (MB2) and Femtomes receivers for the RTK base-station tests.

Speaks the make's text commands on a pseudo-terminal (one end of a socat pair). It records every
command line it is sent (one JSON line each in --log) and answers by script: accepts commands,
streams positions and satellites once asked to, finishes survey-in after --survey-steps ticks,
then sends RTCM 3 frames (each also logged). Prints "ready" when listening.
"""

import argparse
import json
import math
import os
import struct
import sys
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lib'))
from receiver_common import rtcm_frame, serve  # noqa: E402

LATITUDE, LONGITUDE, ALTITUDE = 47.3769, 8.5417, 456.0


def nmea(body):
    checksum = 0
    for char in body.encode():
        checksum ^= char
    return ('$%s*%02X\r\n' % (body, checksum)).encode()


def nmea_angle(degrees, width):
    whole = int(abs(degrees))
    return '%0*d%08.5f' % (width, whole, (abs(degrees) - whole) * 60)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def pvt_geodetic(mode, satellites):
    block = bytearray(96)
    block[0:2] = b'\x24\x40'
    struct.pack_into('<HH', block, 4, 4007, len(block))
    struct.pack_into('<IHBB', block, 8, 345600000, 2400, mode, 0)
    struct.pack_into('<ddd', block, 16, math.radians(LATITUDE), math.radians(LONGITUDE), ALTITUDE + 48.0)
    struct.pack_into('<f', block, 40, 48.0)
    block[74] = satellites
    struct.pack_into('<HH', block, 90, 150, 250)
    struct.pack_into('<H', block, 2, crc16(block[4:]))
    return bytes(block)


class Receiver:
    def __init__(self, args):
        self.args = args
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.log = open(args.log, 'a') if args.log else None
        self.buffer = bytearray()
        self.streaming = False
        self.survey_in = False
        self.survey_steps = 0
        self.rtcm_on = False
        self.rtcm_sequence = 0
        self.next_tick = time.monotonic()

    def send(self, data):
        os.write(self.fd, data)

    def record(self, entry):
        if self.log:
            self.log.write(json.dumps(entry) + '\n')
            self.log.flush()

    # Septentrio: "$R: " acknowledges; a bare line end asks for the prompt.
    def septentrio(self, line):
        if not line:
            self.send(b'USB1>')
            return
        if line.startswith('SSSS'):
            return
        self.send(('$R: %s\r\nUSB1>' % line).encode())
        if line.startswith('setPVTMode'):
            self.survey_in = True
        if line.startswith('setDataInOut, USB1, Auto, RTCMv3'):
            self.rtcm_on = True
        if line.startswith('setSBFOutput, Stream1, USB1, +PVTGeodetic'):
            # The driver reads replies to this last command for a second without decoding them.
            self.streaming = True
            self.next_tick = time.monotonic() + 1.5

    def ashtech(self, line):
        if line.startswith('$PASHQ,PRT'):
            self.send(nmea('PASHR,PRT,A,9'))
        elif line.startswith('$PASHQ,RID'):
            self.send(nmea('PASHR,RID,MB2,20,____,ABCD,'))
        elif line.startswith('$PASHS,POS,AVG'):
            self.survey_in = True
            self.send(nmea('PASHR,RECEIPT,POS,AVG,STARTED'))
        elif line.startswith('$PASHS'):
            self.send(nmea('PASHR,ACK'))
            self.streaming = self.streaming or line.startswith('$PASHS,OUT')
            self.rtcm_on = self.rtcm_on or line.startswith('$PASHS,RT3')

    def femtomes(self, line):
        if line.startswith('FIX POSITION'):
            self.send(b'FIX OK\r\n')
            return
        name = line.split(' ')[0]
        self.send(('<%s OK\r\n' % name).encode())
        if line.startswith('POSAVE ON'):
            self.survey_in = True
        if line.startswith('LOG GPGGA'):
            self.streaming = True
        if line.startswith('LOG RTCM'):
            self.rtcm_on = True

    def tick(self):
        if not self.streaming:
            return
        done = self.survey_in and self.survey_steps >= self.args.survey_steps
        if self.survey_in:
            self.survey_steps += 1
        make = self.args.make
        if make == 'septentrio':
            self.send(pvt_geodetic(4 if done or not self.survey_in else 0, 10))
        elif make == 'ashtech':
            groups = ['%02d,%d,%d,%d' % (i + 1, 40 + i, 90, 40 if i % 2 == 0 else 0) for i in range(10)]
            for k in range(3):
                self.send(nmea('GPGSV,3,%d,10,%s' % (k + 1, ','.join(groups[4 * k:4 * k + 4]))))
            self.send(nmea('PASHR,POS,13,10,120000.00,%s,N,%s,E,%.3f,,0.0,0.0,0.0,1.2,0.8,1.0,,'
                           % (nmea_angle(LATITUDE, 2), nmea_angle(LONGITUDE, 3), ALTITUDE)))
            if done and not self.rtcm_on:
                self.survey_in = False
                self.send(nmea('PASHR,RECEIPT,POS,AVG,FINISHED,1,2,%s,N,%s,E,%.3f'
                               % (nmea_angle(LATITUDE, 2), nmea_angle(LONGITUDE, 3), ALTITUDE)))
        else:
            self.send(nmea('GPGGA,120000,%s,N,%s,E,%d,10,0.9,%.1f,M,46.9,M,,0000'
                           % (nmea_angle(LATITUDE, 2), nmea_angle(LONGITUDE, 3), 7 if done else 1, ALTITUDE)))
        # Corrections once the position is known, as a base does.
        if self.rtcm_on and (done or not self.survey_in) and self.rtcm_sequence < self.args.rtcm_count:
            frame = rtcm_frame(1005, self.rtcm_sequence)
            self.rtcm_sequence += 1
            self.record({'rtcm': frame.hex()})
            self.send(frame)

    def parse(self):
        while b'\n' in self.buffer:
            end = self.buffer.index(b'\n')
            line = bytes(self.buffer[:end]).decode('latin-1').strip()
            del self.buffer[:end + 1]
            self.record({'line': line})
            getattr(self, self.args.make)(line)

    def run(self):
        serve(self)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', required=True)
    parser.add_argument('--make', required=True, choices=['septentrio', 'ashtech', 'femtomes'])
    parser.add_argument('--log')
    parser.add_argument('--survey-steps', type=int, default=3)
    parser.add_argument('--rtcm-count', type=int, default=3)
    parser.add_argument('--interval', type=float, default=0.3)
    Receiver(parser.parse_args()).run()


if __name__ == '__main__':
    sys.exit(main())
