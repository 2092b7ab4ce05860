#!/usr/bin/env node
// Stand-in for the remote-operations service, on 127.0.0.1 at a port the system picks: the REST
// side under /api/v1 (answers scripted per route) and an Engine.IO 4 / Socket.IO 5 session over a
// WebSocket at /socket.io/, both written here on node's own http, https and crypto modules.
//
// Argument: a JSON object, {"tls": {"cert": path, "key": path}} for https/wss.
// Reports (JSON lines on stdout): listening {port}, request {method, path, headers, body},
// ws-open {headers}, frame {text}, ws-close.
// Commands (JSON lines on stdin):
//   {"do":"route","method":"GET","path":"/api/v1/towers/","status":200,"body":{...}|"raw":"text","headers":{}}
//       answers queue per route: each answer is used once while more wait, the last one stays;
//       "hang": true never answers; "replace": true drops the answers queued before.
//   {"do":"session", ...}: how later WebSocket sessions start: "open" (fields merged into the open
//       packet; false: none is sent), "confirm" (true, false, or {"message": ...} for connect_error).
//   {"do":"ack","event":name,"reply":[...]|null}: acknowledgement of that event (null: none).
//   {"do":"emit","event":name,"args":[...]}, {"do":"send","text":raw}, {"do":"sendBinary","hex":..},
//   {"do":"ping"}, {"do":"drop"}: to every open session; {"do":"stop"}: stop listening and drop all.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const https = require('https');
const readline = require('readline');

const config = process.argv[2] ? JSON.parse(process.argv[2]) : {};
const report = (event) => process.stdout.write(JSON.stringify(event) + '\n');

const routes = new Map();
const acks = new Map([['ping', []], ['towers:hw_control', [{ status: 'ok' }]]]);
let session = { open: {}, confirm: true };
const sockets = new Set();
let nextSid = 1;

function answerRoute(req, res, body) {
    report({ event: 'request', method: req.method, path: req.url, headers: req.headers, body });
    const queue = routes.get(`${req.method} ${req.url}`);
    let answer = { status: 404, body: { status: 'fail', message: 'no route' } };
    if (queue && queue.length) {
        answer = queue.length > 1 ? queue.shift() : queue[0];
    }
    if (answer.hang) {
        return;
    }
    const text = answer.raw !== undefined ? answer.raw : answer.body === undefined ? '' : JSON.stringify(answer.body);
    res.writeHead(answer.status || 200, Object.assign({ 'Content-Type': 'application/json' }, answer.headers || {}));
    res.end(text);
}

function frame(opcode, payload) {
    const length = payload.length;
    let header;
    if (length < 126) {
        header = Buffer.from([0x80 | opcode, length]);
    } else if (length < 65536) {
        header = Buffer.alloc(4);
        header[0] = 0x80 | opcode; header[1] = 126; header.writeUInt16BE(length, 2);
    } else {
        header = Buffer.alloc(10);
        header[0] = 0x80 | opcode; header[1] = 127; header.writeBigUInt64BE(BigInt(length), 2);
    }
    return Buffer.concat([header, payload]);
}

function sendText(socket, text) {
    if (!socket.destroyed) {
        socket.write(frame(1, Buffer.from(text, 'utf8')));
    }
}

function handleText(socket, text) {
    report({ event: 'frame', text });
    if (text === '40' || text.startsWith('40{')) {
        if (session.confirm === true) {
            sendText(socket, `40{"sid":"s${socket.sid}"}`);
        } else if (session.confirm && typeof session.confirm === 'object') {
            sendText(socket, '44' + JSON.stringify(session.confirm));
        }
        return;
    }
    const match = /^42(\d*)(\[.*)$/s.exec(text);
    if (!match) {
        return;
    }
    const args = JSON.parse(match[2]);
    if (match[1] !== '' && acks.has(args[0]) && acks.get(args[0]) !== null) {
        sendText(socket, `43${match[1]}${JSON.stringify(acks.get(args[0]))}`);
    }
}

function upgrade(req, socket) {
    const key = req.headers['sec-websocket-key'];
    if (!req.url.startsWith('/socket.io/') || !key) {
        socket.destroy();
        return;
    }
    const accept = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
    socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                 `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.sid = nextSid++;
    sockets.add(socket);
    report({ event: 'ws-open', path: req.url, headers: req.headers });
    let buffer = Buffer.alloc(0);
    socket.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (;;) {
            if (buffer.length < 2) return;
            const opcode = buffer[0] & 0x0f;
            const masked = (buffer[1] & 0x80) !== 0;
            let length = buffer[1] & 0x7f;
            let offset = 2;
            if (length === 126) {
                if (buffer.length < 4) return;
                length = buffer.readUInt16BE(2); offset = 4;
            } else if (length === 127) {
                if (buffer.length < 10) return;
                length = Number(buffer.readBigUInt64BE(2)); offset = 10;
            }
            const maskOffset = offset;
            if (masked) offset += 4;
            if (buffer.length < offset + length) return;
            const payload = Buffer.from(buffer.subarray(offset, offset + length));
            if (masked) {
                for (let i = 0; i < payload.length; ++i) payload[i] ^= buffer[maskOffset + (i % 4)];
            }
            buffer = buffer.subarray(offset + length);
            if (opcode === 1) {
                handleText(socket, payload.toString('utf8'));
            } else if (opcode === 8) {
                report({ event: 'ws-closing', code: payload.length >= 2 ? payload.readUInt16BE(0) : 0 });
                socket.end(frame(8, payload.subarray(0, 2)));
            } else if (opcode === 9) {
                socket.write(frame(10, payload));
            }
        }
    });
    socket.on('close', () => {
        sockets.delete(socket);
        report({ event: 'ws-close' });
    });
    // The server keeps half-open sockets: a client that closes its side has gone.
    socket.on('end', () => socket.destroy());
    socket.on('error', () => {});
    if (session.open !== false) {
        const open = Object.assign({ sid: `e${socket.sid}`, upgrades: [], pingInterval: 25000, pingTimeout: 20000,
                                     maxPayload: 1000000 }, session.open);
        sendText(socket, '0' + JSON.stringify(open));
    }
}

const handler = (req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => answerRoute(req, res, Buffer.concat(chunks).toString('utf8')));
};
const server = config.tls
    ? https.createServer({ cert: fs.readFileSync(config.tls.cert), key: fs.readFileSync(config.tls.key) }, handler)
    : http.createServer(handler);
server.on('upgrade', upgrade);
server.on('tlsClientError', () => {});
server.listen(0, '127.0.0.1', () => report({ event: 'listening', port: server.address().port }));

const each = (fn) => { for (const socket of sockets) fn(socket); };
readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (!line.trim()) return;
    const command = JSON.parse(line);
    switch (command.do) {
    case 'route': {
        const key = `${command.method} ${command.path}`;
        if (!routes.has(key) || command.replace) routes.set(key, []);
        routes.get(key).push(command);
        break;
    }
    case 'session': session = Object.assign(session, command); break;
    case 'ack': acks.set(command.event, command.reply === undefined ? null : command.reply); break;
    case 'emit': each((s) => sendText(s, '42' + JSON.stringify([command.event, ...(command.args || [])]))); break;
    case 'send': each((s) => sendText(s, command.text)); break;
    case 'sendBinary': each((s) => s.write(frame(2, Buffer.from(command.hex, 'hex')))); break;
    case 'ping': each((s) => sendText(s, '2')); break;
    case 'drop': each((s) => s.destroy()); break;
    case 'stop': server.close(); each((s) => s.destroy()); break;
    }
    report({ event: 'done', do: command.do });
}).on('close', () => process.exit(0));
