// The scripted vehicle's component metadata: answers MAV_CMD_REQUEST_MESSAGE (512) for
// COMPONENT_METADATA (397) and COMPONENT_INFORMATION (395) with an accepting COMMAND_ACK and the
// message. node-mavlink does not know these messages: they are defined here from the message
// definitions (common.xml), field order and CRC extra computed as the wire format prescribes.
//
// Configuration key "componentMetadata" of vehicle.js, and the command {"do":"componentMetadata",
// ...} to replace it later:
//   metadata      {"uri", "crc"}: the answer to a request for 397
//   information   {"uri", "crc"}: the answer to a request for 395 (general metadata fields)
//   silent        true: neither request is answered at all
// A request for a message that is not configured is refused (MAV_RESULT_UNSUPPORTED), as by a
// vehicle without component information. An ack script for 512 takes precedence: with one, this
// module stays quiet.
//   xml           path of common.xml (default: the shared definitions beside the repository)
// Every answered request is reported as {"event":"componentMetadataSent","id":397|395}.

'use strict';

const fs = require('fs');
const path = require('path');
const { MavLinkData, MavLinkPacketField, x25crc } = require('node-mavlink');
const messages = require('./mavlink-messages');

const MAV_CMD_REQUEST_MESSAGE = 512;
const MAV_RESULT_UNSUPPORTED = 3;
const SIZES = { char: 1, uint8_t: 1, int8_t: 1, uint16_t: 2, int16_t: 2, uint32_t: 4, int32_t: 4, float: 4,
    uint64_t: 8, int64_t: 8, double: 8 };

const camel = (name) => name.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());

// A node-mavlink message class for message `id` of the definitions file.
function defineMessage(xml, id) {
    const match = new RegExp(`<message id="${id}" name="([A-Z0-9_]+)">([\\s\\S]*?)</message>`).exec(xml);
    if (!match) {
        throw new Error(`message ${id} not in the definitions`);
    }
    const [, name, body] = match;
    const base = body.split('<extensions/>')[0];
    const fields = [...base.matchAll(/<field type="([a-z0-9_]+)(?:\[(\d+)\])?" name="([a-z0-9_]+)"/g)].map(
        ([, type, length, fieldName]) => ({ type, length: length ? Number(length) : 0, name: fieldName }));
    // The wire order: by element size, largest first, keeping the definition order otherwise.
    const ordered = fields.map((f, i) => ({ ...f, i })).sort((a, b) => SIZES[b.type] - SIZES[a.type] || a.i - b.i);
    let crcText = `${name} `;
    let offset = 0;
    const packetFields = [];
    for (const field of ordered) {
        crcText += `${field.type} ${field.name} `;
        const extra = field.length ? String.fromCharCode(field.length) : '';
        crcText += extra;
        const wireType = field.length ? `${field.type}[]` : field.type;
        packetFields.push(new MavLinkPacketField(field.name, camel(field.name), offset, false, SIZES[field.type],
            wireType, '', field.length || 0));
        offset += SIZES[field.type] * (field.length || 1);
    }
    const crc = x25crc(Buffer.from(crcText, 'latin1'));
    class Message extends MavLinkData {
        constructor() {
            super();
            for (const field of packetFields) {
                this[field.name] = field.type === 'char[]' ? '' : 0;
            }
        }
    }
    Message.MSG_ID = id;
    Message.MSG_NAME = name;
    Message.PAYLOAD_LENGTH = offset;
    Message.MAGIC_NUMBER = (crc & 0xff) ^ (crc >> 8);
    Message.FIELDS = packetFields;
    messages.BY_NAME[name] = Message;
    messages.REGISTRY[id] = Message;
    return Message;
}

function makeComponentMetadata({ sendMessage, sendCommandAck, report, config, sysid, hasAckScript }) {
    let options = config ?? {};
    const xmlPath = options.xml ?? path.resolve(__dirname, '../../../../shared/mavlink/message_definitions/v1.0/common.xml');
    const xml = fs.readFileSync(xmlPath, 'utf8');
    defineMessage(xml, 395);
    defineMessage(xml, 397);

    function onFrame(frame) {
        const id = frame.fields?.param1;
        if (frame.name !== 'COMMAND_LONG' || frame.fields.command !== MAV_CMD_REQUEST_MESSAGE ||
            frame.fields.target_system !== sysid() || (id !== 397 && id !== 395) || options.silent ||
            hasAckScript(MAV_CMD_REQUEST_MESSAGE)) {
            return;
        }
        const to = { sysid: frame.sysid, compid: frame.compid };
        if (id === 397 && options.metadata) {
            sendCommandAck(MAV_CMD_REQUEST_MESSAGE, 0, to);
            sendMessage('COMPONENT_METADATA', {
                time_boot_ms: 1000, file_crc: options.metadata.crc >>> 0, uri: options.metadata.uri });
            report({ event: 'componentMetadataSent', id });
        } else if (id === 395 && options.information) {
            sendCommandAck(MAV_CMD_REQUEST_MESSAGE, 0, to);
            sendMessage('COMPONENT_INFORMATION', {
                time_boot_ms: 1000, general_metadata_file_crc: options.information.crc >>> 0,
                general_metadata_uri: options.information.uri, peripherals_metadata_file_crc: 0,
                peripherals_metadata_uri: '' });
            report({ event: 'componentMetadataSent', id });
        } else {
            sendCommandAck(MAV_CMD_REQUEST_MESSAGE, MAV_RESULT_UNSUPPORTED, to);
        }
    }

    function run(command) {
        if (command.do !== 'componentMetadata') {
            return false;
        }
        options = { ...command };
        delete options.do;
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeComponentMetadata, defineMessage };
