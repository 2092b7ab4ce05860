/*
 * Turns the camera settings attached to a mission item into MAVLink commands and recognises those
 * commands again in a loaded mission. appendSectionItems writes mode, gimbal and action from the
 * facts and flags; scanForSection matches the same parameter patterns, copies the values back and
 * removes the commands from the list. A change to one side's parameters must therefore be made on
 * the other, and itemCount has to agree with what is appended. Edits to the facts and flags run
 * through slots that update the dirty flag, the item count and the summary of whether anything is
 * specified.
 */
#include "CameraSection.h"

#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QMap>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(CameraSectionLog, "Plan.CameraSection")

namespace {
// In a MAVLink command a NaN parameter means that no value is given. It also stands for a gimbal
// angle that is not specified.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Start video's param2 travels as float32 and comes back from a vehicle that way.
constexpr float kVideoStatusFrequency = 0.2F;

// The first section constructed fills the map; later ones find it filled and skip reading the
// JSON.
QMap<QString, FactMetaData *> &cameraSectionMetaData()
{
    // Shared by every section for the life of the process.
    static auto *metaData = new QMap<QString, FactMetaData *>();
    return *metaData;
}

// Gives null both for an index outside the list and for an item of another type, so callers need
// only one test.
SimpleMissionItem *simpleAt(QmlObjectListModel *visualItems, int index)
{
    return index >= 0 && index < visualItems->count() ? qobject_cast<SimpleMissionItem *>(visualItems->get(index))
                                                       : nullptr;
}

// A NaN parameter is not equal to 0, so a command with unset parameters does not count as all
// zero.
bool allZero(const MissionItem &item)
{
    return item.param1() == 0 && item.param2() == 0 && item.param3() == 0 && item.param4() == 0
           && item.param5() == 0 && item.param6() == 0 && item.param7() == 0;
}

// The items behind the removed one move down, so the same index then names the next item.
// deleteLater puts off the deletion until control returns to the event loop, so pointers and
// references taken earlier in a running scan do not dangle at once.
void removeAndDelete(QmlObjectListModel *visualItems, int index)
{
    visualItems->removeAt(index)->deleteLater();
}

// The item takes the current sequence number and the caller's counter moves on: with seqNum 7 the
// item gets 7 and the next call starts at 8. The frame is MAV_FRAME_MISSION because these commands
// carry no position.
MissionItem *sectionItem(int &seqNum, int command, double p1, double p2, double p3, double p4, double p5, double p6,
                         double p7, QObject *parent)
{
    return new MissionItem(seqNum++, command, MAV_FRAME_MISSION, p1, p2, p3, p4, p5, p6, p7, true, false, parent);
}
} // namespace

