/*
 * Holds the planned home position as the mission's first item and joins the camera and speed
 * sections to it. The constructor does the wiring: a section that changes its item count or turns
 * dirty marks this item dirty, and a coordinate change is passed on as entry, exit and altitude
 * signals. Altitude flows from terrain into the altitude fact, and from the fact into the
 * coordinate. Upload and saving share one order: home, camera items, speed items.
 */
#include "MissionSettingsItem.h"

#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(MissionSettingsItemLog, "Plan.MissionSettingsItem")

namespace {
const QString kPlannedHomePositionAltitudeName = QStringLiteral("PlannedHomePositionAltitude");

// Parsed once per process and shared by every settings item.
QMap<QString, FactMetaData *> &missionSettingsMetaData()
{
    // Never destroyed: shared by every item for the life of the process, its entries stay reachable.
    static auto *metaData = new QMap<QString, FactMetaData *>();
    return *metaData;
}
} // namespace

MissionSettingsItem::MissionSettingsItem(PlanMasterController *masterController, bool flyView)
    : ComplexMissionItem(masterController, flyView)
    , _managerVehicle(masterController ? masterController->managerVehicle() : nullptr)
    , _plannedHomePositionAltitudeFact(0, kPlannedHomePositionAltitudeName, FactMetaData::valueTypeDouble)
    , _cameraSection(masterController)
    , _speedSection(masterController)
{
    _isIncomplete = false;
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/MissionSettingsEditor.qml");

    QMap<QString, FactMetaData *> &metaData = missionSettingsMetaData();
    // An empty map means no item has loaded the file yet; later items find it filled and share the
    // same metadata objects.
    if (metaData.isEmpty()) {
        metaData = FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/MissionSettings.FactMetaData.json"),
                                                       nullptr);
    }
    if (FactMetaData *altitudeMetaData = metaData.value(kPlannedHomePositionAltitudeName)) {
        _plannedHomePositionAltitudeFact.setMetaData(altitudeMetaData);
        // Set before the fact's change signal is connected below, so the default reaches the fact
        // alone and does not alter the coordinate.
        _plannedHomePositionAltitudeFact.setRawValue(altitudeMetaData->rawDefaultValue());
    }

    _homePositionSpecialCase = true;
    _cameraSection.setAvailable(true);
    _speedSection.setAvailable(true);

    (void) connect(&_cameraSection, &Section::itemCountChanged, this,
                   &MissionSettingsItem::_setDirtyAndUpdateLastSequenceNumber);
    (void) connect(&_speedSection, &Section::itemCountChanged, this,
                   &MissionSettingsItem::_setDirtyAndUpdateLastSequenceNumber);
    (void) connect(this, &VisualMissionItem::terrainAltitudeChanged, this, &MissionSettingsItem::_setHomeAltFromTerrain);
    (void) connect(&_cameraSection, &Section::dirtyChanged, this, &MissionSettingsItem::_sectionDirtyChanged);
    (void) connect(&_speedSection, &Section::dirtyChanged, this, &MissionSettingsItem::_sectionDirtyChanged);
    (void) connect(&_cameraSection, &CameraSection::specifiedGimbalYawChanged, this,
                   &VisualMissionItem::specifiedGimbalYawChanged);
    (void) connect(&_cameraSection, &CameraSection::specifiedGimbalPitchChanged, this,
                   &VisualMissionItem::specifiedGimbalPitchChanged);
    (void) connect(&_speedSection, &SpeedSection::specifiedFlightSpeedChanged, this,
                   &VisualMissionItem::specifiedFlightSpeedChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::entryCoordinateChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::exitCoordinateChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &MissionSettingsItem::_amslEntryAltChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &VisualMissionItem::amslExitAltChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &ComplexMissionItem::minAMSLAltitudeChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &ComplexMissionItem::maxAMSLAltitudeChanged);
    (void) connect(&_plannedHomePositionAltitudeFact, &Fact::rawValueChanged, this,
                   &MissionSettingsItem::_updateAltitudeInCoordinate);
    if (_managerVehicle) {
        (void) connect(_managerVehicle, &Vehicle::homePositionChanged, this,
                       &MissionSettingsItem::_updateFlyViewHomePosition);
        if (_flyView) {
            // Takes the home already known, because the signal reports only later changes.
            setCoordinate(_managerVehicle->homePosition());
        }
    }
}

MissionSettingsItem::~MissionSettingsItem() = default;

QString MissionSettingsItem::abbreviation() const
{
    return _flyView ? tr("H") : tr("Home");
}

double MissionSettingsItem::adjustableAltitude() const
{
    return _plannedHomePositionAltitudeFact.rawValue().toDouble();
}

double MissionSettingsItem::specifiedFlightSpeed() const
{
    // NaN tells the caller that no speed is set here; 0 would read as a real speed.
    return _speedSection.specifyFlightSpeed() ? _speedSection.flightSpeedValue()
                                              : std::numeric_limits<double>::quiet_NaN();
}

double MissionSettingsItem::specifiedGimbalYaw() const
{
    return _cameraSection.specifiedGimbalYaw();
}

double MissionSettingsItem::specifiedGimbalPitch() const
{
    return _cameraSection.specifiedGimbalPitch();
}

// Cleaning the item cleans both sections first, while marking it dirty leaves them alone. A
// dirtyChanged(false) from a section comes back to _sectionDirtyChanged, which ignores it.
void MissionSettingsItem::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        if (!dirty) {
            _cameraSection.setDirty(false);
            _speedSection.setDirty(false);
        }
        emit dirtyChanged(dirty);
    }
}

// Emits only on a real change, since coordinateChanged fans out to the entry, exit and altitude
// signals. It does not itself mark the item dirty.
void MissionSettingsItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (_plannedHomePositionCoordinate != coordinate) {
        _plannedHomePositionCoordinate = coordinate;
        emit coordinateChanged(coordinate);
    }
}

void MissionSettingsItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(sequenceNumber);
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// Home uses the item's own number and the section items follow it. With _sequenceNumber 0, two
// camera items and one speed item, the last number is 0 + 2 + 1 = 3. With empty sections it equals
// the first.
int MissionSettingsItem::lastSequenceNumber() const
{
    return _sequenceNumber + _cameraSection.itemCount() + _speedSection.itemCount();
}

void MissionSettingsItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seqNum = _sequenceNumber;
    // Home takes the item's own number and seqNum++ leaves the next one for the sections: if home
    // is 0, the camera section starts at 1. The altitude comes from the fact, not from the
    // coordinate.
    items.append(new MissionItem(seqNum++, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0.0, 0.0, 0.0, 0.0,
                                 _plannedHomePositionCoordinate.latitude(), _plannedHomePositionCoordinate.longitude(),
                                 _plannedHomePositionAltitudeFact.rawValue().toDouble(), true /* autoContinue */,
                                 false /* isCurrentItem */, missionItemParent));
    _cameraSection.appendSectionItems(items, missionItemParent, seqNum);
    _speedSection.appendSectionItems(items, missionItemParent, seqNum);
}

// Builds the same list as an upload, so the plan file and the vehicle get the same section items.
// The MissionItems are temporary: without the deletion at the end, each save would leave its own
// set alive as children of this item.
void MissionSettingsItem::save(QJsonArray &missionItems)
{
    QList<MissionItem *> items;
    appendMissionItems(items, this);
    // The home waypoint is the mission object's "plannedHomePosition", not an item.
    for (qsizetype i = 1; i < items.count(); ++i) {
        QJsonObject json;
        items.at(i)->save(json);
        missionItems.append(json);
    }
    qDeleteAll(items);
}

bool MissionSettingsItem::scanForMissionSettings(QmlObjectListModel *visualItems, int scanIndex)
{
    qCDebug(MissionSettingsItemLog) << "MissionSettingsItem::scanForMissionSettings count:scanIndex"
                                    << (visualItems ? visualItems->count() : 0) << scanIndex;
    // Both results are stored before they are combined. In a single || expression, a camera match
    // would skip the speed scan.
    const bool camera = _cameraSection.scanForSection(visualItems, scanIndex);
    const bool speed = _speedSection.scanForSection(visualItems, scanIndex);
    return camera || speed;
}

void MissionSettingsItem::_setDirtyAndUpdateLastSequenceNumber()
{
    emit lastSequenceNumberChanged(lastSequenceNumber());
    _setDirty();
}

void MissionSettingsItem::_setDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void MissionSettingsItem::_sectionDirtyChanged(bool dirty)
{
    // Only true is passed on: one section turning clean says nothing about the other section or
    // about home.
    if (dirty) {
        _setDirty();
    }
}

void MissionSettingsItem::_updateAltitudeInCoordinate(const QVariant &value)
{
    const double altitude = value.toDouble();
    if (!fuzzyCompareDoubles(altitude, _plannedHomePositionCoordinate.altitude())) {
        qCDebug(MissionSettingsItemLog) << "MissionSettingsItem::_updateAltitudeInCoordinate" << altitude;
        // The coordinate is edited in place, so the signal must be sent here for the altitude
        // signals to follow. A fact set to 120 over a coordinate at 100 moves amslEntryAlt() to
        // 120.
        _plannedHomePositionCoordinate.setAltitude(altitude);
        emit coordinateChanged(_plannedHomePositionCoordinate);
    }
}

void MissionSettingsItem::_setHomeAltFromTerrain(double terrainAltitude)
{
    // NaN carries no usable height, so the present altitude is kept. A real height goes into the
    // fact, and _updateAltitudeInCoordinate then brings the coordinate into line.
    if (!std::isnan(terrainAltitude)) {
        qCDebug(MissionSettingsItemLog) << "MissionSettingsItem::_setHomeAltFromTerrain" << terrainAltitude;
        _plannedHomePositionAltitudeFact.setRawValue(terrainAltitude);
    }
}

void MissionSettingsItem::_updateFlyViewHomePosition(const QGeoCoordinate &homePosition)
{
    // The signal is connected in both views. In Plan view the home belongs to the plan, so a
    // vehicle's report must not move it.
    if (_flyView) {
        setCoordinate(homePosition);
    }
}
