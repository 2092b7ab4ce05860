'use strict';
// The onboard logs of the scripted vehicle over the MAVLink log messages: LOG_REQUEST_LIST is
// answered with a LOG_ENTRY per log in the range asked, LOG_REQUEST_DATA with the file's bytes in
// LOG_DATA pieces of 90, a few per turn of the event loop so that the socket keeps up; a new
// request replaces the one still being answered.
//
// Configuration key "logs", and the command {"do":"logs", ...} to change it:
//   entries   [{id, file, time}]: log id, the file served, time_utc in seconds (default 0)
//   drop      offsets of LOG_DATA pieces lost on the way, each once
//   silent    true: nothing is answered
//   claim     {count, size, rateHz, time, firstId}: in place of the entries, a vehicle that claims
//             `count` logs (ids firstId, 0 by default as PX4 counts, to firstId+count-1) of `size` bytes each, dated `time` + 60 s per id, answered at
//             `rateHz` entries a second (5000 by default); a new listing replaces one being answered,
//             and each answer ends with the report {"event":"logListAnswered","sent":N}; the ids in
//             `claim.onlyAlone` are answered only to a listing that asks for that one log; with
//             `claim.stubborn` every listing is answered to its end, a new one beside those running
// With no entries a listing is answered by one LOG_ENTRY with num_logs 0.
// Reports: {"event":"logRequestList","start":S,"end":E}, {"event":"logRequestData","id":I,
// "ofs":O,"count":C}, {"event":"logErase"}, {"event":"logRequestEnd"}.

const fs = require('fs');

const PIECE = 90;
const PIECES_PER_TURN = 32;

function makeLogServer({ sendMessage, report, config, sysid }) {
    const options = Object.assign({ entries: [], drop: [], silent: false, claim: null }, config ?? {});
    const dropped = new Set();
    let queue = [];
    let sending = false;

    function entrySize(entry) {
        return entry.file ? fs.statSync(entry.file).size : (entry.size ?? 0);
    }

    function pump() {
        for (let n = 0; n < PIECES_PER_TURN && queue.length > 0; ++n) {
            const piece = queue.shift();
            sendMessage('LOG_DATA', piece);
        }
        sending = queue.length > 0;
        if (sending) {
            setImmediate(pump);
        }
    }

    function serveData(fields) {
        const entry = options.entries.find((e) => e.id === fields.id);
        if (!entry || !entry.file) {
            return;
        }
        const bytes = fs.readFileSync(entry.file);
        const end = Math.min(fields.ofs + fields.count, bytes.length);
        // As an autopilot does, a new request replaces the one being answered.
        queue = [];
        for (let ofs = fields.ofs; ofs < end; ofs += PIECE) {
            if (options.drop.includes(ofs) && !dropped.has(ofs)) {
                dropped.add(ofs);
                continue;
            }
            const data = Array.from(bytes.subarray(ofs, Math.min(ofs + PIECE, end)));
            const count = data.length;
            while (data.length < PIECE) {
                data.push(0);
            }
            queue.push({ id: fields.id, ofs, count, data });
        }
        if (!sending) {
            sending = true;
            setImmediate(pump);
        }
    }

    let claimTimer = null;
    function answerClaim(start, end) {
        const claim = options.claim;
        if (claimTimer && !claim.stubborn) {
            clearTimeout(claimTimer);
            claimTimer = null;
        }
        const first = claim.firstId ?? 0;
        const last = Math.min(end, first + claim.count - 1);
        const perBatch = Math.max(1, Math.round((claim.rateHz ?? 5000) / 100));
        let id = Math.max(first, start);
        let sent = 0;
        let timer = null;
        const batch = () => {
            for (let n = 0; n < perBatch && id <= last; ++n, ++id) {
                if ((claim.onlyAlone ?? []).includes(id) && !(start === id && end === id)) {
                    continue;
                }
                ++sent;
                sendMessage('LOG_ENTRY', {
                    id, num_logs: claim.count, last_log_num: first + claim.count - 1,
                    time_utc: (claim.time ?? 1700000000) + 60 * id, size: claim.size ?? 0,
                }, { reliable: true });
            }
            if (id <= last) {
                timer = setTimeout(batch, 10);
                claimTimer = timer;
            } else {
                if (claimTimer === timer) {
                    claimTimer = null;
                }
                report({ event: 'logListAnswered', sent });
            }
        };
        batch();
    }

    function onFrame(frame) {
        if (!frame.name || !frame.name.startsWith('LOG_') || frame.fields.target_system !== sysid()) {
            return;
        }
        const f = frame.fields;
        switch (frame.name) {
        case 'LOG_REQUEST_LIST': {
            report({ event: 'logRequestList', start: f.start, end: f.end });
            if (options.silent) {
                return;
            }
            if (options.claim) {
                answerClaim(f.start, f.end);
                return;
            }
            const entries = options.entries;
            if (entries.length === 0) {
                sendMessage('LOG_ENTRY', { id: 0, num_logs: 0, last_log_num: 0, time_utc: 0, size: 0 });
                return;
            }
            const last = Math.max(...entries.map((e) => e.id));
            for (const entry of entries.filter((e) => e.id >= f.start && e.id <= f.end)) {
                sendMessage('LOG_ENTRY', {
                    id: entry.id, num_logs: entries.length, last_log_num: last, time_utc: entry.time ?? 0,
                    size: entrySize(entry),
                });
            }
            return;
        }
        case 'LOG_REQUEST_DATA':
            report({ event: 'logRequestData', id: f.id, ofs: f.ofs, count: f.count });
            if (!options.silent) {
                serveData(f);
            }
            return;
        case 'LOG_ERASE':
            report({ event: 'logErase' });
            return;
        case 'LOG_REQUEST_END':
            queue = [];
            report({ event: 'logRequestEnd' });
            return;
        default:
            return;
        }
    }

    // Handles {"do":"logs"}; false for every other command.
    function run(command) {
        if (command.do !== 'logs') {
            return false;
        }
        for (const key of ['entries', 'drop', 'silent', 'claim']) {
            if (key in command) {
                options[key] = command[key];
            }
        }
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeLogServer };
