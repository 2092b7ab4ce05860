#!/usr/bin/env node
// A scripted vehicle for the tests, on node-mavlink (independent of the program's codec).
//
//   node vehicle.js '<configuration as JSON>'
//
// It listens on 127.0.0.1 (UDP, or TCP as a server) or opens a serial device (one end of a
// pseudo-terminal pair), on one link or several at once; sends HEARTBEATs to its peers, runs
// scripted actions, and reports on stdout, one JSON object per line. The first line is always
//   {"event":"listening","transport":"udp"|"tcp"|"serial","port":N,"links":[{"transport","port","path"}]}
// (transport and port of the first link). Later lines:
//   {"event":"connected","port":N,"link":i}   the peer appeared (TCP connect, first UDP datagram)
//   {"event":"disconnected","port":N,"link":i} a TCP peer went away
//   {"event":"message","link":i, ...frame}    every frame received; see describePacket in
//                                           lib/mavlink-messages.js (name, seq, signed, fields...)
//   {"event":"sent","name","seq","dropped"} every frame sent, when "reportSent" is set
//   {"event":"error","message"}
//
// Configuration (every key is optional):
//   transport     "udp" (default), "tcp" or "serial"
//   port          local port; 0 (default) lets the system choose
//   path          serial device (with transport "serial")
//   target        {"port": N, "host": "127.0.0.1"}: UDP peer to send to from the start; without
//                 it a UDP vehicle answers whoever sent to it last
//   links         [{transport, port, path, target, silent}, ...]: several links at once, in place
//                 of the single one above; every frame goes out on each link that is not silent
//   sysid 1, compid 1, autopilot 12 (PX4), type 2 (quadrotor), baseMode 0, customMode 0,
//   systemStatus 3 (standby), version 2 (1 sends MAVLink 1 frames)
//   heartbeatMs   heartbeat period, 1000 by default; 0 sends none
//   fleet         {"count": N, "rateHz": R}: N vehicles, system ids sysid .. sysid+N-1, each
//                 sending R telemetry messages a second (one of them its HEARTBEAT) from this one
//                 process; heartbeatMs is then not used
//   sign          {"key": "<64 hex digits>", "linkId": N}: every frame is signed
//   signing       learning the key from SETUP_SIGNING (lib/signing.js)
//   loss          {"probability": p, "every": n, "seqs": [..], "seed": s}: frames that are
//                 numbered and then not put on the wire (every n-th frame, the listed sequence
//                 numbers, or at random)
//   delayMs       every frame leaves this much later
//   duplicate     {"probability": p, "every": n, "seed": s}: frames that are sent twice
//   lossIn        {"probability": p, "every": n, "seed": s}: received frames that are dropped
//                 before anything sees them; each is reported as {"event":"lostIn", ...frame}
//                 (NAMED_VALUE_INT, the tests' markers, is never lost)
//   duplicateIn   {"probability": p, "every": n, "seed": s}: received frames handled twice
//   reportSent    report every frame sent
//   actions       [{"at": ms, ...command}]: commands run that many ms after the peer appears
//                 (after start when a UDP target is given)
//
// Commands, as JSON lines on stdin or as actions:
//   {"do":"arm"} / {"do":"disarm"}    set or clear the armed bit (128) of HEARTBEAT base_mode
//   {"do":"silent"} / {"do":"resume"} stop or restart sending anything; with "link": i only on
//                                     that link
//   {"do":"send","name":"STATUSTEXT","fields":{...},"compid":N,"sysid":N,"version":1,"count":N}
//                                     ("reliable": true: never lost nor duplicated)
//   {"do":"set", ...}                 change heartbeatMs, loss, delayMs, duplicate, lossIn,
//                                     duplicateIn, baseMode, type, autopilot; reported as
//                                     {"event":"set"} once in force (frames that arrive before
//                                     it are handled under the old rules)
//   {"do":"close"}                    close the TCP connections
//   {"do":"quit"}
//   {"do":"ftp", ...}                 change the file transfer server (lib/ftp-server.js, whose
//                                     configuration is the key "ftp")
//   {"do":"mode", ...}                change the flight mode (lib/flight-modes.js, which also
//                                     follows MAV_CMD_DO_SET_MODE and SET_MODE)
// Arming on MAV_CMD_COMPONENT_ARM_DISARM and PING answers: see "Arming and PING" below.
// Parameter serving ("params"): see "Parameters" below.
// The mode list of AVAILABLE_MODES ("availableModes"): see lib/available-modes.js.
// PX4 modes on SET_MODE and refused arming ("px4"): see lib/px4-modes.js.
// COMMAND_ACK with progress: lib/command-progress.js (key "commandProgress").
// COMPONENT_METADATA and COMPONENT_INFORMATION on request: lib/component-metadata.js (key
// "componentMetadata", command {"do":"componentMetadata", ...}).
// Streamed onboard logging on MAV_CMD_LOGGING_START: lib/log-streaming.js (key "logStreaming").
// TERRAIN_REQUEST on a script and stamped TERRAIN_DATA: lib/terrain.js (key "terrain").
// Missions, fences and rally points (list, item, count, clear-all, uploads, guided-mode items):
// lib/mission-server.js (key "missions", commands {"do":"missions", ...}, {"do":"missionHome", ...}).
// The system shell over SERIAL_CONTROL: lib/serial-shell.js (key "shell": false for none).
// Onboard logs over LOG_REQUEST_LIST and LOG_REQUEST_DATA: lib/log-server.js (key "logs", command {"do":"logs", ...}).
// A gimbal manager with one gimbal device: lib/gimbal-manager.js (key "gimbal", command {"do":"gimbal", ...}).
// A MAVLink camera component: lib/camera-server.js (key "camera", command {"do":"camera", ...}).
// GPS_RTCM_DATA reassembled into the correction chunks: lib/rtcm-reassembly.js (always on).
// Message rates set and reported: lib/message-intervals.js (key "intervals", command {"do":"intervals", ...}).
// Floods of one message at a rate, and marks on the peer's clock: lib/flood.js (commands {"do":"flood", ...},
// {"do":"mark"}); every "message" event carries that clock's time of arrival as "at" (ms).

'use strict';

