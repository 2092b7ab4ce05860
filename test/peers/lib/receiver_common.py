"""What the scripted GNSS receivers share: RTCM 3 frames and the loop that serves a pseudo-terminal."""

import os
import select
import struct
import sys
import time


def crc24q(data):
    crc = 0
    for byte in data:
        crc ^= byte << 16
        for _ in range(8):
            crc <<= 1
            if crc & 0x1000000:
                crc ^= 0x1864CFB
    return crc & 0xFFFFFF


def rtcm_frame(number, sequence):
    payload = struct.pack('>H', number << 4) + bytes([sequence & 0xFF]) + bytes(16)
    head = bytes([0xD3, (len(payload) >> 8) & 0x03, len(payload) & 0xFF]) + payload
    return head + crc24q(head).to_bytes(3, 'big')


def serve(receiver):
    """Feeds what arrives to receiver.parse() and calls receiver.tick() every --interval seconds,
    until the other end closes. A receiver with a command() method is also given each line that
    arrives on standard input."""
    print('ready', flush=True)
    watched = [receiver.fd]
    if hasattr(receiver, 'command'):
        watched.append(sys.stdin.fileno())
    while True:
        timeout = max(0.0, receiver.next_tick - time.monotonic())
        readable, _, _ = select.select(watched, [], [], timeout)
        if sys.stdin.fileno() in readable and len(watched) > 1:
            line = sys.stdin.readline()
            if line:
                receiver.command(line.strip())
            else:
                watched.pop()
            readable = [fd for fd in readable if fd == receiver.fd]
        if readable:
            try:
                data = os.read(receiver.fd, 4096)
            except OSError:
                return
            if not data:
                return
            receiver.buffer += data
            receiver.parse()
        if time.monotonic() >= receiver.next_tick:
            receiver.next_tick = time.monotonic() + receiver.args.interval
            receiver.tick()
