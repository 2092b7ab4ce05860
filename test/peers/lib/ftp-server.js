// The scripted vehicle's file transfer server (FILE_TRANSFER_PROTOCOL, message 110) over a
// folder of the test, written from the published protocol: 12-byte header (seqNumber u16,
// session, opcode, size, req_opcode, burstComplete, padding, offset u32) and 239 data bytes.
//
// Configuration key "ftp" of vehicle.js, and the command {"do":"ftp", ...} to change it later:
//   root              the folder served as "/" (required to answer at all)
//   listWithTime      false answers opcode 16 with UnknownCommand (default true)
//   dropBurstOffsets  burst packets at these file offsets are not sent
//   dropBurstEnds     the EOF Naks that end the first n bursts are not sent
//   silentOpcodes     requests of these opcodes get no answer
//   lostReplies       requests of these opcodes are carried out, but their answer is lost
//   ignoreFirst       {"<opcode>": n}: the first n requests of that opcode get no answer
//   ignoreReads       {"<offset>": n}: the first n Read File requests at that offset get no answer
//   lateReads         {"<offset>": n}: each Read File request at that offset is answered only once n
//                     more have come (the answer to the copy n before), as a vehicle slowed down
//                     whose answers come after the next copies were sent
//   naks              {"<opcode>": [bytes]}: these requests get a Nak with exactly these data
//                     bytes ([10] FileNotFound, [2, 28] FailErrno with errno 28)
//   burstPackets      data packets per burst, the last one marked burstComplete (0: the whole
//                     file, then an EOF Nak)
//   burstPace         {"batch","ms"}: a burst goes out `batch` packets at a time, `ms` apart, as a
//                     vehicle's burst leaves at the pace of its link and its scheduler (default: all
//                     at once); requests that arrive meanwhile are answered between the batches, and
//                     a new burst or a closed session ends the one under way
//   openSize          the file size Open File RO reports, in place of the real one
//   burstOffsets      a burst sends one packet of 239 bytes at each of these offsets (the last
//                     marked burstComplete) in place of the file's data, as a hostile vehicle may
//   targetSystem      answer to this system id instead of the sender's
//   listings          {"<folder>": ["F<name>\t<size>", "D<name>", ...]}: a folder's listing answered
//                     with exactly these entries (a hostile vehicle's names such as "F../x.lua\t9"),
//                     whatever the served folder holds; the folder without a trailing "/"
//   reportReplies     report every data reply (burst packet or read) as
//                     {"event":"ftpReply","reqOpcode","offset","size","lost"}
//   ardupilot         true: as ArduPilot 4.7 answers (seen from its software-in-the-loop build):
//                     one session at a time, numbered 0 (Open File RO or WO while it is open gets
//                     a Nak Fail); Open File RO reports the size plus `openSizeExtra` (ArduPilot
//                     reports an upper bound for its generated files, 16,416 for a 15,090-byte
//                     parameter file); a Read File of fewer than 239 bytes gets a Nak FailErrno 22,
//                     wherever it asks, and one at or past the end a Nak EOF; Naks to reads carry
//                     offset 0; a request of another session gets a Nak FileNotFound
//   openSizeExtra     bytes added to the size Open File RO reports (default 0; with "ardupilot"
//                     1,326)
//   openAtStart       a path under the root: the server starts with a session open on it, as one
//                     an earlier client left behind (its Terminate Session lost)
// Every request is reported as {"event":"ftp","opcode","seq","session","size","offset","path"}.
// The vehicle's loss, duplicate and delay rules apply to the answers as to any frame.

'use strict';

const fs = require('fs');
const path = require('path');

const DATA = 239;
const ACK = 128;
const NAK = 129;
const ERR = { fail: 1, errno: 2, eof: 6, unknownCommand: 7, exists: 8, notFound: 10, noSessions: 5, session: 4 };

function makeFtpServer({ sendMessage, report, config }) {
    const options = Object.assign(
        { listWithTime: true, dropBurstOffsets: [], silentOpcodes: [], lostReplies: [], naks: {}, ignoreFirst: {},
            ignoreReads: {}, lateReads: {} },
        config ?? {});
    const openSizeExtra = () => options.openSizeExtra ?? (options.ardupilot ? 1326 : 0);
    const ignored = new Map();
    const ignoredReads = new Map();
    // Read File requests held back by lateReads, by offset.
    const heldReads = new Map();
    const sessions = new Map();
    let nextSession = 1;
    let losing = false;
    // The session of openAtStart, opened before the first request is answered (the test writes
    // the file after the server has started).
    let heldOpened = false;
    let burstEndsDropped = 0;
    // The paced burst under way: its timer, so that a new burst or the session's end stops it.
    let pacedBurst = null;

    function stopPacedBurst() {
        if (pacedBurst) {
            clearTimeout(pacedBurst);
            pacedBurst = null;
        }
    }

    function resolve(remote) {
        if (!options.root) {
            return null;
        }
        const full = path.resolve(options.root, '.' + path.posix.normalize('/' + remote));
        const root = path.resolve(options.root);
        return full === root || full.startsWith(root + path.sep) ? full : null;
    }

    function send(to, request, fields) {
        if (losing) {
            return;
        }
        const payload = Buffer.alloc(251);
        payload.writeUInt16LE(fields.seq & 0xffff, 0);
        payload[2] = fields.session ?? request.session;
        payload[3] = fields.opcode;
        const data = fields.data ?? Buffer.alloc(0);
        payload[4] = data.length;
        payload[5] = request.opcode;
        payload[6] = fields.burstComplete ? 1 : 0;
        payload.writeUInt32LE(fields.offset ?? request.offset, 8);
        data.copy(payload, 12);
        const lost = sendMessage('FILE_TRANSFER_PROTOCOL', {
            target_network: 0,
            target_system: options.targetSystem ?? to.sysid,
            target_component: to.compid,
            payload: Array.from(payload),
        });
        if (options.reportReplies && fields.opcode === ACK && data.length > 0 && (request.opcode === 5 || request.opcode === 15)) {
            report({ event: 'ftpReply', reqOpcode: request.opcode, offset: fields.offset ?? request.offset,
                size: data.length, lost: Boolean(lost) });
        }
    }

    const ack = (to, request, data, extra = {}) =>
        send(to, request, { seq: request.seq + 1, opcode: ACK, data, ...extra });
    const nak = (to, request, code, errno) =>
        send(to, request, { seq: request.seq + 1, opcode: NAK,
            data: Buffer.from(code === ERR.errno ? [code, errno ?? 0] : [code]) });
    const nakFs = (to, request, error) => (error.code === 'ENOENT'
        ? nak(to, request, ERR.notFound) : nak(to, request, ERR.errno, -error.errno));

    function listing(dir, withTime) {
        return fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name)).map((entry) => {
            if (entry.isDirectory()) {
                return `D${entry.name}`;
            }
            const stat = fs.statSync(path.join(dir, entry.name));
            return withTime ? `F${entry.name}\t${stat.size}\t${Math.floor(stat.mtimeMs / 1000)}` : `F${entry.name}\t${stat.size}`;
        });
    }

    function handle(to, request) {
        const local = resolve(request.path);
        const session = sessions.get(request.session);
        const noSession = () => nak(to, request, options.ardupilot ? ERR.notFound : ERR.session);
        switch (request.opcode) {
        case 1:
            if (session) {
                stopPacedBurst();
                fs.closeSync(session.fd);
                sessions.delete(request.session);
            }
            return ack(to, request);
        case 2:
            stopPacedBurst();
            for (const open of sessions.values()) {
                fs.closeSync(open.fd);
            }
            sessions.clear();
            return ack(to, request);
        case 3:
        case 16: {
            if (request.opcode === 16 && !options.listWithTime) {
                return nak(to, request, ERR.unknownCommand);
            }
            let entries;
            const scripted = (options.listings ?? {})[request.path.replace(/\/+$/, '') || '/'];
            try {
                entries = scripted ?? listing(local ?? '', request.opcode === 16);
            } catch (error) {
                return nakFs(to, request, error);
            }
            const parts = [];
            let length = 0;
            for (const entry of entries.slice(request.offset)) {
                const bytes = Buffer.concat([Buffer.from(entry, 'utf8'), Buffer.alloc(1)]);
                if (length + bytes.length > DATA) {
                    break;
                }
                parts.push(bytes);
                length += bytes.length;
            }
            return parts.length === 0 ? nak(to, request, ERR.eof) : ack(to, request, Buffer.concat(parts));
        }
        case 4:
        case 6: {
            if (options.ardupilot && sessions.size > 0) {
                return nak(to, request, ERR.fail);
            }
            try {
                const fd = fs.openSync(local ?? '', request.opcode === 4 ? 'r' : 'w');
                // One byte on the wire, and 0 means no session: 1 to 255, then 1 again (the id
                // after 255 was once 257, sent as 1, and the client's next request got InvalidSession).
                // ArduPilot's one session is always 0.
                const id = options.ardupilot ? 0 : nextSession;
                nextSession = nextSession % 255 + 1;
                sessions.set(id, { fd, path: local });
                const size = Buffer.alloc(4);
                size.writeUInt32LE(options.openSize ?? fs.fstatSync(fd).size + openSizeExtra());
                return ack(to, request, request.opcode === 4 ? size : Buffer.alloc(0), { session: id });
            } catch (error) {
                return nakFs(to, request, error);
            }
        }
        case 5: {
            if (!session) {
                return noSession();
            }
            if (options.ardupilot && request.size < DATA) {
                return send(to, request, { seq: request.seq + 1, opcode: NAK, offset: 0, data: Buffer.from([ERR.errno, 22]) });
            }
            const buffer = Buffer.alloc(Math.min(request.size || DATA, DATA));
            const read = fs.readSync(session.fd, buffer, 0, buffer.length, request.offset);
            if (read === 0 && options.ardupilot) {
                return send(to, request, { seq: request.seq + 1, opcode: NAK, offset: 0, data: Buffer.from([ERR.eof]) });
            }
            return read === 0 ? nak(to, request, ERR.eof) : ack(to, request, buffer.subarray(0, read));
        }
        case 7:
            if (!session) {
                return noSession();
            }
            fs.writeSync(session.fd, request.data, 0, request.data.length, request.offset);
            return ack(to, request);
        case 8:
        case 10:
            try {
                (request.opcode === 8 ? fs.unlinkSync : fs.rmdirSync)(local ?? '');
                return ack(to, request);
            } catch (error) {
                return nak(to, request, ERR.errno, -error.errno);
            }
        case 15: {
            if (!session) {
                return noSession();
            }
            stopPacedBurst();
            if (options.burstOffsets) {
                options.burstOffsets.forEach((offset, index) => {
                    send(to, request, { seq: request.seq + 1 + index, opcode: ACK, data: Buffer.alloc(DATA, 0x5a), offset,
                        burstComplete: index === options.burstOffsets.length - 1 });
                });
                return undefined;
            }
            const size = fs.fstatSync(session.fd).size;
            const limit = options.burstPackets || Infinity;
            const pace = options.burstPace;
            const lost = losing;
            let seq = request.seq + 1;
            let count = 0;
            let offset = request.offset;
            // Sends up to `batch` packets from `offset`; true once the burst has ended.
            const sendBatch = (batch) => {
                losing = lost;
                try {
                    for (let sent = 0; sent < batch && offset < size; ++sent, offset += DATA, seq += 1) {
                        const buffer = Buffer.alloc(Math.min(DATA, size - offset));
                        fs.readSync(session.fd, buffer, 0, buffer.length, offset);
                        const last = ++count === limit && offset + buffer.length < size;
                        // ArduPilot marks the packet that reaches the end as well, and sends the
                        // EOF Nak after it all the same.
                        const marked = last || (options.ardupilot && offset + buffer.length >= size);
                        if (!options.dropBurstOffsets.includes(offset)) {
                            send(to, request, { seq, opcode: ACK, data: buffer, offset, burstComplete: marked });
                        }
                        if (last) {
                            return true;
                        }
                    }
                    if (offset < size) {
                        return false;
                    }
                    // ArduPilot's EOF Nak to a burst asked at the end itself carries offset 0.
                    const eofAt = options.ardupilot && request.offset >= size ? 0 : size;
                    if (burstEndsDropped < (options.dropBurstEnds ?? 0)) {
                        ++burstEndsDropped;
                        return true;
                    }
                    send(to, request, { seq, opcode: NAK, data: Buffer.from([ERR.eof]), offset: eofAt,
                        burstComplete: Boolean(options.ardupilot) });
                    return true;
                } finally {
                    losing = false;
                }
            };
            if (!pace) {
                sendBatch(Infinity);
                return undefined;
            }
            const next = () => {
                pacedBurst = null;
                if (!sendBatch(pace.batch)) {
                    pacedBurst = setTimeout(next, pace.ms);
                }
            };
            next();
            return undefined;
        }
        default:
            return nak(to, request, ERR.unknownCommand);
        }
    }

    return {
        set(changes) {
            Object.assign(options, changes);
        },
        // Every received frame: FILE_TRANSFER_PROTOCOL requests are answered.
        onFrame(frame, sysid) {
            if (frame.name !== 'FILE_TRANSFER_PROTOCOL' || frame.fields.target_system !== sysid) {
                return;
            }
            const payload = Buffer.from(frame.fields.payload.concat(Array(251).fill(0)).slice(0, 251));
            const size = Math.min(payload[4], DATA);
            const data = payload.subarray(12, 12 + size);
            let request = {
                seq: payload.readUInt16LE(0), session: payload[2], opcode: payload[3], size,
                offset: payload.readUInt32LE(8), data, path: data.toString('utf8').replace(/\0.*$/s, ''),
            };
            report({ event: 'ftp', opcode: request.opcode, seq: request.seq, session: request.session,
                size: request.size, offset: request.offset, path: request.path });
            if (options.openAtStart && !heldOpened) {
                heldOpened = true;
                sessions.set(options.ardupilot ? 0 : nextSession++, { fd: fs.openSync(resolve(options.openAtStart), 'r') });
            }
            if (options.silentOpcodes.includes(request.opcode)) {
                return;
            }
            const ignoring = options.ignoreFirst[String(request.opcode)] ?? 0;
            if ((ignored.get(request.opcode) ?? 0) < ignoring) {
                ignored.set(request.opcode, (ignored.get(request.opcode) ?? 0) + 1);
                return;
            }
            if (request.opcode === 5) {
                const ignoredAt = ignoredReads.get(request.offset) ?? 0;
                if (ignoredAt < (options.ignoreReads[String(request.offset)] ?? 0)) {
                    ignoredReads.set(request.offset, ignoredAt + 1);
                    return;
                }
                const lag = options.lateReads[String(request.offset)] ?? 0;
                if (lag > 0) {
                    const held = heldReads.get(request.offset) ?? [];
                    held.push(request);
                    heldReads.set(request.offset, held);
                    if (held.length <= lag) {
                        return;
                    }
                    request = held.shift();
                }
            }
            const refusal = options.naks[String(request.opcode)];
            if (refusal) {
                return send({ sysid: frame.sysid, compid: frame.compid }, request,
                    { seq: request.seq + 1, opcode: NAK, data: Buffer.from(refusal) });
            }
            losing = options.lostReplies.includes(request.opcode);
            try {
                handle({ sysid: frame.sysid, compid: frame.compid }, request);
            } finally {
                losing = false;
            }
        },
    };
}

module.exports = { makeFtpServer };