const dgram = require('dgram');
const fs = require('fs');
const net = require('net');
const readline = require('readline');
const tty = require('tty');
const { MavLinkPacketSplitter, MavLinkPacketParser } = require('node-mavlink');
const { buildMessage, frameBytes, describePacket } = require('./lib/mavlink-messages');
const { makeFtpServer } = require('./lib/ftp-server');
const { makeAvailableModes } = require('./lib/available-modes');
const { makeFlightModes } = require('./lib/flight-modes');
const { makePx4Modes } = require('./lib/px4-modes');
const { makeComponentMetadata } = require('./lib/component-metadata');
const { makeCommandProgress } = require('./lib/command-progress');
require('./lib/events-messages');
const { makeSigning } = require('./lib/signing');
const { makeLogStreaming } = require('./lib/log-streaming');
const { makeTerrain } = require('./lib/terrain');
const { makeMissionServer } = require('./lib/mission-server');
const { makeSerialShell } = require('./lib/serial-shell');
const { makeLogServer } = require('./lib/log-server');
const { makeGimbalManager } = require('./lib/gimbal-manager');
const { makeCameraServer } = require('./lib/camera-server');
const { makeRtcmReassembly } = require('./lib/rtcm-reassembly');
const { applyPx4Actuators } = require('./lib/px4-actuators');
const { makeMessageIntervals } = require('./lib/message-intervals');
const { makeFlood, now } = require('./lib/flood');

const ARMED = 128;
const config = JSON.parse(process.argv[2] || '{}');
// The PX4 quad's actuators fill in parameters, files and component metadata (lib/px4-actuators.js).
applyPx4Actuators(config);
const host = '127.0.0.1';

const state = {
    sysid: config.sysid ?? 1,
    compid: config.compid ?? 1,
    autopilot: config.autopilot ?? 12,
    type: config.type ?? 2,
    baseMode: config.baseMode ?? 0,
    customMode: config.customMode ?? 0,
    systemStatus: config.systemStatus ?? 3,
    version: config.version ?? 2,
    heartbeatMs: config.heartbeatMs ?? 1000,
    loss: config.loss ?? null,
    delayMs: config.delayMs ?? 0,
    duplicate: config.duplicate ?? null,
    lossIn: config.lossIn ?? null,
    duplicateIn: config.duplicateIn ?? null,
    receivedCount: 0,
    silent: false,
    started: false,
    sequences: new Map(),
    frameCount: 0,
};

// Created once sendMessage exists (below); frames only arrive after that.
let ftpServer = null;

function report(event) {
    process.stdout.write(JSON.stringify(event) + '\n');
}

// A small seeded generator, so that random loss repeats from run to run.
function makeRandom(seed) {
    let value = (seed ?? 1) >>> 0 || 1;
    return () => {
        value ^= value << 13;
        value ^= value >>> 17;
        value ^= value << 5;
        return (value >>> 0) / 4294967296;
    };
}
let lossRandom = makeRandom(state.loss && state.loss.seed);
let duplicateRandom = makeRandom(state.duplicate && state.duplicate.seed);
let lossInRandom = makeRandom(state.lossIn && state.lossIn.seed);
let duplicateInRandom = makeRandom(state.duplicateIn && state.duplicateIn.seed);

function chosen(rule, random, count, seq) {
    if (!rule) {
        return false;
    }
    if (rule.every && count % rule.every === 0) {
        return true;
    }
    if (rule.seqs && rule.seqs.includes(seq)) {
        return true;
    }
    return Boolean(rule.probability) && random() < rule.probability;
}

// ---- Transport ---------------------------------------------------------------------------

const linkConfigs = config.links ?? [{
    transport: config.transport ?? 'udp', port: config.port, path: config.path, target: config.target,
}];
const links = linkConfigs.map((linkConfig, index) => ({
    index,
    transport: linkConfig.transport ?? 'udp',
    config: linkConfig,
    silent: linkConfig.silent ?? false,
    udp: null,
    udpPeer: linkConfig.target ? { port: linkConfig.target.port, address: linkConfig.target.host ?? host } : null,
    tcpClients: new Set(),
    serialOut: null,
    port: 0,
}));

function writeLink(link, buffer) {
    if (link.silent) {
        return;
    }
    if (link.udp && link.udpPeer) {
        link.udp.send(buffer, link.udpPeer.port, link.udpPeer.address);
    }
    for (const socket of link.tcpClients) {
        socket.write(buffer);
    }
    if (link.serialOut) {
        link.serialOut.write(buffer);
    }
}

function writeWire(buffer) {
    for (const link of links) {
        writeLink(link, buffer);
    }
}

function hasPeer() {
    return links.some((link) => Boolean(link.udpPeer) || link.tcpClients.size > 0 || Boolean(link.serialOut));
}

function makeReader(link) {
    const splitter = new MavLinkPacketSplitter();
    const parser = new MavLinkPacketParser();
    // Each peer module listens on its own; more than the default ten is expected.
    parser.setMaxListeners(32);
    splitter.pipe(parser);
    // Loss and duplication on the way in: a frame dropped here never reaches any listener, a
    // duplicated one reaches every listener twice.
    const handlers = [];
    const on = (handler) => handlers.push(handler);
    parser.on('data', (packet) => {
        if (!state.lossIn && !state.duplicateIn) {
            handlers.forEach((handler) => handler(packet));
            return;
        }
        // The test's markers (NAMED_VALUE_INT) always get through.
        if (packet.header.msgid === 252) {
            handlers.forEach((handler) => handler(packet));
            return;
        }
        const count = ++state.receivedCount;
        if (chosen(state.lossIn, lossInRandom, count, packet.header.seq)) {
            report({ event: 'lostIn', ...describePacket(packet) });
            return;
        }
        const copies = chosen(state.duplicateIn, duplicateInRandom, count, packet.header.seq) ? 2 : 1;
        for (let i = 0; i < copies; ++i) {
            handlers.forEach((handler) => handler(packet));
        }
    });
    on((packet) => report({ event: 'message', link: link.index, at: now(), ...describePacket(packet, signing.key()) }));
    on((packet) => signing.onFrame(describePacket(packet)));
    on(answerCommand);
    on(answerVersionRequest);
    on((packet) => ftpServer.onFrame(describePacket(packet), state.sysid));
    on(answerCoreRequests);
    on((packet) => availableModes.onFrame(describePacket(packet), state.sysid));
    on(answerParams);
    on((packet) => flightModes.onFrame(describePacket(packet)));
    on((packet) => px4Modes.onFrame(describePacket(packet)));
    on((packet) => componentMetadata.onFrame(describePacket(packet)));
    on((packet) => commandProgress.onFrame(describePacket(packet)));
    on((packet) => logStreaming.onFrame(describePacket(packet), state.sysid));
    on((packet) => terrain.onFrame(describePacket(packet)));
    on((packet) => rtcmReassembly.onFrame(describePacket(packet)));
    on((packet) => missionServer.onFrame(describePacket(packet)));
    on((packet) => serialShell.onFrame(describePacket(packet)));
    on((packet) => logServer.onFrame(describePacket(packet)));
    on((packet) => gimbalManager.onFrame(describePacket(packet)));
    on((packet) => cameraServer.onPacket(packet, describePacket(packet)));
    on((packet) => messageIntervals.onFrame(describePacket(packet)));
    return splitter;
}

