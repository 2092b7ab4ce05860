/*
 * Supplies the PX4-specific answers and actions for a vehicle: its flight modes, capabilities,
 * parameters, mission commands and guided flight. Construction fills the mode list and the
 * number-to-name map from one static table, and the mode methods read those. Most guided moves go
 * out as MAV_CMD_DO_REPOSITION through one helper, with NaN in the fields that should not change.
 * Actions that need a vehicle reply first, such as arming after a mode change or climbing after a
 * pause, continue in a callback rather than block.
 */
#include "PX4FirmwarePlugin.h"

#include "AutoPilotPlugins/PX4AutoPilotPlugin.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePluginInstanceData.h"
#include "FirmwarePlugin/PX4/PX4ParameterMetaData.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QUrl>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

#include "mavlink_msg_autopilot_version.h"

OBK_LOGGING_CATEGORY(PX4FirmwarePluginLog, "FirmwarePlugin.PX4FirmwarePlugin")

namespace {

constexpr uint8_t kCustomModeEnabled = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
constexpr int kUdpBridgeComponent = MAV_COMP_ID_UDP_BRIDGE;
constexpr double kDegreesToRadians = 0.017453292519943295;

// The PX4 modes, in the order the menus offer them.
struct ModeRow
{
    // Kept as the untranslated source text, because a static table is set up before a translation
    // can be looked up; modeTable() translates it.
    const char *name;
    uint32_t customMode;
    // False keeps the mode out of flightModes(), but setFlightMode() still accepts its name.
    bool canBeSet;
    bool advanced;
};

// A new row also needs an entry in kModeClasses, or it keeps the multirotor-only defaults from
// modeTable(). The translation context must stay the class name, since tr() looks the names up
// under it.
constexpr ModeRow kModeRows[] = {
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Manual"), 0x00010000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Stabilized"), 0x00070000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Acro"), 0x00050000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Rattitude"), 0x00080000, true, false},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Altitude"), 0x00020000, true, false},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Offboard"), 0x00060000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Simple"), 0x00090000, false, false},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Position"), 0x00030000, true, false},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Position Slow"), 0x02030000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Altitude Cruise"), 0x000B0000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Orbit"), 0x01030000, false, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Hold"), 0x03040000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Mission"), 0x04040000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Return"), 0x05040000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Follow Me"), 0x08040000, false, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Land"), 0x06040000, false, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Precision Land"), 0x09040000, true, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Ready"), 0x01040000, false, false},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Takeoff"), 0x02040000, false, false},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "VTOL Takeoff"), 0x0A040000, false, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Termination"), 0x000A0000, false, true},
    {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Guided Course"), 0x0B040000, false, true},
};

// Which vehicle classes fly a PX4 mode; modes not listed keep the flags they came with.
struct ModeClasses
{
    // The key that joins this row to a mode; it must equal the number in kModeRows exactly.
    uint32_t customMode;
    bool fixedWing;
    bool multiRotor;
};

constexpr ModeClasses kModeClasses[] = {
    {0x00010000, true, true},  {0x00070000, true, true},  {0x00050000, true, true},  {0x00080000, true, true},
    {0x00020000, true, true},  {0x00060000, true, true},  {0x00030000, true, true},  {0x000A0000, true, true},
    {0x01040000, true, true},  {0x02040000, true, true},  {0x03040000, true, true},  {0x04040000, true, true},
    {0x05040000, true, true},  {0x06040000, true, true},  {0x00090000, false, true}, {0x02030000, false, true},
    {0x08040000, false, true}, {0x09040000, false, true}, {0x000B0000, true, false}, {0x0A040000, true, false},
    {0x0B040000, true, false}, {0x01030000, false, false},
};

// The mode table, built once from the names translated at the first construction.
FlightModeList &modeTable()
{
    // A function-local static, so the translations are looked up at first use and not during
    // static initialization. A language change after that doesn't alter these names.
    static FlightModeList table = [] {
        FlightModeList rows;
        for (const ModeRow &row : kModeRows) {
            FirmwareFlightMode mode;
            mode.modeName = PX4FirmwarePlugin::tr(row.name);
            mode.customMode = row.customMode;
            mode.canBeSet = row.canBeSet;
            mode.advanced = row.advanced;
            // Defaults for a mode without a kModeClasses row: offered to multirotors, not to fixed
            // wings.
            mode.fixedWing = false;
            mode.multiRotor = true;
            rows.append(mode);
        }
        return rows;
    }();
    return table;
}

} // namespace

// Carries an altitude change across the wait for the pause to be acknowledged. It is made by
// guidedModeChangeAltitude() and deleted by _changeAltitudeAfterPause(), whether or not the pause
// worked.
class PX4FirmwarePlugin::PauseThenChangeAltitudeData : public QObject
{
public:
    PauseThenChangeAltitudeData(PX4FirmwarePlugin *plugin, Vehicle *vehicle, double newAMSLAlt)
        // A child of the vehicle: its command queue, created earlier, goes first on the vehicle's
        // destruction without calling the handler, and the record follows it.
        : QObject(vehicle), plugin(plugin), vehicle(vehicle), newAMSLAlt(newAMSLAlt)
    {
    }

    PX4FirmwarePlugin *plugin;
    Vehicle *vehicle;
    // An absolute target above mean sea level, worked out before the pause, so movement during the
    // pause doesn't shift it.
    double newAMSLAlt;
};

PX4FirmwarePlugin::PX4FirmwarePlugin(QObject *parent)
    : FirmwarePlugin(parent)
{
    FlightModeList &table = modeTable();
    // The const view keeps the loop from detaching the list, which would copy it if it were
    // shared.
    for (const FirmwareFlightMode &mode : std::as_const(table)) {
        _modeEnumToString.insert(mode.customMode, mode.modeName);
    }
    // Writes the class flags into the static table itself. Another construction writes the same
    // values again, so repeating it is harmless.
    updateAvailableFlightModes(table);
}

PX4FirmwarePlugin::~PX4FirmwarePlugin() = default;

AutoPilotPlugin *PX4FirmwarePlugin::autopilotPlugin(Vehicle *vehicle)
{
    if (!vehicle) {
        qCWarning(PX4FirmwarePluginLog) << "Internal error";
        return nullptr;
    }
    // Each call makes a new object, so a caller should keep the result rather than ask again.
    return new PX4AutoPilotPlugin(vehicle, vehicle);
}

// Sets up the per-vehicle record that adjustIncomingMavlinkMessage() needs; without it the
// firmware version is not checked.
void PX4FirmwarePlugin::initializeVehicle(Vehicle *vehicle)
{
    (void)ensureInstanceData<PX4FirmwarePluginInstanceData>(vehicle);
}

// Builds the set of capability bits for the vehicle's class and answers true only if all requested
// bits are in it. A fixed wing passes for orbit plus takeoff, but not once guided takeoff with
// altitude is added.
bool PX4FirmwarePlugin::isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const
{
    int mask = CapabilitySetFlightMode | CapabilityPauseVehicle | CapabilityGuidedMode;
    switch (OBKMAVLink::vehicleClass(vehicle->vehicleType())) {
    case OBKMAVLink::VehicleClassMultiRotor:
        // Sets the low eight bits, so a capability defined above them would still be refused and
        // need adding here.
        mask = 0xFF;
        break;
    case OBKMAVLink::VehicleClassVTOL:
        mask |= CapabilityOrbitMode | CapabilityTakeoff | CapabilityGuidedTakeoffWithAltitude;
        break;
    case OBKMAVLink::VehicleClassFixedWing:
        mask |= CapabilityOrbitMode | CapabilityTakeoff;
        break;
    // Other classes, such as rovers and submarines, keep just the three basic capabilities.
    default:
        break;
    }
    return (mask & capabilities) == capabilities;
}

// Lists the modes a user may pick, in table order. Only fixed wings and multirotors are filtered
// by class: "Altitude Cruise" is hidden from a multirotor and "Position Slow" from a fixed wing,
// while a VTOL sees both.
QStringList PX4FirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    const OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::vehicleClass(vehicle->vehicleType());
    QStringList names;
    for (const FirmwareFlightMode &mode : _flightModeList) {
        if (!mode.canBeSet) {
            continue;
        }
        if ((vehicleClass == OBKMAVLink::VehicleClassFixedWing && !mode.fixedWing) ||
            (vehicleClass == OBKMAVLink::VehicleClassMultiRotor && !mode.multiRotor)) {
            continue;
        }
        names.append(mode.modeName);
    }
    return names;
}

// Without the custom-mode flag the custom number has no meaning, so it isn't looked up. With the
// flag but no matching entry, the text shows both raw numbers so that the mode can still be
// identified.
QString PX4FirmwarePlugin::flightMode(uint8_t baseMode, uint32_t customMode) const
{
    if (!(baseMode & kCustomModeEnabled)) {
        return QStringLiteral("Unknown");
    }
    const auto it = _modeEnumToString.constFind(customMode);
    if (it != _modeEnumToString.constEnd()) {
        return it.value();
    }
    return tr("Unknown %1:%2").arg(baseMode).arg(customMode);
}

