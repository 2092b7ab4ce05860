/*
 * Wraps one raw mission command with what the plan editor needs around it: an altitude with its
 * frame, camera and speed sections, and lists of labelled facts. The raw item holds the values
 * meant for the vehicle, and its changes come back through _fieldChanged(), which marks the edit
 * and announces what depends on that field. The altitude runs the other way: the user's figure
 * sits in _altitudeFact and becomes param7 according to frame and terrain height. Sections and
 * editor lists are made on first demand. Construction and loading connect the signals, reset the
 * sections, refresh the lists and clear the dirty flag last.
 */
#include "SimpleMissionItem.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/MissionCmdParamInfo.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/PlanFileCheck.h"
#include "MissionManager/SpeedSection.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTextStream>
#include <QtQml/QQmlEngine>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

OBK_LOGGING_CATEGORY(SimpleMissionItemLog, "Plan.SimpleMissionItem")

// Named rather than anonymous: the unity build shares one translation unit between files.
namespace SimpleMissionItemShared {

// These three keys stand beside the raw command in a plan file and hold the altitude as the user
// entered it.
constexpr const char *kAltitudeModeKey = "AltitudeMode";
constexpr const char *kAltitudeKey = "Altitude";
constexpr const char *kAMSLAltAboveTerrainKey = "AMSLAltAboveTerrain";
// One tab-separated line holds the sequence number, current flag, frame, command, seven parameters
// and auto-continue: 1 + 1 + 1 + 1 + 7 + 1 = 12.
constexpr int kLegacyFieldCount = 12;
// NaN is unequal to everything, itself included, so it has to be tested with std::isnan(). It also
// carries through sums: an unknown home or terrain height makes the resulting altitude unknown
// too.
constexpr double kNotSetValue = std::numeric_limits<double>::quiet_NaN();

// Plain pointers shared by the facts of all items: a change made through one of them shows in
// every item at once.
struct SharedMetaData
{
    FactMetaData *altitude = nullptr;
    FactMetaData *command = nullptr;
    FactMetaData *defaultParam = nullptr;
    FactMetaData *frame = nullptr;
};

// Made by the first item that needs them and referenced by every item's facts for the life of
// the process: never destroyed, so they stay reachable at exit.
const SharedMetaData &sharedMetaData()
{
    // The lambda runs on the first call only and later calls get the same pointers. The command
    // list is therefore the tree's as it stands at that first call.
    static const SharedMetaData shared = [] {
        SharedMetaData metaData;
        metaData.altitude = new FactMetaData(FactMetaData::valueTypeDouble);
        metaData.altitude->setRawUnits(QStringLiteral("m"));
        metaData.altitude->setRawIncrement(1);
        metaData.altitude->setDecimalPlaces(1);
        metaData.altitude->setRawUserMin(0.0);
        // 400 ft.
        metaData.altitude->setRawUserMax(121.92);

        metaData.command = new FactMetaData(FactMetaData::valueTypeUint32);
        QStringList commandNames;
        QVariantList commandIds;
        const MissionCommandTree *tree = MissionCommandTree::instance();
        // Names and ids are appended in step, because the enum info pairs them by index.
        for (int id : tree->baseCommandIds()) {
            commandNames.append(tree->rawName(id));
            commandIds.append(id);
        }
        metaData.command->setEnumInfo(commandNames, commandIds);

        metaData.defaultParam = new FactMetaData(FactMetaData::valueTypeDouble);
        // Seven decimals of a degree are about a centimetre on the ground. Raw latitude and
        // longitude are shown with this metadata as well, so fewer would round positions visibly.
        metaData.defaultParam->setDecimalPlaces(7);

        metaData.frame = new FactMetaData(FactMetaData::valueTypeUint32);
        // The order is that of the MAV_FRAME values, because the loop below takes each position as
        // the value: MAV_FRAME_GLOBAL_RELATIVE_ALT stands at index 3 and is 3. A name inserted or
        // left out would shift all those after it.
        const QStringList frameNames = {
            QStringLiteral("MAV_FRAME_GLOBAL"),
            QStringLiteral("MAV_FRAME_LOCAL_NED"),
            QStringLiteral("MAV_FRAME_MISSION"),
            QStringLiteral("MAV_FRAME_GLOBAL_RELATIVE_ALT"),
            QStringLiteral("MAV_FRAME_LOCAL_ENU"),
            QStringLiteral("MAV_FRAME_GLOBAL_INT"),
            QStringLiteral("MAV_FRAME_GLOBAL_RELATIVE_ALT_INT"),
            QStringLiteral("MAV_FRAME_LOCAL_OFFSET_NED"),
            QStringLiteral("MAV_FRAME_BODY_NED"),
            QStringLiteral("MAV_FRAME_BODY_OFFSET_NED"),
            QStringLiteral("MAV_FRAME_GLOBAL_TERRAIN_ALT"),
            QStringLiteral("MAV_FRAME_GLOBAL_TERRAIN_ALT_INT"),
        };
        QVariantList frameValues;
        for (int value = 0; value < frameNames.size(); ++value) {
            frameValues.append(value);
        }
        metaData.frame->setEnumInfo(frameNames, frameValues);
        return metaData;
    }();
    return shared;
}

// Both frames count the altitude from the ground below the item. With CalcAboveTerrain the ground
// height is added here and param7 gets the sum; with Terrain param7 stays the height above ground.
bool isTerrainFrame(int altitudeFrame)
{
    return altitudeFrame == MissionController::AltitudeFrameCalcAboveTerrain
           || altitudeFrame == MissionController::AltitudeFrameTerrain;
}

// Files and vehicles only say Relative or not; the terrain frames need the item's own keys.
int altitudeFrameOfRawFrame(int frame)
{
    switch (frame) {
    case MAV_FRAME_GLOBAL_TERRAIN_ALT:
        return MissionController::AltitudeFrameTerrain;
    case MAV_FRAME_GLOBAL:
        return MissionController::AltitudeFrameAbsolute;
    // Also takes MAV_FRAME_MISSION, whose commands carry no altitude, so the answer does not
    // matter for them.
    default:
        return MissionController::AltitudeFrameRelative;
    }
}

// Fact offers no rename, but its assignment carries the name over, with the value and the
// metadata contents of the source. So the value is copied into the source first, and the fact is
// pointed at a scratch copy, which the assignment overwrites instead of shared metadata; the
// caller then points the fact at its metadata.
void renameFact(Fact &fact, const QString &name)
{
    // Shared by all calls. After a call it holds what the last assignment left there, so nothing
    // may read it or keep a fact pointed at it.
    static FactMetaData *const scratch = new FactMetaData(FactMetaData::valueTypeDouble);
    fact.setMetaData(scratch);
    Fact renamed(fact.componentId(), name, fact.type());
    renamed.setRawValue(fact.rawValue());
    fact = renamed;
}

} // namespace SimpleMissionItemShared

using namespace SimpleMissionItemShared;

// With forLoad the item is left half made, without connections or defaults. One of the load()
// functions has to follow: it does the remaining steps once the raw values are in, so defaults do
// not overwrite what was read.
SimpleMissionItem::SimpleMissionItem(PlanMasterController *masterController, bool flyView, bool forLoad)
    : VisualMissionItem(masterController, flyView, OwnTerrainUpdates())
    , _altitudeFrame(MissionController::AltitudeFrameRelative)
    , _altitudeFact(0, QStringLiteral("Altitude"), FactMetaData::valueTypeDouble, Fact::SharedDefault())
{
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/SimpleItemEditor.qml");
    _initMetaData();
    if (!forLoad) {
        _connectItemSignals();
        _rebuildSections();
        _setDefaultsForCommand();
        _rebuildFacts();
        // Last, since setting the defaults on a connected item marks it as edited.
        setDirty(false);
    }
}

// Copies the raw item, so the caller's one stays its own. The values are taken over before the
// signals are connected and therefore cause no follow-up work. In the fly view the altitude
// metadata and the refresh of the editor lists are left out.
SimpleMissionItem::SimpleMissionItem(PlanMasterController *masterController, bool flyView,
                                     const MissionItem &missionItem)
    : VisualMissionItem(masterController, flyView, OwnTerrainUpdates())
    , _missionItem(missionItem, nullptr)
    , _altitudeFrame(altitudeFrameOfRawFrame(missionItem.frame()))
    , _altitudeFact(0, QStringLiteral("Altitude"), FactMetaData::valueTypeDouble, Fact::SharedDefault())
{
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/SimpleItemEditor.qml");
    _isCurrentItem = missionItem.isCurrentItem();
    // For a relative or terrain frame this is the height as the vehicle holds it, not one above
    // sea level; amslEntryAlt() adds home or ground when asked.
    _altitudeFact.setRawValue(specifiesAltitude() ? _missionItem.param7() : kNotSetValue);
    _setAmslAltAboveTerrain(kNotSetValue);
    if (!_flyView) {
        _initMetaData();
    }
    _connectItemSignals();
    _rebuildSections();
    if (!_flyView) {
        _rebuildFacts();
    }
    // Starts the terrain query for where the vehicle's item is.
    _announceCoordinateChanged();
    setDirty(false);
}

SimpleMissionItem::~SimpleMissionItem() = default;

// Made on the first call and kept. Until then the value lives in the plain _amslAltAboveTerrain,
// which spares a fact for each item whose editor is never opened.
Fact *SimpleMissionItem::amslAltAboveTerrain()
{
    if (!_amslAltAboveTerrainFact) {
        _amslAltAboveTerrainFact = std::make_unique<Fact>(0, QStringLiteral("Alt above terrain"),
                                                          FactMetaData::valueTypeDouble, Fact::SharedDefault());
        // Labelled as the altitude it goes with.
        if (_altitudeFact.metaData() == sharedMetaData().altitude) {
            _amslAltAboveTerrainFact->setMetaData(sharedMetaData().altitude);
        }
        // If no value was ever set, the fact keeps its own initial one, which is different from
        // having been set to NaN.
        if (_amslAltAboveTerrainSet) {
            _amslAltAboveTerrainFact->setRawValue(_amslAltAboveTerrain);
        }
    }
    return _amslAltAboveTerrainFact.get();
}

// Once the fact exists it is the one to believe, since whoever holds the pointer can change it
// without passing _setAmslAltAboveTerrain().
double SimpleMissionItem::_amslAltAboveTerrainValue() const
{
    return _amslAltAboveTerrainFact ? _amslAltAboveTerrainFact->rawValue().toDouble() : _amslAltAboveTerrain;
}

void SimpleMissionItem::_setAmslAltAboveTerrain(double value)
{
    _amslAltAboveTerrain = value;
    _amslAltAboveTerrainSet = true;
    if (_amslAltAboveTerrainFact) {
        _amslAltAboveTerrainFact->setRawValue(value);
    }
}

// The raw item's facts are made with the editor's lists: until then its values are plain fields
// and their changes come through fieldChanged.
void SimpleMissionItem::_initMetaData()
{
    const SharedMetaData &shared = sharedMetaData();
    _altitudeFact.setMetaData(shared.altitude);
}

void SimpleMissionItem::_initRawFactMetaData()
{
    const SharedMetaData &shared = sharedMetaData();
    // Metadata is no change of value: the command's defaults must not be set again.
    const QSignalBlocker commandBlocker(_missionItem.commandFact());
    // Both blockers end with the function, so real changes of command and frame are announced
    // again afterwards.
    const QSignalBlocker frameBlocker(_missionItem.frameFact());
    _missionItem.commandFact()->setMetaData(shared.command);
    _missionItem.frameFact()->setMetaData(shared.frame);
}

// Remembers the last answer of the command tree, as nearly each question about the command starts
// here. The answer is reused only while command, VTOL mode, vehicle, firmware type and vehicle
// type are all unchanged; the two types are compared besides the pointer, so a type that changes
// on the same vehicle object also leads to a new lookup. The result can be null for a command the
// tree does not know, and callers have to check for it.
MissionCommandUIInfo *SimpleMissionItem::_uiInfo(int command) const
{
    // The tree's entries live as long as the tree, and its answer follows from these alone.
    const int firmwareType = _controllerVehicle ? _controllerVehicle->firmwareType() : -1;
    const int vehicleType = _controllerVehicle ? _controllerVehicle->vehicleType() : -1;
    UIInfoLookup &last = _uiInfoLookup;
    if (last.command != command || last.vtolMode != _previousVTOLMode || last.vehicle != _controllerVehicle
        || last.firmwareType != firmwareType || last.vehicleType != vehicleType) {
        last.info = MissionCommandTree::instance()->getUIInfo(_controllerVehicle, _previousVTOLMode, command);
        last.vehicle = _controllerVehicle;
        last.command = command;
        last.vtolMode = _previousVTOLMode;
        last.firmwareType = firmwareType;
        last.vehicleType = vehicleType;
    }
    return last.info;
}

MissionCommandUIInfo *SimpleMissionItem::_uiInfo() const
{
    return _uiInfo(command());
}

void SimpleMissionItem::_connectItemSignals()
{
    // A second load of the same item must not connect everything twice.
    if (_signalsConnected) {
        return;
    }
    // The flag also tells whether the item is finished. While it is false, the _announce...
    // helpers and setSequenceNumber() leave out their follow-up work, so values set during a first
    // load mark no edit and rebuild no lists.
    _signalsConnected = true;

    // The raw item and the altitude are the item's only connections: what follows the item's own
    // signals is called where it emits them (the _announce... helpers below), and the plan's home
    // is followed through the mission controller. A connection costs more than the value it
    // watches, and a plan has thousands of items. The order is kept: a command change sets its
    // defaults before it is announced and before the lists are rebuilt.
    (void) connect(&_missionItem, &MissionItem::fieldChanged, this, &SimpleMissionItem::_fieldChanged);
    (void) connect(&_altitudeFact, &Fact::valueChanged, this, &SimpleMissionItem::_altitudeChanged);
}

// A relative altitude counts from home: 50 m above a home at 100 m is 150 m above sea level, and
// 170 m once home lies at 120 m. The item's own values stay as they are; only the derived
// altitudes are announced again.
void SimpleMissionItem::plannedHomePositionChanged()
{
    if (_signalsConnected) {
        _announceAmslAltChanged();
    }
}

void SimpleMissionItem::_announceCoordinateChanged()
{
    // The terrain query first, as when it followed the item's own signal.
    if (_followsTerrain()) {
        _updateTerrainAltitude();
    }
    const QGeoCoordinate position = coordinate();
    // A simple item is entered and left at the same point, so all three signals carry one
    // coordinate. Before the item is connected only the last of them goes out.
    if (_signalsConnected) {
        emit entryCoordinateChanged(position);
        emit exitCoordinateChanged(position);
    }
    emit coordinateChanged(position);
}

void SimpleMissionItem::_announceAmslAltChanged()
{
    // One altitude for entry and exit.
    emit amslExitAltChanged(amslExitAlt());
    emit amslEntryAltChanged(amslEntryAlt());
}

// Expects the new frame in _altitudeFrame already. Raw frame and param7 are brought in line first,
// so the sea-level altitudes announced next are computed from the new frame, and listeners of
// altitudeFrameChanged() find everything settled.
void SimpleMissionItem::_announceAltitudeFrameChanged()
{
    if (_signalsConnected) {
        _setDirty();
        _altitudeFrameChanged();
        _announceAmslAltChanged();
    }
    emit altitudeFrameChanged();
}

