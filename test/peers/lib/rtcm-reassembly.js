'use strict';
// The scripted vehicle's side of RTK corrections: it puts GPS_RTCM_DATA messages back together
// as an autopilot does and reports each reassembled chunk as
//   {"event":"rtcm","sequence":S,"fragments":N,"hex":"..."}
// A fragmented chunk ends with a fragment shorter than 180 bytes, with its fourth fragment, or
// when a message of another sequence id arrives. Always on: there is no configuration.

const FRAGMENT_SIZE = 180;

function makeRtcmReassembly({ report }) {
    let pending = null;

    function flush() {
        if (!pending) {
            return;
        }
        report({
            event: 'rtcm', sequence: pending.sequence, fragments: pending.parts.length,
            hex: Buffer.concat(pending.parts).toString('hex'),
        });
        pending = null;
    }

    return {
        onFrame(frame) {
            if (frame.name !== 'GPS_RTCM_DATA') {
                return;
            }
            const flags = frame.fields.flags;
            const bytes = Buffer.from(frame.fields.data.slice(0, frame.fields.len));
            const sequence = flags >> 3;
            if (!(flags & 1)) {
                flush();
                pending = { sequence, parts: [bytes] };
                flush();
                return;
            }
            const fragment = (flags >> 1) & 3;
            if (pending && (pending.sequence !== sequence || fragment === 0)) {
                flush();
            }
            if (!pending) {
                pending = { sequence, parts: [] };
            }
            pending.parts.push(bytes);
            if (bytes.length < FRAGMENT_SIZE || fragment === 3) {
                flush();
            }
        },
    };
}

module.exports = { makeRtcmReassembly };
