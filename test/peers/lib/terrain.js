'use strict';
// The scripted vehicle's side of the terrain protocol: it asks for terrain blocks with
// TERRAIN_REQUEST, again and again as autopilots do until their blocks arrive, and stamps every
// TERRAIN_DATA it receives with the time on its own clock. TERRAIN_REPORT goes out with the
// generic {"do":"send","name":"TERRAIN_REPORT","fields":{...}}.
//
// Configuration key "terrain", and the command {"do":"terrain", ...} to change it (a command
// replaces the running script and sends its first request at once):
//   request   TERRAIN_REQUEST fields: mask (a decimal string: it is 64 bits wide), lat, lon
//             (degrees x 10^7), grid_spacing (metres)
//   everyMs   repeat the request this often (0, the default: send it once)
//   times     stop after this many requests (default: until the next command)
// A command without "request" stops the script.
// Reports: {"event":"terrainRequest","n":N} for every request sent, and for every TERRAIN_DATA
// received {"event":"terrainData","atMs":T,"gridbit","lat","lon","grid_spacing","data"}, T in
// milliseconds since this vehicle started.

const { performance } = require('perf_hooks');

function makeTerrain({ sendMessage, report, config }) {
    let timer = null;

    function run(options) {
        clearInterval(timer);
        timer = null;
        if (!options || !options.request) {
            return;
        }
        let sent = 0;
        const times = options.times ?? Infinity;
        const send = () => {
            sendMessage('TERRAIN_REQUEST', options.request);
            report({ event: 'terrainRequest', n: ++sent });
            if (sent >= times) {
                clearInterval(timer);
                timer = null;
            }
        };
        send();
        if (options.everyMs > 0 && sent < times) {
            timer = setInterval(send, options.everyMs);
        }
    }

    return {
        start() {
            run(config);
        },
        run(command) {
            if (command.do !== 'terrain') {
                return false;
            }
            run(command);
            return true;
        },
        onFrame(frame) {
            if (frame.name !== 'TERRAIN_DATA') {
                return;
            }
            const f = frame.fields;
            report({
                event: 'terrainData', atMs: Math.round(performance.now()), gridbit: f.gridbit, lat: f.lat,
                lon: f.lon, grid_spacing: f.grid_spacing, data: f.data,
            });
        },
    };
}

module.exports = { makeTerrain };
