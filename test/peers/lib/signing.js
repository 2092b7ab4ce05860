'use strict';
// Message signing of the scripted vehicle: it learns its key from SETUP_SIGNING (message 256)
// as an autopilot does, and checks the signatures of what it receives.
//
// Configuration key "signing" (optional):
//   {"adopt": true}   (default) a SETUP_SIGNING addressed to this vehicle with a key makes every
//                     later frame signed with that key (the "sign" option of vehicle.js, link
//                     id 0); an all-zero key stops signing
//   {"adopt": false}  SETUP_SIGNING is reported and otherwise ignored (a vehicle that never
//                     signs)
// Reports:
//   {"event":"setupSigning","targetSystem":N,"zeroKey":bool,"timestamp":"..","adopted":bool}
// The "message" reports of vehicle.js carry signatureMatches (node-mavlink's
// signature.matches) against the key in use, for every signed frame received.

const SETUP_SIGNING = 256;

function makeSigning({ config, report, sysid }) {
    const options = config.signing ?? {};
    const adopt = options.adopt ?? true;

    // The key signed frames are checked with: the one in use, else the last one set up.
    let lastKey = config.sign ? Buffer.from(config.sign.key, 'hex') : null;
    function key() {
        return config.sign ? Buffer.from(config.sign.key, 'hex') : lastKey;
    }

    function onFrame(frame) {
        if (frame.msgid !== SETUP_SIGNING || !frame.fields || frame.fields.target_system !== sysid()) {
            return;
        }
        const bytes = Buffer.from(frame.fields.secret_key);
        const zeroKey = bytes.every((b) => b === 0);
        report({
            event: 'setupSigning', targetSystem: frame.fields.target_system, zeroKey,
            timestamp: frame.fields.initial_timestamp, adopted: adopt,
        });
        if (!adopt) {
            return;
        }
        if (zeroKey) {
            config.sign = null;
        } else {
            lastKey = bytes;
            config.sign = { key: bytes.toString('hex'), linkId: 0 };
        }
    }

    return { key, onFrame };
}

module.exports = { makeSigning };