void SimpleMissionItem::_announceRawEditChanged()
{
    if (_signalsConnected) {
        // Before the signal, so an editor that reads the lists on rawEditChanged() gets those of
        // the new mode.
        _rebuildFacts();
    }
    emit rawEditChanged(rawEdit());
}

// The new ground height is first worked into param7 and the height above terrain; the sea-level
// altitudes are computed from it and so are announced after that.
void SimpleMissionItem::_terrainAltitudeUpdated()
{
    if (_signalsConnected) {
        _terrainAltChanged();
        _announceAmslAltChanged();
    }
}

void SimpleMissionItem::_fieldChanged(int field)
{
    switch (field) {
    case MissionItem::FieldCommand:
        _commandFactChanged();
        break;
    case MissionItem::FieldFrame:
        _frameChanged();
        break;
    case MissionItem::FieldAutoContinue:
        _sendFriendlyEditAllowedChanged();
        break;
    default:
        // Parameter fields are taken as numbered in a row from FieldParam1: the first gives 0 + 1
        // = 1 and the last 6 + 1 = 7. A further field of the raw item needs a case of its own
        // above, or it would be treated as a parameter.
        _paramChanged(field - MissionItem::FieldParam1 + 1);
        break;
    }
}

// A parameter means different things in different commands. The _possible... helpers look at the
// command themselves and stay silent where the parameter does not bear on their property, so this
// switch goes by number alone.
void SimpleMissionItem::_paramChanged(int param)
{
    _setDirty();
    switch (param) {
    case 1:
        _possibleAdditionalTimeDelayChanged();
        _signalIfVTOLTransitionCommand();
        break;
    case 2:
        // Which of parameters 2 and 3 holds the radius depends on the loiter command, so a change
        // of either leads to the helper. For the one that is not the radius, the announced value
        // is just the same as before.
        _possibleRadiusChanged();
        // What the raw item tells of its own flight speed.
        if (!std::isnan(_missionItem.specifiedFlightSpeed())) {
            emit specifiedFlightSpeedChanged();
        }
        break;
    case 3:
        _possibleRadiusChanged();
        break;
    case 4:
        _possibleVehicleYawChanged();
        break;
    case 5:
    case 6:
        // Latitude or longitude. While setCoordinate() writes the pair this call has no effect,
        // and the move is announced once at its end.
        _sendCoordinateChanged();
        break;
    case 7:
        _announceAmslAltChanged();
        break;
    default:
        break;
    }
}

void SimpleMissionItem::_frameChanged()
{
    _setDirty();
    // For a command with an altitude only some frames suit the labelled editor, so a new frame can
    // switch it on or off.
    _sendFriendlyEditAllowedChanged();
}

// Name, description and the other traits come from the command tree's entry, which is a different
// one now, so each is announced without comparing it with the old. The change of the command
// itself is announced last, when parameters, traits and lists already fit it.
void SimpleMissionItem::_commandFactChanged()
{
    _setDirty();
    _sendFriendlyEditAllowedChanged();
    _setDefaultsForCommand();
    emit commandNameChanged();
    emit commandDescriptionChanged();
    emit abbreviationChanged();
    emit specifiesCoordinateChanged();
    emit specifiesAltitudeOnlyChanged();
    emit isStandaloneCoordinateChanged();
    emit isLandCommandChanged();
    emit isLoiterItemChanged();
    emit showLoiterRadiusChanged();
    _sendCommandChanged();
}

// Only drops the old sections and notes whether the command may have usable ones; _sections()
// makes new ones when they are needed. An item whose editor is never opened can thus do without
// them.
void SimpleMissionItem::_rebuildSections()
{
    if (_cameraSection) {
        // Deferred, because a caller further up or a QML binding may still be using the section at
        // this moment.
        _cameraSection->deleteLater();
        _cameraSection = nullptr;
    }
    if (_speedSection) {
        _speedSection->deleteLater();
        _speedSection = nullptr;
    }
    // For other commands _sections() still makes the two objects, but leaves them unavailable.
    _sectionsAvailable = command() == MAV_CMD_NAV_WAYPOINT;

    if (_signalsConnected) {
        _setDirty();
    }
    // Null tells bindings to let go of the old section before it is deleted.
    emit cameraSectionChanged(nullptr);
    emit speedSectionChanged(nullptr);
    emit lastSequenceNumberChanged(lastSequenceNumber());
}

// Reading a property can lead here, hence const: the item looks the same from outside and only
// gains its missing parts. Both sections are made together, so testing one of them is enough.
void SimpleMissionItem::_sections() const
{
    if (_cameraSection) {
        return;
    }
    auto *self = const_cast<SimpleMissionItem *>(this);
    _cameraSection = new CameraSection(_masterController, self);
    _speedSection = new SpeedSection(_masterController, self);
    // Availability and values are set before the connections further down, so filling in the
    // sections is not reported as an edit of the item.
    if (_sectionsAvailable) {
        _cameraSection->setAvailable(true);
        _speedSection->setAvailable(true);
        // What the flight status showed in them, had they been there.
        if (!std::isnan(_statusSpeed) && !_speedSection->specifyFlightSpeed()
            && !fuzzyCompareDoubles(_speedSection->flightSpeedValue(), _statusSpeed)) {
            _speedSection->flightSpeed()->setRawValue(_statusSpeed);
        }
        // NaN means that no gimbal angle is known at this point of the mission; the section then
        // keeps its own starting value.
        if (!std::isnan(_statusGimbalYaw)) {
            _cameraSection->gimbalYaw()->setRawValue(_statusGimbalYaw);
        }
        if (!std::isnan(_statusGimbalPitch)) {
            _cameraSection->gimbalPitch()->setRawValue(_statusGimbalPitch);
        }
    }

    (void) connect(_cameraSection, &Section::dirtyChanged, self, &SimpleMissionItem::_sectionDirtyChanged);
    (void) connect(_cameraSection, &Section::itemCountChanged, self, &SimpleMissionItem::_updateLastSequenceNumber);
    (void) connect(_cameraSection, &Section::availableChanged, self, &VisualMissionItem::specifiedGimbalYawChanged);
    (void) connect(_cameraSection, &Section::availableChanged, self, &VisualMissionItem::specifiedGimbalPitchChanged);
    (void) connect(_cameraSection, &CameraSection::specifiedGimbalPitchChanged, self,
                   &VisualMissionItem::specifiedGimbalPitchChanged);
    (void) connect(_cameraSection, &CameraSection::specifiedGimbalYawChanged, self,
                   &VisualMissionItem::specifiedGimbalYawChanged);

    (void) connect(_speedSection, &Section::dirtyChanged, self, &SimpleMissionItem::_sectionDirtyChanged);
    (void) connect(_speedSection, &Section::itemCountChanged, self, &SimpleMissionItem::_updateLastSequenceNumber);
    (void) connect(_speedSection, &SpeedSection::specifiedFlightSpeedChanged, self,
                   &VisualMissionItem::specifiedFlightSpeedChanged);
}

QObject *SimpleMissionItem::speedSectionObject() const
{
    return speedSection();
}

QObject *SimpleMissionItem::cameraSectionObject() const
{
    return cameraSection();
}

QString SimpleMissionItem::category() const
{
    const MissionCommandUIInfo *info = _uiInfo();
    return info ? info->category() : QString();
}

// Tells whether the labelled editor suits the item. The command tree has to know the command and
// permit it, auto-continue has to be on, and an altitude has to be in one of the three frames
// below: a waypoint in MAV_FRAME_LOCAL_NED, for example, is left to raw editing.
bool SimpleMissionItem::friendlyEditAllowed() const
{
    const MissionCommandUIInfo *info = _uiInfo();
    if (!info || !info->friendlyEdit() || !_missionItem.autoContinue()) {
        return false;
    }
    if (specifiesAltitude()) {
        const int frame = _missionItem.frame();
        return frame == MAV_FRAME_GLOBAL || frame == MAV_FRAME_GLOBAL_RELATIVE_ALT
               || frame == MAV_FRAME_GLOBAL_TERRAIN_ALT;
    }
    return true;
}

bool SimpleMissionItem::rawEdit() const
{
    // True by the user's choice or by force: _rawEdit is not consulted for an item that does not
    // permit the labelled editor.
    return _rawEdit || !friendlyEditAllowed();
}

void SimpleMissionItem::setRawEdit(bool rawEdit)
{
    // Compared with the effective state, not with _rawEdit, so asking for raw editing on an item
    // already forced into it stores and announces nothing.
    if (rawEdit != this->rawEdit()) {
        _rawEdit = rawEdit;
        _announceRawEditChanged();
    }
}

// A coordinate brings an altitude with it; some commands have the altitude alone. The answer
// decides whether param7 is treated as an altitude when editing, saving and checking readiness, so
// it has to follow the current command.
bool SimpleMissionItem::specifiesAltitude() const
{
    if (specifiesCoordinate()) {
        return true;
    }
    const MissionCommandUIInfo *info = _uiInfo();
    return info && info->specifiesAltitudeOnly();
}

void SimpleMissionItem::setAltitudeFrame(int altitudeFrame)
{
    if (altitudeFrame != _altitudeFrame) {
        _altitudeFrame = altitudeFrame;
        _announceAltitudeFrameChanged();
    }
}

void SimpleMissionItem::setCommand(int command)
{
    if (command != this->command()) {
        _missionItem.setCommand(command);
        // On a connected item the line above has already run _commandFactChanged() with all its
        // defaults, so the sections are dropped for a command that is complete.
        _rebuildSections();
    }
}

bool SimpleMissionItem::isLoiterItem() const
{
    const MissionCommandUIInfo *info = _uiInfo();
    return info && info->isLoiterCommand();
}

bool SimpleMissionItem::showLoiterRadius() const
{
    if (isLoiterItem() && command() == MAV_CMD_NAV_LOITER_TIME) {
        // Some vehicles circle at a radius of their own and hide it.
        const MissionCommandUIInfo *loiterTime = _uiInfo(MAV_CMD_NAV_LOITER_TIME);
        bool shown = false;
        // The description of the parameter has to exist and the vehicle has to show it; either one
        // missing hides the radius.
        if (!loiterTime || !loiterTime->paramInfo(3, shown) || !shown) {
            return false;
        }
    }
    // Without a vehicle the class is generic, and the radius stays hidden, since only the
    // fixed-wing and VTOL classes pass the test below.
    const int vehicleClass =
        _controllerVehicle ? OBKMAVLink::vehicleClass(_controllerVehicle->vehicleType()) : OBKMAVLink::VehicleClassGeneric;
    return specifiesCoordinate()
           && (vehicleClass == OBKMAVLink::VehicleClassFixedWing || vehicleClass == OBKMAVLink::VehicleClassVTOL)
           && isLoiterItem();
}

double SimpleMissionItem::loiterRadius() const
{
    if (!isLoiterItem()) {
        return kNotSetValue;
    }
    // MAV_CMD_NAV_LOITER_TO_ALT carries its radius in param2, the other loiter commands in param3.
    // setLoiterRadius() has to make the same choice, or a value set would not be the one read
    // back.
    return command() == MAV_CMD_NAV_LOITER_TO_ALT ? _missionItem.param2() : _missionItem.param3();
}

// Emits nothing itself: the changed parameter comes back through _paramChanged(), which marks the
// edit and announces the radius.
void SimpleMissionItem::setLoiterRadius(double radius)
{
    if (!isLoiterItem()) {
        return;
    }
    if (command() == MAV_CMD_NAV_LOITER_TO_ALT) {
        _missionItem.setParam2(radius);
    } else {
        _missionItem.setParam3(radius);
    }
}

void SimpleMissionItem::setMapCenterHintForCommandChange(const QGeoCoordinate &mapCenter)
{
    // Used by the next _setDefaultsForCommand() if the new command needs a place and the item has
    // none.
    _mapCenterHint = mapCenter;
}

void SimpleMissionItem::scanForSectionItems(QmlObjectListModel *visualItems, int scanIndex)
{
    // Only commands without a coordinate of their own go into sections: anything else behind the
    // item leaves them as they are, unmade.
    const auto *next = scanIndex < visualItems->count() ? qobject_cast<const SimpleMissionItem *>(visualItems->get(scanIndex))
                                                        : nullptr;
    if (!_sectionsAvailable || !next || next->specifiesCoordinate()) {
        return;
    }
    // Both scans below start at the same index, because a section removes what it absorbs from the
    // list. With a camera command at 4 and a speed command at 5, the speed command has moved to 4
    // by the time the speed section looks there.
    _sections();
    (void) _cameraSection->scanForSection(visualItems, scanIndex);
    (void) _speedSection->scanForSection(visualItems, scanIndex);
}

bool SimpleMissionItem::isLandCommand() const
{
    return MissionCommandTree::instance()->isLandCommand(command());
}

bool SimpleMissionItem::isStandaloneCoordinate() const
{
    const MissionCommandUIInfo *info = _uiInfo();
    return info && info->isStandaloneCoordinate();
}

bool SimpleMissionItem::specifiesCoordinate() const
{
    const MissionCommandUIInfo *info = _uiInfo();
    return info && info->specifiesCoordinate();
}

bool SimpleMissionItem::specifiesAltitudeOnly() const
{
    const MissionCommandUIInfo *info = _uiInfo();
    return info && info->specifiesAltitudeOnly();
}

QString SimpleMissionItem::commandDescription() const
{
    if (const MissionCommandUIInfo *info = _uiInfo()) {
        return info->description();
    }
    qCWarning(SimpleMissionItemLog) << "Should not ask for command description on unknown command";
    // For an unknown command this gives the text with the bare command number, so the editor still
    // has something to show.
    return commandName();
}

QString SimpleMissionItem::commandName() const
{
    if (const MissionCommandUIInfo *info = _uiInfo()) {
        return info->friendlyName();
    }
    qCWarning(SimpleMissionItemLog) << "Request for command name on unknown command";
    return tr("Unknown: %1").arg(command());
}

QString SimpleMissionItem::abbreviation() const
{
    switch (command()) {
    case MAV_CMD_NAV_LOITER_UNLIM:
    case MAV_CMD_NAV_LOITER_TURNS:
    case MAV_CMD_NAV_LOITER_TIME:
    case MAV_CMD_NAV_LOITER_TO_ALT:
        return tr("Loiter");
    case MAV_CMD_NAV_LAND:
        return tr("Land");
    case MAV_CMD_NAV_TAKEOFF:
        return tr("Takeoff");
    case MAV_CMD_NAV_VTOL_TAKEOFF:
        return tr("Transition Direction");
    case MAV_CMD_NAV_VTOL_LAND:
        return tr("VTOL Land");
    case MAV_CMD_DO_SET_ROI_LOCATION:
    case MAV_CMD_DO_SET_ROI:
        return tr("ROI");
    // Waypoints end here too: they have no abbreviation.
    default:
        return QString();
    }
}

QGeoCoordinate SimpleMissionItem::coordinate() const
{
    const double latitude = _missionItem.param5();
    const double longitude = _missionItem.param6();
    // One missing half makes the whole position invalid, so no caller gets a latitude without its
    // longitude.
    if (std::isnan(latitude) || std::isnan(longitude)) {
        return QGeoCoordinate();
    }
    // Left without an altitude, because what param7 counts from depends on the frame;
    // amslEntryAlt() gives the height that can be compared between items.
    return QGeoCoordinate(latitude, longitude);
}

// Converts param7 to a height above mean sea level. With param7 at 50, Relative over a home at 100
// gives 150, Absolute gives 50 and Terrain over ground at 80 gives 130. CalcAboveTerrain returns
// param7 as it is, since _terrainAltChanged() has already added the ground. An unknown home or
// ground height makes the result NaN.
double SimpleMissionItem::amslEntryAlt() const
{
    switch (_altitudeFrame) {
    case MissionController::AltitudeFrameRelative: {
        const double homeAltitude = _missionController ? _missionController->plannedHomePosition().altitude() : kNotSetValue;
        return _missionItem.param7() + homeAltitude;
    }
    case MissionController::AltitudeFrameAbsolute:
    case MissionController::AltitudeFrameCalcAboveTerrain:
        return _missionItem.param7();
    case MissionController::AltitudeFrameTerrain:
        return _missionItem.param7() + _terrainAltitude;
    // No single item can be in this frame or the next; a logged error and NaN are returned instead
    // of a height that looks real.
    case MissionController::AltitudeFrameMixed:
        qCWarning(SimpleMissionItemLog)
            << "Internal Error SimpleMissionItem::amslEntryAlt: Invalid altitudeFrame:AltitudeFrameMixed";
        return kNotSetValue;
    case MissionController::AltitudeFrameNone:
        qCWarning(SimpleMissionItemLog)
            << "Internal Error SimpleMissionItem::amslEntryAlt: Invalid altitudeFrame:AltitudeFrameNone";
        return kNotSetValue;
    default:
        qCWarning(SimpleMissionItemLog).noquote()
            << QStringLiteral("Internal Error SimpleMissionItem::amslEntryAlt: Invalid altitudeFrame:%1").arg(_altitudeFrame);
        return kNotSetValue;
    }
}

double SimpleMissionItem::specifiedFlightSpeed() const
{
    // Looks at the member and does not call _sections(): a section that was never made cannot
    // specify a speed, and a mere question should not create one.
    if (_speedSection && _speedSection->specifyFlightSpeed()) {
        return _speedSection->flightSpeedValue();
    }
    return _missionItem.specifiedFlightSpeed();
}

double SimpleMissionItem::specifiedGimbalYaw() const
{
    // A section that is missing or unavailable has no say, and the raw item answers from its own
    // command and parameters.
    return _cameraSection && _cameraSection->available() ? _cameraSection->specifiedGimbalYaw()
                                                         : _missionItem.specifiedGimbalYaw();
}

double SimpleMissionItem::specifiedGimbalPitch() const
{
    return _cameraSection && _cameraSection->available() ? _cameraSection->specifiedGimbalPitch()
                                                         : _missionItem.specifiedGimbalPitch();
}

double SimpleMissionItem::specifiedVehicleYaw() const
{
    // Other commands use param4 differently or not at all, so it is not read as a yaw for them.
    return command() == MAV_CMD_NAV_WAYPOINT ? _missionItem.param4() : kNotSetValue;
}

void SimpleMissionItem::setMissionFlightStatus(const MissionFlightStatusRecord &status)
{
    VisualMissionItem::setMissionFlightStatus(status);
    // Stored even when there are no sections yet, so that _sections() can fill them in later
    // without waiting for the next status.
    _statusSpeed = status.vehicleSpeed;
    _statusGimbalYaw = status.gimbalYaw;
    _statusGimbalPitch = status.gimbalPitch;
    // The sections show the values in force where they do not set their own.
    if (_speedSection && _speedSection->available() && !_speedSection->specifyFlightSpeed()
        && !fuzzyCompareDoubles(_speedSection->flightSpeedValue(), status.vehicleSpeed)) {
        // Reached only if the value differs, so a recalculation that changes nothing sets off no
        // signals.
        _speedSection->flightSpeed()->setRawValue(status.vehicleSpeed);
    }
    // Yaw and pitch are checked one by one, because the status can know one angle and not the
    // other. A section that specifies the gimbal itself is left alone.
    if (_cameraSection && _cameraSection->available() && !_cameraSection->specifyGimbal()) {
        if (!std::isnan(status.gimbalYaw)
            && !fuzzyCompareDoubles(status.gimbalYaw, _cameraSection->gimbalYaw()->rawValue().toDouble())) {
            _cameraSection->gimbalYaw()->setRawValue(status.gimbalYaw);
        }
        if (!std::isnan(status.gimbalPitch)
            && !fuzzyCompareDoubles(status.gimbalPitch, _cameraSection->gimbalPitch()->rawValue().toDouble())) {
            _cameraSection->gimbalPitch()->setRawValue(status.gimbalPitch);
        }
    }
}

// Clearing reaches down into the sections, marking does not: a section that becomes dirty reports
// it upwards through _sectionDirtyChanged(). The signal is sent on each call, also when the value
// is the same.
void SimpleMissionItem::setDirty(bool dirty)
{
    _dirty = dirty;
    if (!dirty) {
        if (_cameraSection) {
            _cameraSection->setDirty(false);
        }
        if (_speedSection) {
            _speedSection->setDirty(false);
        }
    }
    emit dirtyChanged(dirty);
}

void SimpleMissionItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    // Only the place: the altitude is the altitude fact's.
    if (coordinate.latitude() == _missionItem.param5() && coordinate.longitude() == _missionItem.param6()) {
        return;
    }
    // One announcement for the pair: each goes to the legs, the map and the status recalculation,
    // and a half-moved item is nowhere the operator put it.
    {
        // While the guard is set, _sendCoordinateChanged() returns at once; leaving the block
        // restores it, so the call behind gets through. A move from 47, 8 to 48, 9 is thus
        // announced as 48, 9 and never as 48, 8. The edit is still marked by each parameter.
        const QScopedValueRollback moving(_settingCoordinate, true);
        _missionItem.setParam5(coordinate.latitude());
        _missionItem.setParam6(coordinate.longitude());
    }
    _sendCoordinateChanged();
}

void SimpleMissionItem::setSequenceNumber(int sequenceNumber)
{
    if (sequenceNumber != _missionItem.sequenceNumber()) {
        _missionItem.setSequenceNumber(sequenceNumber);
        // Renumbering a finished item counts as an edit, numbering one that is still being loaded
        // does not.
        if (_signalsConnected) {
            _setDirty();
        }
        // The end moves with the start, as the section commands are numbered on from the item.
        emit lastSequenceNumberChanged(lastSequenceNumber());
        emit sequenceNumberChanged(sequenceNumber);
        emit abbreviationChanged();
    }
}

// The number of the last command the item stands for: item 3 with two camera commands and one
// speed command ends at 3 + 2 + 1 = 6. Sections that were never made count as empty.
int SimpleMissionItem::lastSequenceNumber() const
{
    return sequenceNumber() + (_cameraSection ? _cameraSection->itemCount() : 0)
           + (_speedSection ? _speedSection->itemCount() : 0);
}

VisualMissionItem::ReadyForSaveState SimpleMissionItem::readyForSaveState() const
{
    // Asked first: an item still in its wizard is not ready, whatever its altitude.
    if (_wizardMode) {
        return NotReadyForSaveData;
    }
    // CalcAboveTerrain leaves NaN in param7 until the ground height is known, so this is a state
    // of waiting; _terrainAltChanged() ends it and tells listeners to ask again.
    if (specifiesAltitude() && std::isnan(_missionItem.param7())) {
        return NotReadyForSaveTerrain;
    }
    return ReadyForSave;
}

