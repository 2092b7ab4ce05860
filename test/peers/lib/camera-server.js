'use strict';
// The scripted vehicle's MAVLink camera: a component (100 by default) that sends heartbeats,
// acknowledges the commands addressed to it, answers the camera protocol's requests
// (CAMERA_INFORMATION, CAMERA_SETTINGS, CAMERA_CAPTURE_STATUS, STORAGE_INFORMATION,
// VIDEO_STREAM_INFORMATION, VIDEO_STREAM_STATUS, CAMERA_FOV_STATUS) as configured, serves its
// settings over the extended parameter protocol and, with "ftpRoot", its files over MAVLink FTP.
//
// Configuration key "camera", and the command {"do":"camera", ...} (merged into the current
// set-up; reported as {"event":"cameraSet"}):
//   compid       the camera's component id (100)
//   heartbeatMs  heartbeat period (1000; 0: none)
//   information  CAMERA_INFORMATION fields (vendor_name and model_name as text); without it the
//                requests for it are refused
//   settings, captureStatus, storage, fov   fields of CAMERA_SETTINGS, CAMERA_CAPTURE_STATUS,
//                STORAGE_INFORMATION, CAMERA_FOV_STATUS sent when asked for (not sent when absent:
//                the request is still accepted)
//   streams      [VIDEO_STREAM_INFORMATION fields]: sent when asked for (stream 0: all of them)
//   streamStatus {stream_id: VIDEO_STREAM_STATUS fields}
//   acks         {command: result | "silent"}: answers other than MAV_RESULT_ACCEPTED
//   params       [{"name", "type", "value"}]: the settings (type a MAV_PARAM_EXT_TYPE; value a
//                number, or text for type 11)
//   paramList    false: PARAM_EXT_REQUEST_LIST gets no answer (default true)
//   paramReads   false: PARAM_EXT_REQUEST_READ gets no answer (default true)
//   paramAck     "accept" (default), "silent", or a PARAM_ACK result number for PARAM_EXT_SET
//   ftpRoot      a folder served over MAVLink FTP from this component
// Reports: {"event":"paramExtSet","name","type","bytes":"<hex of the 128-byte value>"} for every
// PARAM_EXT_SET, read from the raw payload (node-mavlink drops zero bytes from char[] fields).

const { MavLinkData, MavLinkPacketField, common } = require('node-mavlink');
const messages = require('./mavlink-messages');
const { makeFtpServer } = require('./ftp-server');

const MAV_CMD_REQUEST_MESSAGE = 512;
const LEGACY_REQUESTS = { 521: 259, 522: 260, 525: 261, 527: 262, 2504: 269, 2505: 270 };

// PARAM_EXT_VALUE and PARAM_EXT_ACK with their value field as raw bytes: the same messages on the wire.
function rawVariant(clazz, name) {
    class Raw extends MavLinkData {}
    Raw.MSG_ID = clazz.MSG_ID;
    Raw.MSG_NAME = name;
    Raw.PAYLOAD_LENGTH = clazz.PAYLOAD_LENGTH;
    Raw.MAGIC_NUMBER = clazz.MAGIC_NUMBER;
    Raw.FIELDS = clazz.FIELDS.map((field) => (field.source === 'param_value'
        ? new MavLinkPacketField('param_value', 'paramValue', field.offset, false, 1, 'uint8_t[]', '', 128)
        : field));
    messages.BY_NAME[name] = Raw;
    return Raw;
}
rawVariant(common.ParamExtValue, 'PARAM_EXT_VALUE_RAW');
rawVariant(common.ParamExtAck, 'PARAM_EXT_ACK_RAW');

function textBytes(text, size) {
    const bytes = Array(size).fill(0);
    Buffer.from(String(text ?? ''), 'utf8').subarray(0, size).forEach((b, i) => { bytes[i] = b; });
    return bytes;
}

function encodeValue(type, value) {
    const buffer = Buffer.alloc(128);
    switch (type) {
    case 1: buffer.writeUInt8(value & 0xff, 0); break;
    case 2: buffer.writeInt8(value, 0); break;
    case 3: buffer.writeUInt16LE(value, 0); break;
    case 4: buffer.writeInt16LE(value, 0); break;
    case 5: buffer.writeUInt32LE(value, 0); break;
    case 6: buffer.writeInt32LE(value, 0); break;
    case 7: buffer.writeBigUInt64LE(BigInt(value), 0); break;
    case 8: buffer.writeBigInt64LE(BigInt(value), 0); break;
    case 9: buffer.writeFloatLE(value, 0); break;
    case 10: buffer.writeDoubleLE(value, 0); break;
    default: Buffer.from(String(value), 'utf8').copy(buffer, 0, 0, 128);
    }
    return buffer;
}

