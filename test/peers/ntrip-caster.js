#!/usr/bin/env node
// A scripted NTRIP caster for the tests, on plain TCP or TLS.
//
//   node ntrip-caster.js '<configuration as JSON>'
//
// It listens on 127.0.0.1 (port chosen by the system) and reports on stdout, one JSON object a line:
//   {"event":"listening","port":N}
//   {"event":"request","n":k,"lines":[...]}      the request header of connection k (1, 2, ...)
//   {"event":"nmea","n":k,"raw":"...","ok":bool,"sentenceId":"GGA","fields":{...},"atMs":T}
//                                                  every line the client sends after its request,
//                                                  checked by nmea-simple (an independent parser);
//                                                  T in ms since the caster started
//   {"event":"closed","n":k}                      the client went away
//
// Configuration:
//   port     listen on this port (default: the system's choice)
//   tls      {"key": path, "cert": path}: TLS with that key and certificate
//   reply    text written after a request ("ICY 200 OK\r\n", or a whole HTTP reply)
//   thenHex  bytes written right after the reply
//   close    close the connection after the reply
//   silent   never answer
// Commands on stdin: {"do":"send","hex":"..."} to every client, {"do":"close"}, {"do":"quit"}.

'use strict';

const net = require('net');
const tls = require('tls');
const fs = require('fs');
const readline = require('readline');
const { performance } = require('perf_hooks');
const nmea = require('nmea-simple');

const config = JSON.parse(process.argv[2] || '{}');
const clients = new Set();
let connections = 0;

function report(object) {
    process.stdout.write(JSON.stringify(object) + '\n');
}

function onClient(socket) {
    const n = ++connections;
    clients.add(socket);
    let buffer = Buffer.alloc(0);
    let requested = false;
    socket.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        if (!requested) {
            const end = buffer.indexOf('\r\n\r\n');
            if (end < 0) {
                return;
            }
            requested = true;
            report({ event: 'request', n, lines: buffer.subarray(0, end).toString('latin1').split('\r\n') });
            buffer = buffer.subarray(end + 4);
            if (!config.silent) {
                if (config.reply) {
                    socket.write(config.reply);
                }
                if (config.thenHex) {
                    socket.write(Buffer.from(config.thenHex, 'hex'));
                }
                if (config.close) {
                    socket.end();
                }
            }
        }
        let lineEnd;
        while ((lineEnd = buffer.indexOf('\r\n')) >= 0) {
            const raw = buffer.subarray(0, lineEnd).toString('latin1');
            buffer = buffer.subarray(lineEnd + 2);
            const event = { event: 'nmea', n, raw, atMs: Math.round(performance.now()) };
            try {
                const packet = nmea.parseNmeaSentence(raw);
                event.ok = true;
                event.sentenceId = packet.sentenceId;
                event.fields = packet;
            } catch (error) {
                event.ok = false;
                event.error = String(error.message || error);
            }
            report(event);
        }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
        clients.delete(socket);
        report({ event: 'closed', n });
    });
}

const server = config.tls
    ? tls.createServer({ key: fs.readFileSync(config.tls.key), cert: fs.readFileSync(config.tls.cert) }, onClient)
    : net.createServer(onClient);
server.on('tlsClientError', () => {});
server.listen(config.port || 0, '127.0.0.1', () => report({ event: 'listening', port: server.address().port }));

readline.createInterface({ input: process.stdin }).on('line', (line) => {
    let command;
    try {
        command = JSON.parse(line);
    } catch (error) {
        return;
    }
    if (command.do === 'send') {
        for (const socket of clients) {
            socket.write(Buffer.from(command.hex, 'hex'));
        }
    } else if (command.do === 'close') {
        for (const socket of clients) {
            socket.destroy();
        }
    } else if (command.do === 'quit') {
        process.exit(0);
    }
}).on('close', () => process.exit(0));