// ---- Sending -----------------------------------------------------------------------------

function nextSeq(sysid, compid) {
    const key = sysid * 256 + compid;
    const seq = state.sequences.get(key) ?? 0;
    state.sequences.set(key, (seq + 1) & 0xff);
    return seq;
}

// Returns whether the frame was lost on purpose. A `reliable` frame (a test's marker) is never
// lost or duplicated.
function sendMessage(name, fields,
    { compid = state.compid, sysid = state.sysid, version = state.version, reliable = false } = {}) {
    if (state.silent || !hasPeer()) {
        return false;
    }
    const seq = nextSeq(sysid, compid);
    const count = ++state.frameCount;
    const buffer = frameBytes(buildMessage(name, fields), {
        seq, sysid, compid, version, sign: version === 2 ? config.sign ?? null : null,
    });
    const dropped = !reliable && chosen(state.loss, lossRandom, count, seq);
    if (config.reportSent) {
        report({ event: 'sent', name, seq, dropped });
    }
    if (dropped) {
        return true;
    }
    const copies = !reliable && chosen(state.duplicate, duplicateRandom, count, seq) ? 2 : 1;
    const put = () => {
        for (let i = 0; i < copies; ++i) {
            writeWire(buffer);
        }
    };
    if (state.delayMs > 0) {
        setTimeout(put, state.delayMs);
    } else {
        put();
    }
    return false;
}

ftpServer = makeFtpServer({ sendMessage, report, config: config.ftp });
const availableModes = makeAvailableModes({
    sendMessage, report, config: config.availableModes, hasAckScript: () => ackScripts.has(MAV_CMD_REQUEST_MESSAGE),
});
const px4Modes = makePx4Modes({ state, sendHeartbeat: () => sendHeartbeat(), report, config: config.px4 });
const missionServer = makeMissionServer({ sendMessage, report, config: config.missions, state });
const serialShell = makeSerialShell({ sendMessage, report, sysid: () => state.sysid, config: config.shell });
const logServer = makeLogServer({ sendMessage, report, config: config.logs, sysid: () => state.sysid });
const cameraServer = makeCameraServer({ sendMessage, report, config: config.camera, sysid: () => state.sysid });
const signing = makeSigning({ config, report, sysid: () => state.sysid });
const componentMetadata = makeComponentMetadata({
    sendMessage, sendCommandAck, report, config: config.componentMetadata, sysid: () => state.sysid,
    hasAckScript: (command) => ackScripts.has(command) });

function sendHeartbeat(sysid = state.sysid) {
    sendMessage('HEARTBEAT', {
        type: state.type, autopilot: state.autopilot, base_mode: state.baseMode,
        custom_mode: state.customMode, system_status: state.systemStatus, mavlink_version: 3,
    }, { sysid });
}

// A fleet's telemetry: each second every vehicle sends its HEARTBEAT and fills the rest of its
// rate with a typical mix.
const FLEET_MIX = [
    ['ATTITUDE', { roll: 0.1, pitch: -0.05, yaw: 1.5 }],
    ['GLOBAL_POSITION_INT', { lat: 473977420, lon: 85455940, alt: 488000, relative_alt: 10000 }],
    ['VFR_HUD', { airspeed: 5, groundspeed: 5, heading: 90, throttle: 40, alt: 488, climb: 0.2 }],
    ['SYS_STATUS', { voltage_battery: 12600, current_battery: 1200, battery_remaining: 80 }],
    ['GPS_RAW_INT', { fix_type: 3, lat: 473977420, lon: 85455940, alt: 488000, satellites_visible: 12 }],
];
let fleetTimer = null;
let fleetTick = 0;
function scheduleFleet() {
    const fleet = config.fleet;
    if (!fleet || fleetTimer || !state.started) {
        return;
    }
    const rateHz = Math.max(1, fleet.rateHz ?? 10);
    fleetTimer = setInterval(() => {
        const slot = fleetTick++ % rateHz;
        for (let i = 0; i < (fleet.count ?? 1); ++i) {
            const sysid = state.sysid + i;
            if (slot === 0) {
                sendHeartbeat(sysid);
            } else {
                const [name, fields] = FLEET_MIX[(slot + i) % FLEET_MIX.length];
                sendMessage(name, fields, { sysid });
            }
        }
    }, 1000 / rateHz);
}

let heartbeatTimer = null;
function scheduleHeartbeats() {
    if (heartbeatTimer) {
        clearInterval(heartbeatTimer);
        heartbeatTimer = null;
    }
    if (state.heartbeatMs > 0 && state.started && !config.fleet) {
        heartbeatTimer = setInterval(sendHeartbeat, state.heartbeatMs);
    }
}

// ---- Commands ----------------------------------------------------------------------------

function run(command) {
    if (runAckCommand(command) || runVersionCommand(command) || runParamCommand(command) ||
        availableModes.run(command) || flightModes.run(command) || px4Modes.run(command) ||
        componentMetadata.run(command) || commandProgress.run(command) || logStreaming.run(command) ||
        terrain.run(command) || missionServer.run(command) || gimbalManager.run(command) || logServer.run(command) ||
        cameraServer.run(command) || messageIntervals.run(command) || flood.run(command)) {
        return;
    }
    switch (command.do) {
    case 'arm':
        state.baseMode |= ARMED;
        sendHeartbeat();
        break;
    case 'disarm':
        state.baseMode &= ~ARMED;
        sendHeartbeat();
        break;
    case 'silent':
    case 'resume':
        if (command.link === undefined) {
            state.silent = command.do === 'silent';
        } else if (links[command.link]) {
            links[command.link].silent = command.do === 'silent';
        }
        break;
    case 'send':
        for (let i = 0; i < (command.count ?? 1); ++i) {
            sendMessage(command.name, command.fields ?? {},
                { compid: command.compid, sysid: command.sysid, version: command.version, reliable: command.reliable });
        }
        break;
    case 'set':
        for (const key of ['heartbeatMs', 'loss', 'delayMs', 'duplicate', 'lossIn', 'duplicateIn', 'baseMode', 'type',
            'autopilot']) {
            if (key in command) {
                state[key] = command[key];
            }
        }
        lossRandom = makeRandom(state.loss && state.loss.seed);
        duplicateRandom = makeRandom(state.duplicate && state.duplicate.seed);
        lossInRandom = makeRandom(state.lossIn && state.lossIn.seed);
        duplicateInRandom = makeRandom(state.duplicateIn && state.duplicateIn.seed);
        scheduleHeartbeats();
        report({ event: 'set' });
        break;
    case 'close':
        for (const link of links) {
            for (const socket of link.tcpClients) {
                socket.destroy();
            }
        }
        break;
    case 'ftp':
        ftpServer.set(command);
        break;
    case 'quit':
        process.exit(0);
        break;
    default:
        report({ event: 'error', message: `unknown command ${command.do}` });
    }
}

// The peer is there: heartbeats begin and the scripted actions start counting.
let start = function () {
    if (state.started) {
        return;
    }
    state.started = true;
    scheduleHeartbeats();
    scheduleFleet();
    if (state.heartbeatMs > 0 && !config.fleet) {
        sendHeartbeat();
    }
    terrain.start();
    gimbalManager.start();
    for (const action of config.actions ?? []) {
        setTimeout(() => run(action), action.at ?? 0);
    }
}

// Opens one link; calls ready() once it listens (or, for a serial device, is open).
function openLink(link, ready) {
    if (link.transport === 'serial') {
        // Two descriptors on the one device: the read side in flowing mode, the write side queued.
        const input = new tty.ReadStream(fs.openSync(link.config.path, 'r'));
        link.serialOut = new tty.WriteStream(fs.openSync(link.config.path, 'w'));
        const reader = makeReader(link);
        input.on('data', (data) => reader.write(data));
        input.on('error', (error) => report({ event: 'error', message: String(error) }));
        link.serialOut.on('error', (error) => report({ event: 'error', message: String(error) }));
        ready();
        start();
        return;
    }
    if (link.transport === 'tcp') {
        const server = net.createServer((socket) => {
            link.tcpClients.add(socket);
            const reader = makeReader(link);
            socket.on('data', (data) => reader.write(data));
            socket.on('error', () => {});
            socket.on('close', () => {
                link.tcpClients.delete(socket);
                report({ event: 'disconnected', port: socket.remotePort, link: link.index });
            });
            report({ event: 'connected', port: socket.remotePort, link: link.index });
            start();
        });
        server.listen(link.config.port ?? 0, host, () => {
            link.port = server.address().port;
            ready();
        });
        return;
    }
    link.udp = dgram.createSocket('udp4');
    const reader = makeReader(link);
    link.udp.on('message', (data, remote) => {
        const known = link.udpPeer && link.udpPeer.port === remote.port && link.udpPeer.address === remote.address;
        link.udpPeer = { port: remote.port, address: remote.address };
        if (!known) {
            report({ event: 'connected', port: remote.port, link: link.index });
        }
        reader.write(data);
        start();
    });
    link.udp.bind(link.config.port ?? 0, host, () => {
        link.port = link.udp.address().port;
        ready();
        if (link.udpPeer) {
            start();
        }
    });
}

// ==== Command acknowledgements ============================================================
// Per-command COMMAND_ACK scripts. A command without a script gets no answer, as before.
//
//   config "acks" or {"do":"acks","scripts":{...}}: scripts by command number, each one of
//     "accept" | "deny" | "unsupported" | "failed" | "silent"   the answer to every copy
//     {"result": N}                                             any MAV_RESULT
//     {"inProgress": true, "then": <script>}                    MAV_RESULT_IN_PROGRESS first;
//                                                               "then" (default "silent") follows
//                                                               at once, or on {"do":"ack"}
//     any script may add "reply": [{"name","fields","compid"}]  messages sent after the answer
//   {"do":"ack","command":N,"result":R}   one COMMAND_ACK now, to the last sender of N
//   PARAM_ERROR can be sent like any other message.
//
// Every answer is reported as {"event":"acked","command":N,"result":R}.

// PARAM_ERROR (345, common.xml) is newer than node-mavlink's message set: defined here so that
// the vehicle can refuse parameter requests with {"do":"send","name":"PARAM_ERROR",...}.
{
    const { MavLinkData, MavLinkPacketField } = require('node-mavlink');
    const messages = require('./lib/mavlink-messages');
    class ParamError extends MavLinkData {
        constructor() {
            super();
            this.paramIndex = 0;
            this.targetSystem = 0;
            this.targetComponent = 0;
            this.paramId = '';
            this.error = 0;
        }
    }
    ParamError.MSG_ID = 345;
    ParamError.MSG_NAME = 'PARAM_ERROR';
    ParamError.PAYLOAD_LENGTH = 21;
    ParamError.MAGIC_NUMBER = 209;
    ParamError.FIELDS = [
        new MavLinkPacketField('param_index', 'paramIndex', 0, false, 2, 'int16_t', ''),
        new MavLinkPacketField('target_system', 'targetSystem', 2, false, 1, 'uint8_t', ''),
        new MavLinkPacketField('target_component', 'targetComponent', 3, false, 1, 'uint8_t', ''),
        new MavLinkPacketField('param_id', 'paramId', 4, false, 1, 'char[]', '', 16),
        new MavLinkPacketField('error', 'error', 20, false, 1, 'uint8_t', ''),
    ];
    messages.BY_NAME.PARAM_ERROR = ParamError;
    messages.REGISTRY[ParamError.MSG_ID] = ParamError;
}

const MAV_RESULT_BY_WORD = { accept: 0, deny: 2, unsupported: 3, failed: 4 };
const MAV_RESULT_IN_PROGRESS = 5;
const ackScripts = new Map(Object.entries(config.acks ?? {}).map(([command, script]) => [Number(command), script]));
const lastCommandSender = new Map();

