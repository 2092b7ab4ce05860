'use strict';
// The scripted vehicle's message rates: it keeps the interval MAV_CMD_SET_MESSAGE_INTERVAL sets for
// each message id, accepts the command, and answers MAV_CMD_REQUEST_MESSAGE for MESSAGE_INTERVAL
// with the interval it keeps. A command with an ack script is left to the script.
//
// Configuration key "intervals" (absent: nothing of this), and the command {"do":"intervals", ...}
// (merged into the current set-up):
//   defaults   {"<message id>": interval_us}: what a message left at (or set back to) its default
//              rate reports; a message without one reports 0 (not available)
// Reports {"event":"messageInterval","messageId":N,"intervalUs":N} for every accepted setting
// (0: back to the default, -1: stopped).

const MAV_CMD_SET_MESSAGE_INTERVAL = 511;
const MAV_CMD_REQUEST_MESSAGE = 512;
const MESSAGE_INTERVAL_ID = 244;

function makeMessageIntervals({ sendMessage, sendCommandAck, report, config, sysid, hasAckScript }) {
    let options = config ? { defaults: {}, ...config } : null;
    const intervals = new Map();

    function intervalOf(messageId) {
        return intervals.get(messageId) ?? options.defaults[String(messageId)] ?? 0;
    }

    function onFrame(frame) {
        if (!options || frame.name !== 'COMMAND_LONG' || frame.fields.target_system !== sysid()) {
            return;
        }
        const { command, param1, param2 } = frame.fields;
        const to = { sysid: frame.sysid, compid: frame.compid };
        if (command === MAV_CMD_SET_MESSAGE_INTERVAL && !hasAckScript(command)) {
            const messageId = Math.trunc(param1);
            const intervalUs = Math.trunc(param2);
            if (intervalUs === 0) {
                intervals.delete(messageId);
            } else {
                intervals.set(messageId, intervalUs);
            }
            report({ event: 'messageInterval', messageId, intervalUs });
            sendCommandAck(command, 0, to);
        } else if (command === MAV_CMD_REQUEST_MESSAGE && param1 === MESSAGE_INTERVAL_ID && !hasAckScript(command)) {
            const messageId = Math.trunc(param2);
            sendCommandAck(command, 0, to);
            sendMessage('MESSAGE_INTERVAL', { message_id: messageId, interval_us: intervalOf(messageId) });
        }
    }

    function run(command) {
        if (command.do !== 'intervals') {
            return false;
        }
        options = { defaults: {}, ...(options ?? {}), ...command };
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeMessageIntervals };
