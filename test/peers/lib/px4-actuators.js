// The scripted PX4 quad's actuators: a quad-X geometry in the CA_ROTOR parameters, the four motors
// on the first four main outputs, and the vehicle's actuator metadata announced through component
// information (lib/component-metadata.js) and served by the file server (lib/ftp-server.js).
//
// Configuration key "px4Actuators" of vehicle.js, read once at start, before the other keys:
//   metadata   path of the actuator metadata file to announce (required); both files are
//              announced with the CRC-32 of their contents, so a changed file is downloaded anew
//   xml        path of common.xml, handed to lib/component-metadata.js
//   values     {name: value}: further parameter values, applied after the quad's
// It fills "params" (values of an offline parameter file that must hold these names), "ftp"
// (a fresh folder holding general.json and actuators.json) and "componentMetadata".

'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const COMP_METADATA_TYPE_ACTUATORS = 5;

// CRC-32 (IEEE, reflected), as the vehicle announces its metadata files.
function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) {
        crc ^= byte;
        for (let bit = 0; bit < 8; ++bit) {
            crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
        }
    }
    return (crc ^ 0xffffffff) >>> 0;
}

// Around the body, front right first; the spin alternates from one rotor to the next.
const ROTORS = [
    { px: 0.25, py: 0.25, km: 0.05 },
    { px: -0.25, py: 0.25, km: -0.05 },
    { px: -0.25, py: -0.25, km: 0.05 },
    { px: 0.25, py: -0.25, km: -0.05 },
];

function quadValues() {
    const values = { CA_ROTOR_COUNT: ROTORS.length, CA_AIRFRAME: 0 };
    ROTORS.forEach((rotor, i) => {
        values[`CA_ROTOR${i}_PX`] = rotor.px;
        values[`CA_ROTOR${i}_PY`] = rotor.py;
        values[`CA_ROTOR${i}_PZ`] = 0;
        values[`CA_ROTOR${i}_KM`] = rotor.km;
        values[`PWM_MAIN_FUNC${i + 1}`] = 101 + i;
    });
    return values;
}

function applyPx4Actuators(config) {
    const options = config.px4Actuators;
    if (!options) {
        return;
    }
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'px4-actuators-'));
    const actuators = fs.readFileSync(options.metadata);
    fs.writeFileSync(path.join(root, 'actuators.json'), actuators);
    const general = Buffer.from(JSON.stringify({
        version: 1,
        metadataTypes: [{ type: COMP_METADATA_TYPE_ACTUATORS, uri: 'mftp://[;comp=1]/actuators.json', fileCrc: crc32(actuators) }],
    }));
    fs.writeFileSync(path.join(root, 'general.json'), general);
    process.on('exit', () => fs.rmSync(root, { recursive: true, force: true }));

    config.params = config.params ?? {};
    config.params.values = { ...quadValues(), ...(config.params.values ?? {}), ...(options.values ?? {}) };
    config.ftp = { ...(config.ftp ?? {}), root };
    config.componentMetadata = {
        ...(options.xml ? { xml: options.xml } : {}),
        metadata: { uri: 'mftp://[;comp=1]/general.json', crc: crc32(general) },
    };
}

module.exports = { applyPx4Actuators, ROTORS };