function sendCommandAck(command, result, to) {
    sendMessage('COMMAND_ACK', {
        command, result, progress: 0, result_param2: 0, target_system: to.sysid, target_component: to.compid,
    });
    report({ event: 'acked', command, result });
}

function playAckScript(command, script, to) {
    if (script === undefined || script === 'silent') {
        return;
    }
    if (typeof script === 'object' && script.inProgress) {
        sendCommandAck(command, MAV_RESULT_IN_PROGRESS, to);
        playAckScript(command, script.then ?? 'silent', to);
    } else {
        const result = typeof script === 'string' ? MAV_RESULT_BY_WORD[script] : script.result;
        if (result === undefined) {
            report({ event: 'error', message: `unknown ack script for ${command}` });
            return;
        }
        sendCommandAck(command, result, to);
    }
    for (const reply of (typeof script === 'object' && script.reply) || []) {
        sendMessage(reply.name, reply.fields ?? {}, { compid: reply.compid });
    }
}

// Every received frame: COMMAND_LONG and COMMAND_INT to this vehicle get their scripted answer.
function answerCommand(packet) {
    const frame = describePacket(packet);
    if (frame.name !== 'COMMAND_LONG' && frame.name !== 'COMMAND_INT') {
        return;
    }
    if (frame.fields.target_system !== state.sysid) {
        return;
    }
    const to = { sysid: frame.sysid, compid: frame.compid };
    lastCommandSender.set(frame.fields.command, to);
    playAckScript(frame.fields.command, ackScripts.get(frame.fields.command), to);
}

// The ack commands; false for every other command.
function runAckCommand(command) {
    if (command.do === 'acks') {
        for (const [number, script] of Object.entries(command.scripts ?? {})) {
            ackScripts.set(Number(number), script);
        }
        return true;
    }
    if (command.do === 'ack') {
        const to = lastCommandSender.get(command.command) ?? { sysid: 255, compid: 190 };
        sendCommandAck(command.command, command.result ?? 0, to);
        return true;
    }
    return false;
}
// ==== End of command acknowledgements =====================================================

const commandProgress = makeCommandProgress({ state, sendMessage, report, config });

const flightModes = makeFlightModes({
    state, sendHeartbeat, sendCommandAck, hasAckScript: (command) => ackScripts.has(command), report, config,
});
const terrain = makeTerrain({ sendMessage, report, config: config.terrain });
const messageIntervals = makeMessageIntervals({
    sendMessage, sendCommandAck, report, config: config.intervals, sysid: () => state.sysid,
    hasAckScript: (command) => ackScripts.has(command) });
const rtcmReassembly = makeRtcmReassembly({ report });
const flood = makeFlood({ sendMessage, report });
const gimbalManager = makeGimbalManager({
    sendMessage, report, config: config.gimbal, state, hasAckScript: (command) => ackScripts.has(command),
});
const logStreaming = makeLogStreaming({
    sendMessage, sendCommandAck, hasAckScript: (command) => ackScripts.has(command), report, config: config.logStreaming,
});

// ==== AUTOPILOT_VERSION on request ======================================================
// A REQUEST_MESSAGE (512) for AUTOPILOT_VERSION (148) is accepted and answered with chosen values.
//
//   config "autopilotVersion" or {"do":"autopilotVersion","fields":{...}}: the message's fields
//     (wire names: flight_sw_version, flight_custom_version [8 bytes], capabilities as a
//     string, uid, ...). Without it the request gets whatever the ack scripts say.
//   An ack script for 512 takes precedence: with one, this block stays quiet.

const MAV_CMD_REQUEST_MESSAGE = 512;
const AUTOPILOT_VERSION_ID = 148;
let autopilotVersion = config.autopilotVersion ?? null;

function answerVersionRequest(packet) {
    const frame = describePacket(packet);
    if (frame.name !== 'COMMAND_LONG' || frame.fields.command !== MAV_CMD_REQUEST_MESSAGE ||
        frame.fields.target_system !== state.sysid || frame.fields.param1 !== AUTOPILOT_VERSION_ID ||
        autopilotVersion === null || ackScripts.has(MAV_CMD_REQUEST_MESSAGE)) {
        return;
    }
    sendCommandAck(MAV_CMD_REQUEST_MESSAGE, 0, { sysid: frame.sysid, compid: frame.compid });
    sendMessage('AUTOPILOT_VERSION', autopilotVersion);
}

function runVersionCommand(command) {
    if (command.do !== 'autopilotVersion') {
        return false;
    }
    autopilotVersion = command.fields ?? null;
    return true;
}
// ==== End of AUTOPILOT_VERSION on request ===============================================

// ==== Arming and PING =====================================================================
// COMMAND_LONG MAV_CMD_COMPONENT_ARM_DISARM (400) to this vehicle arms (param1 1) or disarms
// (param1 0) it, with a HEARTBEAT at once; its COMMAND_ACK still follows the ack scripts.
// A PING request (target_system and target_component 0) is answered with the same time_usec
// and seq, aimed at its sender.

const MAV_CMD_COMPONENT_ARM_DISARM = 400;

function answerCoreRequests(packet) {
    const frame = describePacket(packet);
    if (frame.name === 'COMMAND_LONG' && frame.fields.command === MAV_CMD_COMPONENT_ARM_DISARM
        && frame.fields.target_system === state.sysid) {
        if (!(frame.fields.param1 === 1 && px4Modes.refusesArming())) {
            run({ do: frame.fields.param1 === 1 ? 'arm' : 'disarm' });
        }
    } else if (frame.name === 'PING' && frame.fields.target_system === 0 && frame.fields.target_component === 0) {
        sendMessage('PING', {
            time_usec: frame.fields.time_usec, seq: frame.fields.seq,
            target_system: frame.sysid, target_component: frame.compid,
        });
    }
}
// ==== End of arming and PING ==============================================================

// ==== Parameters ==========================================================================
// A parameter server: the list on PARAM_REQUEST_LIST, single values on PARAM_REQUEST_READ (by
// index or name), PARAM_SET answered with the stored value, values kept byte-wise (integers
// little-endian in the low bytes of param_value, floats as they are).
//
//   config "params" or {"do":"params", ...} (merged into the current set-up):
//     file        an offline parameter file ("vid cid name value type" rows; '#' comments)
//     list        [{"name","value","type"}] in place of or after the file
//     compid      the component that serves them (default the vehicle's compid)
//     drop        indices left out of the first full list only
//     never       indices never answered (neither in lists nor on reads)
//     ignoreReads {index: n}: the first n reads of that index get no answer
//     lateReads   {index: ms}: the first read of that index is answered ms later (after the
//                 answers to reads that follow it)
//     duplicate   indices sent twice in every list
//     errors      {name: code}: PARAM_SET and PARAM_REQUEST_READ of that name get PARAM_ERROR
//     noEcho      names whose PARAM_SET gets no answer; echo {name: value}: the answer carries
//                 that value instead of the one set
//     silent      answer nothing at all
//     hash        answer a PARAM_REQUEST_READ of "_HASH_CHECK" with the set's CRC (volatile:
//                 names the CRC leaves out)
//     values      {name: value}: change stored values (keeping their types)
//     announce    names whose values are then sent unasked, as PX4 tells a value changed on board
//     pace        {"batch","ms"}: a list goes out `batch` values at a time, `ms` apart, as a
//                 vehicle on a real link does (default: all at once)
//     floatValues true: values travel as a float holding the value, whatever the type, as
//                 ArduPilot sends and takes them (default: byte-wise)
//     readQueue   {"size","batch","ms"}: single reads (PARAM_REQUEST_READ but _HASH_CHECK) wait in
//                 a queue of `size` and are answered `batch` at a time every `ms` (a batch at once
//                 when the queue was idle for `ms`); reads that find the queue full are dropped (reported
//                 as {"event":"paramReadDropped","index"}). ArduPilot 4.7 holds about 30 and
//                 answers 5 every 100 ms ({"size":30,"batch":5,"ms":100}). With "clock":
//                 "commands" its time moves only with {"do":"params","elapse": ms}, so that a test
//                 on the program's manual clock moves both together (default: real time)
//     oneList     true: a list request ends the list under way and starts over from index 0, as
//                 ArduPilot keeps one place in its list (default: each request streams its own)
//     countChange {"afterSent": n, "index": i, "param": {"name","value","type"}}: once n values of
//                 the next list are out, the parameter is added at index i, as PX4 adds one that
//                 comes into use while it streams its list: the count grows by one and the list
//                 goes on from the entry after the last one sent (set again, the parameter is
//                 first taken out)
//     components  {"<compid>": [{"name","value","type"}]}: parameters of another component of the
//                 vehicle (a WiFi bridge is 240), sent before the vehicle's own list when a list is
//                 asked of every component, and read and set when addressed to that component
//   Reports {"event":"paramSet","name","type","bytes":"hex","component"} for every PARAM_SET,
//   {"event":"paramListSent","count","sendMs"} after each full list, {"event":"hashSent","crc"},
//   and {"event":"paramsSet"} once a "params" command has taken effect.

const PARAM_TYPE_SIZE = { 1: 1, 2: 1, 3: 2, 4: 2, 5: 4, 6: 4, 9: 4 };
const params = { list: [], byName: new Map(), compid: null, drop: new Set(), never: new Set(), duplicate: new Set(),
    errors: {}, noEcho: new Set(), echo: {}, silent: false, hash: false, volatile: new Set(), listsSent: 0,
    pace: null, ignoreReads: {}, readsIgnored: new Map(), lateReads: {}, readsLate: new Set(), floatValues: false,
    components: new Map(), readQueue: null, oneList: false, listTimer: null };

// The queue of single reads (params.readQueue): waiting reads, the answers the vehicle may send
// now (refilled by `batch` every `ms`, up to `batch`), and its clock.
const readQueue = { waiting: [], tokens: null, clockMs: 0, refilledAtMs: 0, timer: null };

function readQueueNowMs() {
    return params.readQueue?.clock === 'commands' ? readQueue.clockMs : Number(process.hrtime.bigint() / 1000000n);
}

// Answers what the tokens allow; in real time, comes back when the next batch is due.
function serveReadQueue() {
    const rule = params.readQueue;
    if (!rule) {
        return;
    }
    const now = readQueueNowMs();
    if (readQueue.tokens === null) {
        readQueue.tokens = rule.batch;
        readQueue.refilledAtMs = now;
    }
    const periods = Math.floor((now - readQueue.refilledAtMs) / rule.ms);
    if (periods > 0) {
        readQueue.tokens = Math.min(rule.batch, readQueue.tokens + periods * rule.batch);
        readQueue.refilledAtMs += periods * rule.ms;
    }
    while (readQueue.tokens > 0 && readQueue.waiting.length > 0) {
        --readQueue.tokens;
        readQueue.waiting.shift()();
    }
    if (readQueue.waiting.length > 0 && rule.clock !== 'commands' && !readQueue.timer) {
        readQueue.timer = setTimeout(() => {
            readQueue.timer = null;
            serveReadQueue();
        }, Math.max(1, readQueue.refilledAtMs + rule.ms - now));
    }
}

// Answers `answer` now, or through the queue of single reads when there is one.
function queueRead(index, answer) {
    if (!params.readQueue) {
        answer();
        return;
    }
    if (readQueue.waiting.length >= params.readQueue.size) {
        report({ event: 'paramReadDropped', index });
        return;
    }
    readQueue.waiting.push(answer);
    serveReadQueue();
}

// PARAM_VALUE with its value field as raw bytes: the same message on the wire.
const ParamValueRaw = (() => {
    const { MavLinkData, MavLinkPacketField, common } = require('node-mavlink');
    const messages = require('./lib/mavlink-messages');
    class Raw extends MavLinkData {}
    Raw.MSG_ID = common.ParamValue.MSG_ID;
    Raw.MSG_NAME = 'PARAM_VALUE_RAW';
    Raw.PAYLOAD_LENGTH = common.ParamValue.PAYLOAD_LENGTH;
    Raw.MAGIC_NUMBER = common.ParamValue.MAGIC_NUMBER;
    Raw.FIELDS = common.ParamValue.FIELDS.map((field) => (field.source === 'param_value'
        ? new MavLinkPacketField('param_value', 'paramValue', 0, false, 4, 'uint32_t', '')
        : field));
    messages.BY_NAME.PARAM_VALUE_RAW = Raw;
    return Raw;
})();

