/*
 * Fits the shared ArduPilot behaviour to ground vehicles and boats. As in the other vehicle
 * plug-ins, the constructor passes modeTable() to the base class and the getters look up names by
 * the numbers in Mode. Altitude changes are answered with a message instead of a command, and
 * negative thrust is allowed because these vehicles can drive backwards.
 */
#include "ArduRoverFirmwarePlugin.h"

#include "FirmwarePlugin/APM/APMFlightModeTable.h"
#include "FirmwarePlugin/APM/APMParameterRenames.h"
#include "Utilities/OBKAppMessages.h"

ArduRoverFirmwarePlugin::ArduRoverFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // Copied because the base class takes the list by non-const reference.
    FlightModeList modes = modeTable();
    _updateFlightModeList(modes);
}

ArduRoverFirmwarePlugin::~ArduRoverFirmwarePlugin() = default;

const FlightModeList &ArduRoverFirmwarePlugin::modeTable()
{
    // Learning and Initializing are states the rover enters on its own.
    static const FlightModeList table = APMFlightModeTable::build(
        staticMetaObject.className(),
        {
            {0, QT_TR_NOOP("Manual")},       {1, QT_TR_NOOP("Acro")},     {2, QT_TR_NOOP("Learning"), false},
            {3, QT_TR_NOOP("Steering")},     {4, QT_TR_NOOP("Hold")},     {5, QT_TR_NOOP("Loiter")},
            {6, QT_TR_NOOP("Follow")},       {7, QT_TR_NOOP("Simple")},   {8, QT_TR_NOOP("Dock")},
            {9, QT_TR_NOOP("Circle")},       {10, QT_TR_NOOP("Auto")},    {11, QT_TR_NOOP("RTL")},
            {12, QT_TR_NOOP("Smart RTL")},   {15, QT_TR_NOOP("Guided")},  {16, QT_TR_NOOP("Initializing"), false},
        },
        false);
    return table;
}

QString ArduRoverFirmwarePlugin::_modeName(uint32_t customMode) const
{
    return APMFlightModeTable::modeName(_modeEnumToString, modeTable(), customMode);
}

QString ArduRoverFirmwarePlugin::pauseFlightMode() const
{
    // Hold stops the vehicle where it is; a rover needs no circling mode to pause.
    return _modeName(Hold);
}

QString ArduRoverFirmwarePlugin::stabilizedFlightMode() const
{
    // The rover's table has no Stabilize row, so Manual stands in for the mode in which the driver
    // steers directly.
    return _modeName(Manual);
}

QString ArduRoverFirmwarePlugin::followFlightMode() const
{
    return _modeName(Follow);
}

void ArduRoverFirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(altitudeChange)
    Q_UNUSED(pauseVehicle)
    showAppMessage(tr("Change altitude not supported."));
}

bool ArduRoverFirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return true;
}

const FirmwarePlugin::remapParamNameMajorVersionMap_t &ArduRoverFirmwarePlugin::paramNameRemapMajorVersionMap() const
{
    return APMParameterRenames::rover();
}

int ArduRoverFirmwarePlugin::paramNameRemapHighestMinorVersion(int majorVersionNumber) const
{
    return APMParameterRenames::highestMinorVersion(majorVersionNumber);
}

QString ArduRoverFirmwarePlugin::offlineEditingParamFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/APM/Rover.OfflineEditing.params");
}

uint32_t ArduRoverFirmwarePlugin::_customModeForCommonMode(uint32_t modeNumber) const
{
    // Pairs of {generic number, rover mode}. Smart RTL is a mode of its own here, so 21 gives 12
    // while 6 gives 11, RTL; on the plane both give 11.
    return APMFlightModeTable::customModeForGenericMode({{3, 10}, {4, 15}, {6, 11}, {21, 12}}, modeNumber);
}