CameraSection::CameraSection(PlanMasterController *masterController, QObject *parent)
    : Section(masterController, parent)
    , _gimbalYawFact(0, QStringLiteral("GimbalYaw"), FactMetaData::valueTypeDouble, Fact::SharedDefault())
    , _gimbalPitchFact(0, QStringLiteral("GimbalPitch"), FactMetaData::valueTypeDouble, Fact::SharedDefault())
    , _cameraActionFact(0, QStringLiteral("CameraAction"), FactMetaData::valueTypeDouble, Fact::SharedDefault())
    , _cameraPhotoIntervalDistanceFact(0, QStringLiteral("CameraPhotoIntervalDistance"), FactMetaData::valueTypeDouble, Fact::SharedDefault())
    , _cameraPhotoIntervalTimeFact(0, QStringLiteral("CameraPhotoIntervalTime"), FactMetaData::valueTypeUint32, Fact::SharedDefault())
    , _cameraModeFact(0, QStringLiteral("CameraMode"), FactMetaData::valueTypeUint32, Fact::SharedDefault())
{
    QMap<QString, FactMetaData *> &metaData = cameraSectionMetaData();
    if (metaData.isEmpty()) {
        metaData = FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraSection.FactMetaData.json"), nullptr);
    }
    for (Fact *fact : {&_gimbalYawFact, &_gimbalPitchFact, &_cameraActionFact, &_cameraPhotoIntervalDistanceFact,
                       &_cameraPhotoIntervalTimeFact, &_cameraModeFact}) {
        // The lookup is by fact name, so the names given in the initializer list must match those
        // in the JSON. A fact without a match gets neither metadata nor a default. Defaults are
        // set before the connections below are made, so they do not mark a new section dirty.
        if (FactMetaData *factMetaData = metaData.value(fact->name())) {
            fact->setMetaData(factMetaData);
            fact->setRawValue(factMetaData->rawDefaultValue());
        }
    }

    (void) connect(this, &CameraSection::specifyGimbalChanged, this, &CameraSection::_specifyChanged);
    (void) connect(this, &CameraSection::specifyCameraModeChanged, this, &CameraSection::_specifyChanged);
    (void) connect(this, &CameraSection::specifyGimbalChanged, this, &CameraSection::_setDirty);
    (void) connect(this, &CameraSection::specifyCameraModeChanged, this, &CameraSection::_setDirty);
    (void) connect(&_cameraActionFact, &Fact::valueChanged, this, &CameraSection::_cameraActionChanged);
    (void) connect(&_gimbalYawFact, &Fact::valueChanged, this, &CameraSection::_dirtyIfSpecified);
    (void) connect(&_gimbalYawFact, &Fact::valueChanged, this, &CameraSection::_updateSpecifiedGimbalYaw);
    (void) connect(&_gimbalPitchFact, &Fact::valueChanged, this, &CameraSection::_dirtyIfSpecified);
    (void) connect(&_gimbalPitchFact, &Fact::valueChanged, this, &CameraSection::_updateSpecifiedGimbalPitch);
    // These mark the section dirty even when the current action or mode flag does not use them.
    // The gimbal angles differ: they count only while the gimbal is specified.
    for (Fact *fact : {&_cameraPhotoIntervalDistanceFact, &_cameraPhotoIntervalTimeFact, &_cameraModeFact}) {
        (void) connect(fact, &Fact::valueChanged, this, &CameraSection::_setDirty);
    }
}

CameraSection::~CameraSection() = default;

// While unavailable, scanForSection takes nothing from the mission.
void CameraSection::setAvailable(bool available)
{
    if (_available != available) {
        _available = available;
        emit availableChanged(available);
    }
}

void CameraSection::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

// The flag is stored before the signals go out because the slots read it through itemCount. Yaw
// and pitch are announced too, since switching the flag turns them from NaN into the fact values
// or back.
void CameraSection::setSpecifyGimbal(bool specifyGimbal)
{
    if (specifyGimbal != _specifyGimbal) {
        _specifyGimbal = specifyGimbal;
        emit specifyGimbalChanged(specifyGimbal);
        emit specifiedGimbalYawChanged(specifiedGimbalYaw());
        emit specifiedGimbalPitchChanged(specifiedGimbalPitch());
    }
}

void CameraSection::setSpecifyCameraMode(bool specifyCameraMode)
{
    if (specifyCameraMode != _specifyCameraMode) {
        _specifyCameraMode = specifyCameraMode;
        emit specifyCameraModeChanged(specifyCameraMode);
    }
}

// A mode that is already specified counts as supported whatever the firmware lists, so one taken
// from a loaded mission still shows. Otherwise the answer is false when there is no controller,
// vehicle or firmware plugin.
bool CameraSection::cameraModeSupported() const
{
    if (_specifyCameraMode) {
        return true;
    }
    Vehicle *vehicle = _masterController ? _masterController->controllerVehicle() : nullptr;
    FirmwarePlugin *plugin = vehicle ? vehicle->firmwarePlugin() : nullptr;
    return plugin && plugin->supportedMissionCommands(OBKMAVLink::VehicleClassGeneric).contains(MAV_CMD_SET_CAMERA_MODE);
}

double CameraSection::specifiedGimbalYaw() const
{
    return _specifyGimbal ? _gimbalYawFact.rawValue().toDouble() : kNaN;
}

double CameraSection::specifiedGimbalPitch() const
{
    return _specifyGimbal ? _gimbalPitchFact.rawValue().toDouble() : kNaN;
}

// Must equal the number of commands appendSectionItems adds, or the sequence numbers of later
// items would be off. With gimbal, mode and StopTakingPhotos set the count is 1 + 1 + 2 = 4,
// because stopping photos takes two commands.
int CameraSection::itemCount() const
{
    int count = (_specifyGimbal ? 1 : 0) + (_specifyCameraMode ? 1 : 0);
    switch (_cameraActionFact.rawValue().toInt()) {
    case CameraActionNone:
        break;
    case StopTakingPhotos:
        count += 2;
        break;
    default:
        count += 1;
        break;
    }
    return count;
}

void CameraSection::_setDirty()
{
    setDirty(true);
}

// The count is announced even if the total stays the same, as when the action goes from TakePhoto
// to TakeVideo.
void CameraSection::_setDirtyAndUpdateItemCount()
{
    emit itemCountChanged(itemCount());
    setDirty(true);
}

// An unspecified gimbal adds no command, so a change to its angles leaves the mission as it was.
void CameraSection::_dirtyIfSpecified()
{
    if (_specifyGimbal) {
        setDirty(true);
    }
}

// Without the flag the reported yaw stays NaN whatever the fact holds, so there is nothing to
// announce.
void CameraSection::_updateSpecifiedGimbalYaw()
{
    if (_specifyGimbal) {
        emit specifiedGimbalYawChanged(specifiedGimbalYaw());
    }
}

void CameraSection::_updateSpecifiedGimbalPitch()
{
    if (_specifyGimbal) {
        emit specifiedGimbalPitchChanged(specifiedGimbalPitch());
    }
}

void CameraSection::_specifyChanged()
{
    _setDirtyAndUpdateItemCount();
    _updateSettingsSpecified();
}

void CameraSection::_cameraActionChanged()
{
    _setDirtyAndUpdateItemCount();
    _updateSettingsSpecified();
}

// Any one of the three settings is enough. The result is cached so that the signal goes out only
// when the answer flips, not on every edit.
void CameraSection::_updateSettingsSpecified()
{
    const bool specified =
        _specifyGimbal || _specifyCameraMode || _cameraActionFact.rawValue().toInt() != CameraActionNone;
    if (specified != _settingsSpecified) {
        _settingsSpecified = specified;
        emit settingsSpecifiedChanged(specified);
    }
}

// A trigger distance of 0 ends capture by distance and the second command ends capture by time, so
// the pair works whichever was running. scanStopTakingPhotos expects the two next to each other in
// this order.
void CameraSection::appendStopTakingPhotos(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent)
{
    items.append(sectionItem(seqNum, MAV_CMD_DO_SET_CAM_TRIGG_DIST, 0, 0, 0, 0, 0, 0, 0, missionItemParent));
    items.append(sectionItem(seqNum, MAV_CMD_IMAGE_STOP_CAPTURE, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                             missionItemParent));
}

void CameraSection::appendStopTakingVideo(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent)
{
    items.append(sectionItem(seqNum, MAV_CMD_VIDEO_STOP_CAPTURE, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                             missionItemParent));
}

// Mode and gimbal come ahead of the action, so the camera is set up and aimed before a capture
// starts. The scan accepts the three in any order.
void CameraSection::appendSectionItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum)
{
    if (_specifyCameraMode) {
        items.append(sectionItem(seqNum, MAV_CMD_SET_CAMERA_MODE, 0, _cameraModeFact.rawValue().toDouble(), kNaN,
                                 kNaN, kNaN, kNaN, kNaN, missionItemParent));
    }
    if (_specifyGimbal) {
        // Pitch goes in param1 and yaw in param3. The scan reads the same places and requires the
        // zeros and the mount mode to match exactly.
        items.append(sectionItem(seqNum, MAV_CMD_DO_MOUNT_CONTROL, _gimbalPitchFact.rawValue().toDouble(), 0,
                                 _gimbalYawFact.rawValue().toDouble(), 0, 0, 0, MAV_MOUNT_MODE_MAVLINK_TARGETING,
                                 missionItemParent));
    }
    switch (_cameraActionFact.rawValue().toInt()) {
    case TakePhotosIntervalTime:
        // Param2 is the interval and param3 the number of images, where 0 means no limit. A single
        // photo has interval 0 and count 1, which is how the scan tells the two apart.
        items.append(sectionItem(seqNum, MAV_CMD_IMAGE_START_CAPTURE, 0,
                                 double(_cameraPhotoIntervalTimeFact.rawValue().toUInt()), 0, kNaN, kNaN, kNaN, kNaN,
                                 missionItemParent));
        break;
    case TakePhotoIntervalDistance:
        // Param3 = 1 also triggers the camera once at the start. It separates this command from
        // the all-zero one that stops triggering.
        items.append(sectionItem(seqNum, MAV_CMD_DO_SET_CAM_TRIGG_DIST,
                                 _cameraPhotoIntervalDistanceFact.rawValue().toDouble(), 0, 1, 0, 0, 0, 0,
                                 missionItemParent));
        break;
    case StopTakingPhotos:
        appendStopTakingPhotos(items, seqNum, missionItemParent);
        break;
    case TakeVideo:
        items.append(sectionItem(seqNum, MAV_CMD_VIDEO_START_CAPTURE, 0, 0.2, kNaN, kNaN,
                                 kNaN, kNaN, kNaN, missionItemParent));
        break;
    case StopTakingVideo:
        appendStopTakingVideo(items, seqNum, missionItemParent);
        break;
    case TakePhoto:
        // Param4 numbers the capture. The counter belongs to the section and goes up with each
        // call, so building the same section twice gives 0 and then 1. The scan ignores param4.
        items.append(sectionItem(seqNum, MAV_CMD_IMAGE_START_CAPTURE, 0, 0, 1, _photoSequence++, kNaN, kNaN, kNaN,
                                 missionItemParent));
        break;
    default:
        break;
    }
}

bool CameraSection::scanStopTakingPhotos(QmlObjectListModel *visualItems, int scanIndex, bool removeScannedItems)
{
    // Two items are needed, so the last index is refused: with 5 items, index 3 can match and
    // index 4 cannot.
    if (scanIndex < 0 || scanIndex >= visualItems->count() - 1) {
        return false;
    }
    const SimpleMissionItem *trigger = simpleAt(visualItems, scanIndex);
    const SimpleMissionItem *stop = simpleAt(visualItems, scanIndex + 1);
    // Of the stop command only param1 is compared, because the others are written as NaN, which
    // never equals anything.
    if (!trigger || !stop || trigger->command() != MAV_CMD_DO_SET_CAM_TRIGG_DIST || !allZero(trigger->missionItem())
        || stop->command() != MAV_CMD_IMAGE_STOP_CAPTURE || stop->missionItem().param1() != 0) {
        return false;
    }
    if (removeScannedItems) {
        // Both calls use the same index, since the second command moves into the place of the
        // first.
        removeAndDelete(visualItems, scanIndex);
        removeAndDelete(visualItems, scanIndex);
    }
    return true;
}

bool CameraSection::scanStopTakingVideo(QmlObjectListModel *visualItems, int scanIndex, bool removeScannedItems)
{
    // An index outside the list gives null here, so no separate range check is needed.
    const SimpleMissionItem *item = simpleAt(visualItems, scanIndex);
    if (!item || item->command() != MAV_CMD_VIDEO_STOP_CAPTURE || item->missionItem().param1() != 0) {
        return false;
    }
    if (removeScannedItems) {
        removeAndDelete(visualItems, scanIndex);
    }
    return true;
}

