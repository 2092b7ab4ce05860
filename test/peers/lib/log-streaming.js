'use strict';
// Streamed onboard logging of the scripted vehicle: on MAV_CMD_LOGGING_START it answers the
// command and streams a ULog file as LOGGING_DATA_ACKED packets, as a PX4 vehicle does.
//
// The first packet carries the 16-byte file header alone; the rest of the file follows in
// packets of `chunk` bytes, each with first_message_offset pointing at the first ULog message
// that starts in it (255 when none does). At most `window` packets are on the way unacked: the
// next ones leave as LOGGING_ACKs come back, so nothing is lost to a full socket buffer.
//
// Configuration key "logStreaming", and the command {"do":"logStreaming", ...} to change it:
//   file      the ULog file to stream; without it a start is answered and nothing streams
//   start     answer to MAV_CMD_LOGGING_START (2510): "accept" (default) then streams, "deny"
//             answers MAV_RESULT_DENIED; MAV_CMD_LOGGING_STOP (2511) is accepted. An ack
//             script for either command ("acks") takes precedence and nothing streams.
//   firstSeq  sequence number of the first packet (default 0; it wraps at 65536)
//   drop      sequence numbers that are lost on the way: numbered, never sent
//   chunk     payload bytes per packet after the header (default 249)
//   window    most packets unacked at once (default 16)
//   acked     false streams plain LOGGING_DATA, which is never acked: `window` packets leave per
//             turn of the event loop (default true: LOGGING_DATA_ACKED)
// Reports: {"event":"logStreamed","packets":N,"lastSeq":S} once every packet went out and every
// sent one was acked; {"event":"logStart","result":R} for every start answered.

const fs = require('fs');

const MAV_CMD_LOGGING_START = 2510;
const MAV_CMD_LOGGING_STOP = 2511;
const HEADER_SIZE = 16;
const NO_MESSAGE_START = 255;

// Offsets in the file where ULog messages start.
function messageStarts(bytes) {
    const starts = [];
    for (let offset = HEADER_SIZE; offset + 3 <= bytes.length; offset += 3 + bytes.readUInt16LE(offset)) {
        starts.push(offset);
    }
    return starts;
}

// Every packet of the stream: {seq, data, firstMessage}.
function cutIntoPackets(bytes, options) {
    const starts = messageStarts(bytes);
    const packets = [{ data: bytes.subarray(0, HEADER_SIZE), firstMessage: NO_MESSAGE_START }];
    let next = 0;
    for (let offset = HEADER_SIZE; offset < bytes.length; offset += options.chunk) {
        const end = Math.min(offset + options.chunk, bytes.length);
        while (next < starts.length && starts[next] < offset) {
            ++next;
        }
        const firstMessage = next < starts.length && starts[next] < end ? starts[next] - offset : NO_MESSAGE_START;
        packets.push({ data: bytes.subarray(offset, end), firstMessage });
    }
    packets.forEach((packet, index) => { packet.seq = (options.firstSeq + index) % 65536; });
    return packets;
}

function makeLogStreaming({ sendMessage, sendCommandAck, hasAckScript, report, config }) {
    const options = Object.assign({ start: 'accept', firstSeq: 0, drop: [], chunk: 249, window: 16, acked: true },
        config ?? {});
    let stream = null;

    function sendNext() {
        let sentThisTurn = 0;
        while (stream && stream.next < stream.packets.length && stream.unacked.size < options.window
               && (options.acked || sentThisTurn < options.window)) {
            const packet = stream.packets[stream.next++];
            if (options.drop.includes(packet.seq)) {
                continue;
            }
            if (options.acked) {
                stream.unacked.add(packet.seq);
            }
            ++sentThisTurn;
            sendMessage(options.acked ? 'LOGGING_DATA_ACKED' : 'LOGGING_DATA', {
                target_system: stream.to.sysid, target_component: stream.to.compid, sequence: packet.seq,
                length: packet.data.length, first_message_offset: packet.firstMessage, data: Array.from(packet.data),
            });
        }
        if (stream && !options.acked && stream.next < stream.packets.length) {
            setImmediate(sendNext);
            return;
        }
        if (stream && stream.next >= stream.packets.length && stream.unacked.size === 0) {
            report({ event: 'logStreamed', packets: stream.packets.length, lastSeq: stream.packets.at(-1).seq });
            stream = null;
        }
    }

    function onFrame(frame, sysid) {
        if (frame.name === 'LOGGING_ACK' && stream && frame.fields.target_system === sysid) {
            stream.unacked.delete(frame.fields.sequence);
            sendNext();
            return;
        }
        if (frame.name !== 'COMMAND_LONG' || frame.fields.target_system !== sysid) {
            return;
        }
        const command = frame.fields.command;
        if ((command !== MAV_CMD_LOGGING_START && command !== MAV_CMD_LOGGING_STOP) || hasAckScript(command)) {
            return;
        }
        const to = { sysid: frame.sysid, compid: frame.compid };
        if (command === MAV_CMD_LOGGING_STOP) {
            stream = null;
            sendCommandAck(command, 0, to);
            return;
        }
        const result = options.start === 'deny' ? 2 : 0;
        sendCommandAck(command, result, to);
        report({ event: 'logStart', result });
        if (result === 0 && options.file) {
            stream = { packets: cutIntoPackets(fs.readFileSync(options.file), options), next: 0, unacked: new Set(), to };
            sendNext();
        }
    }

    // Handles {"do":"logStreaming"}; false for every other command.
    function run(command) {
        if (command.do !== 'logStreaming') {
            return false;
        }
        for (const key of ['file', 'start', 'firstSeq', 'drop', 'chunk', 'window', 'acked']) {
            if (key in command) {
                options[key] = command[key];
            }
        }
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeLogStreaming };
