// Command acknowledgements that carry a progress percentage, as long-running commands send them
// (MAV_RESULT_IN_PROGRESS with progress, then a final result).
//
//   config "commandProgress": {"<command>": [{"result": R, "progress": P}, ...]}: every
//     COMMAND_LONG / COMMAND_INT with that command to this vehicle is answered with the next
//     entry of its list; the last entry answers every later one. Leave the command out of the
//     ack scripts ("acks").
//   command {"do":"commandProgress","command":N,"result":R,"progress":P}: one COMMAND_ACK now,
//     to the last sender of that command (or system 255, component 190).
// Each acknowledgement sent is reported as {"event":"progressAcked","command","result","progress"}.

'use strict';

function makeCommandProgress({ state, sendMessage, report, config }) {
    const scripts = new Map(Object.entries((config && config.commandProgress) || {})
        .map(([command, list]) => [Number(command), { list, next: 0 }]));
    const lastSender = new Map();

    function send(command, result, progress, to) {
        sendMessage('COMMAND_ACK', {
            command, result, progress, result_param2: 0, target_system: to.sysid, target_component: to.compid,
        });
        report({ event: 'progressAcked', command, result, progress });
    }

    function onFrame(frame) {
        if ((frame.name !== 'COMMAND_LONG' && frame.name !== 'COMMAND_INT') ||
            frame.fields.target_system !== state.sysid) {
            return;
        }
        const to = { sysid: frame.sysid, compid: frame.compid };
        lastSender.set(frame.fields.command, to);
        const script = scripts.get(frame.fields.command);
        if (!script || script.list.length === 0) {
            return;
        }
        const entry = script.list[Math.min(script.next, script.list.length - 1)];
        script.next += 1;
        send(frame.fields.command, entry.result ?? 0, entry.progress ?? 0, to);
    }

    function run(command) {
        if (command.do !== 'commandProgress') {
            return false;
        }
        const to = lastSender.get(command.command) ?? { sysid: 255, compid: 190 };
        send(command.command, command.result ?? 0, command.progress ?? 0, to);
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeCommandProgress };
