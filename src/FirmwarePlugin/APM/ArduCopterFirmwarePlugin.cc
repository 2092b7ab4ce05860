/*
 * Fits the shared ArduPilot behaviour to copters: mode numbers and names, parameter renames and
 * motor layout. The constructor feeds modeTable() to the base class, which fills the name map and
 * the mode list. The mode getters then turn a Mode number into the name that
 * _setFlightModeAndWait() compares with the vehicle's current mode. Anything that differs between
 * two copters is read from the Vehicle passed in, not from the plug-in.
 */
#include "ArduCopterFirmwarePlugin.h"

#include "FirmwarePlugin/APM/APMFirmwarePluginInstanceData.h"
#include "FirmwarePlugin/APM/APMFlightModeTable.h"
#include "FirmwarePlugin/APM/APMParameterRenames.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

ArduCopterFirmwarePlugin::ArduCopterFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // A copy, because _updateFlightModeList() takes a non-const reference and the table itself is
    // const and shared.
    FlightModeList modes = modeTable();
    _updateFlightModeList(modes);
}

ArduCopterFirmwarePlugin::~ArduCopterFirmwarePlugin() = default;

const FlightModeList &ArduCopterFirmwarePlugin::modeTable()
{
    // Built on the first call and then kept, so the names stay in the language that was active at
    // that moment. The class name is passed along because QT_TR_NOOP files these strings under
    // this class as their translation context.
    static const FlightModeList table = APMFlightModeTable::build(
        staticMetaObject.className(),
        {
            {0, QT_TR_NOOP("Stabilize")},     {1, QT_TR_NOOP("Acro")},          {2, QT_TR_NOOP("Altitude Hold")},
            {3, QT_TR_NOOP("Auto")},          {4, QT_TR_NOOP("Guided")},        {5, QT_TR_NOOP("Loiter")},
            {6, QT_TR_NOOP("RTL")},           {7, QT_TR_NOOP("Circle")},        {9, QT_TR_NOOP("Land")},
            {11, QT_TR_NOOP("Drift")},        {13, QT_TR_NOOP("Sport")},        {14, QT_TR_NOOP("Flip")},
            {15, QT_TR_NOOP("Autotune")},     {16, QT_TR_NOOP("Position Hold")}, {17, QT_TR_NOOP("Brake")},
            {18, QT_TR_NOOP("Throw")},        {19, QT_TR_NOOP("Avoid ADSB")},   {20, QT_TR_NOOP("Guided No GPS")},
            {21, QT_TR_NOOP("Smart RTL")},    {22, QT_TR_NOOP("Flow Hold")},    {23, QT_TR_NOOP("Follow")},
            {24, QT_TR_NOOP("ZigZag")},       {25, QT_TR_NOOP("SystemID")},     {26, QT_TR_NOOP("AutoRotate")},
            {27, QT_TR_NOOP("AutoRTL")},      {28, QT_TR_NOOP("Turtle")},
        },
        false);
    return table;
}

QString ArduCopterFirmwarePlugin::_modeName(uint32_t customMode) const
{
    // Gets both the instance's map, which updateAvailableFlightModes() can replace at run time,
    // and the fixed table of this class.
    return APMFlightModeTable::modeName(_modeEnumToString, modeTable(), customMode);
}

QString ArduCopterFirmwarePlugin::pauseFlightMode() const
{
    // Brake stops the copter and holds it there without stick input; Loiter, used by
    // takeControlFlightMode(), is flown with the sticks.
    return _modeName(Brake);
}

QString ArduCopterFirmwarePlugin::landFlightMode() const
{
    return _modeName(Land);
}

QString ArduCopterFirmwarePlugin::stabilizedFlightMode() const
{
    return _modeName(Stabilize);
}

QString ArduCopterFirmwarePlugin::takeControlFlightMode() const
{
    return _modeName(Loiter);
}

QString ArduCopterFirmwarePlugin::followFlightMode() const
{
    return _modeName(Follow);
}

void ArduCopterFirmwarePlugin::guidedModeLand(Vehicle *vehicle)
{
    // The outcome is not reported: the vehicle's mode display tells the operator.
    _setFlightModeAndWait(vehicle, landFlightMode(), [](bool) {});
}

const FirmwarePlugin::remapParamNameMajorVersionMap_t &ArduCopterFirmwarePlugin::paramNameRemapMajorVersionMap() const
{
    return APMParameterRenames::copter();
}

int ArduCopterFirmwarePlugin::paramNameRemapHighestMinorVersion(int majorVersionNumber) const
{
    return APMParameterRenames::highestMinorVersion(majorVersionNumber);
}

bool ArduCopterFirmwarePlugin::coaxialMotors(Vehicle *vehicle) const
{
    // What the vehicle's last "Frame:" status text said; each copter its own.
    const APMFirmwarePluginInstanceData *instance = instanceData<APMFirmwarePluginInstanceData>(vehicle);
    // Without instance data the answer is false, the same as for a copter that has not reported a
    // coaxial frame.
    return instance && instance->coaxialFrameReported;
}

bool ArduCopterFirmwarePlugin::xConfigMotors(Vehicle *vehicle) const
{
    // Firmware of today has FRAME_CLASS/FRAME_TYPE and no "FRAME": that is no
    // missing parameter, only no X layout to report.
    ParameterManager *parameters = vehicle->parameterManager();
    static const QString frame = QStringLiteral("FRAME");
    // The existence check has to come first, as getParameter() is dereferenced below without a
    // test.
    if (!parameters || !parameters->parameterExists(-1, frame)) {
        return false;
    }
    // A FRAME of 0 gives false, 1 or another non-zero value gives true.
    return parameters->getParameter(-1, frame)->rawValue().toInt() != 0;
}

QString ArduCopterFirmwarePlugin::offlineEditingParamFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/APM/Copter.OfflineEditing.params");
}

QString ArduCopterFirmwarePlugin::autoDisarmParameter(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("DISARM_DELAY");
}

uint32_t ArduCopterFirmwarePlugin::_customModeForCommonMode(uint32_t modeNumber) const
{
    // Each pair is {generic number, copter mode}. The copter's own numbers are the same, so 6
    // stays RTL and 21 stays Smart RTL; the other vehicle types translate.
    return APMFlightModeTable::customModeForGenericMode({{3, 3}, {4, 4}, {6, 6}, {21, 21}}, modeNumber);
}
