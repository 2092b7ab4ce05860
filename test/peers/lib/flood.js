'use strict';
// Floods of one message, as a broken or hostile sender makes them, and marks on the peer's clock
// for what the tests measure of them.
//
//   {"do":"flood","name":"ADSB_VEHICLE","count":N,"rateHz":R,"fields":{...},"step":{"ICAO_address":1},
//    "indexed":{"callsign":"F"}}
//       sends N messages at R a second (a batch every 10 ms), message i with each "step" field
//       raised by its delta times i and each "indexed" text field set to its prefix and i; a step
//       {"delta":d,"every":e,"cycle":c} raises it by d times (floor(i / e) modulo c), which lays
//       positions out in rows and columns;
//       reported at the end as {"event":"flooded","name","sent","from","to"}, the peer's clock (ms)
//       at the first and the last message.
//   {"do":"mark"}
//       reports {"event":"mark","at"} with the peer's clock.
// The peer's clock (now()) is the one every "message" event carries as "at".

const { performance } = require('perf_hooks');

const BATCH_MS = 10;

function now() {
    return Math.round(performance.now() * 10) / 10;
}

function makeFlood({ sendMessage, report }) {
    function fieldsAt(command, i) {
        const fields = Object.assign({}, command.fields ?? {});
        for (const [key, step] of Object.entries(command.step ?? {})) {
            const rule = typeof step === 'number' ? { delta: step } : step;
            const n = Math.floor(i / (rule.every ?? 1)) % (rule.cycle ?? Infinity);
            fields[key] = (fields[key] ?? 0) + rule.delta * n;
        }
        for (const [key, prefix] of Object.entries(command.indexed ?? {})) {
            fields[key] = `${prefix}${i}`;
        }
        return fields;
    }

    function flood(command) {
        const count = command.count ?? 1;
        const perBatch = Math.max(1, Math.round((command.rateHz ?? 1000) * BATCH_MS / 1000));
        const started = performance.now();
        let sent = 0;
        let from = null;
        const batch = () => {
            // Paced against the start, so that a late turn of the event loop catches up.
            const due = Math.min(count, Math.ceil((performance.now() - started) / BATCH_MS + 1) * perBatch);
            for (; sent < due; ++sent) {
                if (from === null) {
                    from = now();
                }
                sendMessage(command.name, fieldsAt(command, sent), { reliable: true });
            }
            if (sent < count) {
                setTimeout(batch, BATCH_MS);
            } else {
                report({ event: 'flooded', name: command.name, sent, from, to: now() });
            }
        };
        batch();
    }

    return {
        run(command) {
            switch (command.do) {
            case 'flood':
                flood(command);
                return true;
            case 'mark':
                report({ event: 'mark', at: now() });
                return true;
            default:
                return false;
            }
        },
    };
}

module.exports = { makeFlood, now };