function makeCameraServer({ sendMessage, report, config, sysid }) {
    const options = { compid: 100, heartbeatMs: 1000, paramList: true, paramReads: true, paramAck: 'accept', acks: {},
        streams: [], streamStatus: {}, params: [] };
    let configured = false;
    let heartbeatTimer = null;
    let ftp = null;
    const send = (name, fields) => sendMessage(name, fields, { compid: options.compid });

    function schedule() {
        if (heartbeatTimer) {
            clearInterval(heartbeatTimer);
            heartbeatTimer = null;
        }
        if (configured && options.heartbeatMs > 0) {
            heartbeatTimer = setInterval(heartbeat, options.heartbeatMs);
        }
    }

    function heartbeat() {
        send('HEARTBEAT', { type: 30, autopilot: 8, base_mode: 0, custom_mode: 0, system_status: 4, mavlink_version: 3 });
    }

    function set(command) {
        for (const [key, value] of Object.entries(command)) {
            if (key !== 'do') {
                options[key] = value;
            }
        }
        configured = true;
        if (options.ftpRoot) {
            ftp = makeFtpServer({ sendMessage: (name, fields, extra = {}) => sendMessage(name, fields,
                { ...extra, compid: options.compid }), report, config: { root: options.ftpRoot } });
        }
        schedule();
    }
    if (config) {
        set(config);
    }

    function sendRequested(messageId, param2, to) {
        switch (messageId) {
        case 259:
            if (options.information) {
                const info = { ...options.information };
                info.vendor_name = textBytes(info.vendor_name, 32);
                info.model_name = textBytes(info.model_name, 32);
                send('CAMERA_INFORMATION', info);
            }
            break;
        case 260: if (options.settings) send('CAMERA_SETTINGS', options.settings); break;
        case 261: if (options.storage) send('STORAGE_INFORMATION', options.storage); break;
        case 262: if (options.captureStatus) send('CAMERA_CAPTURE_STATUS', options.captureStatus); break;
        case 269:
            for (const stream of options.streams) {
                if (!param2 || stream.stream_id === param2) {
                    send('VIDEO_STREAM_INFORMATION', stream);
                }
            }
            break;
        case 270:
            if (options.streamStatus[String(param2)]) send('VIDEO_STREAM_STATUS', options.streamStatus[String(param2)]);
            break;
        case 271: if (options.fov) send('CAMERA_FOV_STATUS', options.fov); break;
        default: break;
        }
        void to;
    }

    function ack(command, result, to) {
        send('COMMAND_ACK', { command, result, progress: 0, result_param2: 0, target_system: to.sysid,
            target_component: to.compid });
    }

    function onCommand(frame) {
        const to = { sysid: frame.sysid, compid: frame.compid };
        const command = frame.fields.command;
        const scripted = options.acks[String(command)];
        const requested = command === MAV_CMD_REQUEST_MESSAGE ? frame.fields.param1 : LEGACY_REQUESTS[command];
        const param2 = command === MAV_CMD_REQUEST_MESSAGE ? frame.fields.param2 : frame.fields.param1;
        let result = 0;
        if (scripted !== undefined) {
            result = scripted;
        } else if (requested === 259 && !options.information) {
            result = 2;
        }
        if (result === 'silent') {
            return;
        }
        ack(command, result, to);
        if (result === 0 && requested !== undefined) {
            sendRequested(requested, param2, to);
        }
    }

    function sendParam(param, index) {
        send('PARAM_EXT_VALUE_RAW', { param_count: options.params.length, param_index: index,
            param_id: param.name, param_value: [...encodeValue(param.type, param.value)], param_type: param.type });
    }

    function onParamSet(packet) {
        const payload = Buffer.concat([Buffer.from(packet.payload), Buffer.alloc(147)]).subarray(0, 147);
        const name = payload.subarray(2, 18).toString('utf8').replace(/\0.*$/s, '');
        const bytes = payload.subarray(18, 146);
        const type = payload[146];
        report({ event: 'paramExtSet', name, type, bytes: bytes.toString('hex') });
        if (options.paramAck === 'silent') {
            return;
        }
        const result = options.paramAck === 'accept' ? 0 : options.paramAck;
        const param = options.params.find((p) => p.name === name);
        const value = result === 0 || !param ? bytes : encodeValue(param.type, param.value);
        send('PARAM_EXT_ACK_RAW', { param_id: name, param_value: [...value], param_type: type, param_result: result });
    }

    return {
        set,
        run(command) {
            if (command.do !== 'camera') {
                return false;
            }
            set(command);
            report({ event: 'cameraSet' });
            return true;
        },
        onPacket(packet, frame) {
            if (!configured || frame.fields === undefined) {
                return;
            }
            if (frame.fields.target_system !== undefined && frame.fields.target_system !== sysid()) {
                return;
            }
            if (frame.fields.target_component !== options.compid) {
                return;
            }
            switch (frame.name) {
            case 'COMMAND_LONG':
                onCommand(frame);
                break;
            case 'PARAM_EXT_REQUEST_LIST':
                if (options.paramList) {
                    options.params.forEach(sendParam);
                }
                break;
            case 'PARAM_EXT_REQUEST_READ': {
                const index = options.params.findIndex((p) => p.name === frame.fields.param_id);
                if (options.paramReads && index >= 0) {
                    sendParam(options.params[index], index);
                }
                break;
            }
            case 'PARAM_EXT_SET':
                onParamSet(packet);
                break;
            case 'FILE_TRANSFER_PROTOCOL':
                if (ftp) {
                    ftp.onFrame(frame, sysid());
                }
                break;
            default:
                break;
            }
        },
    };
}

module.exports = { makeCameraServer };
