#include "Vehicle.h"

#include "QmlControls/QmlObjectListModel.h"

Vehicle::Vehicle(QObject *parent)
    : FactGroup(0, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _batteries(new QmlObjectListModel(this))
{
}

Vehicle::~Vehicle() = default;

void Vehicle::setFirmwareVersion(int majorVersion, int minorVersion, int patchVersion, FIRMWARE_VERSION_TYPE versionType)
{
    _firmwareMajorVersion = majorVersion;
    _firmwareMinorVersion = minorVersion;
    _firmwarePatchVersion = patchVersion;
    _firmwareVersionType = versionType;
}

void Vehicle::_setArmed(bool armed)
{
    if (_armed != armed) {
        _armed = armed;
        emit armedChanged(_armed);
    }
}

void Vehicle::_setCurrentFlightMode(const QString &flightMode)
{
    if (_flightMode != flightMode) {
        _flightMode = flightMode;
        emit flightModeChanged(_flightMode);
    }
}

void Vehicle::sendCommandLong(int compId, MAV_CMD command, bool showError, float param1, float param2, float param3,
                              float param4, float param5, float param6, float param7)
{
    Q_UNUSED(compId)
    Q_UNUSED(showError)
    Q_UNUSED(param2)
    Q_UNUSED(param3)
    Q_UNUSED(param4)
    Q_UNUSED(param5)
    Q_UNUSED(param6)
    Q_UNUSED(param7)
    _sentCommands.append({int(command), param1});
}
