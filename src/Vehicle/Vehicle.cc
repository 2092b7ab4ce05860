#include "Vehicle.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "QmlControls/QmlObjectListModel.h"

Vehicle::Vehicle(QObject *parent)
    : FactGroup(0, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _batteries(new QmlObjectListModel(this))
{
}

Vehicle::~Vehicle() = default;

void Vehicle::setFirmwarePluginInstanceData(FirmwarePluginInstanceData *firmwarePluginInstanceData)
{
    firmwarePluginInstanceData->setParent(this);
    _firmwarePluginInstanceData = firmwarePluginInstanceData;
}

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

QString Vehicle::flightMode() const
{
    return _firmwarePlugin ? _firmwarePlugin->flightMode(_baseMode, _customMode) : QString();
}

void Vehicle::setFlightMode(const QString &flightMode)
{
    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    if (_firmwarePlugin && _firmwarePlugin->setFlightMode(flightMode, &baseMode, &customMode)) {
        _requestedFlightModes.append({baseMode, customMode});
    }
}

void Vehicle::_setModes(uint8_t baseMode, uint32_t customMode)
{
    const QString previous = flightMode();
    _baseMode = baseMode;
    _customMode = customMode;
    const QString current = flightMode();
    if (current != previous) {
        emit flightModeChanged(current);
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
