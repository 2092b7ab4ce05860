#!/usr/bin/env node
// An independent MAVLink codec for the tests (node-mavlink). Reads one JSON array of requests
// on stdin and writes one JSON array of answers on stdout, in the same order.
//
// Requests (field names are the definitions' names; 64-bit integers travel as strings):
//   {"op": "encode", "name": "HEARTBEAT", "fields": {...}, "seq": 7, "sysid": 1, "compid": 1,
//    "version": 2, "sign": {"key": "<64 hex>", "linkId": 3, "timestamp": "<10 us units>"}}
//      -> {"hex": "<frame>"}
//   {"op": "decode", "hex": "<bytes, any number of frames and garbage>", "key": "<64 hex>"}
//      -> {"frames": [{"magic", "seq", "sysid", "compid", "msgid", "name", "fields", "signed",
//                      "signatureMatches", "linkId", "timestamp"}], "invalid": n, "unknown": n}
//      (char fields hold every byte up to the field's last non-zero one, NULs inside included)
//   {"op": "messages"}
//      -> {"<id>": {"name", "crcExtra", "length"}} for every message node-mavlink knows

'use strict';

const { MavLinkPacketSplitter, MavLinkPacketParser } = require('node-mavlink');
const { MSG_ID_MAGIC_NUMBER } = require('mavlink-mappings');
const { REGISTRY, buildMessage, frameBytes, describePacket } = require('./lib/mavlink-messages');

function encode(request) {
    const message = buildMessage(request.name, request.fields);
    const buffer = frameBytes(message, {
        seq: request.seq ?? 0, sysid: request.sysid ?? 1, compid: request.compid ?? 1,
        version: request.version ?? 2, sign: request.sign ?? null,
    });
    return { hex: buffer.toString('hex') };
}

// node-mavlink reads a char field up to its first NUL, but a char field may carry binary
// values (PARAM_EXT_*): report every byte of it, up to its last non-zero one.
function wholeCharFields(frame, packet) {
    const clazz = REGISTRY[packet.header.msgid];
    if (!clazz) {
        return frame;
    }
    for (const field of clazz.FIELDS) {
        if (field.type !== 'char[]') {
            continue;
        }
        const bytes = Buffer.alloc(field.length);
        if (field.offset < packet.payload.length) {
            packet.payload.copy(bytes, 0, field.offset, Math.min(packet.payload.length, field.offset + field.length));
        }
        let end = bytes.length;
        while (end > 0 && bytes[end - 1] === 0) {
            end -= 1;
        }
        frame.fields[field.source] = String.fromCharCode(...bytes.subarray(0, end));
    }
    return frame;
}

function decode(request) {
    return new Promise((resolve, reject) => {
        const splitter = new MavLinkPacketSplitter();
        const parser = new MavLinkPacketParser();
        const frames = [];
        const key = request.key ? Buffer.from(request.key, 'hex') : null;
        parser.on('data', (packet) => {
            frames.push(wholeCharFields(describePacket(packet, key), packet));
        });
        parser.on('end', () => resolve({
            frames, invalid: splitter.invalidPackages, unknown: splitter.unknownPackagesCount,
        }));
        parser.on('error', reject);
        splitter.pipe(parser);
        splitter.end(Buffer.from(request.hex, 'hex'));
    });
}

function messages() {
    const result = {};
    for (const [id, clazz] of Object.entries(REGISTRY)) {
        result[id] = { name: clazz.MSG_NAME, crcExtra: MSG_ID_MAGIC_NUMBER[id], length: clazz.PAYLOAD_LENGTH };
    }
    return result;
}

async function main() {
    const chunks = [];
    for await (const chunk of process.stdin) {
        chunks.push(chunk);
    }
    const requests = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    const answers = [];
    for (const request of requests) {
        try {
            if (request.op === 'encode') {
                answers.push(encode(request));
            } else if (request.op === 'decode') {
                answers.push(await decode(request));
            } else if (request.op === 'messages') {
                answers.push(messages());
            } else {
                answers.push({ error: `unknown op ${request.op}` });
            }
        } catch (error) {
            answers.push({ error: String(error && error.stack || error) });
        }
    }
    process.stdout.write(JSON.stringify(answers));
}

main().catch((error) => {
    process.stderr.write(String(error && error.stack || error) + '\n');
    process.exit(1);
});
