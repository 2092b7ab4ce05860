/*
 * Judges from the vehicle's parameters which sensors still need calibration, for the whole page
 * and for each section. The vehicle class and firmware version choose which airspeed parameters
 * matter. The constructor uses that choice to build the trigger list, and airspeedCalSupported()
 * makes it again on each call. A calibration ID of zero means the sensor is not calibrated.
 * Helpers read the parameters afresh, so no result is kept.
 */
#include "SensorsComponent.h"

#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(SensorsComponentLog, "AutoPilotPlugins.SensorsComponent")

namespace {
// PX4's circuit-breaker value that switches the airspeed check off.
constexpr int kAirspeedCheckBreaker = 162128;
}

SensorsComponent::SensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownSensorsVehicleComponent, parent)
    , _name(tr("Sensors"))
    , _deviceIds{QStringLiteral("CAL_GYRO0_ID"), QStringLiteral("CAL_ACC0_ID")}
{
    // These names must match what airspeedCalSupported() and airspeedCalRequired() read, otherwise
    // a change to one of those parameters would not be among the triggers for setupComplete().
    if (_winged()) {
        _airspeedTriggers << QStringLiteral("SENS_DPRES_OFF");
        if (_countsAirspeedSensors()) {
            _airspeedTriggers << QStringLiteral("SYS_HAS_NUM_ASPD");
        } else {
            _airspeedTriggers << QStringLiteral("FW_ARSP_MODE") << QStringLiteral("CBRK_AIRSPD_CHK");
        }
    }
}

QString SensorsComponent::description() const
{
    return tr("Configure and calibrate gyroscope, accelerometer, magnetometer, and airspeed sensors.");
}

QUrl SensorsComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4SensorsComponent.qml"));
}

QUrl SensorsComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(_winged() ? QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4SensorsComponentSummaryFixedWing.qml")
                                         : QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4SensorsComponentSummary.qml"));
}

bool SensorsComponent::_winged() const
{
    if (!_vehicle) {
        return false;
    }
    const OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::vehicleClass(_vehicle->vehicleType());
    return vehicleClass == OBKMAVLink::VehicleClassFixedWing || vehicleClass == OBKMAVLink::VehicleClassAirship ||
           vehicleClass == OBKMAVLink::VehicleClassVTOL;
}

bool SensorsComponent::_countsAirspeedSensors() const
{
    // One test for the trigger list and the rules alike: 1.14 or newer.
    return _vehicle && _vehicle->versionCompare(1, 14, 0) >= 0;
}

bool SensorsComponent::_exists(const QString &name) const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    return manager && manager->parameterExists(-1, name);
}

// Gives an invalid QVariant when there is no parameter manager. It converts to 0 or false, so the
// sensor IDs then read as not calibrated.
QVariant SensorsComponent::_value(const QString &name) const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    return manager ? manager->getParameter(-1, name)->rawValue() : QVariant();
}

// The compass is off only if SYS_HAS_MAG exists and is zero; a vehicle without that parameter is
// taken to have one.
bool SensorsComponent::_magEnabled() const
{
    return !(_exists(QStringLiteral("SYS_HAS_MAG")) && !_value(QStringLiteral("SYS_HAS_MAG")).toBool());
}

bool SensorsComponent::airspeedCalSupported() const
{
    if (!_winged()) {
        return false;
    }
    if (_countsAirspeedSensors()) {
        return _value(QStringLiteral("SYS_HAS_NUM_ASPD")).toBool();
    }
    // On older firmware either setting alone rules the sensor out: a nonzero FW_ARSP_MODE, or the
    // breaker at its exact value.
    return !_value(QStringLiteral("FW_ARSP_MODE")).toBool() &&
           _value(QStringLiteral("CBRK_AIRSPD_CHK")).toInt() != kAirspeedCheckBreaker;
}

bool SensorsComponent::airspeedCalRequired() const
{
    // An offset of exactly zero means not calibrated yet; -0.3, say, counts as done.
    return airspeedCalSupported() && _value(QStringLiteral("SENS_DPRES_OFF")).toDouble() == 0.0;
}

bool SensorsComponent::setupComplete() const
{
    for (const QString &id : _deviceIds) {
        if (_value(id).toDouble() == 0.0) {
            return false;
        }
    }
    if (_magEnabled() && _value(QStringLiteral("CAL_MAG0_ID")).toDouble() == 0.0) {
        return false;
    }
    return !airspeedCalRequired();
}

QStringList SensorsComponent::setupCompleteTriggerParams() const
{
    // Both compass parameters are listed even when the compass is off, since switching SYS_HAS_MAG
    // changes the result.
    return _deviceIds + QStringList{QStringLiteral("CAL_MAG0_ID"), QStringLiteral("SYS_HAS_MAG")} + _airspeedTriggers;
}

QStringList SensorsComponent::sections() const
{
    // Compass and Airspeed appear only when they apply; the other four sections are fixed.
    QStringList result;
    if (_magEnabled()) {
        result << tr("Compass");
    }
    result << tr("Gyroscope") << tr("Accelerometer") << tr("Level Horizon");
    if (airspeedCalSupported()) {
        result << tr("Airspeed");
    }
    result << tr("Orientations");
    return result;
}

bool SensorsComponent::sectionSetupComplete(const QString &section) const
{
    const bool gyro = _value(QStringLiteral("CAL_GYRO0_ID")).toDouble() != 0.0;
    const bool accel = _value(QStringLiteral("CAL_ACC0_ID")).toDouble() != 0.0;
    // Sections are recognised by their translated titles, so these strings must stay identical to
    // those in sections().
    if (section == tr("Compass")) {
        return !_magEnabled() || _value(QStringLiteral("CAL_MAG0_ID")).toDouble() != 0.0;
    }
    if (section == tr("Gyroscope")) {
        return gyro;
    }
    if (section == tr("Accelerometer")) {
        return accel;
    }
    if (section == tr("Level Horizon")) {
        // Levelling has no parameter of its own here; it counts as done once both accelerometer
        // and gyroscope are.
        return accel && gyro;
    }
    if (section == tr("Airspeed")) {
        return !airspeedCalRequired();
    }
    // Orientations, and a title not known here, never hold setup back.
    return true;
}
