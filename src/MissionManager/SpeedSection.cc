/*
 * Holds the optional flight speed of a mission item and turns it into one DO_CHANGE_SPEED command
 * and back. The fact starts at the vehicle's default speed, and specifyFlightSpeed decides whether
 * it counts: while that flag is off, edits neither mark the section dirty nor announce a speed,
 * and appendSectionItems writes nothing. scanForSection reverses appendSectionItems, accepting a
 * command only in the form written there. It works only after setAvailable has accepted the
 * vehicle class, so that call has to come before a scan.
 */
#include "SpeedSection.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QMap>

OBK_LOGGING_CATEGORY(SpeedSectionLog, "Plan.SpeedSection")

namespace {
// Names the fact and is also the key of its entry in the metadata map, so it has to match the name
// in the JSON resource.
const QString kFlightSpeedName = QStringLiteral("FlightSpeed");

// Parsed once per process and shared by every section.
QMap<QString, FactMetaData *> &speedSectionMetaData()
{
    // Never destroyed: shared by every item for the life of the process, its entries stay reachable.
    static auto *metaData = new QMap<QString, FactMetaData *>();
    return *metaData;
}
} // namespace

SpeedSection::SpeedSection(PlanMasterController *masterController, QObject *parent)
    : Section(masterController, parent)
    , _flightSpeedFact(0, kFlightSpeedName, FactMetaData::valueTypeDouble, Fact::SharedDefault())
{
    QMap<QString, FactMetaData *> &metaData = speedSectionMetaData();
    // An empty map means nothing has been parsed yet; later sections find it filled and reuse the
    // same FactMetaData objects.
    if (metaData.isEmpty()) {
        metaData = FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/SpeedSection.FactMetaData.json"), nullptr);
    }

    // Stays 0 when there is no controller or no vehicle to ask.
    double defaultSpeed = 0;
    Vehicle *vehicle = _masterController ? _masterController->controllerVehicle() : nullptr;
    if (vehicle) {
        defaultSpeed = _vehicleClass() == OBKMAVLink::VehicleClassMultiRotor ? vehicle->defaultHoverSpeed()
                                                                                : vehicle->defaultCruiseSpeed();
    }
    // The shared metadata carries the default of the vehicle of the latest section.
    FactMetaData *speedMetaData = metaData.value(kFlightSpeedName);
    if (speedMetaData) {
        speedMetaData->setRawDefaultValue(defaultSpeed);
        _flightSpeedFact.setMetaData(speedMetaData);
    }
    // Set before the connections below exist, so the default does not run the section's own change
    // handlers.
    _flightSpeedFact.setRawValue(defaultSpeed);

    (void) connect(this, &SpeedSection::specifyFlightSpeedChanged, this, &Section::settingsSpecifiedChanged);
    (void) connect(&_flightSpeedFact, &Fact::valueChanged, this, &SpeedSection::_flightSpeedChanged);
    (void) connect(this, &SpeedSection::specifyFlightSpeedChanged, this, &SpeedSection::_updateSpecifiedFlightSpeed);
    (void) connect(&_flightSpeedFact, &Fact::valueChanged, this, &SpeedSection::_updateSpecifiedFlightSpeed);
}

SpeedSection::~SpeedSection() = default;

// Without a controller or vehicle the class is generic, which setAvailable refuses and
// appendSectionItems treats as airspeed.
int SpeedSection::_vehicleClass() const
{
    Vehicle *vehicle = _masterController ? _masterController->controllerVehicle() : nullptr;
    return vehicle ? OBKMAVLink::vehicleClass(vehicle->vehicleType()) : OBKMAVLink::VehicleClassGeneric;
}

// The class is read at the time of the call, so a call made while no vehicle is known leaves the
// section unavailable until a later one succeeds.
void SpeedSection::setAvailable(bool available)
{
    const int vehicleClass = _vehicleClass();
    if (available && !_available
        && (vehicleClass == OBKMAVLink::VehicleClassFixedWing || vehicleClass == OBKMAVLink::VehicleClassMultiRotor)) {
        _available = true;
        emit availableChanged(true);
    }
}

void SpeedSection::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void SpeedSection::setSpecifyFlightSpeed(bool specifyFlightSpeed)
{
    if (_specifyFlightSpeed != specifyFlightSpeed) {
        // Stored before the signals go out: _updateSpecifiedFlightSpeed and itemCount both read
        // this flag.
        _specifyFlightSpeed = specifyFlightSpeed;
        emit specifyFlightSpeedChanged(specifyFlightSpeed);
        setDirty(true);
        emit itemCountChanged(itemCount());
    }
}

void SpeedSection::_flightSpeedChanged()
{
    if (_specifyFlightSpeed) {
        setDirty(true);
    }
}

// Runs when the flag changes and when the value changes. Switching the flag off therefore emits no
// speed.
void SpeedSection::_updateSpecifiedFlightSpeed()
{
    if (_specifyFlightSpeed) {
        emit specifiedFlightSpeedChanged(_flightSpeedFact.rawValue().toDouble());
    }
}

void SpeedSection::appendSectionItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum)
{
    if (!_specifyFlightSpeed) {
        return;
    }
    // Multirotors fly ground speed, everything else airspeed; -1 leaves the throttle alone.
    const double speedType = _vehicleClass() == OBKMAVLink::VehicleClassMultiRotor ? 1.0 : 0.0;
    // Takes one sequence number and leaves seqNum at the next free one. A multirotor at 6.5 with
    // seqNum 4 yields item 4 with parameters 1, 6.5, -1, and seqNum becomes 5.
    items.append(new MissionItem(seqNum++, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, speedType,
                                 _flightSpeedFact.rawValue().toDouble(), -1.0, 0.0, 0.0, 0.0, 0.0,
                                 true /* autoContinue */, false /* isCurrentItem */, missionItemParent));
}

// Every check comes before the list is touched, so a false result leaves visualItems and the
// section as they were.
bool SpeedSection::scanForSection(QmlObjectListModel *visualItems, int scanIndex)
{
    if (!_available || scanIndex < 0 || scanIndex >= visualItems->count()) {
        return false;
    }
    const auto *item = qobject_cast<const SimpleMissionItem *>(visualItems->get(scanIndex));
    if (!item) {
        return false;
    }
    const MissionItem *raw = &item->missionItem();
    if (raw->command() != MAV_CMD_DO_CHANGE_SPEED) {
        return false;
    }
    // Exact comparisons: only what appendSectionItems writes is taken back.
    if (raw->param3() != -1.0 || raw->param4() != 0.0 || raw->param5() != 0.0 || raw->param6() != 0.0
        || raw->param7() != 0.0) {
        return false;
    }
    const int vehicleClass = _vehicleClass();
    if ((vehicleClass == OBKMAVLink::VehicleClassMultiRotor && raw->param1() != 1.0)
        || (vehicleClass == OBKMAVLink::VehicleClassFixedWing && raw->param1() != 0.0)) {
        return false;
    }
    const double speed = raw->param2();
    visualItems->removeAt(scanIndex)->deleteLater();
    // The speed goes in before the flag. In the other order, specifiedFlightSpeedChanged would
    // first announce the old speed.
    _flightSpeedFact.setRawValue(speed);
    setSpecifyFlightSpeed(true);
    return true;
}