// The reverse of flightMode(). Both outputs are zeroed first, so they hold zeros when it returns
// false; neither pointer may be null.
bool PX4FirmwarePlugin::setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
{
    *baseMode = 0;
    *customMode = 0;
    for (const FirmwareFlightMode &mode : _flightModeList) {
        // Ignores case and doesn't look at canBeSet, so modes missing from the menu, such as
        // "Takeoff" or "Land", can still be commanded by the program.
        if (flightMode.compare(mode.modeName, Qt::CaseInsensitive) == 0) {
            *baseMode = kCustomModeEnabled;
            *customMode = mode.customMode;
            return true;
        }
    }
    qCWarning(PX4FirmwarePluginLog) << "Unknown flight Mode" << flightMode;
    return false;
}

// Sets the vehicle class flags of each mode that has a kModeClasses row, then hands the list to
// the base class. Modes with numbers not listed there pass through as they came.
void PX4FirmwarePlugin::updateAvailableFlightModes(FlightModeList &flightModeList)
{
    for (FirmwareFlightMode &mode : flightModeList) {
        for (const ModeClasses &classes : kModeClasses) {
            if (classes.customMode == mode.customMode) {
                mode.fixedWing = classes.fixedWing;
                mode.multiRotor = classes.multiRotor;
                break;
            }
        }
    }
    _updateFlightModeList(flightModeList);
}

// Compares the exact vehicle type rather than the class, so a surface boat gets false although it
// shares a class with rovers.
bool PX4FirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    return vehicle->vehicleType() == MAV_TYPE_GROUND_ROVER || vehicle->vehicleType() == MAV_TYPE_SUBMARINE;
}

// Only inspects the message: it returns true on every path and changes nothing in it. Version
// reports from the UDP bridge component are passed over.
bool PX4FirmwarePlugin::adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    if (message->msgid != MAVLINK_MSG_ID_AUTOPILOT_VERSION || message->compid == kUdpBridgeComponent) {
        return true;
    }
    auto *instance = instanceData<PX4FirmwarePluginInstanceData>(vehicle);
    // The flag lives in the vehicle's own record, so each vehicle with old firmware gets one
    // message, however often it reports its version.
    if (!instance || instance->versionNotified) {
        return true;
    }

    // The top three bytes hold major, minor and patch; the lowest byte is ignored. For example,
    // 0x01040100 gives 1.4.1, which is just new enough, while 0x01030500 gives 1.3.5 and is too
    // old.
    const uint32_t version = mavlink_msg_autopilot_version_get_flight_sw_version(message);
    const uint32_t major = (version >> 24) & 0xFF;
    const uint32_t minor = (version >> 16) & 0xFF;
    const uint32_t patch = (version >> 8) & 0xFF;
    constexpr uint32_t supportedMajor = 1;
    constexpr uint32_t supportedMinor = 4;
    constexpr uint32_t supportedPatch = 1;
    // Minor and patch count only when the major number is 1, so 2.0.0 passes. A major of zero is
    // treated as too old, which includes a version that was never filled in.
    const bool tooOld = version == 0 || major == 0 ||
                        (major == supportedMajor &&
                         (minor < supportedMinor || (minor == supportedMinor && patch < supportedPatch)));
    if (tooOld) {
        instance->versionNotified = true;
        showAppMessage(tr("Orbisk supports PX4 Pro firmware Version %1.%2.%3 and above. You are using a version "
                          "prior to that which will lead to unpredictable results. Please upgrade your firmware.")
                           .arg(supportedMajor)
                           .arg(supportedMinor)
                           .arg(supportedPatch));
    }
    return true;
}

// Looks only at the vehicle's default component. A vehicle without a parameter manager counts as
// not having the parameter, so after a true result the manager can be used without a null check.
bool PX4FirmwarePlugin::_parameterExists(const Vehicle *vehicle, const QString &name) const
{
    const ParameterManager *parameters = vehicle->parameterManager();
    return parameters && parameters->parameterExists(vehicle->defaultComponentId(), name);
}

// Returns NaN for a missing parameter. NaN compares false with everything, itself included, so
// callers must test with isnan or ask the matching availability method first.
double PX4FirmwarePlugin::_parameterValue(const Vehicle *vehicle, const QString &name) const
{
    if (!_parameterExists(vehicle, name)) {
        return NAN;
    }
    return vehicle->parameterManager()->getParameter(vehicle->defaultComponentId(), name)->rawValue().toDouble();
}

// Reads the total flight time, kept as a 64-bit microsecond count split over two parameters, and
// formats it as hours, minutes and seconds. If either half is missing, the result is "0000:00:00".
QString PX4FirmwarePlugin::getHobbsMeter(Vehicle *vehicle) const
{
    static const QString hiName = QStringLiteral("LND_FLIGHT_T_HI");
    static const QString loName = QStringLiteral("LND_FLIGHT_T_LO");
    uint64_t seconds = 0;
    if (_parameterExists(vehicle, hiName) && _parameterExists(vehicle, loName)) {
        const ParameterManager *parameters = vehicle->parameterManager();
        const int component = vehicle->defaultComponentId();
        // INT32 parameters that carry unsigned 32-bit words: their bits count.
        const uint64_t hi = uint32_t(parameters->getParameter(component, hiName)->rawValue().toLongLong());
        // The narrowing to 32 bits matters for negative values: a stored -1 becomes 4294967295.
        // Left sign-extended, it would overwrite the high word in the OR below.
        const uint64_t lo = uint32_t(parameters->getParameter(component, loName)->rawValue().toLongLong());
        qCDebug(PX4FirmwarePluginLog) << "Hobbs Meter raw PX4:" << "(" << hi << lo << ")";
        // With hi 1 and lo 0 the count is 4294967296 microseconds, or 4294 whole seconds, shown as
        // "0001:11:34".
        seconds = ((hi << 32) | lo) / 1000000;
    }
    const QString text = QString::asprintf("%04d:%02d:%02d", int(seconds / 3600), int(seconds % 3600 / 60),
                                           int(seconds % 60));
    qCDebug(PX4FirmwarePluginLog) << "Hobbs Meter string:" << text;
    return text;
}

// A missing parameter means no gripper; any nonzero value means there is one.
bool PX4FirmwarePlugin::hasGripper(const Vehicle *vehicle) const
{
    static const QString name = QStringLiteral("PD_GRIPPER_EN");
    return _parameterExists(vehicle, name) &&
           vehicle->parameterManager()->getParameter(vehicle->defaultComponentId(), name)->rawValue().toInt() != 0;
}

// Starts from the commands common to all classes and adds those that depend on the class and on a
// setting.
QList<MAV_CMD> PX4FirmwarePlugin::supportedMissionCommands(OBKMAVLink::VehicleClass_t vehicleClass) const
{
    QList<MAV_CMD> commands = {
        MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_LOITER_UNLIM, MAV_CMD_NAV_LOITER_TIME, MAV_CMD_NAV_RETURN_TO_LAUNCH,
        MAV_CMD_DO_JUMP, MAV_CMD_DO_DIGICAM_CONTROL, MAV_CMD_DO_SET_CAM_TRIGG_DIST, MAV_CMD_DO_SET_SERVO,
        MAV_CMD_DO_SET_ACTUATOR, MAV_CMD_DO_CHANGE_SPEED, MAV_CMD_DO_SET_HOME, MAV_CMD_DO_LAND_START,
        MAV_CMD_DO_SET_ROI_LOCATION, MAV_CMD_DO_SET_ROI_WPNEXT_OFFSET, MAV_CMD_DO_SET_ROI_NONE,
        MAV_CMD_DO_MOUNT_CONFIGURE, MAV_CMD_DO_MOUNT_CONTROL, MAV_CMD_SET_CAMERA_MODE,
        MAV_CMD_IMAGE_START_CAPTURE, MAV_CMD_IMAGE_STOP_CAPTURE, MAV_CMD_VIDEO_START_CAPTURE,
        MAV_CMD_VIDEO_STOP_CAPTURE, MAV_CMD_NAV_DELAY, MAV_CMD_CONDITION_YAW, MAV_CMD_NAV_LOITER_TO_ALT,
        MAV_CMD_DO_GRIPPER,
    };
    // The generic class gets the VTOL set, the widest one. Rovers and submarines fall to the
    // default and get no takeoff or landing commands.
    switch (vehicleClass) {
    case OBKMAVLink::VehicleClassGeneric:
    case OBKMAVLink::VehicleClassVTOL:
        commands << MAV_CMD_DO_VTOL_TRANSITION << MAV_CMD_NAV_VTOL_TAKEOFF << MAV_CMD_NAV_VTOL_LAND
                 << MAV_CMD_NAV_LAND << MAV_CMD_NAV_TAKEOFF;
        break;
    case OBKMAVLink::VehicleClassFixedWing:
    case OBKMAVLink::VehicleClassMultiRotor:
        commands << MAV_CMD_NAV_LAND << MAV_CMD_NAV_TAKEOFF;
        break;
    default:
        break;
    }
    // Read on every call, so a changed setting takes effect the next time the list is requested.
    if (SettingsManager::instance()->planViewSettings()->useConditionGate()->rawValue().toBool()) {
        commands << MAV_CMD_CONDITION_GATE;
    }
    return commands;
}

