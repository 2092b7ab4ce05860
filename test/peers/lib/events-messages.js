'use strict';
// The events protocol messages EVENT (410), CURRENT_EVENT_SEQUENCE (411), REQUEST_EVENT (412) and
// RESPONSE_EVENT_ERROR (413) of common.xml, which node-mavlink 2.3.0 lacks. Written from the XML:
// fields in wire order (largest type first) and the CRC extra computed from them the way the
// MAVLink generators do. Requiring this module registers them with lib/mavlink-messages.js, so
// the peer sends and reports them like any other message:
//   {"do":"send","name":"EVENT","fields":{"id":N,"event_time_boot_ms":T,"sequence":S,
//    "destination_component":0,"destination_system":0,"log_levels":6,"arguments":[bytes...]}}
//   {"do":"send","name":"RESPONSE_EVENT_ERROR","fields":{"target_system":255,"target_component":190,
//    "sequence":8,"sequence_oldest_available":12,"reason":0}}
// and REQUEST_EVENT from the station arrives as {"event":"message","name":"REQUEST_EVENT",...}.

const { MavLinkData, MavLinkPacketField } = require('node-mavlink');
const messages = require('./mavlink-messages');

const SIZES = { uint8_t: 1, uint16_t: 2, uint32_t: 4 };

// [message id, name, [[type, name, array length], ...] in XML order]
const DEFINITIONS = [
    [410, 'EVENT', [['uint8_t', 'destination_component'], ['uint8_t', 'destination_system'], ['uint32_t', 'id'],
        ['uint32_t', 'event_time_boot_ms'], ['uint16_t', 'sequence'], ['uint8_t', 'log_levels'],
        ['uint8_t', 'arguments', 40]]],
    [411, 'CURRENT_EVENT_SEQUENCE', [['uint16_t', 'sequence'], ['uint8_t', 'flags']]],
    [412, 'REQUEST_EVENT', [['uint8_t', 'target_system'], ['uint8_t', 'target_component'],
        ['uint16_t', 'first_sequence'], ['uint16_t', 'last_sequence']]],
    [413, 'RESPONSE_EVENT_ERROR', [['uint8_t', 'target_system'], ['uint8_t', 'target_component'],
        ['uint16_t', 'sequence'], ['uint16_t', 'sequence_oldest_available'], ['uint8_t', 'reason']]],
];

function x25(bytes, crc = 0xffff) {
    for (const byte of bytes) {
        let tmp = byte ^ (crc & 0xff);
        tmp = (tmp ^ (tmp << 4)) & 0xff;
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xffff;
    }
    return crc;
}

const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());

for (const [id, name, fields] of DEFINITIONS) {
    const ordered = fields.map((f, i) => ({ type: f[0], name: f[1], length: f[2], i }))
        .sort((a, b) => SIZES[b.type] - SIZES[a.type] || a.i - b.i);
    let crc = x25(Buffer.from(`${name} `));
    let offset = 0;
    const packetFields = [];
    for (const field of ordered) {
        crc = x25(Buffer.from(`${field.type} ${field.name} `), crc);
        if (field.length) {
            crc = x25([field.length], crc);
            packetFields.push(new MavLinkPacketField(field.name, camel(field.name), offset, false, 1, 'uint8_t[]', '',
                field.length));
        } else {
            packetFields.push(new MavLinkPacketField(field.name, camel(field.name), offset, false, SIZES[field.type],
                field.type, ''));
        }
        offset += SIZES[field.type] * (field.length || 1);
    }
    class Message extends MavLinkData {}
    Message.MSG_ID = id;
    Message.MSG_NAME = name;
    Message.PAYLOAD_LENGTH = offset;
    Message.MAGIC_NUMBER = (crc & 0xff) ^ (crc >> 8);
    Message.FIELDS = packetFields;
    messages.BY_NAME[name] = Message;
    messages.REGISTRY[id] = Message;
}
