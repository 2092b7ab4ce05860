/*
 * Fits the shared ArduPilot behaviour to fixed-wing and QuadPlane aircraft. The constructor hands
 * modeTable() to the base class, and the mode getters look up their names by the numbers in Mode.
 * _customModeForCommonMode() translates generic mode numbers, which for a plane differ from its
 * own.
 */
#include "ArduPlaneFirmwarePlugin.h"

#include "FirmwarePlugin/APM/APMFlightModeTable.h"
#include "FirmwarePlugin/APM/APMParameterRenames.h"

ArduPlaneFirmwarePlugin::ArduPlaneFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // _updateFlightModeList() wants a list it may modify, so it gets a copy and the shared table
    // stays as built.
    FlightModeList modes = modeTable();
    _updateFlightModeList(modes);
}

ArduPlaneFirmwarePlugin::~ArduPlaneFirmwarePlugin() = default;

const FlightModeList &ArduPlaneFirmwarePlugin::modeTable()
{
    // One table serves every instance of this class. It is built on first use, with the names
    // translated at that time, and must outlive its callers because it is returned by reference.
    static const FlightModeList table = APMFlightModeTable::build(
        staticMetaObject.className(),
        {
            {0, QT_TR_NOOP("Manual")},
            {1, QT_TR_NOOP("Circle")},
            {2, QT_TR_NOOP("Stabilize")},
            {3, QT_TR_NOOP("Training")},
            {4, QT_TR_NOOP("Acro")},
            {5, QT_TR_NOOP("FBW A")},
            {6, QT_TR_NOOP("FBW B")},
            {7, QT_TR_NOOP("Cruise")},
            {8, QT_TR_NOOP("Autotune")},
            {10, QT_TR_NOOP("Auto")},
            {11, QT_TR_NOOP("RTL")},
            {12, QT_TR_NOOP("Loiter")},
            {13, QT_TR_NOOP("Takeoff")},
            {14, QT_TR_NOOP("Avoid ADSB")},
            {15, QT_TR_NOOP("Guided")},
            // Shown while the vehicle starts up; never offered for selection.
            {16, QT_TR_NOOP("Initializing"), false},
            {17, QT_TR_NOOP("QuadPlane Stabilize")},
            {18, QT_TR_NOOP("QuadPlane Hover")},
            {19, QT_TR_NOOP("QuadPlane Loiter")},
            {20, QT_TR_NOOP("QuadPlane Land")},
            {21, QT_TR_NOOP("QuadPlane RTL")},
            {22, QT_TR_NOOP("QuadPlane AutoTune")},
            {23, QT_TR_NOOP("QuadPlane Acro")},
            {24, QT_TR_NOOP("Thermal")},
            {25, QT_TR_NOOP("Loiter to QLand")},
            {26, QT_TR_NOOP("Autoland")},
        },
        true);
    return table;
}

QString ArduPlaneFirmwarePlugin::_modeName(uint32_t customMode) const
{
    return APMFlightModeTable::modeName(_modeEnumToString, modeTable(), customMode);
}

QString ArduPlaneFirmwarePlugin::pauseFlightMode() const
{
    // A fixed wing cannot stop in the air, so a pause means circling in Loiter.
    return _modeName(Loiter);
}

QString ArduPlaneFirmwarePlugin::takeoffFlightMode() const
{
    // The plane has a takeoff mode of its own, number 13, where the copter uses Guided.
    return _modeName(Takeoff);
}

QString ArduPlaneFirmwarePlugin::stabilizedFlightMode() const
{
    return _modeName(Stabilize);
}

const FirmwarePlugin::remapParamNameMajorVersionMap_t &ArduPlaneFirmwarePlugin::paramNameRemapMajorVersionMap() const
{
    return APMParameterRenames::plane();
}

int ArduPlaneFirmwarePlugin::paramNameRemapHighestMinorVersion(int majorVersionNumber) const
{
    // The same helper answers for all vehicle types here; the rename tables are what differs.
    return APMParameterRenames::highestMinorVersion(majorVersionNumber);
}

QString ArduPlaneFirmwarePlugin::offlineEditingParamFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/APM/Plane.OfflineEditing.params");
}

QString ArduPlaneFirmwarePlugin::autoDisarmParameter(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("LAND_DISARMDELAY");
}

uint32_t ArduPlaneFirmwarePlugin::_customModeForCommonMode(uint32_t modeNumber) const
{
    // The plane has no smart return: both returns fly RTL.
    return APMFlightModeTable::customModeForGenericMode({{3, 10}, {4, 15}, {6, 11}, {21, 11}}, modeNumber);
}