// Picks the resource file for one vehicle class; the generic class has the common file. A value
// outside the known classes is logged and gives an empty path.
QString PX4FirmwarePlugin::missionCommandOverrides(OBKMAVLink::VehicleClass_t vehicleClass) const
{
    switch (vehicleClass) {
    case OBKMAVLink::VehicleClassGeneric:
        return QStringLiteral(":/json/PX4-MavCmdInfoCommon.json");
    case OBKMAVLink::VehicleClassFixedWing:
        return QStringLiteral(":/json/PX4-MavCmdInfoFixedWing.json");
    case OBKMAVLink::VehicleClassMultiRotor:
        return QStringLiteral(":/json/PX4-MavCmdInfoMultiRotor.json");
    case OBKMAVLink::VehicleClassRoverBoat:
        return QStringLiteral(":/json/PX4-MavCmdInfoRover.json");
    case OBKMAVLink::VehicleClassSub:
        return QStringLiteral(":/json/PX4-MavCmdInfoSub.json");
    case OBKMAVLink::VehicleClassVTOL:
        return QStringLiteral(":/json/PX4-MavCmdInfoVTOL.json");
    default:
        qCWarning(PX4FirmwarePluginLog) << "PX4FirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t:"
                                        << vehicleClass;
        return QString();
    }
}

QString PX4FirmwarePlugin::offlineEditingParamFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/PX4/PX4.OfflineEditing.params");
}

QVariant PX4FirmwarePlugin::expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const
{
    Q_UNUSED(vehicle)
    static const QHash<QString, QString> sources = {
        {QStringLiteral("Battery"), QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/PX4/PX4BatteryIndicator.qml")},
        {QStringLiteral("FlightMode"), QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/PX4/PX4FlightModeIndicator.qml")},
        {QStringLiteral("MainStatus"), QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/PX4/PX4MainStatusIndicator.qml")},
    };
    const auto it = sources.constFind(indicatorName);
    // An invalid QVariant tells the caller that this indicator has no PX4-specific page. Names are
    // matched exactly, including case.
    return it == sources.constEnd() ? QVariant() : QVariant::fromValue(QUrl::fromUserInput(it.value()));
}

QString PX4FirmwarePlugin::autoDisarmParameter(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("COM_DISARM_LAND");
}

QString PX4FirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json");
}

ParameterMetaData *PX4FirmwarePlugin::_createParameterMetaData()
{
    return new PX4ParameterMetaData(this);
}

QString PX4FirmwarePlugin::_getLatestVersionFileUrl(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    // Sites without access to the public service (and tests) name their own server.
    const QString configured = qEnvironmentVariable(releasesUrlVariable);
    // An empty variable counts the same as an unset one. It is read on each call, so a change made
    // while the program runs is picked up.
    return configured.isEmpty() ? QStringLiteral("https://api.github.com/repos/PX4/Firmware/releases") : configured;
}

// ---- Guided actions -----------------------------------------------------------------------

void PX4FirmwarePlugin::_sendReposition(Vehicle *vehicle, bool commandInt, bool showError, float heading,
                                        double latitude, double longitude, float altitude,
                                        const VehicleTypes::MavCmdAckHandlerInfo_t *ackHandlerInfo)
{
    // The parameters go in command order: speed, flags, radius, heading, latitude, longitude,
    // altitude. Speed -1 asks for the vehicle's default, and the change-mode flag lets the vehicle
    // leave its current mode to obey. The command is always addressed to the default component.
    vehicle->mavCommandQueue()->sendWorker(commandInt, showError, ackHandlerInfo, vehicle->defaultComponentId(),
                                           MAV_CMD_DO_REPOSITION, MAV_FRAME_GLOBAL, -1.0f,
                                           float(MAV_DO_REPOSITION_FLAGS_CHANGE_MODE), 0.0f, heading, latitude,
                                           longitude, altitude);
}

// Repositions with no heading, place or altitude given, which makes the vehicle hold where it is.
void PX4FirmwarePlugin::pauseVehicle(Vehicle *vehicle)
{
    _sendReposition(vehicle, false, true, NAN, NAN, NAN, NAN);
}

// The empty callback means that nothing further happens here, whether or not the mode is reached.
void PX4FirmwarePlugin::guidedModeRTL(Vehicle *vehicle, bool smartRTL)
{
    Q_UNUSED(smartRTL)
    _setFlightModeAndWait(vehicle, rtlFlightMode(), [](bool) {});
}

void PX4FirmwarePlugin::guidedModeLand(Vehicle *vehicle)
{
    _setFlightModeAndWait(vehicle, landFlightMode(), [](bool) {});
}

// Turning guided mode off pauses the vehicle; it doesn't restore the mode flown before.
void PX4FirmwarePlugin::setGuidedMode(Vehicle *vehicle, bool guidedMode)
{
    if (guidedMode) {
        _setFlightModeAndWait(vehicle, gotoFlightMode(), [](bool) {});
    } else {
        pauseVehicle(vehicle);
    }
}

// Compares mode names, not numbers, so the names returned by these methods must match those in the
// mode table, translation included.
bool PX4FirmwarePlugin::isGuidedMode(const Vehicle *vehicle) const
{
    const QString mode = vehicle->flightMode();
    return mode == pauseFlightMode() || mode == takeoffFlightMode() || mode == landFlightMode();
}

// Sends the takeoff command and leaves arming to _mavCommandResult(), once the vehicle has
// accepted it. The target is absolute: at 488 m above sea level, a request for 10 m is sent as 498
// m.
void PX4FirmwarePlugin::guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative)
{
    const double amslAltitude = vehicle->altitudeAMSL()->rawValue().toDouble();
    // A NaN altitude would make the sum below NaN too, so nothing is connected or sent.
    if (std::isnan(amslAltitude)) {
        showAppMessage(tr("Unable to takeoff, vehicle position not known."));
        return;
    }
    // The vehicle arms once it has taken the takeoff (see _mavCommandResult).
    (void)connect(vehicle, &Vehicle::mavCommandResult, this, &PX4FirmwarePlugin::_mavCommandResult,
                  Qt::UniqueConnection);
    vehicle->mavCommandQueue()->sendWorker(false, true, nullptr, vehicle->defaultComponentId(), MAV_CMD_NAV_TAKEOFF,
                                           MAV_FRAME_GLOBAL, NAN, NAN, 0.0f, NAN, NAN, NAN,
                                           float(amslAltitude + altitudeRelative));
}

// Must run as a slot of the vehicle's signal, because it finds the vehicle through sender(). One
// plug-in can serve several vehicles, so the vehicle isn't kept in a member.
void PX4FirmwarePlugin::_mavCommandResult(int vehicleId, int component, int command, int result, int failureCode)
{
    Q_UNUSED(vehicleId)
    Q_UNUSED(component)
    Q_UNUSED(failureCode)
    auto *vehicle = qobject_cast<Vehicle *>(sender());
    if (!vehicle) {
        qCWarning(PX4FirmwarePluginLog) << "Dynamic cast failed!";
        return;
    }
    // Results of other commands and refused takeoffs are passed over. On acceptance the connection
    // is dropped first, so later results don't bring the vehicle back here to arm again.
    if (command == MAV_CMD_NAV_TAKEOFF && result == MAV_RESULT_ACCEPTED) {
        (void)disconnect(vehicle, &Vehicle::mavCommandResult, this, &PX4FirmwarePlugin::_mavCommandResult);
        // An already armed vehicle needs no second command.
        if (!vehicle->armed()) {
            vehicle->mavCommandQueue()->sendWorker(false, true, nullptr, vehicle->defaultComponentId(),
                                                   MAV_CMD_COMPONENT_ARM_DISARM, MAV_FRAME_GLOBAL, 1.0f, 0.0f, 0.0f,
                                                   0.0f, 0.0, 0.0, 0.0f);
        }
    }
}

// Flies to the coordinate at the present altitude; the altitude inside gotoCoord is not used. True
// means that the command was handed over for sending, not that the vehicle accepted it.
bool PX4FirmwarePlugin::guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord,
                                               double forwardFlightLoiterRadius)
{
    Q_UNUSED(forwardFlightLoiterRadius)
    const double amslAltitude = vehicle->altitudeAMSL()->rawValue().toDouble();
    if (std::isnan(amslAltitude)) {
        showAppMessage(tr("Unable to go to location, vehicle position not known."));
        return false;
    }
    // COMMAND_INT carries latitude and longitude as scaled integers and keeps their precision, so
    // it is preferred when the vehicle reports support for it.
    if (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        _sendReposition(vehicle, true, true, NAN, gotoCoord.latitude(), gotoCoord.longitude(), float(amslAltitude));
    } else {
        // COMMAND_LONG has only float fields, and the casts make that rounding explicit. Near
        // latitude 47, neighbouring floats are about 0.0000038 degrees apart, roughly 0.4 m on the
        // ground.
        _sendReposition(vehicle, false, true, NAN, double(float(gotoCoord.latitude())),
                        double(float(gotoCoord.longitude())), float(amslAltitude));
    }
    return true;
}

