// The scripted vehicle's flight modes: it follows the station's mode requests the way an
// autopilot with custom modes does, and reports its mode in every HEARTBEAT.
//
// Requests followed (to this vehicle's system id):
//   COMMAND_LONG / COMMAND_INT MAV_CMD_DO_SET_MODE (176): param1 the base mode (bit 1, custom mode
//     enabled, is kept), param2 the custom mode; answered MAV_RESULT_ACCEPTED unless the ack scripts
//     (config "acks") hold one for 176, and then a HEARTBEAT with the new mode.
//   SET_MODE (11): base_mode and custom_mode, then a HEARTBEAT.
// Each change is reported as {"event":"mode","customMode":N,"baseMode":N}.
//
// Command {"do":"mode","customMode":N,"systemStatus":S}: change the mode (and optionally the
// system status, 4 = active) and send a HEARTBEAT, as if the pilot had done it.
// Configuration "ignoreModes": true leaves every request unanswered and the mode unchanged.

'use strict';

const MAV_CMD_DO_SET_MODE = 176;
const CUSTOM_MODE_ENABLED = 1;
const ARMED = 128;

function makeFlightModes({ state, sendHeartbeat, sendCommandAck, hasAckScript, report, config }) {
    const ignore = Boolean(config && config.ignoreModes);

    function change(customMode, baseMode) {
        state.customMode = customMode;
        state.baseMode = (state.baseMode & ARMED) | ((baseMode ?? CUSTOM_MODE_ENABLED) & ~ARMED) | CUSTOM_MODE_ENABLED;
        report({ event: 'mode', customMode: state.customMode, baseMode: state.baseMode });
        sendHeartbeat();
    }

    function onFrame(frame) {
        if (ignore || frame.fields.target_system !== state.sysid) {
            return;
        }
        if ((frame.name === 'COMMAND_LONG' || frame.name === 'COMMAND_INT') &&
            frame.fields.command === MAV_CMD_DO_SET_MODE) {
            if (!hasAckScript(MAV_CMD_DO_SET_MODE)) {
                sendCommandAck(MAV_CMD_DO_SET_MODE, 0, { sysid: frame.sysid, compid: frame.compid });
            }
            change(frame.fields.param2, frame.fields.param1);
        } else if (frame.name === 'SET_MODE') {
            change(frame.fields.custom_mode, frame.fields.base_mode);
        }
    }

    function run(command) {
        if (command.do !== 'mode') {
            return false;
        }
        if (command.systemStatus !== undefined) {
            state.systemStatus = command.systemStatus;
        }
        change(command.customMode ?? state.customMode, state.baseMode);
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeFlightModes };
