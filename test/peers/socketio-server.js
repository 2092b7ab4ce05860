#!/usr/bin/env node
// A stock socket.io 4.8 server on 127.0.0.1 (port chosen by the system), WebSocket transport
// only, for holding the remote-operations client against the real thing rather than a stand-in.
//
// Argument: a JSON object, {"pingInterval": ms, "pingTimeout": ms} (the server's defaults otherwise).
// Reports (JSON lines on stdout): listening {port}, connection {sid}, client-event {name, args, ack},
// pong (each Engine.IO pong the client sends), disconnect {reason}.
// The client's "join" puts it in that room; every event sent with an ack id is answered: "ping"
// with nothing, any other with {"status": "ok"}.
// Commands (JSON lines on stdin): {"do":"emit","room":name|absent,"event":name,"args":[...]}.
'use strict';

const http = require('http');
const readline = require('readline');
const { Server } = require('socket.io');

const config = process.argv[2] ? JSON.parse(process.argv[2]) : {};
const report = (event) => process.stdout.write(JSON.stringify(event) + '\n');

const server = http.createServer();
const options = { transports: ['websocket'], serveClient: false };
for (const key of ['pingInterval', 'pingTimeout']) {
    if (config[key] !== undefined) options[key] = config[key];
}
const io = new Server(server, options);

io.engine.on('connection', (raw) => raw.on('packet', (packet) => {
    if (packet.type === 'pong') report({ event: 'pong' });
}));
io.on('connection', (socket) => {
    report({ event: 'connection', sid: socket.id });
    socket.onAny((name, ...args) => {
        const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
        report({ event: 'client-event', name, args, ack: ack !== null });
        if (name === 'join' && args[0] && typeof args[0].room === 'string') socket.join(args[0].room);
        if (ack) {
            if (name === 'ping') ack();
            else ack({ status: 'ok' });
        }
    });
    socket.on('disconnect', (reason) => report({ event: 'disconnect', reason }));
});

server.listen(0, '127.0.0.1', () => report({ event: 'listening', port: server.address().port }));

readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (!line.trim()) return;
    const command = JSON.parse(line);
    if (command.do === 'emit') {
        (command.room ? io.to(command.room) : io).emit(command.event, ...(command.args || []));
    }
    report({ event: 'done', do: command.do });
}).on('close', () => process.exit(0));
