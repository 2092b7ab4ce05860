'use strict';
// The vehicle's system shell over SERIAL_CONTROL (device 10), as the console meets it.
//
// Input bytes gather until a newline; each whole line is echoed with its newline and answered:
//   "warn <text>"   the line "WARN <text>"
//   "error <text>"  the line "ERROR <text>"
//   "clear"         cursor home then erase display, the erase cut after its escape byte so that
//                   it arrives in two messages
// then the prompt "nsh> ". Output leaves in SERIAL_CONTROL messages of at most 70 bytes, with
// the reply flag. Other devices are not answered. With the configuration false (key "shell")
// the vehicle has no shell and answers nothing, as ArduPilot.
// Reports: {"event":"serialControl","device":D,"flags":F,"count":N} for every message received.

const SHELL_DEVICE = 10;
const FLAG_REPLY = 1;
const CHUNK = 70;
const ESC = '\x1b';

function makeSerialShell({ sendMessage, report, sysid, config }) {
    let pending = Buffer.alloc(0);

    function send(text, to) {
        const bytes = Buffer.from(text, 'utf8');
        for (let offset = 0; offset < bytes.length; offset += CHUNK) {
            const piece = bytes.subarray(offset, Math.min(offset + CHUNK, bytes.length));
            const data = Array.from(piece);
            while (data.length < CHUNK) {
                data.push(0);
            }
            sendMessage('SERIAL_CONTROL', {
                device: SHELL_DEVICE, flags: FLAG_REPLY, timeout: 0, baudrate: 0, count: piece.length, data,
                target_system: to.sysid, target_component: to.compid,
            });
        }
    }

    function answer(line, to) {
        send(line + '\n', to);
        const [word, ...rest] = line.split(' ');
        if (word === 'warn') {
            send('WARN ' + rest.join(' ') + '\n', to);
        } else if (word === 'error') {
            send('ERROR ' + rest.join(' ') + '\n', to);
        } else if (word === 'clear') {
            send(ESC + '[H' + ESC, to);
            send('[2J', to);
        }
        send('nsh> ', to);
    }

    function onFrame(frame) {
        if (frame.name !== 'SERIAL_CONTROL' || frame.fields.target_system !== sysid()) {
            return;
        }
        const { device, flags, count } = frame.fields;
        report({ event: 'serialControl', device, flags, count });
        if (device !== SHELL_DEVICE || config === false) {
            return;
        }
        const data = Buffer.from(frame.fields.data.slice(0, Math.min(count, CHUNK)));
        pending = Buffer.concat([pending, data]);
        const to = { sysid: frame.sysid, compid: frame.compid };
        for (let newline = pending.indexOf(10); newline >= 0; newline = pending.indexOf(10)) {
            const line = pending.subarray(0, newline).toString('utf8');
            pending = pending.subarray(newline + 1);
            answer(line, to);
        }
    }

    return { onFrame };
}

module.exports = { makeSerialShell };
