// The scripted vehicle's PX4 mode and arming behaviour: a SET_MODE (message 11) to this vehicle
// becomes its mode at once (HEARTBEAT custom_mode and the custom-mode flag of base_mode, the
// armed bit kept) and a HEARTBEAT follows, as a PX4 vehicle answers.
//
// Configuration key "px4" of vehicle.js, and the command {"do":"px4", ...} to change it later:
//   followSetMode  false ignores SET_MODE: the vehicle keeps its mode (default true)
//   refuseArming   true leaves the vehicle disarmed on MAV_CMD_COMPONENT_ARM_DISARM (its
//                  COMMAND_ACK still follows the ack scripts)
// Every SET_MODE is reported as {"event":"setMode","baseMode","customMode","followed"}.

'use strict';

const MODE_FLAG_CUSTOM_MODE_ENABLED = 1;
const ARMED = 128;

function makePx4Modes({ state, sendHeartbeat, report, config }) {
    const options = Object.assign({ followSetMode: true, refuseArming: false }, config ?? {});

    function onFrame(frame) {
        if (frame.name !== 'SET_MODE' || frame.fields.target_system !== state.sysid) {
            return;
        }
        const followed = options.followSetMode;
        report({ event: 'setMode', baseMode: frame.fields.base_mode, customMode: frame.fields.custom_mode, followed });
        if (followed) {
            state.customMode = frame.fields.custom_mode;
            state.baseMode = (state.baseMode & ARMED) | MODE_FLAG_CUSTOM_MODE_ENABLED;
            sendHeartbeat();
        }
    }

    // Handles {"do":"px4"}; false for every other command.
    function run(command) {
        if (command.do !== 'px4') {
            return false;
        }
        for (const key of ['followSetMode', 'refuseArming']) {
            if (key in command) {
                options[key] = command[key];
            }
        }
        return true;
    }

    return { onFrame, run, refusesArming: () => options.refuseArming };
}

module.exports = { makePx4Modes };