function paramBytes(value, type) {
    const bytes = Buffer.alloc(4);
    if (type === 9) {
        bytes.writeFloatLE(Number(value));
    } else if (type === 2) {
        bytes.writeInt8(Number(value) << 24 >> 24);
    } else if (type === 1) {
        bytes.writeUInt8(Number(value) & 0xff);
    } else if (type === 4) {
        bytes.writeInt16LE(Number(value) << 16 >> 16);
    } else if (type === 3) {
        bytes.writeUInt16LE(Number(value) & 0xffff);
    } else if (type === 6) {
        bytes.writeInt32LE(Number(value) | 0);
    } else {
        bytes.writeUInt32LE(Number(value) >>> 0);
    }
    return bytes;
}

function paramNumber(bytes, type) {
    switch (type) {
    case 1: return bytes.readUInt8(0);
    case 2: return bytes.readInt8(0);
    case 3: return bytes.readUInt16LE(0);
    case 4: return bytes.readInt16LE(0);
    case 5: return bytes.readUInt32LE(0);
    case 6: return bytes.readInt32LE(0);
    default: return bytes.readFloatLE(0);
    }
}

// What goes into param_value: the stored bytes, or for a float-valued vehicle the value as a float.
function wireBytes(bytes, type) {
    if (!params.floatValues || type === 9) {
        return bytes;
    }
    const wire = Buffer.alloc(4);
    wire.writeFloatLE(paramNumber(bytes, type));
    return wire;
}

function addParam(name, value, type) {
    const entry = { name, type, bytes: paramBytes(value, type) };
    const known = params.byName.get(name);
    if (known) {
        known.type = type;
        known.bytes = entry.bytes;
        return;
    }
    params.byName.set(name, entry);
    params.list.push(entry);
}

// Takes the parameter `name` out of the list, if it is there.
function removeParam(name) {
    const index = params.list.findIndex((entry) => entry.name === name);
    if (index >= 0) {
        params.list.splice(index, 1);
        params.byName.delete(name);
    }
}

// Adds `change.param` at index `change.index` of the list (the count grows by one); returns the index.
function insertParam(change) {
    const item = change.param;
    const entry = { name: item.name, type: item.type ?? 6, bytes: paramBytes(item.value, item.type ?? 6) };
    const index = Math.min(change.index, params.list.length);
    params.list.splice(index, 0, entry);
    params.byName.set(entry.name, entry);
    return index;
}

function setUpParams(options) {
    if (!options) {
        return;
    }
    if (options.file) {
        for (const line of fs.readFileSync(options.file, 'utf8').split('\n')) {
            const row = line.trim();
            if (row === '' || row.startsWith('#')) {
                continue;
            }
            const [, , name, value, type] = row.split(/\s+/);
            addParam(name, value, Number(type));
        }
    }
    for (const item of options.list ?? []) {
        addParam(item.name, item.value, item.type ?? 6);
    }
    for (const [name, value] of Object.entries(options.values ?? {})) {
        const entry = params.byName.get(name);
        if (entry) {
            entry.bytes = paramBytes(value, entry.type);
        }
    }
    for (const [compid, list] of Object.entries(options.components ?? {})) {
        params.components.set(Number(compid), list.map((item) => ({
            name: item.name, type: item.type ?? 6, bytes: paramBytes(item.value, item.type ?? 6) })));
    }
    for (const key of ['drop', 'never', 'duplicate', 'noEcho', 'volatile']) {
        if (key in options) {
            params[key] = new Set(options[key]);
        }
    }
    for (const key of ['compid', 'errors', 'echo', 'silent', 'hash', 'pace', 'ignoreReads', 'lateReads', 'floatValues',
        'countChange', 'readQueue', 'oneList']) {
        if (key in options) {
            params[key] = options[key];
        }
    }
    if (params.countChange) {
        removeParam(params.countChange.param.name);
    }
    // Values changed on board, told as an autopilot tells such a change: one unasked PARAM_VALUE each.
    for (const name of options.announce ?? []) {
        const index = params.list.findIndex((entry) => entry.name === name);
        if (index >= 0) {
            sendParam(params.list[index], index);
        }
    }
}
setUpParams(config.params);

// CRC-32 (reflected 0xEDB88320, start 0, no final inversion) over name and value bytes in
// ascending name order.
function paramSetCrc() {
    let crc = 0;
    const feed = (bytes) => {
        for (const byte of bytes) {
            crc ^= byte;
            for (let k = 0; k < 8; ++k) {
                crc = (crc & 1) ? ((crc >>> 1) ^ 0xEDB88320) : (crc >>> 1);
            }
        }
    };
    const names = params.list.map((entry) => entry.name).filter((name) => !params.volatile.has(name)).sort();
    for (const name of names) {
        const entry = params.byName.get(name);
        feed(Buffer.from(name, 'latin1'));
        feed(entry.bytes.subarray(0, PARAM_TYPE_SIZE[entry.type] ?? 4));
    }
    return crc >>> 0;
}

function sendParam(entry, index, bytes = entry.bytes, type = entry.type, copies = 1) {
    for (let i = 0; i < copies; ++i) {
        sendMessage('PARAM_VALUE_RAW', {
            param_id: entry.name, param_value: wireBytes(bytes, type).readUInt32LE(0), param_type: type,
            param_count: params.list.length, param_index: index,
        }, { compid: params.compid ?? state.compid });
    }
}

function sendParamError(name, index, code, to) {
    sendMessage('PARAM_ERROR', {
        param_index: index, target_system: to.sysid, target_component: to.compid, param_id: name, error: code,
    }, { compid: params.compid ?? state.compid });
}

// Another component's parameters: its whole list, one read, or a set (stored as sent).
function answerComponentParams(frame, packet, compid) {
    const list = params.components.get(compid);
    const send = (entry, index) => sendMessage('PARAM_VALUE_RAW', {
        param_id: entry.name, param_value: wireBytes(entry.bytes, entry.type).readUInt32LE(0), param_type: entry.type,
        param_count: list.length, param_index: index,
    }, { compid });
    if (frame.name === 'PARAM_REQUEST_LIST') {
        list.forEach(send);
        return;
    }
    const name = frame.fields.param_id;
    const index = frame.name === 'PARAM_REQUEST_READ' && frame.fields.param_index >= 0
        ? frame.fields.param_index : list.findIndex((entry) => entry.name === name);
    if (index < 0 || index >= list.length) {
        return;
    }
    if (frame.name === 'PARAM_SET') {
        const bytes = Buffer.from(Buffer.concat([packet.payload, Buffer.alloc(23)]).subarray(0, 4));
        report({ event: 'paramSet', name, type: frame.fields.param_type, bytes: bytes.toString('hex'), component: compid });
        const type = frame.fields.param_type;
        list[index].bytes = params.floatValues && type !== 9 ? paramBytes(Math.round(bytes.readFloatLE(0)), type) : bytes;
        list[index].type = type;
    }
    send(list[index], index);
}

function answerParams(packet) {
    const frame = describePacket(packet);
    if (!frame.name || !frame.name.startsWith('PARAM_') || params.silent || frame.fields.target_system !== state.sysid) {
        return;
    }
    if (params.components.has(frame.fields.target_component)) {
        answerComponentParams(frame, packet, frame.fields.target_component);
        return;
    }
    const to = { sysid: frame.sysid, compid: frame.compid };
    const servingCompid = params.compid ?? state.compid;
    const forUs = (target) => target === 0 || target === servingCompid;
    if (frame.name === 'PARAM_REQUEST_LIST' && forUs(frame.fields.target_component)) {
        // The other components first: the program counts its load done once the vehicle's own
        // list is in, and would miss a component whose values came later.
        if (frame.fields.target_component === 0) {
            for (const compid of params.components.keys()) {
                answerComponentParams(frame, packet, compid);
            }
        }
        const first = params.listsSent++ === 0;
        const began = process.hrtime.bigint();
        // The list goes on from the entry after the last one sent, as PX4 walks its table: a
        // parameter added before that point during the list is not in it, and the indices of
        // those after it move up by one.
        if (params.oneList && params.listTimer) {
            clearTimeout(params.listTimer);
            params.listTimer = null;
            // Each request still ends in one report, as the tests count them.
            report({ event: 'paramListSent', count: params.list.length, cancelled: true });
        }
        let sent = 0;
        let change = params.countChange;
        params.countChange = null;
        const sendFrom = (start) => {
            let index = start;
            for (let batch = 0; index < params.list.length && (!params.pace || batch < params.pace.batch); ++batch) {
                if (change && sent === change.afterSent) {
                    index += insertParam(change) < index ? 1 : 0;
                    change = null;
                }
                if (!params.never.has(index) && !(first && params.drop.has(index))) {
                    const entry = params.list[index];
                    sendParam(entry, index, entry.bytes, entry.type, params.duplicate.has(index) ? 2 : 1);
                }
                ++sent;
                ++index;
            }
            if (index < params.list.length) {
                params.listTimer = setTimeout(() => sendFrom(index), params.pace.ms);
                return;
            }
            params.listTimer = null;
            report({ event: 'paramListSent', count: params.list.length,
                sendMs: Number(process.hrtime.bigint() - began) / 1e6 });
        };
        sendFrom(0);
    } else if (frame.name === 'PARAM_REQUEST_READ' && forUs(frame.fields.target_component)) {
        const name = frame.fields.param_id;
        const byName = frame.fields.param_index < 0;
        if (byName && name === '_HASH_CHECK') {
            if (params.hash) {
                const crc = paramSetCrc();
                sendParam({ name }, 65535, paramBytes(crc, 5), 5);
                report({ event: 'hashSent', crc });
            }
            return;
        }
        const index = byName ? params.list.findIndex((entry) => entry.name === name) : frame.fields.param_index;
        const entry = params.list[index];
        const ignored = params.readsIgnored.get(index) ?? 0;
        if (ignored < (params.ignoreReads[String(index)] ?? 0)) {
            params.readsIgnored.set(index, ignored + 1);
            return;
        }
        const lateMs = params.lateReads[String(index)];
        if (byName && name in params.errors) {
            sendParamError(name, -1, params.errors[name], to);
        } else if (entry && !params.never.has(index) && lateMs !== undefined && !params.readsLate.has(index)) {
            params.readsLate.add(index);
            setTimeout(() => sendParam(entry, index), lateMs);
        } else if (entry && !params.never.has(index)) {
            queueRead(index, () => sendParam(entry, index));
        }
    } else if (frame.name === 'PARAM_SET' && forUs(frame.fields.target_component)) {
        // The value's own bytes: a float view would lose NaN payloads.
        const payload = Buffer.concat([packet.payload, Buffer.alloc(23)]);
        const name = frame.fields.param_id;
        const bytes = Buffer.from(payload.subarray(0, 4));
        report({ event: 'paramSet', name, type: frame.fields.param_type, bytes: bytes.toString('hex'),
            component: frame.fields.target_component });
        if (name in params.errors) {
            sendParamError(name, -1, params.errors[name], to);
            return;
        }
        if (params.noEcho.has(name) || name === '_HASH_CHECK') {
            return;
        }
        const type = frame.fields.param_type;
        const taken = params.floatValues && type !== 9 ? paramBytes(Math.round(bytes.readFloatLE(0)), type) : bytes;
        const stored = name in params.echo ? paramBytes(params.echo[name], type) : taken;
        let index = params.list.findIndex((entry) => entry.name === name);
        if (index < 0) {
            addParam(name, 0, type);
            index = params.list.length - 1;
        }
        params.list[index].bytes = stored;
        params.list[index].type = type;
        sendParam(params.list[index], index);
    }
}

function runParamCommand(command) {
    if (command.do !== 'params') {
        return false;
    }
    if (command.elapse !== undefined) {
        readQueue.clockMs += command.elapse;
        serveReadQueue();
        return true;
    }
    setUpParams(command);
    report({ event: 'paramsSet' });
    return true;
}
// ==== End of parameters ===================================================================
function listen() {
    let waiting = links.length;
    const reportListening = () => {
        report({
            event: 'listening', transport: links[0].transport, port: links[0].port,
            links: links.map((link) => ({ transport: link.transport, port: link.port, path: link.config.path ?? '' })),
        });
    };
    // The first line is always "listening": the links that start at once wait for it.
    const pendingStarts = [];
    const realStart = start;
    start = () => pendingStarts.push(true);
    for (const link of links) {
        openLink(link, () => {
            if (--waiting === 0) {
                reportListening();
                start = realStart;
                if (pendingStarts.length > 0) {
                    start();
                }
            }
        });
    }
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (line.trim() === '') {
        return;
    }
    try {
        run(JSON.parse(line));
    } catch (error) {
        report({ event: 'error', message: String(error) });
    }
});
// The test is gone: so is the vehicle.
process.stdin.on('end', () => process.exit(0));

listen();
