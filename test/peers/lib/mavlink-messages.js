'use strict';
// The message set of the node peers (node-mavlink with all its dialects), and the JSON form in
// which the tests read and write messages: fields by their definition names, 64-bit integers
// as strings.

const {
    MavLinkProtocolV1, MavLinkProtocolV2,
    minimal, common, standard, ardupilotmega, uavionix, icarous, asluav, development, ualberta, storm32,
} = require('node-mavlink');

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

function fromWire(value) {
    if (typeof value === 'bigint') {
        return value.toString();
    }
    if (Array.isArray(value)) {
        return value.map((v) => (typeof v === 'bigint' ? v.toString() : v));
    }
    return value;
}

// A message object of the named type with the given fields; the others keep their defaults.
function buildMessage(name, fields = {}) {
    const clazz = BY_NAME[name];
    if (!clazz) {
        throw new Error(`unknown message ${name}`);
    }
    const message = new clazz();
    for (const field of clazz.FIELDS) {
        if (field.source in fields) {
            message[field.name] = toWire(field, fields[field.source]);
        } else if (field.type.endsWith('[]')) {
            message[field.name] = field.type === 'char[]' ? '' : [];
        }
    }
    return message;
}

// The frame of a message: MAVLink 1 or 2, signed when `sign` ({key: hex, linkId, timestamp:
// 10 us units since 2015 as a string, or absent for now}) is given.
function frameBytes(message, { seq = 0, sysid = 1, compid = 1, version = 2, sign = null } = {}) {
    if (version === 1) {
        return new MavLinkProtocolV1(sysid, compid).serialize(message, seq);
    }
    const protocol = new MavLinkProtocolV2(sysid, compid, sign ? MavLinkProtocolV2.IFLAG_SIGNED : 0);
    const buffer = protocol.serialize(message, seq);
    if (!sign) {
        return buffer;
    }
    // node-mavlink takes the signing time in milliseconds since 1970; the frame carries
    // 10-microsecond units since 2015.
    const ms = sign.timestamp === undefined
        ? Date.now()
        : Number(BigInt(sign.timestamp) / 100n) + MavLinkProtocolV2.SIGNATURE_START_TIME;
    return protocol.sign(buffer, sign.linkId ?? 0, Buffer.from(sign.key, 'hex'), ms);
}

// The JSON form of a parsed packet; signatureMatches only when a key is given.
function describePacket(packet, key = null) {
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
            frame.fields[field.source] = fromWire(data[field.name]);
        }
    }
    if (packet.signature) {
        frame.linkId = packet.signature.linkId;
        frame.timestamp = String(packet.signature.timestamp);
        frame.signatureMatches = key ? packet.signature.matches(key) : null;
    }
    return frame;
}

module.exports = { REGISTRY, BY_NAME, buildMessage, frameBytes, describePacket };