// Copies go out under the given parent, so the receiver can change or delete them without touching
// this item. The own command comes first, then camera, then speed; each section carries seqNum on,
// which keeps the numbers without a gap and in line with lastSequenceNumber().
void SimpleMissionItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    items.append(new MissionItem(_missionItem, missionItemParent));
    int seqNum = sequenceNumber() + 1;
    if (_cameraSection) {
        _cameraSection->appendSectionItems(items, missionItemParent, seqNum);
    }
    if (_speedSection) {
        _speedSection->appendSectionItems(items, missionItemParent, seqNum);
    }
}

// An item with sections becomes several entries in the array, one for each command, with nothing
// to tie them together. After loading, scanForSectionItems() gathers them into sections again.
void SimpleMissionItem::save(QJsonArray &missionItems)
{
    QList<MissionItem *> items;
    // Parented to this item only for the length of the function; the copies are deleted at its
    // end.
    appendMissionItems(items, this);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject json;
        items.at(i)->save(json);
        // The altitude as the user gave it goes with the item's own command only.
        if (i == 0 && specifiesAltitude()) {
            // param7 alone cannot tell what the user entered: with CalcAboveTerrain, 30 m over
            // ground at 500 m is 530 there. Frame and altitude are saved beside it, so the 30
            // comes back on loading.
            json[QLatin1String(kAltitudeModeKey)] = _altitudeFrame;
            json[QLatin1String(kAltitudeKey)] = _altitudeFact.rawValue().toDouble();
            const double amsl = _amslAltAboveTerrainValue();
            // JSON has no NaN, so an unknown height is written as null, which doubleOrNaN() turns
            // back on loading.
            json[QLatin1String(kAMSLAltAboveTerrainKey)] = std::isnan(amsl) ? QJsonValue() : QJsonValue(amsl);
        }
        missionItems.append(json);
    }
    qDeleteAll(items);
}

void SimpleMissionItem::_setAltitudeFromRaw()
{
    _altitudeFrame = _missionItem.frame() == MAV_FRAME_GLOBAL_RELATIVE_ALT ? MissionController::AltitudeFrameRelative
                                                                           : MissionController::AltitudeFrameAbsolute;
    // Used where the source has no altitude keys: param7 is then the only altitude there is and
    // becomes the user's figure.
    _altitudeFact.setRawValue(_missionItem.param7());
    _setAmslAltAboveTerrain(kNotSetValue);
}

bool SimpleMissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    // The raw item goes first, because specifiesAltitude() below asks for the command it has just
    // read.
    if (!_missionItem.load(json, sequenceNumber, errorString)) {
        return false;
    }
    if (specifiesAltitude()) {
        // One of the keys is enough to expect all three; an entry with only one or two of them is
        // refused. Without any, the raw frame and param7 decide.
        if (json.contains(QLatin1String(kAltitudeModeKey)) || json.contains(QLatin1String(kAltitudeKey))
            || json.contains(QLatin1String(kAMSLAltAboveTerrainKey))) {
            static const QList<JsonParsing::KeyValidateInfo> altitudeKeys = {
                {kAltitudeModeKey, QJsonValue::Double, true},
                {kAltitudeKey, QJsonValue::Double, true},
                // Null: not known when saved.
                {kAMSLAltAboveTerrainKey, QJsonValue::Null, true},
            };
            // The entry is refused only if both checks turn it down. validateKeys() runs just when
            // the first one says no, and it supplies the error text.
            if (!PlanFileCheck::keysAsExpected(json, altitudeKeys)
                && !JsonParsing::validateKeys(json, altitudeKeys, errorString)) {
                return false;
            }
            // Assigned directly: on an item already connected, setAltitudeFrame() would count as
            // an edit and rewrite the raw frame and param7 that the file has just supplied.
            _altitudeFrame = int(json.value(QLatin1String(kAltitudeModeKey)).toDouble());
            _altitudeFact.setRawValue(json.value(QLatin1String(kAltitudeKey)).toDouble());
            _setAmslAltAboveTerrain(JsonParsing::doubleOrNaN(json.value(QLatin1String(kAMSLAltAboveTerrainKey))));
        } else {
            _setAltitudeFromRaw();
        }
    }
    // Connected only now, so the values of a first load pass unnoticed. On a repeated load the
    // connections exist already, and setDirty(false) at the end clears what the values have
    // marked.
    _connectItemSignals();
    _rebuildSections();
    _rebuildFacts();
    setDirty(false);
    return true;
}

bool SimpleMissionItem::load(QTextStream &stream)
{
    const QStringList fields = stream.readLine().split(QLatin1Char('\t'));
    // Checked before anything is set, so a line of another length leaves the item as it was.
    if (fields.size() != kLegacyFieldCount) {
        return false;
    }
    // The command has to go first: on a connected item it brings its defaults with it, and the
    // frame and parameters read from the line must overwrite those, not the other way round.
    _missionItem.setCommand(fields.at(3).toInt());
    _missionItem.setSequenceNumber(fields.at(0).toInt());
    _missionItem.setIsCurrentItem(fields.at(1).toInt() == 1);
    _missionItem.setFrame(fields.at(2).toInt());
    for (int param = 1; param <= 7; ++param) {
        // Number, current flag, frame and command fill fields 0 to 3, so param1 is field 4 and
        // param7 is field 10.
        _missionItem.setParam(param, fields.at(3 + param).toDouble());
    }
    _missionItem.setAutoContinue(fields.at(11).toInt() == 1);
    if (specifiesAltitude()) {
        _setAltitudeFromRaw();
    }
    _connectItemSignals();
    _rebuildSections();
    _rebuildFacts();
    setDirty(false);
    return true;
}

void SimpleMissionItem::applyNewAltitude(double newAltitude)
{
    const MissionCommandUIInfo *info = _uiInfo();
    if (!info || !(info->specifiesCoordinate() || info->specifiesAltitudeOnly())) {
        return;
    }
    const int cmd = command();
    // A landing keeps its altitude: a new one of 50 m meant for the flight would otherwise become
    // the height of the touchdown.
    if (cmd == MAV_CMD_NAV_LAND || cmd == MAV_CMD_NAV_VTOL_LAND) {
        return;
    }
    // On a connected item param7 follows through _altitudeChanged(), according to the frame.
    _altitudeFact.setRawValue(newAltitude);
}

double SimpleMissionItem::additionalTimeDelay() const
{
    // These three commands keep a waiting time in seconds in param1. In others it means something
    // else and must not be added to the mission time. _possibleAdditionalTimeDelayChanged() has to
    // list the same commands.
    switch (command()) {
    case MAV_CMD_NAV_WAYPOINT:
    case MAV_CMD_NAV_DELAY:
    case MAV_CMD_CONDITION_DELAY:
        return _missionItem.param1();
    default:
        return 0;
    }
}

void SimpleMissionItem::_setDirty()
{
    // The flag is on while facts are labelled again, when they emit values that nobody has
    // changed.
    if (!_ignoreDirtyChangeSignals) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void SimpleMissionItem::_sectionDirtyChanged(bool dirty)
{
    // Only the turn to dirty is passed on: a section that became clean says nothing about the rest
    // of the item.
    if (dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void SimpleMissionItem::_sendCommandChanged()
{
    // Ahead of commandChanged(), so an editor that reacts to it reads lists that belong to the new
    // command.
    _rebuildFacts();
    _signalIfVTOLTransitionCommand();
    emit commandChanged(command());
}

void SimpleMissionItem::_sendCoordinateChanged()
{
    // A rebuild of the lists re-emits the values of the facts it re-labels; the item did not move,
    // and a move would throw away the terrain height it already has.
    if (_ignoreDirtyChangeSignals || _settingCoordinate) {
        return;
    }
    _announceCoordinateChanged();
}

void SimpleMissionItem::_sendFriendlyEditAllowedChanged()
{
    emit friendlyEditAllowedChanged(friendlyEditAllowed());
}

void SimpleMissionItem::_updateLastSequenceNumber()
{
    emit lastSequenceNumberChanged(lastSequenceNumber());
}

void SimpleMissionItem::_possibleAdditionalTimeDelayChanged()
{
    const int cmd = command();
    if (cmd == MAV_CMD_NAV_WAYPOINT || cmd == MAV_CMD_NAV_DELAY || cmd == MAV_CMD_CONDITION_DELAY) {
        emit additionalTimeDelayChanged();
    }
}

void SimpleMissionItem::_possibleVehicleYawChanged()
{
    if (command() == MAV_CMD_NAV_WAYPOINT) {
        emit specifiedVehicleYawChanged();
    }
}

// The mode a transition leads to is its param1, so a new command and a new param1 both come
// through here.
void SimpleMissionItem::_signalIfVTOLTransitionCommand()
{
    if (command() == MAV_CMD_DO_VTOL_TRANSITION) {
        emit currentVTOLModeChanged();
    }
}

void SimpleMissionItem::_possibleRadiusChanged()
{
    if (isLoiterItem()) {
        emit loiterRadiusChanged(loiterRadius());
    }
}

void SimpleMissionItem::_altitudeFrameChanged()
{
    switch (_altitudeFrame) {
    case MissionController::AltitudeFrameRelative:
        _missionItem.setFrame(MAV_FRAME_GLOBAL_RELATIVE_ALT);
        break;
    case MissionController::AltitudeFrameAbsolute:
        _missionItem.setFrame(MAV_FRAME_GLOBAL);
        break;
    case MissionController::AltitudeFrameCalcAboveTerrain:
        // Absolute on the vehicle, computed here once the terrain is known.
        _missionItem.setFrame(MAV_FRAME_GLOBAL);
        // The former altitude must not stay while the ground is unknown, as it was counted from
        // something else. NaN holds the item back from saving until the sum can be made.
        _missionItem.setParam7(kNotSetValue);
        _setAmslAltAboveTerrain(kNotSetValue);
        break;
    case MissionController::AltitudeFrameTerrain:
        _missionItem.setFrame(MAV_FRAME_GLOBAL_TERRAIN_ALT);
        break;
    case MissionController::AltitudeFrameMixed:
        qCWarning(SimpleMissionItemLog)
            << "Internal Error SimpleMissionItem::_altitudeFrameChanged: Invalid altitudeFrame == AltitudeFrameMixed";
        break;
    case MissionController::AltitudeFrameNone:
        qCWarning(SimpleMissionItemLog)
            << "Internal Error SimpleMissionItem::_altitudeFrameChanged: Invalid altitudeFrame == AltitudeFrameNone";
        break;
    default:
        break;
    }
    // The user's figure is kept and applied under the new frame: 50 stays 50 in the editor, and
    // only what it counts from changes.
    _altitudeChanged();
}

void SimpleMissionItem::_altitudeChanged()
{
    // Without an altitude param7 belongs to the command for other uses or stays unused, so it is
    // not touched.
    if (!specifiesAltitude()) {
        return;
    }
    if (isTerrainFrame(_altitudeFrame)) {
        // The old sum is forgotten first, so it cannot be mistaken for the one about to be made.
        _setAmslAltAboveTerrain(kNotSetValue);
        _terrainAltChanged();
    }
    // With CalcAboveTerrain param7 holds the sum from _terrainAltChanged(), and writing the bare
    // height over it would put the item far too low.
    if (_altitudeFrame != MissionController::AltitudeFrameCalcAboveTerrain) {
        _missionItem.setParam7(_altitudeFact.rawValue().toDouble());
    }
}

// Runs after a change of altitude, frame or ground height. With an altitude of 30 over ground at
// 500 the height above sea level is 530. CalcAboveTerrain puts that into param7; Terrain leaves
// param7 at 30 and keeps the 530 for display and for the plan file.
void SimpleMissionItem::_terrainAltChanged()
{
    if (!specifiesAltitude() || !isTerrainFrame(_altitudeFrame)) {
        return;
    }
    const bool calcAboveTerrain = _altitudeFrame == MissionController::AltitudeFrameCalcAboveTerrain;
    // Without a ground height the sum is unknown. It is set to NaN and not to the bare altitude,
    // which would look like a valid height.
    if (std::isnan(_terrainAltitude)) {
        if (calcAboveTerrain) {
            _missionItem.setParam7(kNotSetValue);
        }
        _setAmslAltAboveTerrain(kNotSetValue);
    } else {
        const double sum = _altitudeFact.rawValue().toDouble() + _terrainAltitude;
        // A terrain answer that gives the same sum again changes nothing and so marks no edit.
        if (!fuzzyCompareDoubles(sum, _amslAltAboveTerrainValue())) {
            if (calcAboveTerrain) {
                _missionItem.setParam7(sum);
            }
            _setAmslAltAboveTerrain(sum);
        }
    }
    // param7 may have turned from NaN into a number or back, which is what readyForSaveState()
    // looks at.
    emit readyForSaveStateChanged();
}

// Later steps override earlier ones: zeros first, then place, altitude and frame, then the command
// tree's own defaults, and at the end the fixed values for waypoints, landings and regions of
// interest. Moving a step changes which value wins.
void SimpleMissionItem::_setDefaultsForCommand()
{
    for (int param = 1; param <= 4; ++param) {
        _missionItem.setParam(param, 0);
    }

    // A command without a place is put at 0, 0. The same pair is read below as having no place
    // yet, so a later command that needs one gets the map centre instead.
    if (!specifiesCoordinate() && !isStandaloneCoordinate()) {
        _missionItem.setParam5(0);
        _missionItem.setParam6(0);
    } else if (_missionItem.param5() == 0 && _missionItem.param6() == 0) {
        // The previous command had no coordinate: place it where the user was looking.
        _missionItem.setParam5(_mapCenterHint.latitude());
        _missionItem.setParam6(_mapCenterHint.longitude());
    }

    _altitudeFrame = MissionController::AltitudeFrameRelative;
    // Called directly, as setAltitudeFrame() does nothing when the frame was Relative before. The
    // previous command may have left MAV_FRAME_MISSION in the raw item, and this puts an altitude
    // frame back.
    _announceAltitudeFrameChanged();
    _setAmslAltAboveTerrain(kNotSetValue);

    if (specifiesAltitude()) {
        const double defaultAltitude =
            SettingsManager::instance()->appSettings()->defaultMissionItemAltitude()->rawValue().toDouble();
        _altitudeFact.setRawValue(defaultAltitude);
        // Written here as well, because _altitudeChanged() does it only for a connected item.
        _missionItem.setParam7(defaultAltitude);
        int frame = MissionController::AltitudeFrameRelative;
        // A takeoff stays relative to home, whatever frame the plan uses by default.
        if (!isTakeoffItem() && _missionController) {
            frame = _missionController->globalAltitudeFrameDefault();
        }
        setAltitudeFrame(frame);
    } else {
        _altitudeFact.setRawValue(0.0);
        _missionItem.setParam7(0);
        // After the announcement above, which has set a frame with an altitude; the other way
        // round that one would remain.
        _missionItem.setFrame(MAV_FRAME_MISSION);
    }

    if (const MissionCommandUIInfo *info = _uiInfo()) {
        for (int param = 1; param <= 7; ++param) {
            bool shown = false;
            if (const MissionCmdParamInfo *paramInfo = info->paramInfo(param, shown)) {
                // All seven are covered, so a command's own default can replace the place or
                // altitude set above. Whether the parameter is shown plays no part: hidden ones
                // get their default too.
                _missionItem.setParam(paramInfo->param(), paramInfo->defaultValue());
            }
        }
    }

    const int cmd = command();
    if (cmd == MAV_CMD_NAV_WAYPOINT) {
        // No acceptance radius: the vehicle's own default.
        _missionItem.setParam2(0);
    } else if ((_uiInfo() && _uiInfo()->isLandCommand()) || cmd == MAV_CMD_DO_SET_ROI_LOCATION) {
        // These start at height 0, not at the default flight altitude, and so override what was
        // set further up.
        _altitudeFact.setRawValue(0.0);
        _missionItem.setParam7(0);
    }

    _missionItem.setAutoContinue(true);

    // A new command begins in the labelled editor if it permits that. If it does not, rawEdit()
    // stays true, and the announcement still refreshes the lists for the new command.
    if (rawEdit()) {
        _rawEdit = false;
        _announceRawEditChanged();
    }
}

QmlObjectListModel *SimpleMissionItem::_listFor(FactKind kind, bool advanced) const
{
    switch (kind) {
    case FactKind::TextField:
        return advanced ? _textFieldFactsAdvanced : _textFieldFacts;
    case FactKind::Combobox:
        return advanced ? _comboboxFactsAdvanced : _comboboxFacts;
    case FactKind::Nan:
        return advanced ? _nanFactsAdvanced : _nanFacts;
    }
    // A kind added to FactKind needs its pair of lists above, since _setupParamFact() appends to
    // whatever comes back.
    return nullptr;
}

void SimpleMissionItem::_setupParamFact(int param, const MissionCmdParamInfo *info, FactKind kind)
{
    Fact *fact = _missionItem.paramFact(param);
    // The name has to come before the metadata: renaming leaves the fact pointed at the scratch
    // copy, and the next line puts the real one in place.
    renameFact(*fact, info->label());
    fact->setMetaData(info->factMetaData(kind == FactKind::Combobox));
    // The list refers to the raw item's own fact, so what is typed into the editor is already the
    // parameter's value and needs no copying back.
    _listFor(kind, info->advanced())->append(fact);
}

void SimpleMissionItem::_editorLists() const
{
    // All six lists are made together, so this one tells whether they exist.
    if (_textFieldFacts) {
        return;
    }
    auto *self = const_cast<SimpleMissionItem *>(this);
    self->_initRawFactMetaData();
    // Only the lists change with the VTOL mode in force here.
    (void) connect(self, &VisualMissionItem::previousVTOLModeChanged, self, &SimpleMissionItem::_rebuildFacts);
    _textFieldFacts = new QmlObjectListModel(self);
    _textFieldFactsAdvanced = new QmlObjectListModel(self);
    _nanFacts = new QmlObjectListModel(self);
    _nanFactsAdvanced = new QmlObjectListModel(self);
    _comboboxFacts = new QmlObjectListModel(self);
    _comboboxFactsAdvanced = new QmlObjectListModel(self);
    // Labelling re-announces values that did not change, from inside a property read: nothing
    // that follows the item is told, as nothing watched these facts before the lists were asked for.
    std::array<std::unique_ptr<QSignalBlocker>, 7> blockers;
    // Index 0 holds the blocker of param 1. They last until the function returns and so cover the
    // _rebuildFacts() call below.
    for (int param = 1; param <= 7; ++param) {
        blockers.at(size_t(param - 1)) = std::make_unique<QSignalBlocker>(self->_missionItem.paramFact(param));
    }
    self->_rebuildFacts();
}

// Sorts the shown parameters by the kind of editor they need: those with enum strings go to the
// comboboxes, those where NaN means unchanged to the NaN lists and the rest to the text fields.
// Each kind has a second list for advanced parameters. In raw mode all seven are text fields.
void SimpleMissionItem::_rebuildFacts()
{
    // Nothing to label before an editor asked for the lists; _editorLists() builds them then.
    if (!_textFieldFacts) {
        return;
    }

    _rebuildTextFieldFacts();

    const MissionCommandUIInfo *info = _uiInfo();

    // Emptied in raw mode too, where nothing is put back.
    _nanFacts->clear();
    _nanFactsAdvanced->clear();
    if (!rawEdit()) {
        // Set again here, because _rebuildTextFieldFacts() has switched it off at its end.
        _ignoreDirtyChangeSignals = true;
        for (int param = 1; param <= 7 && info; ++param) {
            bool shown = false;
            const MissionCmdParamInfo *paramInfo = info->paramInfo(param, shown);
            if (shown && paramInfo && paramInfo->nanUnchanged()) {
                _setupParamFact(param, paramInfo, FactKind::Nan);
            }
        }
        _ignoreDirtyChangeSignals = false;
    }

    _comboboxFacts->clear();
    _comboboxFactsAdvanced->clear();
    if (!rawEdit()) {
        _ignoreDirtyChangeSignals = true;
        for (int param = 1; param <= 7 && info; ++param) {
            bool shown = false;
            const MissionCmdParamInfo *paramInfo = info->paramInfo(param, shown);
            if (shown && paramInfo && !paramInfo->enumStrings().isEmpty()) {
                _setupParamFact(param, paramInfo, FactKind::Combobox);
            }
        }
        _ignoreDirtyChangeSignals = false;
    } else {
        // Only raw editing offers command and frame themselves for choice.
        _comboboxFacts->append(_missionItem.commandFact());
        _comboboxFacts->append(_missionItem.frameFact());
    }
}

void SimpleMissionItem::_rebuildTextFieldFacts()
{
    _textFieldFacts->clear();
    _textFieldFactsAdvanced->clear();

    // Re-attaching metadata re-emits each value; that is no edit.
    _ignoreDirtyChangeSignals = true;
    if (!rawEdit()) {
        if (const MissionCommandUIInfo *info = _uiInfo()) {
            for (int param = 1; param <= 7; ++param) {
                bool shown = false;
                const MissionCmdParamInfo *paramInfo = info->paramInfo(param, shown);
                // Parameters with a fixed choice or a NaN setting are left out, as _rebuildFacts()
                // puts them into the other lists.
                if (shown && paramInfo && paramInfo->enumStrings().isEmpty() && !paramInfo->nanUnchanged()) {
                    _setupParamFact(param, paramInfo, FactKind::TextField);
                }
            }
        }
    } else {
        // Names by position, so param 5 takes index 4, the latitude or X.
        static const QStringList rawNames = {
            QStringLiteral("Param1"), QStringLiteral("Param2"), QStringLiteral("Param3"), QStringLiteral("Param4"),
            QStringLiteral("Lat/X"),  QStringLiteral("Lon/Y"),  QStringLiteral("Alt/Z"),
        };
        FactMetaData *defaultParam = sharedMetaData().defaultParam;
        for (int param = 1; param <= 7; ++param) {
            Fact *fact = _missionItem.paramFact(param);
            renameFact(*fact, rawNames.at(param - 1));
            // Replaces the scratch metadata left by the renaming, and with it the units and
            // choices that the labelled editor had attached.
            fact->setMetaData(defaultParam);
            _textFieldFacts->append(fact);
        }
    }
    _ignoreDirtyChangeSignals = false;
}

// QML is handed items but never makes one.
static void obkRegisterSimpleMissionItemQmlType()
{
    qmlRegisterUncreatableType<SimpleMissionItem>("OBK", 1, 0, "SimpleMissionItem",
                                                  QStringLiteral("Made by the mission controller"));
}
// Runs while the QCoreApplication object is being constructed, so the type is known before any QML
// is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterSimpleMissionItemQmlType)
