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
//   {"op": "messages"}
//      -> {"<id>": {"name", "crcExtra", "length"}} for every message node-mavlink knows

'use strict';

const {
    MavLinkProtocolV1, MavLinkProtocolV2, MavLinkPacketSplitter, MavLinkPacketParser,
    minimal, common, standard, ardupilotmega, uavionix, icarous, asluav, development, ualberta, storm32,
} = require('node-mavlink');
const { MSG_ID_MAGIC_NUMBER } = require('mavlink-mappings');

const REGISTRY = {
    ...storm32.REGISTRY, ...ualberta.REGISTRY, ...development.REGISTRY, ...asluav.REGISTRY,
    ...icarous.REGISTRY, ...uavionix.REGISTRY, ...ardupilotmega.REGISTRY, ...standard.REGISTRY,
    ...common.REGISTRY, ...minimal.REGISTRY,
};
const BY_NAME = {};
for (const clazz of Object.values(REGISTRY)) {
    BY_NAME[clazz.MSG_NAME] = clazz;
}

const is64 = (type) => type.startsWith('int64_t') || type.startsWith('uint64_t');

function toWire(field, value) {
    if (is64(field.type)) {
        return Array.isArray(value) ? value.map((v) => BigInt(v)) : BigInt(value);
    }
    return value;
}

function fromWire(field, value) {
    if (typeof value === 'bigint') {
        return value.toString();
    }
    if (Array.isArray(value)) {
        return value.map((v) => (typeof v === 'bigint' ? v.toString() : v));
    }
    return value;
}

function encode(request) {
    const clazz = BY_NAME[request.name];
    if (!clazz) {
        throw new Error(`unknown message ${request.name}`);
    }
    const message = new clazz();
    for (const field of clazz.FIELDS) {
        if (field.source in request.fields) {
            message[field.name] = toWire(field, request.fields[field.source]);
        } else if (field.type.endsWith('[]')) {
            message[field.name] = field.type === 'char[]' ? '' : [];
        }
    }
    const sysid = request.sysid ?? 1;
    const compid = request.compid ?? 1;
    if (request.version === 1) {
        return { hex: new MavLinkProtocolV1(sysid, compid).serialize(message, request.seq ?? 0).toString('hex') };
    }
    const signed = Boolean(request.sign);
    const protocol = new MavLinkProtocolV2(sysid, compid, signed ? MavLinkProtocolV2.IFLAG_SIGNED : 0);
    let buffer = protocol.serialize(message, request.seq ?? 0);
    if (signed) {
        // node-mavlink takes the signing time in milliseconds since 1970; the frame carries
        // 10-microsecond units since 2015.
        const units = BigInt(request.sign.timestamp);
        const ms = Number(units / 100n) + MavLinkProtocolV2.SIGNATURE_START_TIME;
        buffer = protocol.sign(buffer, request.sign.linkId, Buffer.from(request.sign.key, 'hex'), ms);
    }
    return { hex: buffer.toString('hex') };
}

function decode(request) {
    return new Promise((resolve, reject) => {
        const splitter = new MavLinkPacketSplitter();
        const parser = new MavLinkPacketParser();
        const frames = [];
        const key = request.key ? Buffer.from(request.key, 'hex') : null;
        parser.on('data', (packet) => {
            const clazz = REGISTRY[packet.header.msgid];
            const frame = {
                magic: packet.header.magic || MavLinkProtocolV1.START_BYTE,
                seq: packet.header.seq,
                sysid: packet.header.sysid,
                compid: packet.header.compid,
                msgid: packet.header.msgid,
                name: clazz ? clazz.MSG_NAME : null,
                signed: Boolean(packet.signature),
            };
            if (clazz) {
                const data = packet.protocol.data(packet.payload, clazz);
                frame.fields = {};
                for (const field of clazz.FIELDS) {
                    frame.fields[field.source] = fromWire(field, data[field.name]);
                }
            }
            if (packet.signature) {
                frame.linkId = packet.signature.linkId;
                frame.timestamp = String(packet.signature.timestamp);
                frame.signatureMatches = key ? packet.signature.matches(key) : null;
            }
            frames.push(frame);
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