// Turns a relative change into an absolute altitude, then either sends it at once or pauses the
// vehicle first. With the vehicle 20 m above home, a change of 5 and home at 488 m, the target is
// 513 m.
void PX4FirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    const QGeoCoordinate home = vehicle->homePosition();
    if (!home.isValid()) {
        showAppMessage(tr("Unable to change altitude, home position unknown."));
        return;
    }
    // A home position can be valid in latitude and longitude yet have no altitude, so this needs
    // its own check.
    if (std::isnan(home.altitude())) {
        showAppMessage(tr("Unable to change altitude, home position altitude unknown."));
        return;
    }
    const double relative = vehicle->altitudeRelative()->rawValue().toDouble();
    auto *data = new PauseThenChangeAltitudeData(this, vehicle, relative + altitudeChange + home.altitude());
    // Without a pause there is nothing to wait for. Passing true uses the same sending step, which
    // also frees the record.
    if (!pauseVehicle) {
        _changeAltitudeAfterPause(data, true);
        return;
    }
    VehicleTypes::MavCmdAckHandlerInfo_t handlerInfo;
    handlerInfo.resultHandler = &PX4FirmwarePlugin::_pauseVehicleThenChangeAltResultHandler;
    handlerInfo.resultHandlerData = data;
    // Error display is off for this command because the handler reports a failed pause itself;
    // otherwise the user could be told twice.
    _sendReposition(vehicle, false, false, NAN, NAN, NAN, NAN, &handlerInfo);
}

// Gets its context only through the untyped pointer, which must be the record set in
// guidedModeChangeAltitude(). The failure code merely selects the debug text; the acknowledgement
// result decides what happens next.
void PX4FirmwarePlugin::_pauseVehicleThenChangeAltResultHandler(void *resultHandlerData, int compId,
                                                                const mavlink_command_ack_t &ack,
                                                                VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    auto *data = static_cast<PauseThenChangeAltitudeData *>(resultHandlerData);
    if (ack.result != MAV_RESULT_ACCEPTED) {
        switch (failureCode) {
        case VehicleTypes::CommandResultOnly:
            qCDebug(PX4FirmwarePluginLog) << QStringLiteral("MAV_CMD_DO_REPOSITION error(%1)").arg(ack.result);
            break;
        case VehicleTypes::NoResponseToCommand:
            qCDebug(PX4FirmwarePluginLog) << "MAV_CMD_DO_REPOSITION no response from vehicle";
            break;
        case VehicleTypes::DuplicateCommand:
            qCDebug(PX4FirmwarePluginLog)
                << "Internal Error: MAV_CMD_DO_REPOSITION could not be sent due to duplicate command";
            break;
        }
    }
    // Called on failure too, since that is where the user is told and the record is freed.
    data->plugin->_changeAltitudeAfterPause(data, ack.result == MAV_RESULT_ACCEPTED);
}

// The last step of an altitude change. Only the altitude is given, so position and heading stay as
// they are.
void PX4FirmwarePlugin::_changeAltitudeAfterPause(PauseThenChangeAltitudeData *data, bool pauseSucceeded)
{
    if (pauseSucceeded) {
        _sendReposition(data->vehicle, false, true, NAN, NAN, NAN, float(data->newAMSLAlt));
    } else {
        showAppMessage(tr("Unable to pause vehicle."));
    }
    // Ends the record's life, so callers must not touch it after this call. Deleting it also
    // removes it from the vehicle's children, so the vehicle won't delete it again.
    delete data;
}

// Turns the vehicle toward a coordinate without moving it: only the heading field is filled in.
void PX4FirmwarePlugin::guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord)
{
    if (!isCapable(vehicle, CapabilityChangeHeading)) {
        showAppMessage(tr("Vehicle does not support guided rotate"));
        return;
    }
    // azimuthTo() gives degrees clockwise from north, while the command takes radians. A point due
    // east is 90 degrees and is sent as about 1.571.
    const double heading = vehicle->coordinate().azimuthTo(headingCoord) * kDegreesToRadians;
    _sendReposition(vehicle, false, true, float(heading), NAN, NAN, NAN);
}

