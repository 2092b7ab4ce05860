/*
 * Fits the shared ArduPilot behaviour to underwater vehicles. Besides modes and parameter names it
 * keeps one APMSubmarineFactGroup per vehicle, created on the first call of factGroups() and
 * dropped when the vehicle is destroyed. Incoming messages pass through
 * adjustIncomingMavlinkMessage(), which feeds the group and then lets the base class do its part.
 * Facts are relabelled by a map that the constructor fills and adjustFactMetaData() reads.
 */
#include "ArduSubFirmwarePlugin.h"

#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/APM/APMFlightModeTable.h"
#include "FirmwarePlugin/APM/APMParameterRenames.h"
#include "FirmwarePlugin/APM/APMSubmarineFactGroup.h"
#include "MAVLinkLib.h"
#include "Vehicle/Vehicle.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(ArduSubFirmwarePluginLog, "FirmwarePlugin.ArduSubFirmwarePlugin")

namespace {

// Both the key under which factGroups() stores the group and the one with which subInfo() finds
// it.
const QString subInfoName = QStringLiteral("apmSubInfo");

} // namespace

ArduSubFirmwarePlugin::ArduSubFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // A copy again: the base class takes a non-const list, while the table is shared by all
    // instances.
    FlightModeList modes = modeTable();
    _updateFlightModeList(modes);

    // Maps a Fact's name to the short description it gets in adjustFactMetaData(). The name itself
    // stays, so code that looks up "altitudeRelative" still finds it.
    _factRenameMap.insert(QStringLiteral("altitudeRelative"), tr("Depth"));
    _factRenameMap.insert(QStringLiteral("flightTime"), tr("Dive Time"));
    // The empty text is a real entry: it blanks the description of these Facts, where a missing
    // entry would leave it alone.
    for (const char *hidden : {"altitudeAMSL", "hobbs", "airSpeed"}) {
        _factRenameMap.insert(QString::fromLatin1(hidden), QString());
    }
}

ArduSubFirmwarePlugin::~ArduSubFirmwarePlugin() = default;

const FlightModeList &ArduSubFirmwarePlugin::modeTable()
{
    static const FlightModeList table = APMFlightModeTable::build(
        staticMetaObject.className(),
        {
            {19, QT_TR_NOOP("Manual")},        {0, QT_TR_NOOP("Stabilize")},  {1, QT_TR_NOOP("Acro")},
            {2, QT_TR_NOOP("Depth Hold")},     {3, QT_TR_NOOP("Auto")},       {4, QT_TR_NOOP("Guided")},
            {7, QT_TR_NOOP("Circle")},         {9, QT_TR_NOOP("Surface")},    {16, QT_TR_NOOP("Position Hold")},
            {20, QT_TR_NOOP("Motor Detection"), false},                       {21, QT_TR_NOOP("Surftrak")},
        },
        false);
    return table;
}

QString ArduSubFirmwarePlugin::_modeName(uint32_t customMode) const
{
    return APMFlightModeTable::modeName(_modeEnumToString, modeTable(), customMode);
}

bool ArduSubFirmwarePlugin::isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const
{
    Q_UNUSED(vehicle)
    constexpr int subCapabilities = CapabilitySetFlightMode | CapabilityPauseVehicle | CapabilityGuidedMode;
    // True when every requested bit is in the set. Asking for pause and guided mode together
    // passes; adding one bit outside the set makes the whole request fail, and a request of 0
    // passes.
    return (capabilities & subCapabilities) == capabilities;
}

QString ArduSubFirmwarePlugin::motorDetectionFlightMode() const
{
    return _modeName(MotorDetection);
}

QString ArduSubFirmwarePlugin::stabilizedFlightMode() const
{
    return _modeName(Stabilize);
}

bool ArduSubFirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return true;
}

APMSubmarineFactGroup *ArduSubFirmwarePlugin::subInfo(Vehicle *vehicle)
{
    QMap<QString, FactGroup *> *groups = factGroups(vehicle);
    // The cast is unchecked, so whatever is stored under subInfoName has to be an
    // APMSubmarineFactGroup. The null case is a null vehicle.
    return groups ? static_cast<APMSubmarineFactGroup *>(groups->value(subInfoName)) : nullptr;
}

// Returns a pointer into the hash. Use it at once rather than keeping it: adding another vehicle
// may move the entries.
QMap<QString, FactGroup *> *ArduSubFirmwarePlugin::factGroups(Vehicle *vehicle)
{
    if (!vehicle) {
        return nullptr;
    }
    auto it = _nameToFactGroupMaps.find(vehicle);
    if (it == _nameToFactGroupMaps.end()) {
        // The group belongs to its vehicle: each sub shows its own values.
        auto *group = new APMSubmarineFactGroup(vehicle);
        // The vehicle, as parent, deletes the group; the handler below removes the map entry that
        // would otherwise point to it. A later vehicle at the same address would find that old
        // entry and be given a deleted group.
        it = _nameToFactGroupMaps.insert(vehicle, {{subInfoName, group}});
        (void) connect(vehicle, &QObject::destroyed, this,
                       [this, vehicle] { _nameToFactGroupMaps.remove(vehicle); });
    }
    return &it.value();
}

bool ArduSubFirmwarePlugin::adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    // The ids are compared first, so the bulk of the traffic costs no hash lookup.
    if (message->msgid == APMSubmarineFactGroup::rangefinderMessageId
        || message->msgid == MAVLINK_MSG_ID_NAMED_VALUE_FLOAT) {
        if (APMSubmarineFactGroup *group = subInfo(vehicle)) {
            group->handleSubMessage(*message);
        }
    }
    // The base class gets the message in either case, and its answer is the one returned.
    return APMFirmwarePlugin::adjustIncomingMavlinkMessage(vehicle, message);
}

const FirmwarePlugin::remapParamNameMajorVersionMap_t &ArduSubFirmwarePlugin::paramNameRemapMajorVersionMap() const
{
    return APMParameterRenames::sub();
}

int ArduSubFirmwarePlugin::paramNameRemapHighestMinorVersion(int majorVersionNumber) const
{
    return APMParameterRenames::highestMinorVersion(majorVersionNumber);
}

QString ArduSubFirmwarePlugin::offlineEditingParamFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/APM/Sub.OfflineEditing.params");
}

QString ArduSubFirmwarePlugin::vehicleImageOpaque(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("/qmlimages/subVehicleArrowOpaque.png");
}

QString ArduSubFirmwarePlugin::vehicleImageOutline(const Vehicle *vehicle) const
{
    // Calls the virtual function, so a subclass that replaces the opaque image changes the outline
    // with it.
    return vehicleImageOpaque(vehicle);
}

void ArduSubFirmwarePlugin::adjustFactMetaData(int vehicleType, FactMetaData *metaData) const
{
    Q_UNUSED(vehicleType)
    const auto it = _factRenameMap.constFind(metaData->name());
    // Tests for the entry instead of reading value(), which returns an empty string for a missing
    // key as well. "hobbs" is blanked, "altitudeRelative" becomes "Depth", and a name not in the
    // map keeps its description.
    if (it != _factRenameMap.cend()) {
        metaData->setShortDescription(it.value());
    }
}

uint32_t ArduSubFirmwarePlugin::_customModeForCommonMode(uint32_t modeNumber) const
{
    // A sub has no return mode: only mission and guided map to its modes.
    return APMFlightModeTable::customModeForGenericMode({{3, 3}, {4, 4}}, modeNumber);
}

void ArduSubFirmwarePlugin::initializeStreamRates(Vehicle *vehicle)
{
    // Fixed rates, whatever the stream-rate settings: the pilot flies by the
    // video and the attitude, which a sub needs faster than an aircraft.
    static constexpr std::pair<int, quint16> rates[] = {
        {MAV_DATA_STREAM_RAW_SENSORS, 2}, {MAV_DATA_STREAM_EXTENDED_STATUS, 2}, {MAV_DATA_STREAM_RC_CHANNELS, 2},
        {MAV_DATA_STREAM_POSITION, 3},    {MAV_DATA_STREAM_EXTRA1, 20},         {MAV_DATA_STREAM_EXTRA2, 10},
        {MAV_DATA_STREAM_EXTRA3, 3},
    };
    // Sends one request per stream, with the rate in Hz: EXTRA1, which carries the attitude, comes
    // 20 times a second and the position 3 times.
    for (const auto &[stream, rate] : rates) {
        vehicle->requestDataStream(stream, rate);
    }
}
