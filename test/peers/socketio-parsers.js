#!/usr/bin/env node
// The reference Engine.IO 4 / Socket.IO 5 parsers (npm engine.io-parser and socket.io-parser, the
// ones a stock socket.io 4.8 server runs) behind JSON lines, so tests can hold the program's own
// codec against them: what one side writes, the other reads.
//
// Reports (stdout): {"event":"listening","port":0} once, then one answer per command.
// Commands (stdin):
//   {"do":"encode","n":k,"packet":{"type":2,"nsp":"/","id":12,"data":[...]}}
//       a Socket.IO packet; {"$bin":"<hex>"} anywhere in data is a binary attachment.
//   {"do":"encode","n":k,"engine":{"type":"ping","data":"probe"}}: an Engine.IO packet alone.
//       Answer: {"event":"encoded","n":k,"frames":[{"text":...}|{"hex":...}]}, one per WebSocket frame.
//   {"do":"decode","n":k,"frames":[{"text":...}|{"hex":...}]}
//       Answer: {"event":"decoded","n":k,"engine":[types],"packets":[...]} with attachments back as
//       {"$bin":hex}, or {"event":"decoded","n":k,"error":message} when the parsers refuse a frame.
'use strict';

const readline = require('readline');
const engine = require('engine.io-parser');
const socket = require('socket.io-parser');

const report = (event) => process.stdout.write(JSON.stringify(event) + '\n');

function toBuffers(value) {
    if (Array.isArray(value)) return value.map(toBuffers);
    if (value && typeof value === 'object') {
        if (typeof value.$bin === 'string') return Buffer.from(value.$bin, 'hex');
        return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, toBuffers(item)]));
    }
    return value;
}

function fromBuffers(value) {
    if (Buffer.isBuffer(value) || value instanceof ArrayBuffer) return { $bin: Buffer.from(value).toString('hex') };
    if (Array.isArray(value)) return value.map(fromBuffers);
    if (value && typeof value === 'object') {
        return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, fromBuffers(item)]));
    }
    return value;
}

function engineFrame(packet) {
    let frame;
    // The WebSocket transport encodes synchronously; binary stays binary.
    engine.encodePacket(packet, true, (encoded) => { frame = encoded; });
    return typeof frame === 'string' ? { text: frame } : { hex: Buffer.from(frame).toString('hex') };
}

function encode(command) {
    if (command.engine) return [engineFrame(command.engine)];
    return new socket.Encoder().encode(toBuffers(command.packet)).map((data) => engineFrame({ type: 'message', data }));
}

function decode(command) {
    const decoder = new socket.Decoder();
    const packets = [];
    const types = [];
    decoder.on('decoded', (packet) => packets.push(fromBuffers(packet)));
    for (const frame of command.frames) {
        const packet = engine.decodePacket(frame.text !== undefined ? frame.text : Buffer.from(frame.hex, 'hex'));
        types.push(packet.type);
        if (packet.type === 'error') throw new Error(packet.data);
        if (packet.type === 'message') {
            decoder.add(packet.data);
        } else if (packet.data !== undefined) {
            packets.push({ engineData: packet.data });
        }
    }
    decoder.destroy();
    return { engine: types, packets };
}

report({ event: 'listening', port: 0 });
readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (!line.trim()) return;
    const command = JSON.parse(line);
    try {
        if (command.do === 'encode') {
            report({ event: 'encoded', n: command.n, frames: encode(command) });
        } else if (command.do === 'decode') {
            report(Object.assign({ event: 'decoded', n: command.n }, decode(command)));
        }
    } catch (error) {
        report({ event: command.do === 'encode' ? 'encoded' : 'decoded', n: command.n, error: String(error.message) });
    }
}).on('close', () => process.exit(0));
