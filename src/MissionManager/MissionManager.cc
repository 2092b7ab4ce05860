/*
 * Sends guided targets and resumed missions to the vehicle and follows its progress through the
 * mission. A guided target goes out as a single message, while a resumed mission is built from
 * copies of the stored items, trimmed, renumbered and handed to the write worker. Both refuse to
 * start while a transfer is in progress, because they use the same transaction state. Progress
 * comes in on a separate path: reported indexes are noted as they arrive, but the last index is
 * settled only by a heartbeat in mission mode.
 */
#include "MissionManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "MissionManager/MissionItem.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtPositioning/QGeoCoordinate>

#include <cmath>

OBK_LOGGING_CATEGORY(MissionManagerLog, "PlanManager.MissionManager")

MissionManager::MissionManager(Vehicle *vehicle)
    : PlanManager(vehicle, MAV_MISSION_TYPE_MISSION)
{
    (void) connect(vehicle, &Vehicle::mavlinkMessageReceived, this, &MissionManager::_mavlinkMessageReceived);
}

MissionManager::~MissionManager() = default;

bool MissionManager::writeArduPilotGuidedMissionItem(const QGeoCoordinate &gotoCoord, bool altChangeOnly)
{
    if (inProgress()) {
        qCDebug(MissionManagerLog) << "writeArduPilotGuidedMissionItem called while transaction in progress";
        showAppMessage(tr("Unable to go to location: a mission transfer with the vehicle is in progress."));
        return false;
    }
    // Checked before the transaction is opened, since returning later would leave it open with
    // nothing sent. The shared pointer keeps the link alive until the message has been handed
    // over.
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        showAppMessage(tr("Unable to go to location: the vehicle has no link."));
        return false;
    }

    _setTransactionInProgress(TransactionWrite);
    _connectToMavlink();

    mavlink_message_t message{};
    // ArduPilot takes a MISSION_ITEM with current 2 as a guided-mode target (3: a new altitude only).
    (void) mavlink_msg_mission_item_pack_chan(
        uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(), &message,
        uint8_t(_vehicle->id()), uint8_t(_vehicle->defaultComponentId()), 0, MAV_FRAME_GLOBAL_RELATIVE_ALT, MAV_CMD_NAV_WAYPOINT,
        altChangeOnly ? 3 : 2, 1, 0.0F, 0.0F, 0.0F, 0.0F, float(gotoCoord.latitude()), float(gotoCoord.longitude()),
        float(gotoCoord.altitude()), MAV_MISSION_TYPE_MISSION);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);

    // The send result is ignored, so returning true means the request was issued, not that the
    // vehicle accepted it.
    _armAckTimer(AckGuidedItem, kAckTimeoutMsecs);
    return true;
}