bool CameraSection::scanForSection(QmlObjectListModel *visualItems, int scanIndex)
{
    qCDebug(CameraSectionLog) << "CameraSection::scanForCameraSection visualItems->count():scanIndex;"
                              << visualItems->count() << scanIndex;
    // Returns before any state is touched, so settings and list stay as they were.
    if (!_available || scanIndex >= visualItems->count()) {
        return false;
    }
    bool foundGimbal = false;
    bool foundCameraAction = false;
    bool foundCameraMode = false;
    // The index never advances: each match removes its item and the next one slides into place.
    // With a gimbal command, a photo command and a waypoint from index 1 on, two passes consume
    // the commands and the third stops at the waypoint, now at index 1.
    while (scanIndex < visualItems->count()) {
        const SimpleMissionItem *item = simpleAt(visualItems, scanIndex);
        if (!item) {
            break;
        }
        const MissionItem &missionItem = item->missionItem();
        const int command = item->command();
        // Each kind of setting is taken once. A second gimbal command, or one with values the
        // section cannot hold, ends the scan and stays in the mission as an item of its own.
        if (!foundGimbal && command == MAV_CMD_DO_MOUNT_CONTROL && missionItem.param2() == 0
            && missionItem.param4() == 0 && missionItem.param5() == 0 && missionItem.param6() == 0
            && missionItem.param7() == double(MAV_MOUNT_MODE_MAVLINK_TARGETING)) {
            // The flag goes first so that the slots of the two angle facts see a specified gimbal
            // and announce the new values.
            setSpecifyGimbal(true);
            _gimbalPitchFact.setRawValue(missionItem.param1());
            _gimbalYawFact.setRawValue(missionItem.param3());
            removeAndDelete(visualItems, scanIndex);
            foundGimbal = true;
            continue;
        }
        if (!foundCameraAction) {
            int action = CameraActionNone;
            bool removed = false;
            if (command == MAV_CMD_IMAGE_START_CAPTURE && missionItem.param1() == 0 && missionItem.param2() == 0
                && missionItem.param3() == 1) {
                action = TakePhoto;
            } else if (command == MAV_CMD_IMAGE_START_CAPTURE && missionItem.param1() == 0
                       && missionItem.param2() >= 1 && missionItem.param3() == 0) {
                action = TakePhotosIntervalTime;
                _cameraPhotoIntervalTimeFact.setRawValue(missionItem.param2());
            } else if (scanStopTakingPhotos(visualItems, scanIndex, true)) {
                action = StopTakingPhotos;
                // The stop scans have already removed their items. Removing again below would take
                // out the item that follows them.
                removed = true;
            } else if (command == MAV_CMD_DO_SET_CAM_TRIGG_DIST && missionItem.param1() > 0
                       && missionItem.param2() == 0 && missionItem.param3() == 1 && missionItem.param4() == 0
                       && missionItem.param5() == 0 && missionItem.param6() == 0 && missionItem.param7() == 0) {
                action = TakePhotoIntervalDistance;
                _cameraPhotoIntervalDistanceFact.setRawValue(missionItem.param1());
            } else if (command == MAV_CMD_DO_SET_CAM_TRIGG_DIST && allZero(missionItem)) {
                // An all-zero trigger command gets here only when no matching stop command follows
                // it. Testing for this before the stop pair would read the pair as a distance of 0
                // and leave its second half behind.
                action = TakePhotoIntervalDistance;
                _cameraPhotoIntervalDistanceFact.setRawValue(0);
            } else if (command == MAV_CMD_VIDEO_START_CAPTURE && missionItem.param1() == 0
                       && float(missionItem.param2()) == kVideoStatusFrequency) {
                // The comparison is made in float because 0.2 as a double differs from 0.2 that
                // has been through a float. Narrowing gives the same number for both, so fresh and
                // downloaded missions match.
                action = TakeVideo;
            } else if (scanStopTakingVideo(visualItems, scanIndex, true)) {
                action = StopTakingVideo;
                removed = true;
            }
            if (action != CameraActionNone) {
                // Setting the facts runs the same slots as an edit, so a scan that finds something
                // can leave the section dirty. The flag is not cleared here.
                _cameraActionFact.setRawValue(action);
                if (!removed) {
                    removeAndDelete(visualItems, scanIndex);
                }
                foundCameraAction = true;
                continue;
            }
        }
        // Only modes 0, 1 and 2 are taken, with param1 and param3 as appendSectionItems writes
        // them.
        if (!foundCameraMode && command == MAV_CMD_SET_CAMERA_MODE && missionItem.param1() == 0
            && (missionItem.param2() == 0 || missionItem.param2() == 1 || missionItem.param2() == 2)
            && std::isnan(missionItem.param3())) {
            setSpecifyCameraMode(true);
            _cameraModeFact.setRawValue(missionItem.param2());
            removeAndDelete(visualItems, scanIndex);
            foundCameraMode = true;
            continue;
        }
        // The first item that fits no open setting ends the section, so commands further on are
        // not picked up.
        break;
    }
    qCDebug(CameraSectionLog) << "CameraSection::scanForCameraSection foundGimbal:foundCameraAction:foundCameraMode;"
                              << foundGimbal << foundCameraAction << foundCameraMode;
    // Reflects only what this scan found, and the signal goes out even if the value is the same as
    // before.
    _settingsSpecified = foundGimbal || foundCameraAction || foundCameraMode;
    emit settingsSpecifiedChanged(_settingsSpecified);
    return _settingsSpecified;
}