// The leading 1 selects ground speed in MAV_CMD_DO_CHANGE_SPEED, and the -1 after the speed leaves
// the throttle unchanged.
void PX4FirmwarePlugin::guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed)
{
    vehicle->mavCommandQueue()->sendWorker(false, true, nullptr, vehicle->defaultComponentId(),
                                           MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_GLOBAL, 1.0f, float(groundspeed),
                                           -1.0f, NAN, NAN, NAN, NAN);
}

// Same command as for ground speed, but the leading 0 selects airspeed. Mixing up the two would
// apply the number to the wrong kind of speed.
void PX4FirmwarePlugin::guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeed)
{
    vehicle->mavCommandQueue()->sendWorker(false, true, nullptr, vehicle->defaultComponentId(),
                                           MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_GLOBAL, 0.0f, float(airspeed), -1.0f,
                                           0.0f, NAN, NAN, NAN);
}

// Runs two waits in sequence: first for the flight mode, then for arming. It returns before either
// has finished, and at most one message is shown, for the step that failed.
void PX4FirmwarePlugin::_modeThenArm(Vehicle *vehicle, const QString &flightMode, const QString &failedMode,
                                     const QString &failedArming)
{
    // The texts are captured by value because the caller's strings are gone by the time this runs.
    _setFlightModeAndWait(vehicle, flightMode, [this, vehicle, failedMode, failedArming](bool modeReached) {
        // Stopping here keeps the vehicle from being armed in a mode other than the one asked for.
        if (!modeReached) {
            showAppMessage(failedMode);
            return;
        }
        _armAndWait(vehicle, [failedArming](bool armed, const QString &refusal) {
            if (!armed) {
                // A reason given for the refusal is added after the general text; without one, the
                // general text stands alone.
                showAppMessage(refusal.isEmpty() ? failedArming : failedArming + QLatin1Char(' ') + refusal);
            }
        });
    });
}

// Unlike guidedModeTakeoff(), this sends no altitude: it switches to the takeoff mode and then
// arms.
void PX4FirmwarePlugin::startTakeoff(Vehicle *vehicle)
{
    const QString mode = takeoffFlightMode();
    _modeThenArm(vehicle, mode, tr("Unable to start takeoff: Vehicle not changing to %1 flight mode.").arg(mode),
                 tr("Unable to start takeoff: Vehicle rejected arming."));
}

// Takes the same path as startTakeoff(), with the mission mode and its own messages.
void PX4FirmwarePlugin::startMission(Vehicle *vehicle)
{
    const QString mode = missionFlightMode();
    _modeThenArm(vehicle, mode, tr("Unable to start mission: Vehicle not changing to %1 flight mode.").arg(mode),
                 tr("Unable to start mission: Vehicle rejected arming."));
}

// ---- Speed limits -------------------------------------------------------------------------

double PX4FirmwarePlugin::maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const
{
    // NaN when the parameter is missing; multirotorSpeedLimitsAvailable() tests for the same name.
    return _parameterValue(vehicle, QStringLiteral("MPC_XY_VEL_MAX"));
}

double PX4FirmwarePlugin::maximumEquivalentAirspeed(Vehicle *vehicle) const
{
    return _parameterValue(vehicle, QStringLiteral("FW_AIRSPD_MAX"));
}

double PX4FirmwarePlugin::minimumEquivalentAirspeed(Vehicle *vehicle) const
{
    return _parameterValue(vehicle, QStringLiteral("FW_AIRSPD_MIN"));
}

// The name must stay the same as in maximumHorizontalSpeedMultirotorMetersSecond(), or a true
// answer here could still be followed by NaN there.
bool PX4FirmwarePlugin::multirotorSpeedLimitsAvailable(Vehicle *vehicle) const
{
    return _parameterExists(vehicle, QStringLiteral("MPC_XY_VEL_MAX"));
}

bool PX4FirmwarePlugin::fixedWingAirSpeedLimitsAvailable(Vehicle *vehicle) const
{
    // Both ends of the range are required, so a true answer means that neither airspeed getter
    // returns NaN for want of its parameter.
    return _parameterExists(vehicle, QStringLiteral("FW_AIRSPD_MIN")) &&
           _parameterExists(vehicle, QStringLiteral("FW_AIRSPD_MAX"));
}
