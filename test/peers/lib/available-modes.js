// The scripted vehicle's own flight-mode list: a MAV_CMD_REQUEST_MESSAGE (512) for
// AVAILABLE_MODES (param1 435) is accepted and answered with the mode of index param2 (first 1).
//
// Configuration key "availableModes" of vehicle.js, and {"do":"availableModes", ...} to change it:
//   modes      [{"name", "standard_mode", "properties", "custom_mode"}, ...]: the list, index 1 first
//              (required to answer at all)
//   results    {"<index>": "deny" | "unsupported" | "failed" | N}: the request for that index is
//              refused with this MAV_RESULT and no message follows; "twice": accepted, and the
//              mode sent twice (as a link that duplicates datagrams delivers it)
// Without a mode list the request is refused with MAV_RESULT_UNSUPPORTED, as by an autopilot that
// does not describe its modes, unless an ack script for 512 answers it (hasAckScript()).
// Every request is reported as {"event":"availableModes","index":N}.

'use strict';

const MAV_CMD_REQUEST_MESSAGE = 512;
const AVAILABLE_MODES_ID = 435;
const RESULT_BY_WORD = { accept: 0, deny: 2, unsupported: 3, failed: 4 };

function makeAvailableModes({ sendMessage, report, config, hasAckScript }) {
    let settings = config ?? null;

    function onFrame(frame, sysid) {
        if (frame.name !== 'COMMAND_LONG' || frame.fields.command !== MAV_CMD_REQUEST_MESSAGE ||
            frame.fields.target_system !== sysid || frame.fields.param1 !== AVAILABLE_MODES_ID) {
            return;
        }
        const withList = Boolean(settings && settings.modes);
        if (!withList && hasAckScript()) {
            return;
        }
        const index = Math.round(frame.fields.param2);
        report({ event: 'availableModes', index });
        const scripted = withList ? (settings.results ?? {})[String(index)] : 'unsupported';
        const twice = scripted === 'twice';
        const result = scripted === undefined || twice ? 0
            : (typeof scripted === 'string' ? RESULT_BY_WORD[scripted] : scripted);
        sendMessage('COMMAND_ACK', {
            command: MAV_CMD_REQUEST_MESSAGE, result, progress: 0, result_param2: 0,
            target_system: frame.sysid, target_component: frame.compid,
        });
        const mode = withList ? settings.modes[index - 1] : undefined;
        if (result !== 0 || !mode) {
            return;
        }
        for (let copy = twice ? 2 : 1; copy > 0; --copy) {
            sendMessage('AVAILABLE_MODES', {
                custom_mode: mode.custom_mode ?? 0,
                properties: mode.properties ?? 0,
                number_modes: settings.modes.length,
                mode_index: index,
                standard_mode: mode.standard_mode ?? 0,
                mode_name: mode.name ?? '',
            });
        }
    }

    // True when the command was this module's.
    function run(command) {
        if (command.do !== 'availableModes') {
            return false;
        }
        settings = { ...(settings ?? {}), ...command };
        return true;
    }

    return { onFrame, run };
}

module.exports = { makeAvailableModes };
