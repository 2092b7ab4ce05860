#!/usr/bin/env python3
"""A scripted serial bootloader for the firmware upgrade tests.

Speaks the PX4-style bootloader byte protocol on a pseudo-terminal (one end of a socat pair),
keeps a flash array, and optionally plays a SiK radio that starts in AT command mode.

Every reply is INSYNC (0x12) and a status byte (OK 0x10 unless --status says otherwise).
On BOOT the flash is written to --dump (when given) and "rebooted" is printed.
"""

import argparse
import os
import select
import sys
import termios
import tty

INSYNC, OK = 0x12, 0x10
# How long the board waits for the program between commands. A window test may take a minute or
# more on a busy machine to reach its first sync; the test ends the board itself when done.
IDLE_SECONDS = 600
EOC = 0x20
GET_SYNC, GET_DEVICE, CHIP_ERASE, CHIP_VERIFY = 0x21, 0x22, 0x23, 0x24
PROG_MULTI, READ_MULTI, GET_CRC, BOOT = 0x27, 0x28, 0x29, 0x30
COMMAND_NAMES = {'sync': GET_SYNC, 'device': GET_DEVICE, 'erase': CHIP_ERASE, 'verify': CHIP_VERIFY,
                 'prog': PROG_MULTI, 'read': READ_MULTI, 'crc': GET_CRC}


def crc_table():
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (0xEDB88320 ^ (c >> 1)) if (c & 1) else (c >> 1)
        table.append(c)
    return table


TABLE = crc_table()


def flash_crc(data):
    crc = 0
    for b in data:
        crc = TABLE[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc


class Peer:
    def __init__(self, args):
        self.args = args
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.buffer = bytearray()
        self.flash = bytearray(b'\xff' * args.flash)
        self.address = 0
        self.sik = args.sik is not None
        self.bootloader_mode = not (self.sik and args.sik == 'normal')
        self.status = {}
        for item in args.status:
            name, value = item.split('=')
            self.status[COMMAND_NAMES[name]] = int(value, 0)
        self.desync = {COMMAND_NAMES[name] for name in args.desync}

    def write(self, data):
        os.write(self.fd, bytes(data))

    def reply(self, command):
        first = 0x00 if command in self.desync else INSYNC
        self.write([first, self.status.get(command, OK)])

    def need(self, count):
        while len(self.buffer) < count:
            ready, _, _ = select.select([self.fd], [], [], IDLE_SECONDS)
            if not ready:
                return False
            chunk = os.read(self.fd, 4096)
            if not chunk:
                return False
            self.buffer.extend(chunk)
        return True

    def take(self, count):
        data = bytes(self.buffer[:count])
        del self.buffer[:count]
        return data

    def run(self):
        print('ready', flush=True)
        while self.need(1):
            if self.args.silent:
                self.buffer.clear()
                continue
            if not self.bootloader_mode:
                self.at_mode()
                continue
            self.command()

    def at_mode(self):
        # AT command mode: text lines; stray bootloader sync bytes are dropped.
        if self.buffer.startswith(b'+++'):
            self.take(3)
            if self.args.sik_reply_ok:
                self.write(b'OK\r\n')
            else:
                self.write(b'ERR\r\n')
            return
        if b'\n' not in self.buffer:
            if self.buffer[0] in (GET_SYNC, EOC, GET_DEVICE, BOOT):
                # A radio in command mode echoes what it gets: a sync attempt fails at once.
                self.write(self.take(1))
                return
            if not self.need(len(self.buffer) + 1):
                return
            return
        line, _, rest = bytes(self.buffer).partition(b'\n')
        self.buffer = bytearray(rest)
        line = line.rstrip(b'\r').lstrip(bytes([GET_SYNC, EOC]))
        if line == b'ATI2':
            if self.args.sik_echo:
                self.write(b'ATI2\r\n')
            self.write(self.args.sik_id.encode() + b'\r\n')
        elif line == b'AT&UPDATE':
            self.write(b'\r\n')
            self.bootloader_mode = True
        elif line == b'ATZ':
            print('rebooted', flush=True)

    def command(self):
        cmd = self.buffer[0]
        if cmd == GET_SYNC:
            if self.need(2):
                self.take(2)
                self.reply(GET_SYNC)
        elif cmd == GET_DEVICE:
            if self.sik:
                if self.need(2):
                    self.take(2)
                    self.write([self.args.board & 0xFF, 0x01])
                    self.reply(GET_DEVICE)
                return
            if self.need(3):
                _, param, _ = self.take(3)
                value = {1: self.args.rev, 2: self.args.board, 4: self.args.flash}.get(param, 0)
                self.write(value.to_bytes(4, 'little'))
                self.reply(GET_DEVICE)
        elif cmd == CHIP_ERASE:
            if self.need(2):
                self.take(2)
                self.flash = bytearray(b'\xff' * self.args.flash)
                self.address = 0
                self.reply(CHIP_ERASE)
        elif cmd == CHIP_VERIFY:
            if self.sik:
                if self.need(4):
                    _, low, high, _ = self.take(4)
                    self.address = low | (high << 8)
                    self.reply(CHIP_VERIFY)
            elif self.need(2):
                self.take(2)
                self.address = 0
                self.reply(CHIP_VERIFY)
        elif cmd == PROG_MULTI:
            if self.need(2):
                length = self.buffer[1]
                if self.need(3 + length):
                    data = self.take(3 + length)[2:-1]
                    self.flash[self.address:self.address + length] = data
                    self.address += length
                    self.reply(PROG_MULTI)
        elif cmd == READ_MULTI:
            if self.need(3):
                _, length, _ = self.take(3)
                data = bytearray(self.flash[self.address:self.address + length])
                flip = self.args.flip - self.address
                if 0 <= flip < length:
                    data[flip] ^= 0xFF
                self.address += length
                self.write(data)
                self.reply(READ_MULTI)
        elif cmd == GET_CRC:
            if self.need(2):
                self.take(2)
                crc = flash_crc(self.flash) ^ (1 if self.args.bad_crc else 0)
                self.write(crc.to_bytes(4, 'little'))
                self.reply(GET_CRC)
        elif cmd == BOOT:
            if self.need(2):
                self.take(2)
                if self.args.dump:
                    with open(self.args.dump + '.part', 'wb') as f:
                        f.write(self.flash)
                    os.replace(self.args.dump + '.part', self.args.dump)
                print('rebooted', flush=True)
        else:
            self.take(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', required=True)
    parser.add_argument('--rev', type=int, default=5)
    parser.add_argument('--board', type=int, default=9)
    parser.add_argument('--flash', type=lambda v: int(v, 0), default=0x100000)
    parser.add_argument('--status', action='append', default=[], help='command=status, e.g. prog=0x14')
    parser.add_argument('--desync', action='append', default=[], help='command whose reply starts with 0x00')
    parser.add_argument('--silent', action='store_true')
    parser.add_argument('--flip', type=lambda v: int(v, 0), default=-1, help='flash offset read back inverted')
    parser.add_argument('--bad-crc', action='store_true')
    parser.add_argument('--sik', choices=['normal', 'bootloader'])
    parser.add_argument('--sik-no-ok', dest='sik_reply_ok', action='store_false')
    parser.add_argument('--sik-no-echo', dest='sik_echo', action='store_false')
    parser.add_argument('--sik-id', default='78')
    parser.add_argument('--dump')
    Peer(parser.parse_args()).run()


if __name__ == '__main__':
    sys.exit(main())
