'use strict';
// The scripted vehicle's gimbal manager (gimbal protocol version 2): one gimbal device behind a
// manager component of this vehicle (by default the autopilot, component 1, with device 1). It
// answers MAV_CMD_REQUEST_MESSAGE for GIMBAL_MANAGER_INFORMATION, starts streaming
// GIMBAL_MANAGER_STATUS and GIMBAL_DEVICE_ATTITUDE_STATUS on MAV_CMD_SET_MESSAGE_INTERVAL, hands
// primary control over on MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE and turns to the angles of
// MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW. A command with an ack script is left to the script.
//
// Configuration key "gimbal" (absent: no gimbal manager), and the command {"do":"gimbal", ...}
// (merged into the current set-up; a status goes out at once when "control" is given, an attitude
// when "attitude" is):
//   managerCompid  the manager's component id (1); its frames are sent from it
//   deviceId       the gimbal device id in the manager's messages (1)
//   capFlags       GIMBAL_MANAGER_INFORMATION cap_flags (0)
//   control        {"sysid", "compid"}: who has primary control (nobody: 0, 0)
//   attitude       {"q": [w, x, y, z], "flags": GIMBAL_DEVICE_FLAGS} (level, 32: yaw in vehicle frame)
//   streamMs       the period of a requested stream (1000)
//   stream         true: status and attitude stream from the start, unasked
//   silent         ["information", "status", "attitude"]: kinds never sent
// Reports (NaN as the string "NaN"):
//   {"event":"gimbalCommand","command":N,"params":[p1..p7]}   1000 and 1001 to the manager
//   {"event":"gimbalInterval","messageId":N,"intervalUs":N}  511 for 281 or 285
//   {"event":"gimbalRates","flags","q","x","y","z","device","targetSystem","targetComponent"}
//                                                            every GIMBAL_MANAGER_SET_ATTITUDE

const MAV_CMD_REQUEST_MESSAGE = 512;
const MAV_CMD_SET_MESSAGE_INTERVAL = 511;
const MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW = 1000;
const MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE = 1001;
const INFORMATION_ID = 280;
const STATUS_ID = 281;
const ATTITUDE_ID = 285;

const plain = (value) => (typeof value === 'number' && Number.isNaN(value) ? 'NaN' : value);

function makeGimbalManager({ sendMessage, report, config, state, hasAckScript }) {
    let options = null;
    const streams = new Map();

    function configure(changes) {
        options = {
            managerCompid: 1, deviceId: 1, capFlags: 0, control: { sysid: 0, compid: 0 },
            attitude: { q: [1, 0, 0, 0], flags: 32 }, streamMs: 1000, stream: false, silent: [],
            ...(options ?? {}), ...changes,
        };
    }
    if (config) {
        configure(config);
    }

    const send = (name, fields) => sendMessage(name, fields, { compid: options.managerCompid });
    const silent = (kind) => options.silent.includes(kind);

    function sendInformation() {
        if (!silent('information')) {
            send('GIMBAL_MANAGER_INFORMATION', {
                time_boot_ms: 0, cap_flags: options.capFlags, roll_min: 0, roll_max: 0, pitch_min: -1.57,
                pitch_max: 0.5, yaw_min: -3.14, yaw_max: 3.14, gimbal_device_id: options.deviceId,
            });
        }
    }

    function sendStatus() {
        if (!silent('status')) {
            send('GIMBAL_MANAGER_STATUS', {
                time_boot_ms: 0, flags: 0, gimbal_device_id: options.deviceId,
                primary_control_sysid: options.control.sysid, primary_control_compid: options.control.compid,
                secondary_control_sysid: 0, secondary_control_compid: 0,
            });
        }
    }

    function sendAttitude() {
        if (!silent('attitude')) {
            send('GIMBAL_DEVICE_ATTITUDE_STATUS', {
                time_boot_ms: 0, q: options.attitude.q, angular_velocity_x: 0, angular_velocity_y: 0,
                angular_velocity_z: 0, failure_flags: 0, flags: options.attitude.flags, target_system: 0,
                target_component: 0, delta_yaw: 0, delta_yaw_velocity: 0, gimbal_device_id: options.deviceId,
            });
        }
    }

    const senders = { [STATUS_ID]: sendStatus, [ATTITUDE_ID]: sendAttitude };

    function startStream(messageId) {
        clearInterval(streams.get(messageId));
        senders[messageId]();
        streams.set(messageId, setInterval(senders[messageId], options.streamMs));
    }

    function ack(frame, command) {
        sendMessage('COMMAND_ACK', {
            command, result: 0, progress: 0, result_param2: 0, target_system: frame.sysid,
            target_component: frame.compid,
        }, { compid: options.managerCompid });
        report({ event: 'acked', command, result: 0 });
    }

    // Level roll; pitch and yaw in degrees, yaw relative to the vehicle.
    function pointTo(pitchDeg, yawDeg) {
        const p = (pitchDeg * Math.PI) / 360;
        const y = (yawDeg * Math.PI) / 360;
        options.attitude = {
            q: [Math.cos(p) * Math.cos(y), -Math.sin(p) * Math.sin(y), Math.sin(p) * Math.cos(y),
                Math.cos(p) * Math.sin(y)],
            flags: 32,
        };
    }

    function onCommand(frame) {
        const f = frame.fields;
        const params = [f.param1, f.param2, f.param3, f.param4, f.param5, f.param6, f.param7];
        if (f.command === MAV_CMD_REQUEST_MESSAGE && f.param1 === INFORMATION_ID) {
            if (!hasAckScript(f.command)) {
                ack(frame, f.command);
                sendInformation();
            }
            return;
        }
        if (f.command === MAV_CMD_SET_MESSAGE_INTERVAL && (f.param1 === STATUS_ID || f.param1 === ATTITUDE_ID)) {
            report({ event: 'gimbalInterval', messageId: f.param1, intervalUs: f.param2 });
            if (!hasAckScript(f.command)) {
                ack(frame, f.command);
                startStream(f.param1);
            }
            return;
        }
        if (f.command !== MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW && f.command !== MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE) {
            return;
        }
        report({ event: 'gimbalCommand', command: f.command, params: params.map(plain) });
        if (hasAckScript(f.command)) {
            return;
        }
        ack(frame, f.command);
        if (f.command === MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE) {
            if (f.param1 === -3 && f.param2 === -3) {
                if (options.control.sysid === frame.sysid && options.control.compid === frame.compid) {
                    options.control = { sysid: 0, compid: 0 };
                }
            } else if (f.param1 >= 0 && f.param2 >= 0) {
                options.control = { sysid: f.param1, compid: f.param2 };
            }
            sendStatus();
        } else {
            pointTo(f.param1, f.param2);
            sendAttitude();
        }
    }

    return {
        start() {
            if (options && options.stream) {
                startStream(STATUS_ID);
                startStream(ATTITUDE_ID);
            }
        },
        run(command) {
            if (command.do !== 'gimbal') {
                return false;
            }
            const { do: _, ...changes } = command;
            configure(changes);
            if ('control' in changes) {
                sendStatus();
            }
            if ('attitude' in changes) {
                sendAttitude();
            }
            return true;
        },
        onFrame(frame) {
            if (!options || frame.fields.target_system !== state.sysid) {
                return;
            }
            const target = frame.fields.target_component;
            if (target !== options.managerCompid && target !== 0) {
                return;
            }
            if (frame.name === 'COMMAND_LONG') {
                onCommand(frame);
            } else if (frame.name === 'GIMBAL_MANAGER_SET_ATTITUDE') {
                const f = frame.fields;
                report({
                    event: 'gimbalRates', flags: f.flags, q: f.q.map(plain), x: plain(f.angular_velocity_x),
                    y: plain(f.angular_velocity_y), z: plain(f.angular_velocity_z), device: f.gimbal_device_id,
                    targetSystem: f.target_system, targetComponent: f.target_component,
                });
            }
        },
    };
}

module.exports = { makeGimbalManager };
