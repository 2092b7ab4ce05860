'use strict';
// The scripted vehicle's side of RTK corrections: it puts GPS_RTCM_DATA messages back together
// by the message's own rules, as an autopilot does, and reports each reassembled chunk as
//   {"event":"rtcm","sequence":S,"fragments":N,"hex":"..."}
// A message without the fragmented bit is a chunk of its own. Fragments are placed by their
// fragment id; a group is complete once all four fragments are there, or all the fragments
// before the first one that is not full (shorter than 180 bytes). A fragment of another sequence
// id drops the incomplete group, reported as
//   {"event":"rtcmDiscarded","sequence":S,"fragments":N}   (N: the fragments it had)
// Always on: there is no configuration.

const FRAGMENT_SIZE = 180;
const ALL_FOUR = 0x0f;

function makeRtcmReassembly({ report }) {
    let pending = null;

    function discard() {
        if (pending) {
            report({ event: 'rtcmDiscarded', sequence: pending.sequence, fragments: pending.parts.filter(Boolean).length });
            pending = null;
        }
    }

    function completeCount() {
        if (pending.received === ALL_FOUR) {
            return 4;
        }
        const needed = (1 << pending.count) - 1;
        return pending.count > 0 && (pending.received & needed) === needed ? pending.count : 0;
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
                report({ event: 'rtcm', sequence, fragments: 1, hex: bytes.toString('hex') });
                return;
            }
            const fragment = (flags >> 1) & 3;
            if (pending && pending.sequence !== sequence) {
                discard();
            }
            if (!pending) {
                pending = { sequence, parts: [], received: 0, count: 0 };
            }
            pending.parts[fragment] = bytes;
            pending.received |= 1 << fragment;
            if (bytes.length < FRAGMENT_SIZE) {
                pending.count = fragment + 1;
            }
            const count = completeCount();
            if (count > 0) {
                report({ event: 'rtcm', sequence, fragments: count,
                    hex: Buffer.concat(pending.parts.slice(0, count)).toString('hex') });
                pending = null;
            }
        },
    };
}

module.exports = { makeRtcmReassembly };
