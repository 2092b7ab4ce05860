'use strict';
// The scripted vehicle's side of the mission protocol, for the three plan types (0 mission,
// 1 fence, 2 rally): it serves its lists on MISSION_REQUEST_LIST and item requests, takes
// uploads the way autopilots do (asks for each item in turn, and again every `requestMs` until
// it comes; repeats and out-of-order items are dropped; a repeated last item gets the final
// MISSION_ACK again), clears a list on MISSION_CLEAR_ALL, answers ArduPilot's guided-mode
// MISSION_ITEM (current 2 or 3), and reports what it stores. Every plan starts empty, so the
// program's connect sequence ends at once.
//
// Only messages addressed to this vehicle count: target_system its sysid, target_component its
// compid or 0.
//
// Configuration key "missions", and the command {"do":"missions", ...} (merged into the current
// set-up; reported as {"event":"missionsSet"}):
//   plans       {"0": [item, ...], "1": [...], "2": [...]}: the stored lists; an item is the
//               MISSION_ITEM_INT fields (command, frame, param1..param4, x, y, z, autocontinue;
//               missing ones are 0, autocontinue 1)
//   requestMs   the re-request period of an upload (250)
//   requestTries how often one item is asked for before the upload is given up (40)
//   reject      [{"type": t, "seq": s, "result": r}]: when item s of an upload of type t arrives
//               (s -1: when its MISSION_COUNT arrives) the upload ends with MISSION_ACK r;
//               {"type": t, "read": true, "result": r} answers a MISSION_REQUEST_LIST of type t
//               with MISSION_ACK r instead of the count
//   spuriousAck13 true: answers every item of an upload with an extra MISSION_ACK 13
//               (MAV_MISSION_INVALID_SEQUENCE), as ArduPilot does at times
//   withholdFinalAck n: the next n completed uploads store their items but send no final
//               MISSION_ACK (as when it is lost on the way)
//   ignoreCounts n: the next n MISSION_COUNTs go unanswered (as when they are lost on the way)
//   guidedResult the MISSION_ACK result for a guided-mode item (0); "silent" answers nothing
//   silent      true: answers no mission message at all
//   withholdItems true: answers a read's count but none of its item requests
//   giveUpAfter n: an upload is given up once n of its items came: no more are asked for (as a
//               vehicle that stopped waiting for a ground station too slow to answer)
// Command {"do":"missionBusy"}: reports {"event":"missionBusy","uploading":b}, b true while an
// upload runs (its re-requests come on their own, in real time).
// Command {"do":"missionHome","lat","lon","alt"}: an unasked MISSION_ITEM_INT seq 0 (the home
// position, as ArduPilot sends it; lat/lon in degrees x 10^7, alt in metres).
// Reports:
//   {"event":"missionStored","type":t,"items":[...]}   an upload completed (items as stored)
//   {"event":"missionCleared","type":t}
//   {"event":"missionAck","type":t,"result":r}        a MISSION_ACK the program sent
//   {"event":"guidedItem","fields":{...}}              a guided-mode MISSION_ITEM
//   {"event":"missionUploadAbandoned","type":t}        an upload whose items stopped coming

const TYPES = [0, 1, 2];

function makeMissionServer({ sendMessage, report, config, state }) {
    const options = {
        requestMs: 250, requestTries: 40, reject: [], spuriousAck13: false, guidedResult: 0, silent: false,
        withholdFinalAck: 0, withholdItems: false, giveUpAfter: 0, ignoreCounts: 0,
    };
    const plans = new Map(TYPES.map((type) => [type, []]));
    // Per type: the running upload {count, items, next, to, timer, tries}, and the last one done.
    const uploads = new Map();
    const finished = new Map();

    function normalise(item) {
        return {
            param1: item.param1 ?? 0, param2: item.param2 ?? 0, param3: item.param3 ?? 0, param4: item.param4 ?? 0,
            x: item.x ?? 0, y: item.y ?? 0, z: item.z ?? 0, command: item.command ?? 16, frame: item.frame ?? 0,
            autocontinue: item.autocontinue ?? 1,
        };
    }

    function set(command) {
        for (const key of ['requestMs', 'requestTries', 'reject', 'spuriousAck13', 'guidedResult', 'silent',
            'withholdFinalAck', 'withholdItems', 'giveUpAfter', 'ignoreCounts']) {
            if (key in command) {
                options[key] = command[key];
            }
        }
        for (const [type, items] of Object.entries(command.plans ?? {})) {
            plans.set(Number(type), items.map(normalise));
        }
    }
    set(config ?? {});

    function ack(type, result, to) {
        sendMessage('MISSION_ACK', {
            target_system: to.sysid, target_component: to.compid, type: result, mission_type: type, opaque_id: 0,
        });
    }

    function endUpload(type) {
        const upload = uploads.get(type);
        if (upload) {
            clearInterval(upload.timer);
            uploads.delete(type);
        }
    }

    function requestItem(type, upload) {
        sendMessage('MISSION_REQUEST_INT', {
            seq: upload.next, target_system: upload.to.sysid, target_component: upload.to.compid, mission_type: type,
        });
    }

    function rejection(type, seq) {
        return (options.reject ?? []).find((rule) => (rule.type ?? 0) === type && !rule.read && rule.seq === seq);
    }

    function readRejection(type) {
        return (options.reject ?? []).find((rule) => (rule.type ?? 0) === type && rule.read);
    }

    function startUpload(type, count, to) {
        endUpload(type);
        finished.delete(type);
        const refused = rejection(type, -1);
        if (refused) {
            ack(type, refused.result, to);
            return;
        }
        if (count === 0) {
            store(type, [], to);
            return;
        }
        const upload = { count, items: [], next: 0, to, tries: 0, timer: null };
        uploads.set(type, upload);
        requestItem(type, upload);
        upload.timer = setInterval(() => {
            if (++upload.tries >= options.requestTries) {
                endUpload(type);
                report({ event: 'missionUploadAbandoned', type });
                return;
            }
            requestItem(type, upload);
        }, options.requestMs);
    }

    function store(type, items, to) {
        endUpload(type);
        plans.set(type, items);
        finished.set(type, { last: items.length - 1, to });
        if (options.withholdFinalAck > 0) {
            options.withholdFinalAck -= 1;
        } else {
            ack(type, 0, to);
        }
        report({ event: 'missionStored', type, items });
    }

    function takeItem(type, fields, to) {
        const upload = uploads.get(type);
        if (!upload) {
            // The program did not hear the final acknowledgement and sends its last item again.
            const done = finished.get(type);
            if (done && fields.seq === done.last) {
                ack(type, 0, to);
            }
            return;
        }
        if (options.spuriousAck13) {
            ack(type, 13, to);
        }
        if (fields.seq !== upload.next) {
            return;
        }
        const refused = rejection(type, fields.seq);
        if (refused) {
            endUpload(type);
            ack(type, refused.result, to);
            return;
        }
        upload.items.push(normalise(fields));
        upload.next += 1;
        upload.tries = 0;
        if (upload.next === upload.count) {
            store(type, upload.items, to);
            return;
        }
        if (options.giveUpAfter > 0 && upload.next >= options.giveUpAfter) {
            endUpload(type);
            report({ event: 'missionUploadAbandoned', type });
            return;
        }
        requestItem(type, upload);
    }

    function sendItem(type, seq, to) {
        const items = plans.get(type) ?? [];
        if (seq >= items.length) {
            ack(type, 13, to);
            return;
        }
        sendMessage('MISSION_ITEM_INT', {
            ...items[seq], seq, target_system: to.sysid, target_component: to.compid, current: seq === 0 ? 1 : 0,
            mission_type: type,
        });
    }

    function onFrame(frame) {
        if (!frame.name || !frame.name.startsWith('MISSION_') || options.silent) {
            return;
        }
        const f = frame.fields;
        if (f.target_system !== state.sysid || (f.target_component !== 0 && f.target_component !== state.compid)) {
            return;
        }
        const type = f.mission_type ?? 0;
        const to = { sysid: frame.sysid, compid: frame.compid };
        if (frame.name === 'MISSION_ITEM' && (f.current === 2 || f.current === 3)) {
            report({ event: 'guidedItem', fields: f });
            if (options.guidedResult !== 'silent') {
                ack(0, options.guidedResult, to);
            }
            return;
        }
        if (!TYPES.includes(type)) {
            return;
        }
        switch (frame.name) {
        case 'MISSION_REQUEST_LIST': {
            const refused = readRejection(type);
            if (refused) {
                ack(type, refused.result, to);
                break;
            }
            sendMessage('MISSION_COUNT', {
                count: plans.get(type).length, target_system: to.sysid, target_component: to.compid, mission_type: type,
                opaque_id: 0,
            });
            break;
        }
        case 'MISSION_REQUEST_INT':
        case 'MISSION_REQUEST':
            if (!options.withholdItems) {
                sendItem(type, f.seq, to);
            }
            break;
        case 'MISSION_COUNT':
            if (options.ignoreCounts > 0) {
                options.ignoreCounts -= 1;
                break;
            }
            startUpload(type, f.count, to);
            break;
        case 'MISSION_ITEM_INT':
            takeItem(type, f, to);
            break;
        case 'MISSION_CLEAR_ALL':
            endUpload(type);
            plans.set(type, []);
            ack(type, 0, to);
            report({ event: 'missionCleared', type });
            break;
        case 'MISSION_ACK':
            report({ event: 'missionAck', type, result: f.type });
            break;
        default:
            break;
        }
    }

    function run(command) {
        if (command.do === 'missions') {
            set(command);
            report({ event: 'missionsSet' });
            return true;
        }
        if (command.do === 'missionBusy') {
            report({ event: 'missionBusy', uploading: uploads.size > 0 });
            return true;
        }
        if (command.do === 'missionHome') {
            sendMessage('MISSION_ITEM_INT', {
                seq: 0, command: 16, frame: 0, x: command.lat ?? 0, y: command.lon ?? 0, z: command.alt ?? 0,
                target_system: 0, target_component: 0, current: 0, autocontinue: 1, mission_type: 0,
            });
            return true;
        }
        return false;
    }

    return { onFrame, run };
}

module.exports = { makeMissionServer };
