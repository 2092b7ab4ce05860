/*
 * Adapts ArduPilot vehicles to what the rest of the program expects of a firmware. Messages from
 * the vehicle are rewritten before use, mostly parameter values and signal strengths, and
 * parameter writes are converted back on their way out; both depend on a table that heartbeats
 * fill, telling which components run ArduPilot. Guided actions check the vehicle's state, then
 * chain mode change, arming and command through callbacks, so they return before the vehicle has
 * acted. Per-vehicle instance data remembers when key streams were last seen and whether
 * reposition commands work, and it exists once initializeStreamRates has run for that vehicle.
 */
#include "APMFirmwarePlugin.h"

#include "AutoPilotPlugins/APM/APMAutoPilotPlugin.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/APM/APMFirmwarePluginInstanceData.h"
#include "FirmwarePlugin/APM/APMOfflineParamsHeader.h"
#include "FirmwarePlugin/APM/APMParameterMetaData.h"
#include "FirmwarePlugin/APM/APMReencodeChannel.h"
#include "FirmwarePlugin/APM/APMStatusTextSpeech.h"
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduPlaneFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduRoverFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduSubFirmwarePlugin.h"
#include "Settings/APMMavlinkStreamRateSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "MissionManager/MissionManager.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_battery_status.h"
#include "mavlink_msg_extended_sys_state.h"
#include "mavlink_msg_global_position_int.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_home_position.h"
#include "mavlink_msg_param_set.h"
#include "mavlink_msg_param_value.h"
#include "mavlink_msg_rc_channels.h"
#include "mavlink_msg_rc_channels_raw.h"
#include "mavlink_msg_set_position_target_local_ned.h"
#include "mavlink_msg_statustext.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpSocket>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <cstring>
#include <limits>

OBK_LOGGING_CATEGORY(APMFirmwarePluginLog, "FirmwarePlugin.APMFirmwarePlugin")

namespace {

// These numbers serve twice: as custom modes in the basic mode table, and as the common ids that
// _customModeForCommonMode translates into the number a given vehicle type uses.
constexpr uint32_t commonAutoMode = 3;
constexpr uint32_t commonGuidedMode = 4;
constexpr uint32_t commonRtlMode = 6;
constexpr uint32_t commonSmartRtlMode = 21;

constexpr int udpBridgeComponent = MAV_COMP_ID_UDP_BRIDGE;
constexpr double defaultMinimumTakeoffMeters = 3.048; // 10 ft
constexpr int streamLossSecs = 10;
constexpr int defaultComponent = -1; // the parameter manager's name for the vehicle's default component

// Compared as a whole with the stored video source, so it has to stay identical to the text that
// the setting holds and must not be translated.
const char *const videoControllerSource = "3DR Solo (requires restart)";

// Started while the program loads: the follow-me report's time since start.
const QElapsedTimer processStart = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();

QString defaultLatestVersionBaseUrl()
{
    return QStringLiteral("https://firmware.ardupilot.org");
}

// Hands out a reference to one string shared by all plugin instances. The setter writes through
// it, and later calls of _getLatestVersionFileUrl use the new base.
QString &latestVersionBase()
{
    static QString base = defaultLatestVersionBaseUrl();
    return base;
}

double factValue(Vehicle *vehicle, const char *name)
{
    // A missing fact gives NaN, the same as a fact that holds NaN, so callers need one std::isnan
    // test to cover both "not there" and "not known yet".
    const Fact *fact = vehicle->getFact(QString::fromLatin1(name));
    return fact ? fact->rawValue().toDouble() : std::numeric_limits<double>::quiet_NaN();
}

OBKMAVLink::VehicleClass_t classOf(const Vehicle *vehicle)
{
    return OBKMAVLink::vehicleClass(vehicle->vehicleType());
}

// ArduPilot's float-carried value to MAVLink's byte-wise form, in place.
void toByteWise(float &paramValue, uint8_t paramType)
{
    // The integer's bytes are laid into the float's four bytes, low byte first, with unused bytes
    // zero. A UINT16 that arrives as 300.0 becomes 2C 01 00 00, and an INT8 of -1.0 becomes FF 00
    // 00 00. After this the float must no longer be read as a number, only as a container of
    // bytes.
    const float v = paramValue;
    uint8_t bytes[4] = {};
    switch (paramType) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_INT8: {
        const int32_t i = int32_t(v);
        bytes[0] = uint8_t(i & 0xFF);
        break;
    }
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_INT16: {
        const int32_t i = int32_t(v);
        bytes[0] = uint8_t(i & 0xFF);
        bytes[1] = uint8_t((i >> 8) & 0xFF);
        break;
    }
    case MAV_PARAM_TYPE_UINT32: {
        // The detour through int64_t keeps negative input defined: -1.0 becomes 0xFFFFFFFF, while
        // converting a negative float straight to an unsigned type is undefined in C++.
        const uint32_t u = uint32_t(int64_t(v));
        std::memcpy(bytes, &u, 4);
        break;
    }
    case MAV_PARAM_TYPE_INT32: {
        const int32_t i = int32_t(v);
        std::memcpy(bytes, &i, 4);
        break;
    }
    case MAV_PARAM_TYPE_REAL32:
        return;
    default:
        // An unknown type is logged and the value stays as it came, so the caller still sends the
        // message on.
        qCCritical(APMFirmwarePluginLog) << "Invalid/Unsupported data type used in parameter:" << paramType;
        return;
    }
    std::memcpy(&paramValue, bytes, 4);
}

// MAVLink's byte-wise form back to the float ArduPilot expects, in place.
void toArduPilotFloat(float &paramValue, uint8_t paramType)
{
    // The bytes are copied out first because the cases below overwrite the same float. This is the
    // inverse of toByteWise: the INT16 bytes FE FF join to 0xFFFE, which read as signed is -2, and
    // the result is -2.0.
    uint8_t b[4];
    std::memcpy(b, &paramValue, 4);
    switch (paramType) {
    case MAV_PARAM_TYPE_UINT8:
        paramValue = float(b[0]);
        break;
    case MAV_PARAM_TYPE_INT8:
        paramValue = float(int8_t(b[0]));
        break;
    case MAV_PARAM_TYPE_UINT16:
        paramValue = float(uint16_t(b[0] | (b[1] << 8)));
        break;
    case MAV_PARAM_TYPE_INT16:
        paramValue = float(int16_t(uint16_t(b[0] | (b[1] << 8))));
        break;
    case MAV_PARAM_TYPE_UINT32: {
        uint32_t u;
        std::memcpy(&u, b, 4);
        // A float holds whole numbers exactly only up to 16777216. Above that the conversion
        // rounds, so 16777217 goes out as 16777216; the same holds for the signed case below.
        paramValue = float(u);
        break;
    }
    case MAV_PARAM_TYPE_INT32: {
        int32_t i;
        std::memcpy(&i, b, 4);
        paramValue = float(i);
        break;
    }
    case MAV_PARAM_TYPE_REAL32:
        break;
    default:
        qCCritical(APMFirmwarePluginLog) << "Invalid/Unsupported data type used in parameter:" << paramType;
        break;
    }
}

// The built-in metadata resources by class name: version -> resource path.
const QMap<QString, QMap<QVersionNumber, QString>> &metaDataResources()
{
    // Built on first use and kept. A file named APMParameterFactMetaData.Copter.4.5.json would be
    // entered under "Copter" with version 4.5; names that do not fit the pattern are skipped.
    // Versions are compared as numbers, so 4.10 sorts after 4.9, and metaDataResourceFor relies on
    // that order.
    static const QMap<QString, QMap<QVersionNumber, QString>> resources = [] {
        QMap<QString, QMap<QVersionNumber, QString>> found;
        static const QRegularExpression nameRe(
            QStringLiteral("^APMParameterFactMetaData\\.([A-Za-z]+)\\.([0-9]+)\\.([0-9]+)\\.json$"));
        const QDir dir(QStringLiteral(":/FirmwarePlugin/APM"));
        for (const QString &name : dir.entryList(QDir::Files)) {
            const QRegularExpressionMatch m = nameRe.match(name);
            if (m.hasMatch()) {
                found[m.captured(1)].insert(QVersionNumber(m.captured(2).toInt(), m.captured(3).toInt()),
                                            dir.filePath(name));
            }
        }
        return found;
    }();
    return resources;
}

QString vehicleClassName(OBKMAVLink::VehicleClass_t vehicleClass)
{
    // VTOL shares the Plane name, so it also shares the Plane metadata. Classes without a name of
    // their own give an empty string, which the caller must treat as "no metadata".
    switch (vehicleClass) {
    case OBKMAVLink::VehicleClassFixedWing:
    case OBKMAVLink::VehicleClassVTOL:
        return QStringLiteral("Plane");
    case OBKMAVLink::VehicleClassMultiRotor:
        return QStringLiteral("Copter");
    case OBKMAVLink::VehicleClassRoverBoat:
        return QStringLiteral("Rover");
    case OBKMAVLink::VehicleClassSub:
        return QStringLiteral("Sub");
    default:
        return QString();
    }
}

// Packs `msg` again on `channel` with the given sender; the payload stays as decoded into it.
template <typename T, typename Encode>
void repack(uint8_t channel, mavlink_message_t *message, const T &decoded, Encode encode)
{
    // The sender's ids are taken from the message before encoding overwrites its header, so the
    // result still carries the original sender. Encoding also uses up a sequence number of the
    // channel, which is why callers hold the mutex that belongs to that channel around this call.
    const uint8_t sysid = message->sysid;
    const uint8_t compid = message->compid;
    encode(sysid, compid, channel, message, &decoded);
}

} // namespace

APMFirmwarePlugin::APMFirmwarePlugin(QObject *parent)
    : FirmwarePlugin(parent)
    , _guidedFlightModeName(tr("Guided"))
    , _rtlFlightModeName(tr("RTL"))
    , _smartRtlFlightModeName(tr("Smart RTL"))
    , _autoFlightModeName(tr("Auto"))
{
    // Keyed by custom mode, this table answers flightMode() and _modeNameForCommonMode(). It uses
    // the name members, so those must be set first, as the initializer list does.
    _modeEnumToString = {
        {commonGuidedMode, _guidedFlightModeName},
        {commonRtlMode, _rtlFlightModeName},
        {commonSmartRtlMode, _smartRtlFlightModeName},
        {commonAutoMode, _autoFlightModeName},
    };

    // Built once, with the names of the first plugin created, and then shared by later ones. The
    // local copy made below is what _updateFlightModeList gets, so the shared list keeps its
    // content whatever happens to the copy.
    static const FlightModeList commonModes = [this] {
        FlightModeList modes;
        const QPair<QString, uint32_t> entries[] = {
            {_guidedFlightModeName, commonGuidedMode},
            {_rtlFlightModeName, commonRtlMode},
            {_smartRtlFlightModeName, commonSmartRtlMode},
            {_autoFlightModeName, commonAutoMode},
        };
        for (const auto &[name, custom] : entries) {
            FirmwareFlightMode mode;
            mode.modeName = name;
            mode.customMode = custom;
            mode.canBeSet = true;
            mode.advanced = true;
            mode.fixedWing = false;
            mode.multiRotor = true;
            modes.append(mode);
        }
        return modes;
    }();
    FlightModeList modes = commonModes;
    _updateFlightModeList(modes);
}

APMFirmwarePlugin::~APMFirmwarePlugin() = default;

// ---- Identity, modes, capabilities ----------------------------------------------------------

AutoPilotPlugin *APMFirmwarePlugin::autopilotPlugin(Vehicle *vehicle)
{
    // The check runs at each change of parameter readiness from now on. The plugin is the
    // receiver, so Qt drops the connection when the plugin is destroyed.
    auto *plugin = new APMAutoPilotPlugin(vehicle, vehicle);
    (void)connect(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged, plugin,
                  &APMAutoPilotPlugin::_checkForBadCubeBlack);
    return plugin;
}

void APMFirmwarePlugin::initializeVehicle(Vehicle *vehicle)
{
    // An offline vehicle has no link to ask, so its firmware version comes from the header of its
    // parameter file; a vehicle type of 0 there leaves the version untouched. A real vehicle gets
    // its streams requested instead, which also creates the instance data that later message
    // handling looks up.
    if (vehicle->isOfflineEditingVehicle()) {
        const APMOfflineParamsHeader header = APMOfflineParamsHeader::read(offlineEditingParamFile(vehicle));
        if (header.vehicleType != 0) {
            // A missing part of the version counts as 0; the word after it changes nothing.
            vehicle->setFirmwareVersion(header.version.majorVersion(), header.version.minorVersion(),
                                        header.version.microVersion(), FIRMWARE_VERSION_TYPE_OFFICIAL);
        }
    } else {
        initializeStreamRates(vehicle);
    }
    _connectVideoController();
}

bool APMFirmwarePlugin::isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const
{
    // Each class has a mask of what it can do, and the request passes only if all its bits are in
    // the mask. A request of 0x50 against 0xB7 leaves 0x10, which differs from 0x50, so the answer
    // is false. An empty request is true for any vehicle. A new capability bit has to be added to
    // the mask of each class that supports it.
    uint32_t mask = 0;
    switch (classOf(vehicle)) {
    case OBKMAVLink::VehicleClassFixedWing:
        mask = 0x37;
        break;
    case OBKMAVLink::VehicleClassMultiRotor:
        mask = 0xF7;
        break;
    case OBKMAVLink::VehicleClassVTOL:
        mask = 0xB7;
        break;
    case OBKMAVLink::VehicleClassSub:
        mask = 0x67;
        break;
    default:
        mask = 0x27;
        break;
    }
    return (uint32_t(capabilities) & mask) == uint32_t(capabilities);
}

QStringList APMFirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    QStringList names;
    // Modes that cannot be set are left out here, though flightMode() can still name them when the
    // vehicle reports one.
    for (const FirmwareFlightMode &mode : _flightModeList) {
        if (mode.canBeSet) {
            names.append(mode.modeName);
        }
    }
    return names;
}

QString APMFirmwarePlugin::flightMode(uint8_t baseMode, uint32_t customMode) const
{
    // The custom number has a meaning only when the base mode flag says so. Without the flag, or
    // with a number missing from the table, the result is the fixed text "Unknown", which is not
    // translated.
    if ((baseMode & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED) && _modeEnumToString.contains(customMode)) {
        return _modeEnumToString.value(customMode);
    }
    return QStringLiteral("Unknown");
}

bool APMFirmwarePlugin::setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
{
    *baseMode = 0;
    *customMode = 0;
    // The comparison ignores case and the first match wins. Both outputs were zeroed above, so a
    // caller that ignores a false result finds 0 and 0 rather than leftovers.
    for (const FirmwareFlightMode &mode : _flightModeList) {
        if (flightMode.compare(mode.modeName, Qt::CaseInsensitive) == 0) {
            *baseMode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
            *customMode = mode.customMode;
            return true;
        }
    }
    qCWarning(APMFirmwarePluginLog) << "Unknown flight Mode" << flightMode;
    return false;
}

QString APMFirmwarePlugin::_modeNameForCommonMode(uint32_t commonMode, const QString &fallback) const
{
    // Two steps: the common id becomes this vehicle type's custom mode, and that number is looked
    // up in the table. If the table lacks it, the fallback name is returned, so the mode methods
    // below still give a name.
    const uint32_t custom = _customModeForCommonMode(commonMode);
    return _modeEnumToString.value(custom, fallback);
}

QString APMFirmwarePlugin::missionFlightMode() const
{
    return _modeNameForCommonMode(commonAutoMode, _autoFlightModeName);
}

QString APMFirmwarePlugin::rtlFlightMode() const
{
    return _modeNameForCommonMode(commonRtlMode, _rtlFlightModeName);
}

QString APMFirmwarePlugin::smartRTLFlightMode() const
{
    return _modeNameForCommonMode(commonSmartRtlMode, _smartRtlFlightModeName);
}

QString APMFirmwarePlugin::guidedFlightMode() const
{
    return _modeNameForCommonMode(commonGuidedMode, _guidedFlightModeName);
}

bool APMFirmwarePlugin::isGuidedMode(const Vehicle *vehicle) const
{
    // Compares displayed names, not numbers, so it holds only while the vehicle's mode text and
    // guidedFlightMode() come from the same names.
    return vehicle->flightMode() == guidedFlightMode();
}

QList<MAV_CMD> APMFirmwarePlugin::supportedMissionCommands(OBKMAVLink::VehicleClass_t vehicleClass) const
{
    static const int common[] = {16,  17,  18,  19,  20,  30,  31,  82,   92,  93,   112,  114,  115,
                                 176, 177, 178, 179, 181, 182, 183, 184,  189, 201,  202,  203,  205,
                                 1000, 206, 2000, 2001, 2500, 2501, 207, 208, 210, 211, 222, 212};
    // The list is built anew at each call, so a change of the condition gate setting shows at the
    // next call. Classes that reach the default branch, such as rover and sub, get the common
    // commands alone.
    QList<MAV_CMD> commands;
    for (int command : common) {
        commands.append(MAV_CMD(command));
    }
    switch (vehicleClass) {
    case OBKMAVLink::VehicleClassGeneric:
    case OBKMAVLink::VehicleClassVTOL:
        commands << MAV_CMD(84) << MAV_CMD(85) << MAV_CMD(3000) << MAV_CMD(21) << MAV_CMD(22);
        break;
    case OBKMAVLink::VehicleClassFixedWing:
    case OBKMAVLink::VehicleClassMultiRotor:
        commands << MAV_CMD(21) << MAV_CMD(22);
        break;
    default:
        break;
    }
    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->planViewSettings() && settings->planViewSettings()->useConditionGate()->rawValue().toBool()) {
        commands << MAV_CMD(4501);
    }
    return commands;
}

QString APMFirmwarePlugin::missionCommandOverrides(OBKMAVLink::VehicleClass_t vehicleClass) const
{
    switch (vehicleClass) {
    case OBKMAVLink::VehicleClassGeneric:
        return QStringLiteral(":/json/APM-MavCmdInfoCommon.json");
    case OBKMAVLink::VehicleClassFixedWing:
        return QStringLiteral(":/json/APM-MavCmdInfoFixedWing.json");
    case OBKMAVLink::VehicleClassMultiRotor:
        return QStringLiteral(":/json/APM-MavCmdInfoMultiRotor.json");
    case OBKMAVLink::VehicleClassRoverBoat:
        return QStringLiteral(":/json/APM-MavCmdInfoRover.json");
    case OBKMAVLink::VehicleClassSub:
        return QStringLiteral(":/json/APM-MavCmdInfoSub.json");
    case OBKMAVLink::VehicleClassVTOL:
        return QStringLiteral(":/json/APM-MavCmdInfoVTOL.json");
    default:
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t:"
                                        << vehicleClass;
        return QString();
    }
}

const QVariantList &APMFirmwarePlugin::toolIndicators(const Vehicle *vehicle)
{
    // Filled at the first call and returned as it is afterwards, whichever vehicle is passed.
    // Entries must therefore suit all vehicles of this plugin. The caller gets a reference to the
    // member, not a list of its own.
    if (_toolIndicatorsCache.isEmpty()) {
        _toolIndicatorsCache = FirmwarePlugin::toolIndicators(vehicle);
        _toolIndicatorsCache.append(QVariant::fromValue(
            QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMSupportForwardingIndicator.qml"))));
    }
    return _toolIndicatorsCache;
}

QVariant APMFirmwarePlugin::expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const
{
    // An invalid QVariant means there is no special page for that indicator. The flight mode page
    // is for multirotors alone, so a VTOL gets none here.
    if (indicatorName == QLatin1String("Battery")) {
        return QVariant::fromValue(QUrl(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMBatteryIndicator.qml")));
    }
    if (indicatorName == QLatin1String("FlightMode") && classOf(vehicle) == OBKMAVLink::VehicleClassMultiRotor) {
        return QVariant::fromValue(
            QUrl(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMFlightModeIndicator.qml")));
    }
    if (indicatorName == QLatin1String("MainStatus")) {
        return QVariant::fromValue(
            QUrl(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMMainStatusIndicator.qml")));
    }
    return QVariant();
}

QString APMFirmwarePlugin::metaDataResourceFor(const QString &className, int majorVersion, int minorVersion)
{
    const auto classIt = metaDataResources().constFind(className);
    if (classIt == metaDataResources().constEnd() || classIt->isEmpty()) {
        return QString();
    }
    // With files for 4.3 and 4.5, a vehicle on 4.4 gets 4.3 and one on 4.6 gets 4.5. A vehicle
    // older than all files, say 3.6, gets the oldest, 4.3. The result is empty only when the class
    // has no files at all.
    const QVersionNumber vehicleVersion(majorVersion, minorVersion);
    QString best;
    for (auto it = classIt->constBegin(); it != classIt->constEnd(); ++it) {
        if (it.key() <= vehicleVersion) {
            best = it.value(); // ascending: the last one not above the vehicle's wins
        }
    }
    return best.isEmpty() ? classIt->constBegin().value() : best;
}

QString APMFirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    const QString className = vehicleClassName(classOf(vehicle));
    if (className.isEmpty()) {
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_internalParameterMetaDataFile called with bad VehicleClass_t:"
                                        << classOf(vehicle);
        return QString();
    }
    const QString file =
        metaDataResourceFor(className, vehicle->firmwareMajorVersion(), vehicle->firmwareMinorVersion());
    if (file.isEmpty()) {
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_internalParameterMetaDataFile Meta Data File Not Found";
    }
    return file;
}

ParameterMetaData *APMFirmwarePlugin::_createParameterMetaData()
{
    return new APMParameterMetaData(this);
}

QString APMFirmwarePlugin::getHobbsMeter(Vehicle *vehicle) const
{
    // Stays 0 when the vehicle lacks the parameter, which prints as 0000:00:00. A value of 3725
    // seconds prints as 0001:02:05. Four digits are the least for the hours, and longer counts
    // simply widen the text.
    uint64_t seconds = 0;
    ParameterManager *parameters = vehicle->parameterManager();
    const QString name = QStringLiteral("STAT_FLTTIME");
    if (parameters && parameters->parameterExists(defaultComponent, name)) {
        seconds = parameters->getParameter(defaultComponent, name)->rawValue().toULongLong();
    }
    const QString text = QString::asprintf("%04llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
                                           (unsigned long long)((seconds % 3600) / 60),
                                           (unsigned long long)(seconds % 60));
    qCDebug(APMFirmwarePluginLog) << "Hobbs Meter raw Ardupilot(s):" << "(" << seconds << ")";
    qCDebug(APMFirmwarePluginLog) << "Hobbs Meter string:" << text;
    return text;
}

void APMFirmwarePlugin::setLatestVersionBaseUrl(const QString &baseUrl)
{
    // An empty string brings back the default, so a caller can undo an override without knowing
    // the default.
    latestVersionBase() = baseUrl.isEmpty() ? defaultLatestVersionBaseUrl() : baseUrl;
}

QString APMFirmwarePlugin::latestVersionBaseUrl()
{
    return latestVersionBase();
}

QString APMFirmwarePlugin::_getLatestVersionFileUrl(Vehicle *vehicle) const
{
    // The folder name follows the type of the vehicle's firmware plugin, not its vehicle class. A
    // plugin of none of the four types gives an empty URL.
    QString kind;
    const FirmwarePlugin *plugin = vehicle->firmwarePlugin();
    if (qobject_cast<const ArduPlaneFirmwarePlugin *>(plugin)) {
        kind = QStringLiteral("Plane");
    } else if (qobject_cast<const ArduRoverFirmwarePlugin *>(plugin)) {
        kind = QStringLiteral("Rover");
    } else if (qobject_cast<const ArduSubFirmwarePlugin *>(plugin)) {
        kind = QStringLiteral("Sub");
    } else if (qobject_cast<const ArduCopterFirmwarePlugin *>(plugin)) {
        kind = QStringLiteral("Copter");
    } else {
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_getLatestVersionFileUrl Unknown vehicle firmware type"
                                        << vehicle->vehicleType();
        return QString();
    }
    // The appended path starts with a slash, so the base should not end with one.
    return latestVersionBase() + QStringLiteral("/%1/stable/Pixhawk1/git-version.txt").arg(kind);
}

// ---- Parameters read by the guided actions --------------------------------------------------

double APMFirmwarePlugin::_parameterValue(Vehicle *vehicle, const QString &name)
{
    // The one place where the methods below read vehicle parameters. A missing parameter or
    // manager gives NaN, which passes through their arithmetic unchanged, so they can scale first
    // and test afterwards.
    ParameterManager *parameters = vehicle->parameterManager();
    if (!parameters || !parameters->parameterExists(defaultComponent, name)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return parameters->getParameter(defaultComponent, name)->rawValue().toDouble();
}

double APMFirmwarePlugin::minimumTakeoffAltitudeMeters(Vehicle *vehicle) const
{
    // Sources are tried in order: the height in metres, the older one in centimetres, for a VTOL
    // also Q_RTL_ALT, and last the default. An older value of 250 gives 2.5 m. When that parameter
    // is missing, NaN divided by 100 is still NaN and the search goes on. VTOL parameters carry
    // the Q_ prefix.
    const bool vtol = classOf(vehicle) == OBKMAVLink::VehicleClassVTOL;
    const QString prefix = vtol ? QStringLiteral("Q_") : QString();
    double value = _parameterValue(vehicle, QStringLiteral("noremap.%1PILOT_TKO_ALT_M").arg(prefix));
    const bool found = !std::isnan(value);
    if (!found) {
        const double centimetres = _parameterValue(vehicle, QStringLiteral("noremap.%1PILOT_TKOFF_ALT").arg(prefix));
        value = centimetres / 100.0;
        if (std::isnan(value) && vtol) {
            value = _parameterValue(vehicle, QStringLiteral("Q_RTL_ALT"));
        }
        if (std::isnan(value)) {
            value = defaultMinimumTakeoffMeters;
        }
    }
    // A height of 0 counts as not set. The default replaces it, or a takeoff could be sent with a
    // target of 0 m.
    return value == 0.0 ? defaultMinimumTakeoffMeters : value;
}

bool APMFirmwarePlugin::multirotorSpeedLimitsAvailable(Vehicle *vehicle) const
{
    return !std::isnan(_parameterValue(vehicle, QStringLiteral("noremap.WP_SPD"))) ||
           !std::isnan(_parameterValue(vehicle, QStringLiteral("noremap.WPNAV_SPEED")));
}

double APMFirmwarePlugin::maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const
{
    // The newer parameter is in metres per second and wins if present. The older one is in
    // centimetres per second, so 1000 gives 10 m/s. With neither the result is NaN, so callers
    // should ask multirotorSpeedLimitsAvailable first.
    const double metres = _parameterValue(vehicle, QStringLiteral("noremap.WP_SPD"));
    if (!std::isnan(metres)) {
        return metres;
    }
    return _parameterValue(vehicle, QStringLiteral("noremap.WPNAV_SPEED")) * 0.01;
}

bool APMFirmwarePlugin::fixedWingAirSpeedLimitsAvailable(Vehicle *vehicle) const
{
    // Both ends of the range must be known; one alone does not count as available.
    return !std::isnan(minimumEquivalentAirspeed(vehicle)) && !std::isnan(maximumEquivalentAirspeed(vehicle));
}

double APMFirmwarePlugin::maximumEquivalentAirspeed(Vehicle *vehicle) const
{
    return _parameterValue(vehicle, QStringLiteral("AIRSPEED_MAX"));
}

double APMFirmwarePlugin::minimumEquivalentAirspeed(Vehicle *vehicle) const
{
    return _parameterValue(vehicle, QStringLiteral("AIRSPEED_MIN"));
}

bool APMFirmwarePlugin::hasGripper(const Vehicle *vehicle) const
{
    const double value = _parameterValue(const_cast<Vehicle *>(vehicle), QStringLiteral("GRIP_ENABLE"));
    // NaN has to be ruled out before the cast, because converting NaN to int is undefined. The
    // const_cast above is needed only because _parameterValue takes a non-const vehicle.
    return !std::isnan(value) && int(value) == 1;
}

// ---- Guided actions -------------------------------------------------------------------------
// Mode changes and arming chain the asynchronous waits: same order and limits as a blocking
// wait, without a nested event loop.

void APMFirmwarePlugin::setGuidedMode(Vehicle *vehicle, bool guidedMode)
{
    // Leaving guided mode means switching to the pause mode. The empty callback drops the outcome,
    // so a caller that needs to know whether the mode was reached must use _setFlightModeAndWait
    // itself.
    if (guidedMode) {
        _setFlightModeAndWait(vehicle, guidedFlightMode(), [](bool) {});
    } else {
        pauseVehicle(vehicle);
    }
}

void APMFirmwarePlugin::pauseVehicle(Vehicle *vehicle)
{
    _setFlightModeAndWait(vehicle, pauseFlightMode(), [](bool) {});
}

void APMFirmwarePlugin::guidedModeRTL(Vehicle *vehicle, bool smartRTL)
{
    _setFlightModeAndWait(vehicle, smartRTL ? smartRTLFlightMode() : rtlFlightMode(), [](bool) {});
}

void APMFirmwarePlugin::guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative)
{
    const OBKMAVLink::VehicleClass_t vehicleClass = classOf(vehicle);
    if (vehicleClass != OBKMAVLink::VehicleClassMultiRotor && vehicleClass != OBKMAVLink::VehicleClassVTOL) {
        showAppMessage(tr("Vehicle does not support guided takeoff"));
        return;
    }
    // The altitude itself is not used below. Its presence serves as the sign that the vehicle
    // knows its position.
    if (std::isnan(factValue(vehicle, "altitudeAMSL"))) {
        showAppMessage(tr("Unable to takeoff, vehicle position not known."));
        return;
    }
    const double minimum = minimumTakeoffAltitudeMeters(vehicle);
    // The request is raised to the vehicle's minimum, and NaN also falls back to it. With a
    // minimum of 3.048 m a request of 2 m becomes 3.048 m, while 10 m stays 10 m.
    const double target = (!std::isnan(altitudeRelative) && altitudeRelative > minimum) ? altitudeRelative : minimum;

    // The steps are nested because each may start only after the one before has succeeded: Guided
    // mode, then arming, then the takeoff command. The lambdas hold the target by value, since
    // this method has returned by the time they run.
    _setFlightModeAndWait(vehicle, guidedFlightMode(), [this, vehicle, target](bool inGuided) {
        if (!inGuided) {
            showAppMessage(tr("Unable to takeoff: Vehicle failed to change to Guided mode."));
            return;
        }
        _armAndWait(vehicle, [vehicle, target](bool armed, const QString &refusal) {
            if (!armed) {
                showAppMessage(refusal.isEmpty() ? tr("Unable to takeoff: Vehicle failed to arm.")
                                                 : tr("Unable to takeoff: Vehicle refused to arm: %1").arg(refusal));
                return;
            }
            // The height goes in the seventh parameter of the command; the other six are unused
            // and 0.
            vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_NAV_TAKEOFF, true /* showError */, 0, 0,
                                     0, 0, 0, 0, float(target));
        });
    });
}

void APMFirmwarePlugin::startTakeoff(Vehicle *vehicle)
{
    if (vehicle->flying()) {
        showAppMessage(tr("Unable to start takeoff: Vehicle is already in the air."));
        return;
    }
    // A vehicle that is armed on the ground is left as it is, with no message.
    if (vehicle->armed()) {
        return;
    }
    _setFlightModeAndWait(vehicle, takeoffFlightMode(), [this, vehicle](bool inTakeoff) {
        if (!inTakeoff) {
            showAppMessage(tr("Unable to start takeoff: Vehicle failed to change to Takeoff mode."));
            return;
        }
        // No takeoff command follows arming; the takeoff mode entered before is what this action
        // relies on. Only a failure needs a reaction here.
        _armAndWait(vehicle, [](bool armed, const QString &refusal) {
            if (!armed) {
                showAppMessage(refusal.isEmpty()
                                   ? tr("Unable to start takeoff: Vehicle failed to arm.")
                                   : tr("Unable to start takeoff: Vehicle refused to arm: %1").arg(refusal));
            }
        });
    });
}

void APMFirmwarePlugin::startMission(Vehicle *vehicle)
{
    // In the air the mode change alone resumes the mission, so neither arming nor a start command
    // is sent.
    if (vehicle->flying()) {
        _setFlightModeAndWait(vehicle, missionFlightMode(), [](bool inAuto) {
            if (!inAuto) {
                showAppMessage(tr("Unable to start mission: Vehicle failed to change to Auto mode."));
            }
        });
        return;
    }
    if (vehicle->armed()) {
        _startMissionOnGround(vehicle);
        return;
    }
    // A disarmed fixed wing goes straight to Auto and is armed there. Other classes are armed in
    // Guided and get an explicit start command afterwards. The failure text is chosen here
    // together with the mode, so the two must be kept in step.
    const bool fixedWing = classOf(vehicle) == OBKMAVLink::VehicleClassFixedWing;
    const QString mode = fixedWing ? missionFlightMode() : guidedFlightMode();
    const QString failure = fixedWing ? tr("Unable to start mission: Vehicle failed to change to Auto mode.")
                                      : tr("Unable to start mission: Vehicle failed to change to Guided mode.");
    _setFlightModeAndWait(vehicle, mode, [this, vehicle, failure](bool inMode) {
        if (!inMode) {
            showAppMessage(failure);
            return;
        }
        _armAndWait(vehicle, [this, vehicle](bool armed, const QString &refusal) {
            if (!armed) {
                showAppMessage(refusal.isEmpty()
                                   ? tr("Unable to start mission: Vehicle failed to arm.")
                                   : tr("Unable to start mission: Vehicle refused to arm: %1").arg(refusal));
                return;
            }
            _startMissionOnGround(vehicle);
        });
    });
}

void APMFirmwarePlugin::_startMissionOnGround(Vehicle *vehicle)
{
    // On the path from a disarmed state a fixed wing was put into Auto before arming, so it needs
    // no start command. The other classes wait in Guided for this one.
    if (classOf(vehicle) != OBKMAVLink::VehicleClassFixedWing) {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_MISSION_START, true /* showError */);
    }
}

bool APMFirmwarePlugin::guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord,
                                               double forwardFlightLoiterRadius)
{
    const double altitudeRelative = factValue(vehicle, "altitudeRelative");
    if (std::isnan(altitudeRelative)) {
        showAppMessage(QStringLiteral("Unable to go to location, vehicle position not known."));
        return false;
    }

    APMFirmwarePluginInstanceData *instance = instanceData<APMFirmwarePluginInstanceData>(vehicle);
    // Support has three states: known to work, known not to work, and not known while both flags
    // are false. The reposition command is sent in the first and last state, and errors stay
    // hidden because a refusal is an expected answer to the first try.
    if (instance && (instance->repositionSupported || !instance->repositionUnsupported)) {
        // The sign of the radius carries the direction of the circle: 80 sends radius 80 with 0
        // for clockwise, -80 sends radius 80 with 1 for counter-clockwise, and 0 sends NaN to
        // leave the choice to the vehicle.
        const float radius = float(forwardFlightLoiterRadius);
        const float direction = (radius > 0.0F)   ? 0.0F
                                : (radius < 0.0F) ? 1.0F
                                                  : std::numeric_limits<float>::quiet_NaN();
        VehicleTypes::MavCmdAckHandlerInfo_t handler;
        handler.resultHandler = &APMFirmwarePlugin::_repositionResultHandler;
        handler.resultHandlerData = vehicle;
        vehicle->mavCommandQueue()->sendWorker(true /* commandInt */, false /* showError */, &handler,
                                               vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION, MAV_FRAME_GLOBAL,
                                               -1.0F, float(MAV_DO_REPOSITION_FLAGS_CHANGE_MODE), std::fabs(radius),
                                               direction, gotoCoord.latitude(), gotoCoord.longitude(),
                                               float(factValue(vehicle, "altitudeAMSL")));
    }
    // The result arrives later through the handler, so on a first try support is still unknown and
    // the code goes on to the older way as well. The vehicle moves then whether or not it knows
    // the command.
    if (instance && instance->repositionSupported) {
        return true;
    }

    setGuidedMode(vehicle, true);
    // The older way takes the height relative to home, whereas the reposition command above takes
    // it above sea level. Both use the vehicle's current height, so any altitude in gotoCoord is
    // ignored.
    QGeoCoordinate coordinate = gotoCoord;
    coordinate.setAltitude(altitudeRelative);
    return vehicle->missionManager()->writeArduPilotGuidedMissionItem(coordinate, false);
}

void APMFirmwarePlugin::_repositionResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                 VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    Q_UNUSED(failureCode)
    auto *vehicle = static_cast<Vehicle *>(resultHandlerData);
    APMFirmwarePluginInstanceData *instance = instanceData<APMFirmwarePluginInstanceData>(vehicle);
    // The first clear answer settles the matter for this vehicle. Later results, such as a
    // temporary refusal, must not overturn it.
    if (!instance || instance->repositionSupported || instance->repositionUnsupported) {
        return;
    }
    // A result that is neither accepted nor unsupported leaves both flags false, so the next goto
    // tries again.
    instance->repositionSupported = ack.result == MAV_RESULT_ACCEPTED;
    instance->repositionUnsupported = ack.result == MAV_RESULT_UNSUPPORTED;
}

void APMFirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    if (std::isnan(factValue(vehicle, "altitudeRelative"))) {
        showAppMessage(tr("Unable to change altitude, vehicle altitude not known."));
        return;
    }
    // Shared by both paths, with or without a pause first. Changes under 1 cm send nothing, yet
    // the pause still takes place if it was asked for.
    auto climb = [this, vehicle, altitudeChange] {
        if (std::fabs(altitudeChange) < 0.01) {
            return;
        }
        setGuidedMode(vehicle, true);
        // The axis points down, so a climb of 5 m is sent as -5.
        _sendSetPositionTargetLocalNed(vehicle, float(-altitudeChange));
    };
    if (!pauseVehicle) {
        climb();
        return;
    }
    _setFlightModeAndWait(vehicle, pauseFlightMode(), [climb](bool paused) {
        if (!paused) {
            showAppMessage(tr("Unable to pause vehicle."));
            return;
        }
        climb();
    });
}

void APMFirmwarePlugin::_sendSetPositionTargetLocalNed(Vehicle *vehicle, float down)
{
    const std::shared_ptr<LinkInterface> link = vehicle->primaryLink();
    if (!link) {
        return;
    }
    // The frame takes offsets from the current position, so x and y of 0 mean no sideways
    // movement. In the type mask a set bit tells the vehicle to ignore a field; 0xFFF8 leaves just
    // the three position bits clear, so the velocities, accelerations and yaw that follow have no
    // effect.
    mavlink_message_t message{};
    (void)mavlink_msg_set_position_target_local_ned_pack_chan(
        uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
        &message, 0, uint8_t(vehicle->id()), uint8_t(vehicle->defaultComponentId()), MAV_FRAME_LOCAL_OFFSET_NED,
        0xFFF8, 0.0F, 0.0F, down, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);
    (void)vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void APMFirmwarePlugin::guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord)
{
    if (!isCapable(vehicle, CapabilityChangeHeading)) {
        showAppMessage(tr("Vehicle does not support guided rotate"));
        return;
    }
    const float bearing = float(vehicle->coordinate().azimuthTo(headingCoord));
    // Brings the turn into the range -180 to 180, so the vehicle takes the shorter way. From
    // heading 350 to bearing 10 the difference is -340, which becomes 20 clockwise; from 10 to 350
    // it is 340, which becomes -20.
    float diff = bearing - float(factValue(vehicle, "heading"));
    if (diff < -180.0F) {
        diff += 360.0F;
    } else if (diff > 180.0F) {
        diff -= 360.0F;
    }
    double rate = _parameterValue(vehicle, QStringLiteral("ATC_RATE_Y_MAX"));
    // A missing rate parameter must not go out as NaN, so it is replaced by 0.
    if (std::isnan(rate)) {
        rate = 0.0;
    }
    // The command wants the size of the turn and its direction apart: the angle is sent without
    // its sign, and the third parameter is 1 for clockwise or -1. The final 1 marks the angle as
    // relative to the current heading.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_CONDITION_YAW, true /* showError */,
                             std::fabs(diff), float(rate), diff > 0.0F ? 1.0F : -1.0F, 1.0F);
}

void APMFirmwarePlugin::guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed)
{
    // The first parameter selects ground speed with 1, while the airspeed method below sends 0
    // there. A throttle of -1 means no change.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_CHANGE_SPEED, true /* showError */, 1.0F,
                             float(groundspeed), -1.0F, 0.0F, nan, nan, nan);
}

void APMFirmwarePlugin::guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeed)
{
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_CHANGE_SPEED, true /* showError */, 0.0F,
                             float(airspeed), -1.0F, 0.0F);
}

void APMFirmwarePlugin::sendGCSMotionReport(Vehicle *vehicle, const FollowMe::GCSMotionReport &motionReport,
                                            uint8_t estimationCapabilities)
{
    // Reports come in repeatedly while following, so each problem is shown once per run of the
    // program. The flags are static and shared by all vehicles.
    static bool homeMessageShown = false;
    static bool capabilityMessageShown = false;

    if (!vehicle->homePosition().isValid()) {
        if (!homeMessageShown) {
            homeMessageShown = true;
            showAppMessage(tr("Follow failed: Home position not set."));
        }
        return;
    }
    // At least one of bits 0 and 2 must be set. A value of 2 has neither and is refused, while 1,
    // 4 or 5 pass.
    if (!(estimationCapabilities & ((1 << 0) | (1 << 2)))) {
        if (!capabilityMessageShown) {
            capabilityMessageShown = true;
            qCWarning(APMFirmwarePluginLog) << "estimateCapabilities" << estimationCapabilities;
            showAppMessage(tr("Follow failed: Ground station cannot provide required position information."));
        }
        return;
    }
    const std::shared_ptr<LinkInterface> link = vehicle->primaryLink();
    if (!link) {
        return;
    }
    mavlink_global_position_int_t position{};
    // Milliseconds since the program started, not since the vehicle booted. The 32-bit field wraps
    // after about 49 days.
    position.time_boot_ms = uint32_t(processStart.elapsed());
    position.lat = motionReport.latInt;
    position.lon = motionReport.lonInt;
    // The home altitude stands in for the station's own, in millimetres: 12.5 m becomes 12500.
    // Speeds below are in cm/s, so 1.5 m/s becomes 150, and the heading is in hundredths of a
    // degree, so 90.5 becomes 9050.
    position.alt = int32_t(vehicle->homePosition().altitude() * 1000);
    position.relative_alt = 0;
    position.vx = int16_t(motionReport.vxMetersPerSec * 100);
    position.vy = int16_t(motionReport.vyMetersPerSec * 100);
    position.vz = int16_t(motionReport.vzMetersPerSec * 100);
    position.hdg = uint16_t(motionReport.headingDegrees * 100);
    mavlink_message_t message{};
    (void)mavlink_msg_global_position_int_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                      uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                      &message, &position);
    (void)vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

// ---- Message handling -----------------------------------------------------------------------

bool APMFirmwarePlugin::componentIsArduPilot(int systemId, int componentId)
{
    // A component that has sent no heartbeat yet counts as not ArduPilot, because the lookup adds
    // a false entry for it. Its parameter values are then left unconverted.
    return _componentIsArduPilot[systemId][componentId];
}

bool APMFirmwarePlugin::adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    switch (message->msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleIncomingHeartbeat(vehicle, *message);
        break;
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_HOME_POSITION:
        // Only the time of arrival is noted, for _checkStreamsAlive below; the message itself
        // stays unchanged.
        if (APMFirmwarePluginInstanceData *instance = instanceData<APMFirmwarePluginInstanceData>(vehicle)) {
            (message->msgid == MAVLINK_MSG_ID_BATTERY_STATUS ? instance->batteryStatusSeenAt
                                                             : instance->homePositionSeenAt) = OBKClock::nowMsecs();
        }
        break;
    case MAVLINK_MSG_ID_PARAM_VALUE:
    case MAVLINK_MSG_ID_RC_CHANNELS_RAW:
    case MAVLINK_MSG_ID_RC_CHANNELS:
    case MAVLINK_MSG_ID_STATUSTEXT:
        // These messages are rewritten only if they come from an ArduPilot component, since others
        // already follow the MAVLink conventions and would be damaged by a second conversion.
        if (componentIsArduPilot(vehicle->id(), message->compid)) {
            if (message->msgid == MAVLINK_MSG_ID_PARAM_VALUE) {
                _handleIncomingParamValue(message);
            } else if (message->msgid == MAVLINK_MSG_ID_STATUSTEXT) {
                return _handleStatusText(vehicle, message);
            } else {
                _handleRcChannels(message);
            }
        }
        break;
    default:
        break;
    }
    _checkStreamsAlive(vehicle);
    return true;
}

void APMFirmwarePlugin::_handleIncomingHeartbeat(Vehicle *vehicle, const mavlink_message_t &message)
{
    mavlink_heartbeat_t heartbeat;
    mavlink_msg_heartbeat_decode(&message, &heartbeat);
    // Only the autopilot's own heartbeat may change the flying state; a gimbal or companion
    // computer reports a status of its own. An armed vehicle in standby counts as on the ground,
    // while the critical and emergency states count as flying.
    if (message.compid == MAV_COMP_ID_AUTOPILOT1) {
        const bool flying = vehicle->armed() && (heartbeat.system_status == MAV_STATE_ACTIVE ||
                                                 heartbeat.system_status == MAV_STATE_CRITICAL ||
                                                 heartbeat.system_status == MAV_STATE_EMERGENCY);
        if (flying != vehicle->flying()) {
            vehicle->_setFlying(flying);
        }
    }
    _componentIsArduPilot[message.sysid][message.compid] = heartbeat.autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA;
    // Must follow the line above: if the heartbeat came from the bridge itself, this overrides
    // what was just stored, so the bridge never counts as ArduPilot.
    _componentIsArduPilot[message.sysid][udpBridgeComponent] = false;
}

void APMFirmwarePlugin::_handleIncomingParamValue(mavlink_message_t *message)
{
    const uint8_t channel = APMReencodeChannel::channel();
    // Without a private channel there is nothing to encode on, so the message goes on as received.
    if (channel == APMReencodeChannel::noChannel) {
        return;
    }
    mavlink_param_value_t paramValue;
    mavlink_msg_param_value_decode(message, &paramValue);
    toByteWise(paramValue.param_value, paramValue.param_type);
    QMutexLocker locker(&APMReencodeChannel::mutex());
    repack(channel, message, paramValue, &mavlink_msg_param_value_encode_chan);
}

void APMFirmwarePlugin::_handleRcChannels(mavlink_message_t *message)
{
    // Packed on the private channel with the vehicle's own ids: the station's outgoing sequence
    // stays untouched and the message still reads as the vehicle's.
    const uint8_t channel = APMReencodeChannel::channel();
    if (channel == APMReencodeChannel::noChannel) {
        return;
    }
    QMutexLocker locker(&APMReencodeChannel::mutex());
    if (message->msgid == MAVLINK_MSG_ID_RC_CHANNELS_RAW) {
        mavlink_rc_channels_raw_t channels;
        mavlink_msg_rc_channels_raw_decode(message, &channels);
        // In this message 255 is full strength: 255 becomes 100 and 128 becomes 50, as fractions
        // are cut off. The zero test skips a conversion that would change nothing.
        if (channels.rssi != 0) {
            channels.rssi = uint8_t(int(channels.rssi / 255.0 * 100.0));
        }
        repack(channel, message, channels, &mavlink_msg_rc_channels_raw_encode_chan);
    } else {
        mavlink_rc_channels_t channels;
        mavlink_msg_rc_channels_decode(message, &channels);
        // Here the scale ends at 254, because 255 means the strength is unknown and has to survive
        // as that mark. So 254 becomes 100 and 127 becomes 50.
        if (channels.rssi != 0 && channels.rssi != 255) {
            channels.rssi = uint8_t(int(channels.rssi / 254.0 * 100.0));
        }
        repack(channel, message, channels, &mavlink_msg_rc_channels_encode_chan);
    }
}

bool APMFirmwarePlugin::_handleStatusText(Vehicle *vehicle, mavlink_message_t *message)
{
    mavlink_statustext_t statusText;
    mavlink_msg_statustext_decode(message, &statusText);
    // MAVLink leaves out the terminating null when the text fills the whole field, so the length
    // is bounded by the size of the field.
    const QString text = QString::fromUtf8(statusText.text, int(qstrnlen(statusText.text, sizeof(statusText.text))));

    // These texts are steps or good news during calibration, so they are passed on with the
    // severity of plain information, whatever severity ArduPilot gave them.
    if (text.contains(QLatin1String("Place vehicle")) || text.contains(QLatin1String("Calibration successful"))) {
        const uint8_t channel = APMReencodeChannel::channel();
        if (channel != APMReencodeChannel::noChannel) {
            statusText.severity = MAV_SEVERITY_INFO;
            QMutexLocker locker(&APMReencodeChannel::mutex());
            repack(channel, message, statusText, &mavlink_msg_statustext_encode_chan);
        }
        return true;
    }

    // Takes the word after "Frame: " up to the next space and compares it whole. "Frame: Y6" sets
    // the flag, while "Frame: QUAD/X" clears it again, so the latest report counts.
    static const QRegularExpression frameRe(QStringLiteral("^Frame: (\\S*)"));
    const QRegularExpressionMatch match = frameRe.match(text);
    if (match.hasMatch()) {
        static const QStringList coaxialFrames = {QStringLiteral("Y6"), QStringLiteral("OCTA_QUAD"),
                                                  QStringLiteral("COAX"), QStringLiteral("QUAD/PLUS")};
        if (APMFirmwarePluginInstanceData *instance = instanceData<APMFirmwarePluginInstanceData>(vehicle)) {
            instance->coaxialFrameReported = coaxialFrames.contains(match.captured(1));
        }
    }
    return true;
}

void APMFirmwarePlugin::_checkStreamsAlive(Vehicle *vehicle)
{
    APMFirmwarePluginInstanceData *instance = instanceData<APMFirmwarePluginInstanceData>(vehicle);
    // No instance data means that streams were not requested for this vehicle yet, so there is
    // nothing to find missing.
    if (!instance) {
        return;
    }
    const qint64 now = OBKClock::nowMsecs();
    // The division drops the fraction: 10.9 s counts as 10 and passes, and the renewal starts at
    // 11 s. One silent stream is enough to request all of them again. The test runs only when a
    // message arrives, so a fully silent link triggers nothing.
    if ((now - instance->batteryStatusSeenAt) / 1000 > streamLossSecs ||
        (now - instance->homePositionSeenAt) / 1000 > streamLossSecs) {
        initializeStreamRates(vehicle);
    }
}

void APMFirmwarePlugin::adjustOutgoingMavlinkMessageThreadSafe(Vehicle *vehicle, LinkInterface *outgoingLink,
                                                               mavlink_message_t *message)
{
    Q_UNUSED(vehicle)
    if (message->msgid != MAVLINK_MSG_ID_PARAM_SET) {
        return;
    }
    mavlink_param_set_t paramSet;
    mavlink_msg_param_set_decode(message, &paramSet);
    // The target decides here, not the sender, which is the station itself. Parameters for other
    // components stay in byte-wise form.
    if (!componentIsArduPilot(paramSet.target_system, paramSet.target_component)) {
        return;
    }
    toArduPilotFloat(paramSet.param_value, paramSet.param_type);
    // Packing uses the link's own channel here, not the private one, so a separate mutex guards
    // it.
    QMutexLocker locker(&_outgoingMutex);
    repack(outgoingLink->mavlinkChannel(), message, paramSet, &mavlink_msg_param_set_encode_chan);
}

void APMFirmwarePlugin::initializeStreamRates(Vehicle *vehicle)
{
    // Creates the instance data on the first call. It comes before the setting is read, because
    // the times at the end are needed even if the streams are not requested.
    APMFirmwarePluginInstanceData *instance = ensureInstanceData<APMFirmwarePluginInstanceData>(vehicle);

    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->mavlinkSettings()->apmStartMavlinkStreams()->rawValue().toBool()) {
        APMMavlinkStreamRateSettings *rates = settings->apmMavlinkStreamRateSettings();
        const QPair<int, Fact *> streams[] = {
            {MAV_DATA_STREAM_RAW_SENSORS, rates->streamRateRawSensors()},
            {MAV_DATA_STREAM_EXTENDED_STATUS, rates->streamRateExtendedStatus()},
            {MAV_DATA_STREAM_RC_CHANNELS, rates->streamRateRCChannels()},
            {MAV_DATA_STREAM_POSITION, rates->streamRatePosition()},
            {MAV_DATA_STREAM_EXTRA1, rates->streamRateExtra1()},
            {MAV_DATA_STREAM_EXTRA2, rates->streamRateExtra2()},
            {MAV_DATA_STREAM_EXTRA3, rates->streamRateExtra3()},
        };
        for (const auto &[stream, fact] : streams) {
            const int rate = fact->rawValue().toInt();
            // A negative rate means leave this stream as the vehicle has it. A rate of 0 is still
            // sent.
            if (rate >= 0) {
                vehicle->requestDataStream(stream, quint16(rate));
            }
        }
    }

    // Asked for outside the setting above, as the home position is one of the two messages whose
    // absence triggers a renewal. The interval is in microseconds, so 1000000 is once a second.
    // Errors are hidden since this is repeated in the background.
    for (const int messageId : {MAVLINK_MSG_ID_HOME_POSITION, MAVLINK_MSG_ID_EXTENDED_SYS_STATE}) {
        vehicle->sendCommandLong(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_SET_MESSAGE_INTERVAL, false /* showError */,
                                 float(messageId), 1000000.0F);
    }

    // Gives both streams a fresh waiting time. Without this the next message would find them still
    // overdue and send all the requests again.
    const qint64 now = OBKClock::nowMsecs();
    instance->batteryStatusSeenAt = now;
    instance->homePositionSeenAt = now;
}

// ---- Link to the hand-held video controller -------------------------------------------------

void APMFirmwarePlugin::_connectVideoController()
{
    SettingsManager *settings = SettingsManager::instance();
    VideoSettings *video = settings ? settings->videoSettings() : nullptr;
    // The connection is made only if this one video source is selected, and the setting is read
    // when a vehicle is initialized.
    if (!video || video->videoSource()->rawValue().toString() != QLatin1String(videoControllerSource)) {
        return;
    }
    auto *socket = new QTcpSocket(this);
    (void)connect(socket, &QAbstractSocket::errorOccurred, this, &APMFirmwarePlugin::_artooSocketError);
    // Returns at once; a failed connection is reported later through the errorOccurred signal, so
    // that is connected first.
    socket->connectToHost(video->videoControllerHost()->rawValue().toString(),
                          quint16(video->videoControllerPort()->rawValue().toUInt()));
}

void APMFirmwarePlugin::_artooSocketError(QAbstractSocket::SocketError socketError)
{
    showAppMessage(tr("Error during Solo video link setup: %1").arg(int(socketError)));
}

QString APMFirmwarePlugin::statusTextForSpeech(const QString &text) const
{
    return APMStatusTextSpeech::statusTextForSpeech(text);
}