void MissionManager::generateResumeMission(int resumeIndex)
{
    if (_vehicle->isOfflineEditingVehicle()) {
        return;
    }
    if (inProgress()) {
        qCDebug(MissionManagerLog) << "generateResumeMission called while transaction in progress";
        return;
    }

    // A jump names its target by sequence number. The resumed list is renumbered from 0, so a jump
    // copied into it would lead to a different item.
    for (const MissionItem *item : std::as_const(_missionItems)) {
        if (item->command() == MAV_CMD_DO_JUMP) {
            showAppMessage(tr("Unable to generate resume mission due to MAV_CMD_DO_JUMP command."));
            return;
        }
    }

    const bool homeIsItem0 = _vehicle->firmwarePlugin()->sendHomePositionToVehicle();
    // The resumed mission needs an item to fly after home.
    if (_missionItems.count() <= (homeIsItem0 ? 1 : 0)) {
        showAppMessage(tr("Unable to generate resume mission: the mission has no items to resume."));
        return;
    }

    MissionCommandTree *tree = MissionCommandTree::instance();
    const OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::vehicleClass(_vehicle->vehicleType());
    const auto uiInfo = [&](const MissionItem *item) {
        return tree->getUIInfo(_vehicle, vehicleClass, MAV_CMD(item->command()));
    };

    // Resume at a waypoint: back off past items that do not fly to a position of their own.
    int position = qMax(0, qMin(resumeIndex, int(_missionItems.count()) - 1));
    const auto flysToPosition = [&](int index) {
        const MissionCommandUIInfo *info = uiInfo(_missionItems.at(index));
        return info && info->specifiesCoordinate() && !info->isStandaloneCoordinate();
    };
    if (!flysToPosition(position)) {
        // With a waypoint at 3 and camera commands at 4 and 5, a resume at 5 goes back to 3. If
        // nothing suitable is found the loop ends at 0 without testing item 0, and the whole
        // mission is taken.
        while (--position > 0) {
            if (flysToPosition(position)) {
                break;
            }
        }
        // Needed when the search began at 0: the first decrement has already made the position -1.
        position = qMax(0, position);
    }

    static const QList<int> carriedCommands = {
        MAV_CMD_DO_CONTROL_VIDEO,       MAV_CMD_DO_SET_ROI,           MAV_CMD_DO_DIGICAM_CONFIGURE, MAV_CMD_DO_DIGICAM_CONTROL,
        MAV_CMD_DO_MOUNT_CONFIGURE,     MAV_CMD_DO_MOUNT_CONTROL,     MAV_CMD_DO_SET_CAM_TRIGG_DIST, MAV_CMD_DO_FENCE_ENABLE,
        MAV_CMD_IMAGE_START_CAPTURE,    MAV_CMD_IMAGE_STOP_CAPTURE,   MAV_CMD_VIDEO_START_CAPTURE,   MAV_CMD_VIDEO_STOP_CAPTURE,
        MAV_CMD_DO_CHANGE_SPEED,        MAV_CMD_SET_CAMERA_MODE,
    };

    QList<MissionItem *> resumeList;
    int prefixCount = 0;
    for (int i = 0; i < _missionItems.count(); ++i) {
        const MissionItem *item = _missionItems.at(i);
        // Everything from the resume position on is taken, plus home where the firmware expects it
        // as item 0. Earlier items must be takeoffs or on the carried list, so waypoints already
        // flown drop out.
        bool take = i >= position || (i == 0 && homeIsItem0);
        if (!take) {
            const MissionCommandUIInfo *info = uiInfo(item);
            take = carriedCommands.contains(item->command()) || (info && info->isTakeoffCommand());
        }
        if (!take) {
            continue;
        }
        // Copies, because flags and numbers are changed below while _missionItems must keep
        // describing the full mission.
        auto *copy = new MissionItem(*item, this);
        copy->setIsCurrentItem(false);
        resumeList.append(copy);
        if (i < position) {
            // Items are appended in order, so the first prefixCount entries of resumeList are
            // those from before the resume position.
            ++prefixCount;
        }
    }

    // Of each kind before the resume position only the last one still holds.
    bool seenRoi = false;
    bool seenCameraMode = false;
    bool seenCameraTrigger = false;
    // Runs backwards so the latest of each kind is met first and kept, and removing entry i does
    // not shift the ones still to visit. With two regions of interest in the prefix, the second
    // stays and the first is deleted.
    for (int i = qMin(prefixCount, int(resumeList.count())) - 1; i >= 0; --i) {
        MissionItem *item = resumeList.at(i);
        bool remove = false;
        switch (item->command()) {
        case MAV_CMD_DO_SET_ROI:
            remove = seenRoi;
            seenRoi = true;
            break;
        case MAV_CMD_SET_CAMERA_MODE:
            remove = seenCameraMode;
            seenCameraMode = true;
            break;
        case MAV_CMD_IMAGE_START_CAPTURE:
            // A fixed number of images was taken already; only endless capture carries over.
            if (item->param3() != 0.0) {
                // Leaves seenCameraTrigger alone, so an earlier trigger can still survive: a
                // distance trigger followed by a capture of 5 images keeps the distance trigger.
                remove = true;
                break;
            }
            remove = seenCameraTrigger;
            seenCameraTrigger = true;
            break;
        case MAV_CMD_DO_SET_CAM_TRIGG_DIST:
        case MAV_CMD_IMAGE_STOP_CAPTURE:
        case MAV_CMD_VIDEO_START_CAPTURE:
        case MAV_CMD_VIDEO_STOP_CAPTURE:
            // These commands share one flag with endless image capture, so only the last of them
            // all remains. An endless capture followed by a stop leaves just the stop.
            remove = seenCameraTrigger;
            seenCameraTrigger = true;
            break;
        default:
            break;
        }
        if (remove) {
            // The copy is a child of this manager, so taking it off the list alone would keep it
            // in memory.
            delete resumeList.takeAt(i);
        }
    }

    const int currentPosition = homeIsItem0 ? 1 : 0;
    if (resumeList.count() <= currentPosition) {
        qDeleteAll(resumeList);
        showAppMessage(tr("Unable to generate resume mission: the mission has no items to resume."));
        return;
    }
    // Closes the gaps left by skipped and removed items: what was item 7 may now be item 3.
    for (int i = 0; i < resumeList.count(); ++i) {
        resumeList.at(i)->setSequenceNumber(i);
    }
    // The first item after home where home is sent, otherwise the very first.
    resumeList.at(currentPosition)->setIsCurrentItem(true);

    // The previous write list is released before its pointers are replaced; the new copies then
    // take its place.
    _deleteWriteItems();
    _writeMissionItems = resumeList;
    _resumeMission = true;
    _writeMissionItemsWorker();
}

void MissionManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Only the autopilot's own reports count: a camera's or a companion's must not move them.
    if (!_fromVehicleComponent(message)) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleHeartbeat();
        break;
    case MAVLINK_MSG_ID_MISSION_CURRENT:
        _updateMissionIndex(mavlink_msg_mission_current_get_seq(&message));
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY:
        _updateMissionIndex(mavlink_msg_high_latency_get_wp_num(&message));
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        _updateMissionIndex(mavlink_msg_high_latency2_get_wp_num(&message));
        break;
    default:
        break;
    }
}

void MissionManager::_updateMissionIndex(int index)
{
    // Vehicles repeat their index, so listeners hear of it only when it differs.
    if (index != _currentMissionIndex) {
        qCDebug(MissionManagerLog) << "_updateMissionIndex currentIndex:" << index;
        _currentMissionIndex = index;
        emit currentIndexChanged(_currentMissionIndex);
    }
    // Held back rather than published, because the vehicle may report an index outside mission
    // mode too. A later index replaces the one waiting.
    if (_currentMissionIndex != _lastCurrentIndex && _cachedLastCurrentIndex != _currentMissionIndex) {
        qCDebug(MissionManagerLog) << "_updateMissionIndex caching _lastCurrentIndex for possible update:" << _currentMissionIndex;
        _cachedLastCurrentIndex = _currentMissionIndex;
    }
}

void MissionManager::_handleHeartbeat()
{
    // A cached value of -1 means nothing is waiting. If index 5 is cached, heartbeats in another
    // flight mode leave it there, and the first one in mission mode makes 5 the last index and
    // clears the cache, so it is announced once.
    if (_cachedLastCurrentIndex != -1 && _vehicle->flightMode() == _vehicle->missionFlightMode()) {
        qCDebug(MissionManagerLog) << "_handleHeartbeat updating lastCurrentIndex from cached value:" << _cachedLastCurrentIndex;
        _lastCurrentIndex = _cachedLastCurrentIndex;
        _cachedLastCurrentIndex = -1;
        emit lastCurrentIndexChanged(_lastCurrentIndex);
    }
}
