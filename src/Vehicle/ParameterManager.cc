#include "ParameterManager.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "BulkRefreshJob.h"
#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/MAVLinkText.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/FunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Vehicle/ComponentInformation/CompInfoParam.h"
#include "Vehicle/ComponentInformation/ComponentInformationManager.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/LinkRoundTrip.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/StateMachine/SendMavlinkMessageState.h"
#include "Vehicle/StateMachine/WaitForParamResponseState.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "QmlControls/QmlObjectListModel.h"

#include "mavlink_msg_param_error.h"
#include "mavlink_msg_param_request_list.h"
#include "mavlink_msg_param_request_read.h"
#include "mavlink_msg_param_set.h"
#include "mavlink_msg_param_value.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMetaEnum>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QVariantAnimation>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// The names operators use in their log filter rules.
OBK_LOGGING_CATEGORY(ParameterManagerLog, "FactSystem.ParameterManager")
OBK_LOGGING_CATEGORY(ParameterManagerVerbose1Log, "FactSystem.ParameterManager:verbose1")
OBK_LOGGING_CATEGORY(ParameterManagerVerbose2Log, "FactSystem.ParameterManager:verbose2")
OBK_LOGGING_CATEGORY(ParameterManagerDebugCacheFailureLog, "FactSystem.ParameterManager:debugCacheFailure")

namespace {

// An index is never given up while other values still come: only a vehicle that has sent no
// awaited value for the whole silence span has stopped answering. The span holds at least this
// many reads of the last index: at a fifth of the datagrams lost both ways all of them go
// unanswered about once in 1.6 million loads (0.36^14), where a fixed seven tries per index
// failed one load in ten of 1,400 parameters.
constexpr int kSilenceReads = 14;
// The span is at least this many of the link's time-outs for one read.
constexpr int kSilenceRoundTrips = 16;
// A component's count may grow while its list streams (PX4 counts a parameter once it comes into
// use); a vehicle whose count keeps changing is followed only this often per load.
constexpr int kMaxCountChanges = 3;
constexpr int kMaxListRetries = 4;
// Whole parameter files fetched while each comes but does not parse: the vehicle's values still
// settling (see _ftpDownloadComplete); a fetch costs a fraction of the list read.
constexpr int kParamFileFetchesWhenRefused = 3;
// The whole list asked for again at most this often in a load: each time the vehicle sends
// every value once more.
constexpr int kMaxListsAgain = 6;
// The shortest wait for a list asked for again to start: ArduPilot took 25 to 40 ms.
constexpr int kMinListAgainWaitMs = 100;
// Waits that pass without a read sent again while the vehicle is still answering reads and its
// pace is not known yet: 40 and 80 ms past the link's time-out, longer together than ArduPilot's
// pause between batches. (A lossy link pays them too, until the answers show its pace.)
constexpr int kPatientWaits = 2;
// The shortest wait for a value: a scheduling hiccup on a fast link is no loss.
constexpr int kMinWaitingMs = 20;
// Waits in a row with no value at all that each wait only the time-out sized to the link: on a
// link that loses datagrams the read that follows a lost one is as likely to get through (eight
// in a row are lost about once in 3,500 at a fifth lost both ways). Only the waits after them
// double: a link that has gone quiet is not flooded.
constexpr int kSteadyWaits = 8;
// Vehicles send their list in index order; an index this far behind the newest one is taken as
// lost, so that a few values sent out of turn are not read twice.
constexpr int kListReorderSlack = 8;
// The shortest wait for the first value of a list: the vehicle may take a moment to start it (a
// request repeated before the list has started costs nothing).
constexpr int kMinListRequestMs = 20;
// List requests that wait the first wait before the waits double.
constexpr int kListRequestsAtFirstWait = 4;
// Requests of _HASH_CHECK within its wait while the link's round trip is not known: the waits
// start at kHashCheckUnknownFirstMs and double up to a tenth of the wait.
constexpr int kHashCheckUnknownTries = 10;
constexpr int kHashCheckUnknownFirstMs = 25;
// Requests that each wait kHashCheckUnknownFirstMs before the waits double: doubled from the
// second, four lost requests held the list back 280 ms.
constexpr int kHashCheckUnknownSteady = 4;
// A round trip estimate of fewer samples bounds the hash check's and the list request's waits only
// as far as the waits of an unknown link (or the hash check's answer) would.
constexpr int kTrustedSamples = 2;

quint32 rereadKey(int componentId, int index)
{
    return (quint32(componentId & 0xFF) << 16) | quint32(index & 0xFFFF);
}

// The longest the parameter file holds the user interface at a time. Slices end by the clock,
// read after every fact: a fact whose metadata carries a long list of values takes far longer
// to make than others, and a slice counted in facts would overrun on a slow machine.
constexpr qint64 kParamFileSliceMs = 20;
// The packed parameter file, without and with defaults.
constexpr quint16 kParamFileMagic = 0x671B;
constexpr quint16 kParamFileWithDefaultsMagic = 0x671C;
constexpr int kUnlistedIndex = 65535;
constexpr int kProgressSweepMs = 750;
constexpr int kProgressHoldMs = 500;
const QString kHashCheckName = QStringLiteral("_HASH_CHECK");

ParameterManager::MissingParameterReporter &missingParameterReporter()
{
    static ParameterManager::MissingParameterReporter reporter;
    return reporter;
}

bool floatsAgree(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b || std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

// The first `size` bytes of a raw value as held in memory, least significant first.
QByteArray rawValueBytes(const QVariant &value, int type)
{
    const auto size = qsizetype(FactMetaData::typeToSize(FactMetaData::ValueType_t(type)));
    QByteArray bytes(size, '\0');
    switch (type) {
    case FactMetaData::valueTypeFloat: {
        const float v = value.toFloat();
        std::memcpy(bytes.data(), &v, std::min<size_t>(sizeof(v), size_t(size)));
        break;
    }
    case FactMetaData::valueTypeDouble: {
        const double v = value.toDouble();
        std::memcpy(bytes.data(), &v, std::min<size_t>(sizeof(v), size_t(size)));
        break;
    }
    default: {
        const quint64 v = value.metaType().id() == QMetaType::ULongLong ? value.toULongLong() : quint64(value.toLongLong());
        for (qsizetype i = 0; i < size && i < 8; ++i) {
            bytes[i] = char((v >> (8 * i)) & 0xFF);
        }
        break;
    }
    }
    return bytes;
}

// Runs `step` in a later pass of the event loop, after what is waiting there (timers, input).
// A zero single shot would post a call, and a call posted from a posted call may run in the
// same pass: two slices back to back, holding the interface twice the budget.
void inNextPass(ParameterManager *manager, void (ParameterManager::*step)())
{
    auto *timer = new QTimer(manager);
    timer->setSingleShot(true);
    (void) QObject::connect(timer, &QTimer::timeout, manager, [manager, timer, step] {
        timer->deleteLater();
        (manager->*step)();
    });
    timer->start(0);
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const ParameterManager::CachedParam &param)
{
    return stream << qint32(param.type) << param.value;
}

QDataStream &operator>>(QDataStream &stream, ParameterManager::CachedParam &param)
{
    qint32 type = 0;
    stream >> type >> param.value;
    param.type = type;
    return stream;
}

ParameterManager::MissingParameterReporter ParameterManager::setMissingParameterReporter(MissingParameterReporter reporter)
{
    return std::exchange(missingParameterReporter(), std::move(reporter));
}

void ParameterManager::reportMissingParameter(int componentId, const QString &name)
{
    if (const MissingParameterReporter &reporter = missingParameterReporter()) {
        reporter(componentId, name);
    }
}

ParameterManager::ParameterManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    const auto link = _primaryLink();
    _replayLink = link && link->isLogReplay();
    _retriesDisabled = _replayLink;
    _useParamFile = _vehicle->apmFirmware();
    qCDebug(ParameterManagerLog) << this;

    if (_vehicle->isOfflineEditingVehicle()) {
        _loadOfflineEditingParams();
        return;
    }
    if (_replayLink) {
        qCDebug(ParameterManagerLog) << "In log replay mode";
    }
    for (OBKTimer *timer : {&_hashCheckWaitTimer, &_listRequestTimer, &_waitingParamTimeoutTimer, &_progressResetTimer}) {
        timer->setSingleShot(true);
    }
    setIntervals(_intervals);
    (void) connect(&_hashCheckWaitTimer, &OBKTimer::timeout, this, &ParameterManager::_hashCheckTimeout);
    (void) connect(&_listRequestTimer, &OBKTimer::timeout, this, &ParameterManager::_paramRequestListTimeout);
    if (!_replayLink) {
        (void) connect(&_waitingParamTimeoutTimer, &OBKTimer::timeout, this, &ParameterManager::_waitingParamTimeout);
    }
    (void) connect(&_progressResetTimer, &OBKTimer::timeout, this, [this] { _setLoadProgress(0.0); });
    (void) QDir().mkpath(parameterCacheDir());
}

ParameterManager::~ParameterManager()
{
    qCDebug(ParameterManagerLog) << "~ParameterManager" << this;
}

void ParameterManager::setIntervals(const Intervals &intervals)
{
    _intervals = intervals;
    _hashCheckWaitTimer.setInterval(_intervals.hashCheckMs);
    _listRequestTimer.setInterval(_intervals.listRequestMs);
    _waitingParamTimeoutTimer.setInterval(_intervals.waitingParamMs);
    _progressResetTimer.setInterval(kProgressHoldMs);
}

// ---- Data model -------------------------------------------------------------------------

namespace {
// The parameter types both ways: one row per pair.
constexpr std::pair<FactMetaData::ValueType_t, MAV_PARAM_TYPE> kParamTypes[] = {
    {FactMetaData::valueTypeUint8, MAV_PARAM_TYPE_UINT8},   {FactMetaData::valueTypeInt8, MAV_PARAM_TYPE_INT8},
    {FactMetaData::valueTypeUint16, MAV_PARAM_TYPE_UINT16}, {FactMetaData::valueTypeInt16, MAV_PARAM_TYPE_INT16},
    {FactMetaData::valueTypeUint32, MAV_PARAM_TYPE_UINT32}, {FactMetaData::valueTypeInt32, MAV_PARAM_TYPE_INT32},
    {FactMetaData::valueTypeUint64, MAV_PARAM_TYPE_UINT64}, {FactMetaData::valueTypeInt64, MAV_PARAM_TYPE_INT64},
    {FactMetaData::valueTypeFloat, MAV_PARAM_TYPE_REAL32},  {FactMetaData::valueTypeDouble, MAV_PARAM_TYPE_REAL64},
};
} // namespace

MAV_PARAM_TYPE ParameterManager::factTypeToMavType(FactMetaData::ValueType_t type)
{
    for (const auto &[factType, mavType] : kParamTypes) {
        if (factType == type) {
            return mavType;
        }
    }
    qCWarning(ParameterManagerLog) << "Unsupported fact type" << FactMetaData::typeToString(type);
    return MAV_PARAM_TYPE_INT32;
}

QString ParameterManager::parameterFileValueText(const Fact &fact)
{
    // What the fact shows for a value that is not a number, at 0 decimal places.
    static const QString notANumber(QChar(0x2013));
    const auto noNegativeZero = [](const QString &text) { return text == QLatin1String("-0") ? QStringLiteral("0") : text; };
    const QVariant raw = fact.rawValue();
    switch (fact.type()) {
    case FactMetaData::valueTypeFloat: {
        const float value = raw.toFloat();
        if (std::isnan(value)) {
            return notANumber;
        }
        // The fewest digits that read back to the very same float, as C's "%.*g" writes them.
        char text[32];
        for (int precision = 1; precision <= 9; ++precision) {
            std::snprintf(text, sizeof(text), "%.*g", precision, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value) {
                break;
            }
        }
        return noNegativeZero(QString::fromLatin1(text));
    }
    case FactMetaData::valueTypeDouble: {
        const double value = raw.toDouble();
        if (std::isnan(value)) {
            return notANumber;
        }
        return noNegativeZero(QString::number(value, 'g', QLocale::FloatingPointShortest));
    }
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeUint16:
    case FactMetaData::valueTypeUint32:
    case FactMetaData::valueTypeUint64:
        return QString::number(raw.toULongLong());
    case FactMetaData::valueTypeInt8:
    case FactMetaData::valueTypeInt16:
    case FactMetaData::valueTypeInt32:
    case FactMetaData::valueTypeInt64:
        return QString::number(raw.toLongLong());
    default:
        return fact.rawValueString();
    }
}

void ParameterManager::writeParametersToStream(QTextStream &stream) const
{
    _makeOfflineFacts();
    const auto stackName = [](int autopilot) {
        switch (autopilot) {
        case MAV_AUTOPILOT_PX4:
            return QStringLiteral("PX4 Pro");
        case MAV_AUTOPILOT_ARDUPILOTMEGA:
            return QStringLiteral("ArduPilot");
        default:
            return QStringLiteral("Generic");
        }
    };
    const auto className = [](int mavType) {
        switch (OBKMAVLink::vehicleClass(mavType)) {
        case OBKMAVLink::VehicleClassGeneric:
            return QStringLiteral("Generic");
        case OBKMAVLink::VehicleClassFixedWing:
            return QStringLiteral("Fixed Wing");
        case OBKMAVLink::VehicleClassMultiRotor:
            return QStringLiteral("Multi-Rotor");
        case OBKMAVLink::VehicleClassAirship:
            return QStringLiteral("Airship");
        case OBKMAVLink::VehicleClassRoverBoat:
            return QStringLiteral("Rover-Boat");
        case OBKMAVLink::VehicleClassSub:
            return QStringLiteral("Sub");
        case OBKMAVLink::VehicleClassVTOL:
            return QStringLiteral("VTOL");
        case OBKMAVLink::VehicleClassSpacecraft:
            return QStringLiteral("Spacecraft");
        default:
            return QStringLiteral("Unknown");
        }
    };
    const auto versionTypeName = [](int type) {
        switch (type) {
        case 0:
            return QStringLiteral("dev");
        case 64:
            return QStringLiteral("alpha");
        case 128:
            return QStringLiteral("beta");
        case 192:
            return QStringLiteral("rc");
        default:
            return QString();
        }
    };

    const int vehicleId = _vehicle->id();
    stream << "# Onboard parameters for Vehicle " << vehicleId << "\n"
           << "#\n"
           << "# Stack: " << stackName(_vehicle->firmwareType()) << "\n"
           << "# Vehicle: " << className(_vehicle->vehicleType()) << "\n"
           << "# Version: " << _vehicle->firmwareMajorVersion() << "." << _vehicle->firmwareMinorVersion() << "."
           << _vehicle->firmwarePatchVersion() << " " << versionTypeName(_vehicle->firmwareVersionType()) << "\n"
           << "# Git Revision: " << _vehicle->gitHash() << "\n"
           << "#\n"
           << "# Vehicle-Id Component-Id Name Value Type\n";

    // The maps keep components and names in ascending order.
    for (auto component = _componentFacts.cbegin(); component != _componentFacts.cend(); ++component) {
        const int componentId = component.key();
        const QMap<QString, Fact *> &facts = component.value();
        for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
            const Fact *fact = it.value();
            if (!fact) {
                qCWarning(ParameterManagerLog) << "Internal error: missing fact" << componentId << it.key();
                continue;
            }
            stream << vehicleId << "\t" << componentId << "\t" << it.key() << "\t" << parameterFileValueText(*fact)
                   << "\t" << int(factTypeToMavType(fact->type())) << "\n";
        }
    }
}

FactMetaData::ValueType_t ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE type)
{
    for (const auto &[factType, mavType] : kParamTypes) {
        if (mavType == type) {
            return factType;
        }
    }
    qCWarning(ParameterManagerLog) << "Unsupported mav param type" << int(type);
    return FactMetaData::valueTypeInt32;
}

int ParameterManager::_actualComponentId(int componentId) const
{
    if (componentId != -1) {
        return componentId;
    }
    componentId = _vehicle->defaultComponentId();
    if (componentId == -1) {
        qCWarning(ParameterManagerLog).noquote() << _logPrefix(-1) << "Default component id not set";
    }
    return componentId;
}

QString ParameterManager::_logPrefix(int componentId) const
{
    return componentId == -1 ? QStringLiteral("V:%1").arg(_vehicle->id())
                             : QStringLiteral("V:%1 C:%2").arg(_vehicle->id()).arg(componentId);
}

QString ParameterManager::_vehicleComponentText(int componentId) const
{
    QStringList parts;
    const MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager && manager->vehicles() && manager->vehicles()->count() > 1) {
        parts.append(QStringLiteral("veh: %1").arg(_vehicle->id()));
    }
    if (_componentFacts.size() > 1) {
        parts.append(QStringLiteral("comp: %1").arg(componentId));
    }
    return parts.join(QLatin1Char(' '));
}

Fact *ParameterManager::getParameter(int componentId, const QString &name) const
{
    _makeOfflineFacts();
    componentId = _actualComponentId(componentId);
    const QString mapped = _remapParamNameToVersion(name);
    if (Fact *fact = _componentFacts.value(componentId).value(mapped)) {
        return fact;
    }
    if (const MissingParameterReporter &reporter = missingParameterReporter()) {
        reporter(componentId, mapped);
    }
    return &_placeholderFact;
}

bool ParameterManager::parameterExists(int componentId, const QString &name) const
{
    _makeOfflineFacts();
    componentId = _actualComponentId(componentId);
    const auto it = _componentFacts.constFind(componentId);
    if (it == _componentFacts.constEnd()) {
        return false;
    }
    return it->contains(_remapParamNameToVersion(name));
}

QStringList ParameterManager::parameterNames(int componentId) const
{
    _makeOfflineFacts();
    return _componentFacts.value(_actualComponentId(componentId)).keys();
}

QList<int> ParameterManager::componentIdList() const
{
    _makeOfflineFacts();
    return _componentFacts.keys();
}

void ParameterManager::addParameter(Fact *fact)
{
    _makeOfflineFacts();
    fact->setParent(this);
    _componentFacts[_actualComponentId(fact->componentId())].insert(fact->name(), fact);
}

void ParameterManager::setParameterDownloadSkipped(bool skipped)
{
    if (_parameterDownloadSkipped != skipped) {
        _parameterDownloadSkipped = skipped;
        emit parameterDownloadSkippedChanged(skipped);
    }
}

void ParameterManager::refreshAllParameters(uint8_t componentId)
{
    _hashCheckWaitTimer.stop();
    _skipHashCheck = false;
    setParameterDownloadSkipped(false);
    _startParameterDownload(componentId);
}

void ParameterManager::retryInitialParameterLoad()
{
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Restarting initial parameter load";
    _givenUpIndices.clear();
    _rereadsInFlight.clear();
    _rereadCopies.clear();
    _newestListIndex.clear();
    _rerequestActive = false;
    _readPace.reset();
    _listingAgain = false;
    _listsAgain = 0;
    _listRequestSentMsecs = -1;
    _listFirstValueMsecs = -1;
    _silentWaits = 0;
    _earlierCounts.clear();
    _loadNames.clear();
    _firstRereads.clear();
    _recountedAt.clear();
    _initialLoadDone = false;
    _defaultComponentGraceUsed = false;
    _lastWaitingCount = 0;
    _listRequestRetries = 0;
    _paramFilesRefused = 0;
    _listRequestWaitedMs = 0;
    _hashCheckWaitTimer.stop();
    _skipHashCheck = true;
    setParameterDownloadSkipped(false);
    _startParameterDownload(0);
}

bool ParameterManager::_linkUnusable() const
{
    const auto link = _primaryLink();
    return _replayLink || (link && link->linkConfiguration() && link->linkConfiguration()->highLatency());
}

void ParameterManager::_runReadyPreChecks()
{
    // The offline vehicle has no setup plug-in.
    if (AutoPilotPlugin *plugin = _vehicle->autopilotPlugin()) {
        plugin->parametersReadyPreChecks();
    }
}

void ParameterManager::_markReadyWithMissing()
{
    _announceNewFacts();
    _parametersReady = true;
    _missingParameters = true;
    _initialLoadDone = true;
    _defaultComponentGraceUsed = false;
    emit parametersReadyChanged(true);
    emit missingParametersChanged(true);
}

// ---- Offline set and renames ------------------------------------------------------------

QString ParameterManager::remapParamName(const QString &name, int major, int minor,
                                         const QMap<int, QMap<int, QMap<QString, QString>>> &renames, int highestMinor)
{
    if (name.startsWith(QStringLiteral("noremap."))) {
        return name.mid(8);
    }
    if (major == -1) {
        return name;
    }
    const auto majorIt = renames.constFind(major);
    if (majorIt == renames.constEnd()) {
        qCDebug(ParameterManagerLog) << "_remapParamNameToVersion: no major version mapping";
        return name;
    }
    QString mapped = name;
    for (int current = highestMinor; minor < current; --current) {
        const auto minorIt = majorIt->constFind(current);
        if (minorIt != majorIt->constEnd() && minorIt->contains(mapped)) {
            const QString older = minorIt->value(mapped);
            qCDebug(ParameterManagerLog) << "_remapParamNameToVersion: remapped currentMinor:from:to" << current << mapped
                                         << older;
            mapped = older;
        }
    }
    return mapped;
}

QString ParameterManager::_remapParamNameToVersion(const QString &name) const
{
    const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    const int major = _vehicle->firmwareMajorVersion();
    if (!plugin) {
        return name.startsWith(QStringLiteral("noremap.")) ? name.mid(8) : name;
    }
    return remapParamName(name, major, _vehicle->firmwareMinorVersion(), plugin->paramNameRemapMajorVersionMap(),
                          major == -1 ? -1 : plugin->paramNameRemapHighestMinorVersion(major));
}

QVariant ParameterManager::offlineFileValue(const QString &text, uint type)
{
    switch (type) {
    case MAV_PARAM_TYPE_UINT8:
        return QVariant(int(quint8(text.toUInt())));
    case MAV_PARAM_TYPE_INT8:
        // Sets write a disabled value as -1 or as its byte, 255.
        return QVariant(int(qint8(quint8(text.toInt()))));
    case MAV_PARAM_TYPE_UINT16:
        return QVariant(int(quint16(text.toUInt())));
    case MAV_PARAM_TYPE_INT16:
        return QVariant(int(qint16(quint16(text.toInt()))));
    case MAV_PARAM_TYPE_UINT32:
        return QVariant(text.toUInt());
    case MAV_PARAM_TYPE_INT32:
        return QVariant(text.toInt());
    case MAV_PARAM_TYPE_REAL32:
        return QVariant(text.toFloat());
    default:
        qCCritical(ParameterManagerLog) << "Unknown type" << type;
        return QVariant(text.toInt());
    }
}

void ParameterManager::_loadOfflineEditingParams()
{
    // A firmware without an offline set has no parameters, and is never ready.
    const QString fileName = _vehicle->firmwarePlugin() ? _vehicle->firmwarePlugin()->offlineEditingParamFile(_vehicle) : QString();
    if (fileName.isEmpty()) {
        return;
    }
    // Ready at once, as a connected vehicle is after its download. The facts wait for the first
    // lookup; the default component is known now, from the set's first row.
    _parametersReady = true;
    _initialLoadDone = true;
    _offlineFactsPending = true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    while (!file.atEnd()) {
        const QStringList fields = _offlineFileRow(file.readLine());
        if (!fields.isEmpty()) {
            _vehicle->setOfflineEditingDefaultComponentId(fields.at(1).toInt());
            return;
        }
    }
}

QStringList ParameterManager::_offlineFileRow(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
        return {};
    }
    QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() < 5) {
        return {};
    }
    return fields;
}

void ParameterManager::_makeOfflineFacts() const
{
    if (!std::exchange(_offlineFactsPending, false)) {
        return;
    }
    // Lookups are const; making the set they look in is not.
    auto *self = const_cast<ParameterManager *>(this);
    const QString fileName = _vehicle->firmwarePlugin() ? _vehicle->firmwarePlugin()->offlineEditingParamFile(_vehicle) : QString();
    if (fileName.isEmpty()) {
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(ParameterManagerLog) << "Unable to open offline editing params file" << fileName;
        return;
    }
    while (!file.atEnd()) {
        const QStringList fields = _offlineFileRow(file.readLine());
        if (fields.isEmpty()) {
            continue;
        }
        const int componentId = fields.at(1).toInt();
        _vehicle->setOfflineEditingDefaultComponentId(componentId);
        const uint type = fields.at(4).toUInt();
        const FactMetaData::ValueType_t factType = mavTypeToFactType(MAV_PARAM_TYPE(type));
        auto *fact = new Fact(componentId, fields.at(2), factType, self);
        self->_attachMetaData(fact);
        fact->containerSetRawValue(offlineFileValue(fields.at(3), type));
        self->_componentFacts[componentId][fact->name()] = fact;
    }
    self->_cacheCrcFailed.clear();
}

// ---- Initial load -----------------------------------------------------------------------

void ParameterManager::_startParameterDownload(uint8_t componentId)
{
    if (!_primaryLink()) {
        return;
    }
    _updateLoadFailed(false);
    if (_linkUnusable()) {
        _markReadyWithMissing();
        return;
    }

    // The metadata file is read meanwhile, off the user interface thread.
    _awaitMetaData(true);
    _silenceFromMsecs = OBKClock::nowMsecs();
    if (_useParamFile && (componentId == 0 || componentId == MAV_COMP_ID_AUTOPILOT1)) {
        _startParamFileDownload();
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Request to refresh all parameters for component ID:"
                                               << (componentId == 0 ? QStringLiteral("MAV_COMP_ID_ALL") : QString::number(componentId));
        return;
    }
    if (!_vehicle->px4Firmware()) {
        if (!_initialLoadDone) {
            _startListRequestTimer(_listRequestTimeoutMsecs());
        }
    } else if (!_initialLoadDone && !_skipHashCheck) {
        _cacheOnlyMode = false;
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Requesting _HASH_CHECK before full parameter list";
        _startHashCheck(componentId == 0 ? uint8_t(MAV_COMP_ID_AUTOPILOT1) : componentId);
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Request to refresh all parameters for component ID:"
                                               << (componentId == 0 ? QStringLiteral("MAV_COMP_ID_ALL") : QString::number(componentId));
        return;
    } else if (!_initialLoadDone) {
        _startListRequestTimer(_listRequestTimeoutMsecs());
    }

    for (auto it = _announcedCounts.cbegin(); it != _announcedCounts.cend(); ++it) {
        if (componentId == 0 || componentId == it.key()) {
            for (int index = 0; index < it.value(); ++index) {
                _addWaiting(it.key(), index);
            }
        }
    }

    const int vehicleId = _vehicle->id();
    _listRequestSentMsecs = OBKClock::nowMsecs();
    (void) _sendOnPrimaryLink([vehicleId, componentId](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_param_request_list_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         MAVLinkProtocol::componentId(), channel, message,
                                                         uint8_t(vehicleId), componentId);
    });
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Request to refresh all parameters for component ID:"
                                           << (componentId == 0 ? QStringLiteral("MAV_COMP_ID_ALL") : QString::number(componentId));
}

bool ParameterManager::_sendOnPrimaryLink(const std::function<void(uint8_t, mavlink_message_t *)> &pack)
{
    const auto link = _primaryLink();
    if (!link) {
        return false;
    }
    mavlink_message_t message{};
    pack(link->mavlinkChannel(), &message);
    return _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void ParameterManager::_addWaiting(int componentId, int index)
{
    QMap<int, int> &waiting = _waitingReadParamIndexMap[componentId];
    if (!waiting.contains(index)) {
        ++_waitingCount;
    }
    waiting[index] = 0;
}

bool ParameterManager::_removeWaiting(int componentId, int index)
{
    auto it = _waitingReadParamIndexMap.find(componentId);
    if (it == _waitingReadParamIndexMap.end() || it->remove(index) == 0) {
        return false;
    }
    --_waitingCount;
    return true;
}

void ParameterManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Values count only from the vehicle itself: a broadcast sender (system id 0) changes no fact.
    if (message.msgid != MAVLINK_MSG_ID_PARAM_VALUE || message.sysid != _vehicle->id()) {
        return;
    }
    // The file road owns component 1 until the load is done: the two never mix.
    if (message.compid == MAV_COMP_ID_AUTOPILOT1 && _useParamFile && !_initialLoadDone) {
        return;
    }
    mavlink_param_value_t paramValue;
    mavlink_msg_param_value_decode(&message, &paramValue);
    QVariant value;
    if (!mavlinkParamUnionToVariant(paramValue.param_value, paramValue.param_type, value)) {
        return;
    }
    _handleParamValue(message.compid, MAVLinkText::read(paramValue.param_id), paramValue.param_count,
                      paramValue.param_index, MAV_PARAM_TYPE(paramValue.param_type), value);
}

void ParameterManager::_handleParamValue(int componentId, const QString &name, int count, int index,
                                         MAV_PARAM_TYPE type, const QVariant &value)
{
    qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(componentId) << "_parameterUpdate" << "name:" << name
                                                   << "count:" << count << "index:" << index << "mavType:" << type
                                                   << "value:" << value << ")";

    if (index == kUnlistedIndex && name != kHashCheckName && _listRequestTimer.isActive()) {
        qCDebug(ParameterManagerLog) << "Disregarding unrequested param prior to initial list response" << name;
        return;
    }
    if (_vehicle->px4Firmware() && name == kHashCheckName) {
        if (_hashCheckWaitTimer.isActive()) {
            _hashCheckAnsweredWithinMs = OBKClock::nowMsecs() - _hashCheckSentMsecs;
        }
        _hashCheckWaitTimer.stop();
        if (std::exchange(_hashCheckRequests, 0) == 1) {
            _vehicle->linkRoundTrip()->addSample(OBKClock::nowMsecs() - _hashCheckSentMsecs);
        }
        if (!_initialLoadDone && !_replayLink) {
            _awaitMetaData();
            if (_metaDataRead == MetaDataRead::Reading && QFile::exists(parameterCacheFile(_vehicle->id(), componentId))) {
                // The cache's CRC leaves out volatile values, which only the metadata names.
                _heldHashCheck.emplace(componentId, value);
                return;
            }
            _tryCacheHashLoad(_vehicle->id(), componentId, value);
        }
        return;
    }
    _listRequestTimer.stop();

    if (!_initialLoadDone && !_replayLink && _cacheCrcFailed.value(componentId)) {
        const CachedParams &cached = _cacheMismatchValues[componentId];
        const auto it = cached.constFind(name);
        if (it == cached.constEnd()) {
            qCDebug(ParameterManagerVerbose1Log) << "Parameter missing from cache" << name;
        } else {
            if (rawValueBytes(it->value, it->type) != rawValueBytes(value, it->type)) {
                qCDebug(ParameterManagerVerbose1Log) << name << value << it->value;
            }
            _cacheMismatchSeen[componentId][name] = true;
        }
    }

    _waitingParamTimeoutTimer.stop();
    _silentWaits = 0;

    if (!_announcedCounts.contains(componentId)) {
        _announcedCounts[componentId] = count;
        _totalAnnounced += count;
    }
    if (!_waitingReadParamIndexMap.contains(componentId)) {
        for (int i = 0; i < count; ++i) {
            _addWaiting(componentId, i);
        }
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "Seeing component for first time - paramcount:" << count;
    }
    // A value numbered for a count the component had earlier in this load (late, or sent twice)
    // fills no index: its index may belong to another parameter now.
    bool staleIndex = false;
    const int announced = _announcedCounts.value(componentId);
    if (index != kUnlistedIndex && count != announced && !_initialLoadDone && !_replayLink) {
        QSet<int> &earlier = _earlierCounts[componentId];
        if (count > announced && index < count && earlier.size() < kMaxCountChanges && !earlier.contains(count)) {
            earlier.insert(announced);
            _recount(componentId, count);
        } else {
            staleIndex = earlier.contains(count);
        }
    }

    const qint64 now = OBKClock::nowMsecs();
    if (_listFirstValueMsecs < 0 && _listRequestSentMsecs >= 0 && index != kUnlistedIndex) {
        _listFirstValueMsecs = now - _listRequestSentMsecs;
    }
    if (_lastValueMsecs >= 0 && !_rerequestActive) {
        const double gap = double(now - _lastValueMsecs);
        _valueGapMsecs = _valueGapMsecs < 0 ? gap : 0.875 * _valueGapMsecs + 0.125 * gap;
    }
    _lastValueMsecs = now;

    bool filled = !staleIndex && _removeWaiting(componentId, index);
    if (!_initialLoadDone && !_replayLink && index != kUnlistedIndex) {
        _loadNames[componentId].insert(name);
        filled = _wholeByNames(componentId) || filled;
    }
    if (filled) {
        _silenceFromMsecs = now;
        _rereadAnswered(componentId, index);
        if (_rerequestActive && _listAgainCheaper()) {
            _askListAgain();
        } else {
            (void) _fillIndexBatchQueue(false);
        }
    } else {
        qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(componentId) << "Unrequested param update" << name;
    }
    if (index != kUnlistedIndex && !staleIndex) {
        int &newest = _newestListIndex[componentId];
        newest = qMax(newest, index);
    }
    _rereadListGaps(componentId);

    const int waiting = _waitingCount;
    if (waiting > 0) {
        qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(componentId) << "waitingReadParamIndexCount:" << waiting;
        _waitingParamTimeoutTimer.start(_waitingTimeoutMsecs());
        qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(-1)
                                                       << "Restarting _waitingParamTimeoutTimer: totalWaitingParamCount:" << waiting;
    } else if (!_componentSeen(_vehicle->defaultComponentId())) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1)
                                               << "Restarting _waitingParamTimeoutTimer (still waiting for default component params)";
        _waitingParamTimeoutTimer.start(_waitingTimeoutMsecs());
    } else {
        qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(-1)
                                                       << "Not restarting _waitingParamTimeoutTimer (all requests satisfied)";
    }

    _updateLoadProgress();

    _awaitMetaData();
    if (_holdingValues()) {
        _heldValues.append({componentId, name, mavTypeToFactType(type), value});
        _heldComponents.insert(componentId);
    } else {
        Fact *fact = _componentFacts.value(componentId).value(name);
        if (!fact) {
            fact = _newFact(componentId, name, mavTypeToFactType(type));
            _queueNewFact(componentId, fact);
        }
        fact->containerSetRawValue(value);
    }

    if (!_replayLink && _vehicle->px4Firmware() && _lastWaitingCount > 0 && waiting == 0) {
        if (_holdingValues()) {
            _heldCacheWrites.insert(componentId);
        } else {
            _writeLocalParamCache(_vehicle->id(), componentId);
        }
    }
    _lastWaitingCount = waiting;
    _checkInitialLoadComplete();
    qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(componentId) << "_parameterUpdate complete";
}

Fact *ParameterManager::_newFact(int componentId, const QString &name, FactMetaData::ValueType_t type)
{
    qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(componentId) << "Adding new fact" << name;
    auto *fact = new Fact(componentId, name, type, this);
    _attachMetaData(fact);
    _componentFacts[componentId][name] = fact;
    (void) connect(fact, &Fact::containerRawValueChanged, this, &ParameterManager::_factRawValueUpdated);
    return fact;
}

void ParameterManager::_queueNewFact(int componentId, Fact *fact)
{
    _newFacts[componentId].append(fact);
    if (!std::exchange(_newFactsAnnouncing, true)) {
        QMetaObject::invokeMethod(this, &ParameterManager::_announceNewFacts, Qt::QueuedConnection);
    }
}

void ParameterManager::_announceNewFacts()
{
    _newFactsAnnouncing = false;
    const QMap<int, QList<Fact *>> facts = std::exchange(_newFacts, {});
    for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
        emit factsAdded(it.key(), it.value());
    }
}

void ParameterManager::_attachMetaData(Fact *fact)
{
    FactMetaData *metaData = _metaDataFor(fact->componentId(), fact->name(), fact->type());
    // Without the firmware's metadata a parameter still needs its type to be written.
    fact->setMetaData(metaData ? metaData : new FactMetaData(fact->type(), fact->name(), fact));
}

void ParameterManager::_preloadMetaData(std::function<void()> ready)
{
    ComponentInformationManager *compInfo = _vehicle->compInfoManager();
    CompInfoParam *holder = compInfo ? compInfo->compInfoParam(MAV_COMP_ID_AUTOPILOT1) : nullptr;
    if (holder) {
        holder->preloadMetaData(this, std::move(ready));
    } else {
        ready();
    }
}

void ParameterManager::_awaitMetaData(bool askAgain)
{
    if (_metaDataRead == MetaDataRead::Reading || (_metaDataRead == MetaDataRead::Read && !askAgain)) {
        return;
    }
    _metaDataRead = MetaDataRead::Reading;
    // At once when nothing is to be read (or it is read already).
    _preloadMetaData([this] { _metaDataArrived(); });
}

void ParameterManager::_metaDataArrived()
{
    if (_metaDataRead != MetaDataRead::Reading) {
        return;
    }
    _metaDataRead = MetaDataRead::Read;
    if (_heldHashCheck) {
        const auto [componentId, hashValue] = *std::exchange(_heldHashCheck, std::nullopt);
        if (!_initialLoadDone && !_replayLink) {
            _tryCacheHashLoad(_vehicle->id(), componentId, hashValue);
        }
    }
    if ((!_heldValues.isEmpty() || _replayReadyHeld) && !std::exchange(_heldTaking, true)) {
        _takeHeldValues();
    }
}

void ParameterManager::_takeHeldValues()
{
    if (_metaDataRead == MetaDataRead::Reading) {
        // Another read began meanwhile: its end takes them.
        _heldTaking = false;
        return;
    }
    QElapsedTimer slice;
    slice.start();
    qsizetype taken = 0;
    while (taken < _heldValues.size()) {
        // A copy: what a fact's signals set off may hold further values meanwhile.
        const HeldValue held = _heldValues.at(taken++);
        Fact *fact = _componentFacts.value(held.componentId).value(held.name);
        if (!fact) {
            fact = _newFact(held.componentId, held.name, held.type);
            _queueNewFact(held.componentId, fact);
        }
        fact->containerSetRawValue(held.value);
        if (slice.elapsed() >= kParamFileSliceMs) {
            break;
        }
    }
    _heldValues.remove(0, taken);
    _announceNewFacts();
    if (!_heldValues.isEmpty()) {
        inNextPass(this, &ParameterManager::_takeHeldValues);
        return;
    }
    _heldTaking = false;
    _heldComponents.clear();
    for (const int componentId : std::exchange(_heldCacheWrites, {})) {
        _writeLocalParamCache(_vehicle->id(), componentId);
    }
    if (std::exchange(_replayReadyHeld, false)) {
        _paramRequestListTimeout();
        return;
    }
    _checkInitialLoadComplete();
}

bool ParameterManager::_componentSeen(int componentId) const
{
    return _componentFacts.contains(componentId) || _heldComponents.contains(componentId);
}

FactMetaData *ParameterManager::_metaDataFor(int componentId, const QString &name, FactMetaData::ValueType_t type)
{
    ComponentInformationManager *compInfo = _vehicle->compInfoManager();
    CompInfoParam *holder = compInfo ? compInfo->compInfoParam(quint8(componentId)) : nullptr;
    return holder ? holder->metaDataForParameter(name, type) : nullptr;
}

void ParameterManager::_updateLoadProgress()
{
    if (_waitingCount > 0) {
        _progressActive = true;
        _setLoadProgress(double(_totalAnnounced - _waitingCount) / double(_totalAnnounced));
    } else if (_progressActive) {
        _progressActive = false;
        _setLoadProgress(0.0);
    }
}

void ParameterManager::_setLoadProgress(double progress)
{
    if (progress != _loadProgress) {
        _loadProgress = progress;
        emit loadProgressChanged(float(progress));
    }
}

void ParameterManager::_updateLoadFailed(bool failed)
{
    if (failed != _parameterLoadFailed) {
        _parameterLoadFailed = failed;
        emit parameterLoadFailedChanged(failed);
    }
}

void ParameterManager::_waitingParamTimeout()
{
    if (_replayLink) {
        return;
    }
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "_waitingParamTimeout";
    const qint64 now = OBKClock::nowMsecs();
    if (_listingAgain) {
        // Values that come before the list has started over (answers to earlier reads) say
        // nothing of it: it is given its time.
        const qint64 left = _listAgainSentMsecs + _listAgainWaitMsecs() - now;
        if (left > 0) {
            _waitingParamTimeoutTimer.start(int(left));
            return;
        }
        _listingAgain = false;
    }
    if (!std::exchange(_rerequestActive, true)) {
        _silenceFromMsecs = now;
    } else if (_waitingCount > 0 && now - _silenceFromMsecs >= _silenceSpanMsecs()) {
        _giveUpAwaited();
    }
    if (_waitingCount > 0 && _listAgainCheaper()) {
        _askListAgain();
        return;
    }
    ++_silentWaits;
    const bool rerequesting = _fillIndexBatchQueue(true);
    if (!rerequesting && !_defaultComponentGraceUsed && !_componentSeen(_vehicle->defaultComponentId())) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1)
                                               << "Restarting _waitingParamTimeoutTimer - still don't have default component params"
                                               << _vehicle->defaultComponentId();
        // Another component's values say nothing of when the default one answers: a full period.
        _waitingParamTimeoutTimer.start(_intervals.waitingParamMs);
        _defaultComponentGraceUsed = true;
        return;
    }
    _defaultComponentGraceUsed = false;
    _checkInitialLoadComplete();
    if (rerequesting) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Restarting _waitingParamTimeoutTimer - re-request";
        _waitingParamTimeoutTimer.start(_waitingTimeoutMsecs());
    } else if (!_initialLoadDone && !_holdingValues()) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Initial parameter load stalled with no requests outstanding";
        _updateLoadProgress();
        _updateLoadFailed(true);
    }
}

int ParameterManager::_listRequestTimeoutMsecs() const
{
    const LinkRoundTrip *roundTrip = _vehicle->linkRoundTrip();
    qint64 sized = 0;
    if (roundTrip->known()) {
        // The first list value comes one round trip after the request.
        sized = roundTrip->timeoutMsecs(kMinListRequestMs, _intervals.listRequestMs, _intervals.listRequestMs);
        if (roundTrip->samples() < kTrustedSamples && _hashCheckAnsweredWithinMs >= 0) {
            // Measured by one answer only: the hash check's answer just now is the better guide.
            sized = qMin(sized, qBound(qint64(kMinListRequestMs), 2 * _hashCheckAnsweredWithinMs,
                                       qint64(_intervals.listRequestMs)));
        }
    } else if (_hashCheckAnsweredWithinMs >= 0) {
        // Its answer came only to a repeated hash check: the link is not measured, but the
        // vehicle showed how soon it answers.
        sized = qBound(qint64(kMinListRequestMs), 2 * _hashCheckAnsweredWithinMs, qint64(_intervals.listRequestMs));
    } else {
        return _intervals.listRequestMs;
    }
    // A request lost on the way costs one wait: the first few are asked again at the same wait.
    // After that each request waits twice as long as the one before: a vehicle slow to start its
    // list still gets its time before the load gives up.
    const int doublings = qBound(0, _listRequestRetries - (kListRequestsAtFirstWait - 1), 16);
    return int(qMin<qint64>(sized << doublings, _intervals.listRequestMs));
}

void ParameterManager::_startListRequestTimer(int msecs)
{
    _listRequestWaitedMs += msecs;
    _listRequestTimer.start(msecs);
}

int ParameterManager::_waitingTimeoutMsecs() const
{
    const LinkRoundTrip *roundTrip = _vehicle->linkRoundTrip();
    double sized = -1;
    if (_rerequestActive && roundTrip->known()) {
        // Twice the round trip plus four times its variation: an answer that late is lost.
        sized = 2 * roundTrip->smoothedMsecs() + 4 * roundTrip->variationMsecs();
    } else if (_valueGapMsecs >= 0) {
        // The list has gone quiet for many of its own gaps: what is missing was lost.
        sized = 20 * _valueGapMsecs;
    }
    if (sized < 0) {
        return _intervals.waitingParamMs;
    }
    sized = qMax(sized, double(kMinWaitingMs)) * double(1 << qBound(0, _silentWaits - kSteadyWaits, 8));
    if (_rerequestActive) {
        // After the answers to the reads queued ahead of the last one, or a patient wait.
        sized += double(qMax(_readPace.queueMsecs(int(_rereadsInFlight.size())),
                             _patientWaits > 0 ? qint64(kMinWaitingMs) << _patientWaits : qint64(0)));
    }
    qint64 wait = qBound(qMin(kMinWaitingMs, _intervals.waitingParamMs), int(qMin(sized, 1e9)), _intervals.waitingParamMs);
    if (_rerequestActive && _waitingCount > 0) {
        // Many reads within the span, and its end is where the next wait ends at the latest.
        const qint64 span = _silenceSpanMsecs();
        const qint64 left = _silenceFromMsecs + span - OBKClock::nowMsecs();
        wait = qMax<qint64>(1, std::min({wait, qMax<qint64>(span / kSilenceReads, kMinWaitingMs), left}));
    }
    return int(wait);
}

qint64 ParameterManager::_silenceSpanMsecs() const
{
    const LinkRoundTrip *roundTrip = _vehicle->linkRoundTrip();
    const qint64 readTimeout = (roundTrip->known() ? qint64(2 * roundTrip->smoothedMsecs() + 4 * roundTrip->variationMsecs()) : 0)
        + _readPace.queueMsecs(_readPace.window());
    return qMax<qint64>(_intervals.waitingParamMs, kSilenceRoundTrips * readTimeout);
}

void ParameterManager::_giveUpAwaited()
{
    _rereadsInFlight.clear();
    _rereadCopies.clear();
    for (auto component = _waitingReadParamIndexMap.begin(); component != _waitingReadParamIndexMap.end(); ++component) {
        for (auto it = component->cbegin(); it != component->cend(); ++it) {
            _givenUpIndices[component.key()].append(it.key());
            qCDebug(ParameterManagerLog).noquote() << _logPrefix(component.key()) << "Giving up on (paramIndex:" << it.key()
                                                   << "retryCount:" << it.value() << ")";
        }
        component->clear();
    }
    _waitingCount = 0;
}

void ParameterManager::_recount(int componentId, int count)
{
    const int announced = _announcedCounts.value(componentId);
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "Parameter count changed from" << announced
                                           << "to" << count << "- awaiting every index again";
    // The gaps the list had left behind it under the old count: a parameter added before one
    // moved it up by as many places as were added. Those places are read first; the others hold
    // values already in unless the new parameter is among them.
    const int newest = _newestListIndex.value(componentId, -1);
    _recountedAt[componentId] = newest;
    QSet<int> &first = _firstRereads[componentId];
    first.clear();
    const auto waiting = _waitingReadParamIndexMap.constFind(componentId);
    if (waiting != _waitingReadParamIndexMap.cend()) {
        for (auto it = waiting->cbegin(); it != waiting->cend() && it.key() <= newest; ++it) {
            for (int moved = it.key(); moved <= it.key() + count - announced; ++moved) {
                first.insert(moved);
            }
        }
    }
    _announcedCounts[componentId] = count;
    _totalAnnounced += count - announced;
    for (int index = 0; index < count; ++index) {
        _addWaiting(componentId, index);
    }
}

bool ParameterManager::_wholeByNames(int componentId)
{
    if (_earlierCounts.value(componentId).isEmpty()
        || _loadNames.value(componentId).size() < _announcedCounts.value(componentId)) {
        return false;
    }
    auto component = _waitingReadParamIndexMap.find(componentId);
    if (component == _waitingReadParamIndexMap.end() || component->isEmpty()) {
        return false;
    }
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "Every parameter of the new count is in:"
                                           << component->size() << "indices need no re-read";
    _waitingCount -= int(component->size());
    component->clear();
    _firstRereads.remove(componentId);
    _rereadsInFlight.removeIf([componentId](const Reread &reread) { return reread.componentId == componentId; });
    return true;
}

QList<int> ParameterManager::_rereadOrder(int componentId) const
{
    const auto component = _waitingReadParamIndexMap.constFind(componentId);
    if (component == _waitingReadParamIndexMap.cend()) {
        return {};
    }
    if (!_recountedAt.contains(componentId)) {
        return component->keys();
    }
    const QSet<int> first = _firstRereads.value(componentId);
    QList<int> order;
    order.reserve(component->size());
    QList<int> firstSorted = first.values();
    std::sort(firstSorted.begin(), firstSorted.end());
    for (const int index : std::as_const(firstSorted)) {
        if (component->contains(index)) {
            order.append(index);
        }
    }
    // Then the gaps the list left since the change, each a value not in yet, and only then the
    // indices it had passed before, among which the new parameter may be.
    const int changedAt = _recountedAt.value(componentId, -1);
    for (auto it = component->lowerBound(changedAt + 1); it != component->cend(); ++it) {
        if (!first.contains(it.key())) {
            order.append(it.key());
        }
    }
    for (auto it = component->cbegin(); it != component->cend() && it.key() <= changedAt; ++it) {
        if (!first.contains(it.key())) {
            order.append(it.key());
        }
    }
    return order;
}

bool ParameterManager::_fillIndexBatchQueue(bool waitingParamTimeout)
{
    if (!_rerequestActive) {
        return false;
    }
    if (waitingParamTimeout) {
        // Nothing answered for a whole wait. When the vehicle answered reads sent alongside or
        // after the oldest one in flight, the others may only wait in its queue (ArduPilot answers
        // five every 100 ms): a few waits pass first, each twice as long, and the answers that
        // follow show its pace. Sent again at once, their copies filled that queue and pushed out
        // the reads behind them. Otherwise every re-read in flight is overdue and sent again.
        qCDebug(ParameterManagerLog) << "Refilling index based batch queue due to timeout";
        const bool answering = !_rereadsInFlight.isEmpty() && _lastRereadAnswerSentMsecs >= _rereadsInFlight.first().sentMsecs
            && _readPace.lastAnswerMsecs() >= _rereadsInFlight.first().sentMsecs && !_readPace.known();
        if (answering && _patientWaits < kPatientWaits) {
            ++_patientWaits;
        } else {
            // A vehicle that answers slower still than the patient waits gets fewer reads at once.
            // (Lost reads say nothing of that: a lossy link loses the next copy no more often.)
            if (answering) {
                _readPace.waitRanOut();
            }
            _patientWaits = 0;
            const QList<Reread> overdue = _rereadsInFlight;
            _rereadsInFlight.clear();
            for (const Reread &reread : overdue) {
                if (_rereadsInFlight.size() >= _readPace.window()) {
                    break;
                }
                _sendReread(reread.componentId, reread.index);
            }
        }
    } else {
        qCDebug(ParameterManagerLog) << "Refilling index based batch queue due to received parameter";
    }

    for (auto component = _waitingReadParamIndexMap.begin(); component != _waitingReadParamIndexMap.end(); ++component) {
        if (_rereadsInFlight.size() >= _readPace.window()) {
            break;
        }
        const int componentId = component.key();
        if (!component->isEmpty()) {
            qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "_waitingReadParamIndexMap count" << component->size();
            qCDebug(ParameterManagerVerbose1Log).noquote() << _logPrefix(componentId) << "_waitingReadParamIndexMap" << *component;
        }
        const QList<int> indices = _rereadOrder(componentId);
        for (const int index : indices) {
            if (_rereadsInFlight.size() >= _readPace.window()) {
                break;
            }
            const bool inFlight = std::any_of(_rereadsInFlight.cbegin(), _rereadsInFlight.cend(), [&](const Reread &r) {
                return r.componentId == componentId && r.index == index;
            });
            if (!inFlight) {
                _sendReread(componentId, index);
            }
        }
    }
    return !_rereadsInFlight.isEmpty();
}

void ParameterManager::_rereadListGaps(int componentId)
{
    // Only while the first list streams; once it has gone quiet, the waits take over. A list
    // asked for again brings its gaps itself.
    if (_rerequestActive || _listingAgain || _initialLoadDone || _replayLink || _retriesDisabled) {
        return;
    }
    const int newestIndex = _newestListIndex.value(componentId, -1);
    const auto component = _waitingReadParamIndexMap.constFind(componentId);
    if (component == _waitingReadParamIndexMap.cend()) {
        return;
    }
    // Ascending, or after a count change in the order _rereadOrder gives.
    const bool recounted = _recountedAt.contains(componentId);
    const QList<int> order = recounted ? _rereadOrder(componentId) : QList<int>();
    QList<int> gaps;
    auto it = component->cbegin();
    for (qsizetype position = 0;; ++position) {
        int gap = 0;
        if (!recounted) {
            if (it == component->cend()) {
                break;
            }
            gap = (it++).key();
        } else {
            if (position >= order.size()) {
                break;
            }
            gap = order.at(position);
        }
        if (gap + kListReorderSlack >= newestIndex) {
            if (recounted) {
                continue;
            }
            break;
        }
        if (_rereadsInFlight.size() + gaps.size() >= _readPace.window()) {
            break;
        }
        const bool inFlight = std::any_of(_rereadsInFlight.cbegin(), _rereadsInFlight.cend(), [&](const Reread &r) {
            return r.componentId == componentId && r.index == gap;
        });
        if (!inFlight) {
            gaps.append(gap);
        }
    }
    for (const int gap : std::as_const(gaps)) {
        const qsizetype before = _rereadsInFlight.size();
        _sendReread(componentId, gap);
        if (_rereadsInFlight.size() > before) {
            // Its answer queues behind the rest of the list: it says nothing of the round trip.
            _rereadsInFlight.last().resent = true;
        }
    }
}

void ParameterManager::_sendReread(int componentId, int index, bool countTry)
{
    auto component = _waitingReadParamIndexMap.find(componentId);
    if (component == _waitingReadParamIndexMap.end() || !component->contains(index)) {
        return;
    }
    const int tries = countTry ? ++(*component)[index] : component->value(index);
    if (_retriesDisabled) {
        _givenUpIndices[componentId].append(index);
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "Giving up on (paramIndex:" << index
                                               << "retryCount:" << tries << ")";
        (void) _removeWaiting(componentId, index);
        return;
    }
    // Sent directly: the load itself decides when an answer is overdue, for all of them at once.
    const int vehicleId = _vehicle->id();
    (void) _sendOnPrimaryLink([vehicleId, componentId, index](uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = {};
        (void) mavlink_msg_param_request_read_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         MAVLinkProtocol::componentId(), channel, message,
                                                         uint8_t(vehicleId), uint8_t(componentId), paramId,
                                                         int16_t(index));
    });
    const int copies = ++_rereadCopies[rereadKey(componentId, index)];
    // A read behind others waits its turn at the vehicle (ArduPilot answers five every 100 ms):
    // its answer measures that queue, not the link.
    const bool queued = !_rereadsInFlight.isEmpty();
    _rereadsInFlight.append({componentId, index, OBKClock::nowMsecs(), tries > 1 || copies > 1 || queued});
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "Read re-request for (paramIndex:" << index
                                           << "retryCount:" << tries << ")";
}

void ParameterManager::_rereadAnswered(int componentId, int index)
{
    const auto found = std::find_if(_rereadsInFlight.cbegin(), _rereadsInFlight.cend(), [&](const Reread &r) {
        return r.componentId == componentId && r.index == index;
    });
    if (found == _rereadsInFlight.cend()) {
        return;
    }
    const qsizetype position = found - _rereadsInFlight.cbegin();
    const Reread answered = _rereadsInFlight.takeAt(position);
    const LinkRoundTrip *roundTrip = _vehicle->linkRoundTrip();
    _readPace.answered(OBKClock::nowMsecs(), answered.sentMsecs, roundTrip->known() ? qint64(roundTrip->smoothedMsecs()) : 0,
                       _rereadCopies.value(rereadKey(componentId, index)) == 1);
    _lastRereadAnswerSentMsecs = answered.sentMsecs;
    _patientWaits = 0;
    if (!answered.resent) {
        _vehicle->linkRoundTrip()->addSample(OBKClock::nowMsecs() - answered.sentMsecs);
    }
    if (_rereadCopies.take(rereadKey(componentId, index)) > 1) {
        // The answer may be to an earlier copy, sent before the reads ahead of this one: they
        // may still be on their way. Sent again here, a late answer set off the next round, and
        // one load sent 2,900 reads for 1,369 parameters.
        return;
    }
    // The vehicle answers reads in order: those sent before this one and still unanswered were
    // lost, or their answers were. They are asked for again now, not after a time-out.
    const QList<Reread> overdue = _rereadsInFlight.mid(0, position);
    _rereadsInFlight.remove(0, position);
    for (const Reread &reread : overdue) {
        _sendReread(reread.componentId, reread.index, false);
    }
}

bool ParameterManager::_listAgainCheaper() const
{
    if (_listsAgain >= kMaxListsAgain || _waitingCount == 0 || !_readPace.known() || _valueGapMsecs < 0 || _retriesDisabled
        || _initialLoadDone) {
        return false;
    }
    // A component whose count changed numbers its list anew: its reads follow that change.
    for (auto it = _waitingReadParamIndexMap.cbegin(); it != _waitingReadParamIndexMap.cend(); ++it) {
        if (!it->isEmpty() && !_earlierCounts.value(it.key()).isEmpty()) {
            return false;
        }
    }
    // Half the list's values are lost again on a link that lost them the first time; twice its
    // time is still the better deal.
    const double readsMsecs = double(_waitingCount) * _readPace.answerIntervalMsecs();
    const double listMsecs = double(_totalAnnounced) * _valueGapMsecs + _listAgainWaitMsecs();
    return readsMsecs > 2 * listMsecs;
}

int ParameterManager::_listAgainWaitMsecs() const
{
    // The first list showed how soon the vehicle starts one; the link's round trip bounds it
    // from below once known.
    const LinkRoundTrip *roundTrip = _vehicle->linkRoundTrip();
    qint64 wait = _listFirstValueMsecs >= 0 ? 3 * _listFirstValueMsecs : qint64(_intervals.listRequestMs);
    if (roundTrip->known()) {
        wait = qMax<qint64>(wait, roundTrip->timeoutMsecs(kMinListRequestMs, _intervals.listRequestMs, _intervals.listRequestMs));
    }
    return int(qBound(qint64(qMin(kMinListAgainWaitMs, _intervals.listRequestMs)), wait, qint64(_intervals.listRequestMs)));
}

void ParameterManager::_askListAgain()
{
    int componentId = -1;
    for (auto it = _waitingReadParamIndexMap.cbegin(); it != _waitingReadParamIndexMap.cend(); ++it) {
        if (!it->isEmpty()) {
            componentId = componentId < 0 ? it.key() : 0;
        }
    }
    ++_listsAgain;
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Asking for the whole list again (" << _listsAgain << "):"
                                           << _waitingCount << "values missing, reads answered every"
                                           << _readPace.answerIntervalMsecs() << "ms";
    _listingAgain = true;
    _rerequestActive = false;
    // What is in flight still counts when it comes; the list brings the rest.
    _rereadsInFlight.clear();
    _rereadCopies.clear();
    _listAgainSentMsecs = OBKClock::nowMsecs();
    const int vehicleId = _vehicle->id();
    const uint8_t target = uint8_t(qMax(componentId, 0));
    (void) _sendOnPrimaryLink([vehicleId, target](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_param_request_list_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         MAVLinkProtocol::componentId(), channel, message,
                                                         uint8_t(vehicleId), target);
    });
    _waitingParamTimeoutTimer.start(_listAgainWaitMsecs());
}

void ParameterManager::_paramRequestListTimeout()
{
    if (_replayLink) {
        if (_holdingValues()) {
            _replayReadyHeld = true;
            return;
        }
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "_paramRequestListTimeout (log replay): Signalling load complete";
        _initialLoadDone = true;
        _missingParameters = false;
        _announceNewFacts();
        _parametersReady = true;
        _runReadyPreChecks();
        emit parametersReadyChanged(true);
        emit missingParametersChanged(false);
        return;
    }
    // Waits sized to the link are shorter: the requests go on until the vehicle has had at least
    // as long as with the fixed waits.
    const bool patienceLeft = _listRequestWaitedMs < qint64(kMaxListRetries + 1) * _intervals.listRequestMs;
    if (!_retriesDisabled && (++_listRequestRetries <= kMaxListRetries || patienceLeft)) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Retrying initial parameter request list";
        _startParameterDownload(0);
        return;
    }
    _updateLoadFailed(true);
    if (_vehicle->px4Firmware() || _vehicle->apmFirmware()) {
        const QString message = tr("Vehicle %1 did not respond to request for parameters. This will cause %2 to be "
                                   "unable to display its full user interface.")
                                    .arg(_vehicle->id())
                                    .arg(QCoreApplication::applicationName());
        qCDebug(ParameterManagerLog) << message;
        showAppMessage(message);
    }
}

void ParameterManager::_checkInitialLoadComplete()
{
    // Held values are not facts yet: the load ends once they are.
    if (_initialLoadDone || _waitingCount > 0 || _holdingValues()
        || !_componentFacts.contains(_vehicle->defaultComponentId())) {
        return;
    }
    _initialLoadDone = true;
    _listingAgain = false;
    _loadNames.clear();
    _firstRereads.clear();
    _recountedAt.clear();
    _rereadCopies.clear();
    _updateLoadProgress();

    if (!_replayLink) {
        for (auto it = _cacheMismatchSeen.cbegin(); it != _cacheMismatchSeen.cend(); ++it) {
            if (!_cacheCrcFailed.value(it.key())) {
                continue;
            }
            for (auto seen = it->cbegin(); seen != it->cend(); ++seen) {
                if (!seen.value()) {
                    qCDebug(ParameterManagerLog) << "Parameter in cache but not on vehicle componentId:Name" << it.key() << seen.key();
                }
            }
        }
    }
    _cacheCrcFailed.clear();
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Initial load complete";

    QStringList givenUp;
    for (auto it = _givenUpIndices.cbegin(); it != _givenUpIndices.cend(); ++it) {
        for (const int index : it.value()) {
            givenUp.append(QStringLiteral("%1:%2").arg(it.key()).arg(index));
            qCDebug(ParameterManagerLog).noquote() << _logPrefix(it.key()) << "Gave up on initial load after max retries (paramIndex:"
                                                   << index << ")";
        }
    }
    _missingParameters = !givenUp.isEmpty();
    if (_missingParameters) {
        const QString appName = QCoreApplication::applicationName();
        const QString message =
            tr("%1 was unable to retrieve the full set of parameters from vehicle %2. This will cause %1 to be unable to "
               "display its full user interface. If you are using modified firmware, you may need to resolve any vehicle "
               "startup errors to resolve the issue. If you are using standard firmware, you may need to upgrade to a "
               "newer version to resolve the issue.")
                .arg(appName)
                .arg(_vehicle->id());
        qCDebug(ParameterManagerLog) << message;
        showAppMessage(message);
        qCWarning(ParameterManagerLog).noquote()
            << _logPrefix(-1) << "The following parameter indices could not be loaded after the maximum number of retries:"
            << givenUp.join(QStringLiteral(", "));
    }
    _updateLoadFailed(_missingParameters);
    _announceNewFacts();
    _parametersReady = true;
    _runReadyPreChecks();
    emit parametersReadyChanged(true);
    emit missingParametersChanged(_missingParameters);
}

// ---- Parameter file over MAVLink FTP ----------------------------------------------------

void ParameterManager::_startParamFileDownload()
{
    // The file transfer retries its own requests, sized to the link: this is only the watchdog
    // of a transfer that never gets going.
    if (!_initialLoadDone) {
        _startListRequestTimer(_intervals.listRequestMs);
    }
    FTPManager *ftp = _vehicle->ftpManager();
    _disconnectFtp();
    _ftpCompleteConnection = connect(ftp, &FTPManager::downloadComplete, this, &ParameterManager::_ftpDownloadComplete);
    _waitingParamTimeoutTimer.stop();
    _paramFileDir = std::make_unique<QTemporaryDir>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("obk-params-XXXXXX")));
    if (_paramFileDir->isValid() &&
        ftp->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("@PARAM/param.pck?withdefaults=1"), _paramFileDir->path(),
                      QStringLiteral("param.pck"), false)) {
        _ftpProgressConnection = connect(ftp, &FTPManager::commandProgress, this, &ParameterManager::_ftpDownloadProgress);
        return;
    }
    qCWarning(ParameterManagerLog) << "ParameterManager::_startParameterDownload FTPManager::download returned failure";
    _disconnectFtp();
    _paramFileDir.reset();
}

void ParameterManager::_disconnectFtp()
{
    (void) disconnect(_ftpCompleteConnection);
    (void) disconnect(_ftpProgressConnection);
}

void ParameterManager::_ftpDownloadProgress(float value)
{
    qCDebug(ParameterManagerVerbose1Log) << "ParameterManager::_ftpDownloadProgress:" << value;
    _setLoadProgress(value);
    if (value > 0.001f) {
        _listRequestTimer.stop();
    }
}

void ParameterManager::_fallBackToList()
{
    _useParamFile = false;
    _listRequestRetries = 0;
    _listRequestWaitedMs = 0;
    _startListRequestTimer(_listRequestTimeoutMsecs());
}

void ParameterManager::_ftpDownloadComplete(const QString &file, const QString &errorMsg)
{
    _disconnectFtp();
    if (errorMsg.isEmpty()) {
        qCDebug(ParameterManagerLog) << "ParameterManager::_ftpDownloadComplete : Parameter file received:" << file;
        // ArduPilot makes the file up as it is read: a value that leaves its default between the
        // burst and a read of a piece it lost (as many do in a vehicle's first seconds) moves
        // what follows, and the pieces no longer fit. A fresh transfer brings the file whole, so
        // the entries of a broken one are kept only when the list follows.
        const bool fetchLeft = _paramFilesRefused + 1 < kParamFileFetchesWhenRefused;
        const bool retryLeft = _listRequestRetries != 1 || fetchLeft;
        const bool parsed = _parseParamFile(file, !retryLeft);
        _paramFileDir.reset();
        if (parsed) {
            qCDebug(ParameterManagerLog) << "ParameterManager::_ftpDownloadComplete : Parsed!";
            return;
        }
        qCDebug(ParameterManagerLog) << "ParameterManager::_ftpDownloadComplete : Error in parameter file";
        if (fetchLeft) {
            // Fetched again whatever the transfer's own tries: it did its part.
            ++_paramFilesRefused;
            _listRequestRetries = 0;
        }
        _retryParamFileOrFallBack();
        return;
    }
    _paramFileDir.reset();
    // The vehicle's FileNotFound, in the words the file transfer client tells it.
    if (errorMsg.contains(QStringLiteral("File Not Found")) ||
        errorMsg.contains(OBKMAVLink::ftpErrorToString(MavlinkFTP::kErrFailFileNotFound))) {
        qCDebug(ParameterManagerLog) << "ParameterManager-ftp: No Parameterfile on vehicle - Start Conventional Parameter Download";
        if (_listRequestRetries == 0) {
            _useParamFile = false;
            _listRequestRetries = 0;
            _listRequestWaitedMs = 0;
            _listRequestTimer.stop();
            _paramRequestListTimeout();
        } else {
            _fallBackToList();
        }
        return;
    }
    if (_loadProgress > 0.0001 && _loadProgress < 0.01) {
        qCDebug(ParameterManagerLog) << "ParameterManager-ftp progress too slow - Start Conventional Parameter Download";
        _fallBackToList();
        return;
    }
    _retryParamFileOrFallBack();
}

void ParameterManager::_retryParamFileOrFallBack()
{
    if (_listRequestRetries == 1) {
        qCDebug(ParameterManagerLog) << "ParameterManager-ftp: Too many retries - Start Conventional Parameter Download";
        _fallBackToList();
        return;
    }
    // The transfer has waited out its own tries: the next attempt follows after the list
    // request's wait sized to the link, not the fixed interval that left the load idle for 5 s.
    // It opens a session of its own: one the vehicle still holds is reset first.
    qCDebug(ParameterManagerLog) << "ParameterManager-ftp Retry:" << _listRequestRetries;
    _startListRequestTimer(_listRequestTimeoutMsecs());
}

bool ParameterManager::parseParamFile(QIODevice *device, const std::function<void(const ParamFileEntry &)> &apply,
                                      int *numParams)
{
    QDataStream stream(device);
    stream.setByteOrder(QDataStream::LittleEndian);
    quint16 magic = 0;
    quint16 num = 0;
    quint16 total = 0;
    stream >> magic >> num >> total;
    if (stream.status() != QDataStream::Ok) {
        qCDebug(ParameterManagerLog) << "_parseParamFile: Error: Could not read Header";
        return false;
    }
    qCDebug(ParameterManagerVerbose2Log) << "_parseParamFile: magic: 0x" << Qt::hex << magic;
    qCDebug(ParameterManagerVerbose2Log) << "_parseParamFile: num_params:" << num << "total_params:" << total;
    if (magic != kParamFileMagic && magic != kParamFileWithDefaultsMagic) {
        qCDebug(ParameterManagerLog) << "_parseParamFile: Error: File does not start with Magic";
        return false;
    }
    if (num > total) {
        return false;
    }
    if (num < total) {
        qCDebug(ParameterManagerLog) << "_parseParamFile: Error: total_params != num_params";
        return false;
    }
    if (numParams) {
        *numParams = num;
    }

    char nameBuffer[17] = {};
    // Characters of the previous name that the next one may keep.
    int previousNameLength = 0;
    int parsed = 0;
    while (true) {
        quint8 typeFlags = 0;
        while (typeFlags == 0) {
            stream >> typeFlags;
            if (stream.status() != QDataStream::Ok) {
                if (parsed == num) {
                    return true;
                }
                qCDebug(ParameterManagerLog) << "_parseParamFile: Error: unexpected EOF" << "number of parameters expected:"
                                             << num << "actual:" << parsed;
                return false;
            }
        }
        const int ptype = typeFlags & 0x0F;
        const int flags = typeFlags >> 4;
        const bool hasDefault = flags & 0x01;
        quint8 nameLengths = 0;
        stream >> nameLengths;
        if (stream.status() != QDataStream::Ok) {
            qCCritical(ParameterManagerLog) << "_parseParamFile: Error: Unexpected EOF while reading flags";
            return false;
        }
        const int commonLen = nameLengths & 0x0F;
        const int nameLen = (nameLengths >> 4) + 1;
        if (commonLen + nameLen > 16) {
            qCCritical(ParameterManagerLog) << "_parseParamFile: Error: common_len + name_len > 16" << "name_len" << nameLen
                                            << "common_len" << commonLen;
            return false;
        }
        const int read = stream.readRawData(nameBuffer + commonLen, nameLen);
        if (read != nameLen) {
            qCCritical(ParameterManagerLog) << "_parseParamFile: Error: Unexpected EOF while reading parameterName"
                                            << "Expected:" << nameLen << "Actual:" << read;
            return false;
        }
        nameBuffer[commonLen + nameLen] = '\0';
        // A kept part longer than the previous name, or a NUL in the name, would make the entry
        // apply under a name the file never wrote (the first entry's under "").
        if (commonLen > previousNameLength || std::memchr(nameBuffer, '\0', size_t(commonLen + nameLen))) {
            qCCritical(ParameterManagerLog) << "_parseParamFile: Error: entry without a whole name" << "common_len"
                                            << commonLen << "previous name length" << previousNameLength;
            return false;
        }
        previousNameLength = commonLen + nameLen;
        ParamFileEntry entry;
        entry.name = QString::fromUtf8(nameBuffer);
        entry.ptype = ptype;
        qCDebug(ParameterManagerVerbose2Log) << "_parseParamFile: parameter" << entry.name << "name_len" << nameLen
                                             << "common_len" << commonLen << "ptype" << ptype << "flags" << flags;
        const auto readValue = [&stream, ptype]() -> QVariant {
            switch (ptype) {
            case 1: {
                qint8 v = 0;
                stream >> v;
                return QVariant(int(v));
            }
            case 2: {
                qint16 v = 0;
                stream >> v;
                return QVariant(int(v));
            }
            case 3: {
                qint32 v = 0;
                stream >> v;
                return QVariant(int(v));
            }
            default: {
                stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
                float v = 0;
                stream >> v;
                return QVariant(v);
            }
            }
        };
        if (ptype < 1 || ptype > 4) {
            qCDebug(ParameterManagerLog) << "_parseParamFile: Error: type is out of range" << ptype;
            return false;
        }
        entry.value = readValue();
        if (hasDefault) {
            entry.defaultValue = readValue();
        } else if (magic == kParamFileWithDefaultsMagic) {
            // A file with defaults carries a default only where it differs from the value: without
            // one the parameter is at its default, and a later write shows as modified at once.
            entry.defaultValue = entry.value;
        }
        // A value or default cut short is a broken file: nothing of this parameter is applied.
        if (stream.status() != QDataStream::Ok) {
            qCDebug(ParameterManagerLog) << "_parseParamFile: Error: unexpected EOF inside the value of" << entry.name;
            return false;
        }
        qCDebug(ParameterManagerVerbose2Log) << "paramValue" << entry.value;
        if (++parsed > num) {
            qCDebug(ParameterManagerLog) << "_parseParamFile: Error: more parameters in file than expected." << "Expected:"
                                         << num << "Actual:" << parsed;
            return false;
        }
        apply(entry);
    }
}

bool ParameterManager::_parseParamFile(const QString &fileName, bool keepOnFailure)
{
    qCDebug(ParameterManagerLog) << "_parseParamFile:" << fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(ParameterManagerLog) << "_parseParamFile: Error: Could not open downloaded parameter file.";
        return false;
    }
    // The file is read whole first (fast: no facts yet), then turned into facts in slices.
    QList<ParamFileEntry> entries;
    int numParams = 0;
    const bool parsed = parseParamFile(&file, [&entries](const ParamFileEntry &entry) { entries.append(entry); },
                                       &numParams);
    _paramFileEntries = std::move(entries);
    _paramFileApplied = 0;
    if (!parsed) {
        // A rejected file still leaves what was read before the fault.
        while (keepOnFailure && _applyParamFileSlice(std::numeric_limits<qint64>::max())) {
        }
        _paramFileEntries.clear();
        return false;
    }
    _paramFileNumParams = numParams;
    // The facts take their metadata from a file read on a worker since the download began: the
    // slices start once it is in, so that no slice waits on it.
    _paramFileWaitsForMetaData = true;
    _preloadMetaData([this] {
        if (std::exchange(_paramFileWaitsForMetaData, false)) {
            _applyParamFileSlices();
        }
    });
    return true;
}

bool ParameterManager::_applyParamFileSlice(qint64 budgetMsecs)
{
    static const FactMetaData::ValueType_t factTypes[] = {FactMetaData::valueTypeInt8, FactMetaData::valueTypeInt16,
                                                          FactMetaData::valueTypeInt32, FactMetaData::valueTypeFloat};
    const int componentId = MAV_COMP_ID_AUTOPILOT1;
    QElapsedTimer slice;
    slice.start();
    QMap<QString, Fact *> &facts = _componentFacts[componentId];
    while (_paramFileApplied < _paramFileEntries.size()) {
        const ParamFileEntry &entry = _paramFileEntries.at(_paramFileApplied++);
        Fact *fact = facts.value(entry.name);
        const bool added = !fact;
        if (added) {
            fact = _newFact(componentId, entry.name, factTypes[entry.ptype - 1]);
        }
        FactMetaData *metaData = fact->metaData();
        // A parameter at its default may lie outside the published range (FENCE_TOTAL 0 of 1 to
        // 20): it is left without a default rather than warned about at every load.
        if (entry.defaultValue.isValid() && metaData
            && (entry.defaultValue != entry.value
                || (metaData->isInRawMinLimit(entry.value) && metaData->isInRawMaxLimit(entry.value)))) {
            metaData->setRawDefaultValue(entry.defaultValue);
        }
        if (added) {
            _queueNewFact(componentId, fact);
        }
        fact->containerSetRawValue(entry.value);
        if (slice.elapsed() >= budgetMsecs) {
            break;
        }
    }
    _announceNewFacts();
    return _paramFileApplied < _paramFileEntries.size();
}

void ParameterManager::_applyParamFileSlices()
{
    // Slices of a few milliseconds: the user interface keeps drawing while a large file loads.
    // The load ends in a pass of its own: what readiness sets off (the setup pages are built) is
    // not added to the last slice.
    const qsizetype appliedBefore = _paramFileApplied;
    if (_applyParamFileSlice(kParamFileSliceMs) || _paramFileApplied != appliedBefore) {
        inNextPass(this, &ParameterManager::_applyParamFileSlices);
        return;
    }
    _paramFileEntries.clear();
    const int componentId = MAV_COMP_ID_AUTOPILOT1;
    _announcedCounts[componentId] = _paramFileNumParams;
    _totalAnnounced += _paramFileNumParams;
    _waitingCount -= int(_waitingReadParamIndexMap.value(componentId).size());
    _waitingReadParamIndexMap[componentId].clear();
    _checkInitialLoadComplete();
    _setLoadProgress(0.0);
}

// ---- Cache and hash check ---------------------------------------------------------------

QString ParameterManager::parameterCacheDir()
{
    const QFileInfo settingsFile(QSettings().fileName());
    return settingsFile.dir().filePath(settingsFile.completeBaseName() + QStringLiteral("/ParamCache"));
}

QString ParameterManager::parameterCacheFile(int vehicleId, int componentId)
{
    return QDir(parameterCacheDir()).filePath(QStringLiteral("%1_%2.v2").arg(vehicleId).arg(componentId));
}

quint32 ParameterManager::parameterSetCrc(const CachedParams &params,
                                          const std::function<bool(const QString &, int)> &isVolatile)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0;
    const auto feed = [&crc](const QByteArray &bytes) {
        for (const char byte : bytes) {
            crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
        }
    };
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (isVolatile && isVolatile(it.key(), it->type)) {
            qCDebug(ParameterManagerLog) << "Volatile parameter" << it.key();
            continue;
        }
        feed(it.key().toLocal8Bit());
        feed(rawValueBytes(it->value, it->type));
    }
    return crc;
}

bool ParameterManager::_isVolatile(const QString &name, int type)
{
    const FactMetaData *metaData = _metaDataFor(MAV_COMP_ID_AUTOPILOT1, name, FactMetaData::ValueType_t(type));
    return metaData && metaData->volatileValue();
}

void ParameterManager::_requestHashCheck(uint8_t componentId)
{
    const int vehicleId = _vehicle->id();
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "Sending PARAM_REQUEST_READ for _HASH_CHECK";
    ++_hashCheckRequests;
    _hashCheckSentMsecs = OBKClock::nowMsecs();
    (void) _sendOnPrimaryLink([vehicleId, componentId](uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN];
        MAVLinkText::write(paramId, kHashCheckName.toLocal8Bit());
        (void) mavlink_msg_param_request_read_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         MAVLinkProtocol::componentId(), channel, message,
                                                         uint8_t(vehicleId), componentId, paramId, -1);
    });
}

void ParameterManager::_startHashCheck(uint8_t componentId)
{
    _hashCheckComponentId = componentId;
    _hashCheckWaitedMs = 0;
    _hashCheckRequests = 0;
    _hashCheckAnsweredWithinMs = -1;
    _requestHashCheck(componentId);
    _armHashCheckWait();
}

void ParameterManager::_armHashCheckWait()
{
    const qint64 left = _intervals.hashCheckMs - _hashCheckWaitedMs;
    const LinkRoundTrip *roundTrip = _vehicle->linkRoundTrip();
    // An answer is due one round trip after the request: a lost request or answer is asked for
    // again within the same wait, instead of costing the whole list. Before the round trip is
    // known, after a short wait that doubles up to a share of the whole: a second request costs
    // the vehicle one answer, a lost one cost the load the whole second (and then a tenth of it
    // each time, where a fifth of the requests are lost each way).
    const int unknownMs = int(qMin<qint64>(qint64(kHashCheckUnknownFirstMs)
                                               << qBound(0, _hashCheckRequests - kHashCheckUnknownSteady, 16),
                                           _intervals.hashCheckMs / kHashCheckUnknownTries));
    qint64 sized = roundTrip->timeoutMsecs(kMinListRequestMs, _intervals.hashCheckMs, unknownMs);
    if (roundTrip->samples() < kTrustedSamples) {
        // One answer of the connect sequence is no measure: a slow one (a busy moment) made the
        // hash check wait 180 ms a try on a link that answers in 2.
        sized = qMin<qint64>(sized, unknownMs);
    }
    const qint64 wait = qMin<qint64>(sized, left);
    _hashCheckWaitedMs += wait;
    _hashCheckWaitTimer.start(int(wait));
}

void ParameterManager::_hashCheckTimeout()
{
    if (_hashCheckWaitedMs < _intervals.hashCheckMs) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "_HASH_CHECK unanswered, asking again";
        _requestHashCheck(_hashCheckComponentId);
        _armHashCheckWait();
        return;
    }
    _skipHashCheck = true;
    if (_cacheOnlyMode) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "_HASH_CHECK timed out in cache-only mode, signalling failure";
        emit cacheCheckOnlyFailed();
    } else {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "_HASH_CHECK timed out, falling back to PARAM_REQUEST_LIST";
        _startParameterDownload(0);
    }
}

void ParameterManager::_tryCacheHashLoad(int vehicleId, int componentId, const QVariant &hashValue)
{
    qCDebug(ParameterManagerLog) << "Attemping load from cache";
    const auto fallBack = [this](const char *cacheOnlyLine) {
        if (_skipHashCheck) {
            return;
        }
        _skipHashCheck = true;
        if (_cacheOnlyMode) {
            qCDebug(ParameterManagerLog) << cacheOnlyLine;
            emit cacheCheckOnlyFailed();
        } else {
            _startParameterDownload(0);
        }
    };

    QFile file(parameterCacheFile(vehicleId, componentId));
    if (!file.exists()) {
        qCDebug(ParameterManagerLog) << "No parameter cache file";
        fallBack("Cache-only hash check: no cache file, signalling failure");
        return;
    }
    CachedParams cached;
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream stream(&file);
        stream >> cached;
        if (stream.status() != QDataStream::Ok) {
            cached.clear();
        }
    }
    const quint32 crc = parameterSetCrc(cached, [this](const QString &name, int type) { return _isVolatile(name, type); });
    const QString path = QFileInfo(file).absoluteFilePath();

    if (crc != hashValue.toUInt()) {
        qCDebug(ParameterManagerLog) << "Parameters cache match failed" << path;
        if (ParameterManagerDebugCacheFailureLog().isDebugEnabled()) {
            _cacheCrcFailed[componentId] = true;
            _cacheMismatchValues[componentId] = cached;
            for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
                _cacheMismatchSeen[componentId][it.key()] = false;
            }
            showAppMessage(tr("Parameter cache CRC match failed"));
        }
        fallBack("Cache-only hash check: CRC mismatch, signalling failure");
        return;
    }

    _skipHashCheck = true;
    _listRequestTimer.stop();
    qCDebug(ParameterManagerLog) << "Parameters loaded from cache" << path;
    int index = 0;
    const int count = int(cached.size());
    for (auto it = cached.cbegin(); it != cached.cend(); ++it, ++index) {
        _handleParamValue(componentId, it.key(), count, index, factTypeToMavType(FactMetaData::ValueType_t(it->type)), it->value);
    }
    _sendHashAck(componentId, crc);

    auto *sweep = new QVariantAnimation(this);
    sweep->setEasingCurve(QEasingCurve::OutCubic);
    sweep->setStartValue(0.0);
    sweep->setEndValue(1.0);
    sweep->setDuration(kProgressSweepMs);
    (void) connect(sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { _setLoadProgress(value.toDouble()); });
    (void) connect(sweep, &QVariantAnimation::finished, this, [this] { _progressResetTimer.start(); });
    sweep->start(QAbstractAnimation::DeleteWhenStopped);
}

void ParameterManager::_sendHashAck(int componentId, quint32 crc)
{
    const int vehicleId = _vehicle->id();
    float wire = 0;
    (void) fillMavlinkParamUnion(FactMetaData::valueTypeUint32, QVariant(crc), wire);
    (void) _sendOnPrimaryLink([vehicleId, componentId, wire](uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN];
        MAVLinkText::write(paramId, kHashCheckName.toLocal8Bit());
        (void) mavlink_msg_param_set_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), MAVLinkProtocol::componentId(),
                                               channel, message, uint8_t(vehicleId), uint8_t(componentId), paramId,
                                               wire, MAV_PARAM_TYPE_UINT32);
    });
}

void ParameterManager::_writeLocalParamCache(int vehicleId, int componentId)
{
    CachedParams cached;
    const QMap<QString, Fact *> facts = _componentFacts.value(componentId);
    for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
        cached.insert(it.key(), CachedParam{it.value()->type(), it.value()->rawValue()});
    }
    QFile file(parameterCacheFile(vehicleId, componentId));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(ParameterManagerLog) << "Failed to open cache file for writing" << file.fileName();
        return;
    }
    QDataStream stream(&file);
    stream << cached;
}

void ParameterManager::tryHashCheckCacheLoad()
{
    _hashCheckWaitTimer.stop();
    _skipHashCheck = false;
    _cacheOnlyMode = true;
    if (!_primaryLink()) {
        emit cacheCheckOnlyFailed();
        return;
    }
    if (_linkUnusable()) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1)
                                               << "Cache-only hash check: high latency or log replay link, signalling failure";
        emit cacheCheckOnlyFailed();
        return;
    }
    if (_vehicle->px4Firmware() && !_initialLoadDone) {
        qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Cache-only hash check: requesting _HASH_CHECK";
        _startHashCheck(MAV_COMP_ID_AUTOPILOT1);
        return;
    }
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(-1) << "Cache-only hash check: not available, signalling failure";
    emit cacheCheckOnlyFailed();
}

// ---- Writes and reads -------------------------------------------------------------------

bool ParameterManager::fillMavlinkParamUnion(FactMetaData::ValueType_t type, const QVariant &value, float &wire)
{
    bool ok = false;
    quint32 bits = 0;
    switch (type) {
    case FactMetaData::valueTypeUint8:
        bits = quint8(value.toUInt(&ok));
        break;
    case FactMetaData::valueTypeInt8:
        bits = quint8(qint8(value.toInt(&ok)));
        break;
    case FactMetaData::valueTypeUint16:
        bits = quint16(value.toUInt(&ok));
        break;
    case FactMetaData::valueTypeInt16:
        bits = quint16(qint16(value.toInt(&ok)));
        break;
    case FactMetaData::valueTypeUint32:
        bits = value.toUInt(&ok);
        break;
    case FactMetaData::valueTypeInt32:
        bits = quint32(value.toInt(&ok));
        break;
    case FactMetaData::valueTypeFloat: {
        const float f = value.toFloat(&ok);
        std::memcpy(&bits, &f, sizeof(bits));
        break;
    }
    default:
        qCCritical(ParameterManagerLog) << "Internal Error: Unsupported fact value type" << FactMetaData::typeToString(type);
        bits = quint32(value.toInt(&ok));
        break;
    }
    if (!ok) {
        return false;
    }
    std::memcpy(&wire, &bits, sizeof(wire));
    return true;
}

bool ParameterManager::mavlinkParamUnionToVariant(float wire, uint8_t mavType, QVariant &out)
{
    quint32 bits = 0;
    std::memcpy(&bits, &wire, sizeof(bits));
    switch (mavType) {
    case MAV_PARAM_TYPE_UINT8:
        out = QVariant(uint(quint8(bits)));
        return true;
    case MAV_PARAM_TYPE_INT8:
        out = QVariant(int(qint8(quint8(bits))));
        return true;
    case MAV_PARAM_TYPE_UINT16:
        out = QVariant(uint(quint16(bits)));
        return true;
    case MAV_PARAM_TYPE_INT16:
        out = QVariant(int(qint16(quint16(bits))));
        return true;
    case MAV_PARAM_TYPE_UINT32:
        out = QVariant(uint(bits));
        return true;
    case MAV_PARAM_TYPE_INT32:
        out = QVariant(int(bits));
        return true;
    case MAV_PARAM_TYPE_REAL32:
        out = QVariant(wire);
        return true;
    default:
        qCCritical(ParameterManagerLog) << "ParameterManager::_mavlinkParamUnionToVariant - unsupported MAV_PARAM_TYPE" << mavType;
        return false;
    }
}

void ParameterManager::_factRawValueUpdated(const QVariant &rawValue)
{
    auto *fact = qobject_cast<Fact *>(sender());
    if (!fact) {
        qCWarning(ParameterManagerLog) << "Internal error";
        return;
    }
    _mavlinkParamSet(fact->componentId(), fact->name(), fact->type(), rawValue);
}

void ParameterManager::refreshParameter(int componentId, const QString &paramName)
{
    componentId = _actualComponentId(componentId);
    qCDebug(ParameterManagerLog).noquote() << _logPrefix(componentId) << "refreshParameter - name:" << paramName << ")";
    _mavlinkParamRequestRead(componentId, paramName, -1, true);
}

void ParameterManager::_incrementPendingWriteCount()
{
    if (_pendingWriteCount++ == 0) {
        emit pendingWritesChanged(true);
    }
}

void ParameterManager::_decrementPendingWriteCount()
{
    if (_pendingWriteCount == 0) {
        qCWarning(ParameterManagerLog) << "Internal Error: _pendingWriteCount == 0";
        return;
    }
    if (--_pendingWriteCount == 0) {
        emit pendingWritesChanged(false);
    }
}

void ParameterManager::_notifyWriteFailure(int componentId, const QString &paramName, const QString &errorText)
{
    const QString label = _vehicleComponentText(componentId);
    showAppMessage(errorText.isEmpty()
                       ? QStringLiteral("Parameter write failed: param: %1 %2").arg(paramName, label)
                       : QStringLiteral("Parameter write failed: param: %1 %2 - %3").arg(paramName, label, errorText));
}

void ParameterManager::_refreshAfterWriteFailure(int componentId, const QString &paramName, uint8_t errorCode)
{
    if (errorCode == MAV_PARAM_ERROR_DOES_NOT_EXIST) {
        qCDebug(ParameterManagerLog) << "Skipping post-write-failure refresh, param does not exist on vehicle:" << paramName
                                     << _vehicleComponentText(componentId);
        return;
    }
    refreshParameter(componentId, paramName);
}

SharedLinkInterfacePtr ParameterManager::_primaryLink() const
{
    const VehicleLinkManager *links = _vehicle->vehicleLinkManager();
    return links ? links->primaryLink() : SharedLinkInterfacePtr();
}

void ParameterManager::_mavlinkParamSet(int componentId, const QString &paramName, FactMetaData::ValueType_t valueType,
                                        const QVariant &rawValue)
{
    float wire = 0;
    if (!fillMavlinkParamUnion(valueType, rawValue, wire)) {
        // A value the union cannot hold is never sent: the write fails now, and the refresh
        // puts the vehicle's value back into the fact.
        qCCritical(ParameterManagerLog) << "Fact Failed to Convert to Param Type:" << FactMetaData::typeToString(valueType);
        qCDebug(ParameterManagerLog) << "Parameter write failed: param:" << paramName << _vehicleComponentText(componentId);
        emit _paramSetFailure(componentId, paramName);
        _notifyWriteFailure(componentId, paramName, QString());
        _refreshAfterWriteFailure(componentId, paramName, 0);
        return;
    }

    const int vehicleId = _vehicle->id();
    const MAV_PARAM_TYPE mavType = factTypeToMavType(valueType);
    auto *machine = new OBKStateMachine(QStringLiteral("ParameterManager PARAM_SET"), _vehicle, this);

    auto *send = new SendMavlinkMessageState(machine, [=](uint8_t systemId, uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN];
        MAVLinkText::write(paramId, paramName.toLocal8Bit());
        (void) mavlink_msg_param_set_pack_chan(systemId, MAVLinkProtocol::componentId(), channel, message,
                                               uint8_t(vehicleId), uint8_t(componentId), paramId, wire, mavType);
    });
    auto *increment = machine->addFunctionState(QStringLiteral("ParameterManager increment pending write count"),
                                                [this] { _incrementPendingWriteCount(); });
    auto *decrement = machine->addFunctionState(QStringLiteral("ParameterManager decrement pending write count"),
                                                [this] { _decrementPendingWriteCount(); });
    auto *retryDecrement = machine->addFunctionState(QStringLiteral("ParameterManager retry decrement pending write count"),
                                                     [this] { _decrementPendingWriteCount(); });
    auto *errorDecrement = machine->addFunctionState(QStringLiteral("ParameterManager error decrement pending write count"),
                                                     [this] { _decrementPendingWriteCount(); });
    auto *wait = new WaitForParamResponseState(
        machine, _intervals.responseMs,
        [=](const mavlink_message_t &message) {
            if (message.sysid != vehicleId || message.compid != componentId) {
                return false;
            }
            mavlink_param_value_t value;
            mavlink_msg_param_value_decode(&message, &value);
            if (MAVLinkText::read(value.param_id) != paramName) {
                return false;
            }
            QVariant received;
            if (!mavlinkParamUnionToVariant(value.param_value, value.param_type, received)) {
                return false;
            }
            if (received.metaType() != rawValue.metaType()) {
                qCWarning(ParameterManagerLog) << "QVariant type mismatch on PARAM_VALUE ack for" << paramName
                                               << ": expected type" << rawValue.metaType().id() << "got type"
                                               << received.metaType().id();
                return false;
            }
            if (value.param_type == MAV_PARAM_TYPE_REAL32) {
                return floatsAgree(received.toFloat(), rawValue.toFloat());
            }
            return received == rawValue;
        },
        [=](const mavlink_message_t &message) {
            if (message.sysid != vehicleId || message.compid != componentId) {
                return false;
            }
            mavlink_param_error_t error;
            mavlink_msg_param_error_decode(&message, &error);
            return MAVLinkText::read(error.param_id) == paramName;
        });
    auto *refresh = machine->addFunctionState(QStringLiteral("ParameterManager param refresh"), [this, componentId, paramName, wait] {
        _refreshAfterWriteFailure(componentId, paramName, wait->paramErrorCode());
    });
    auto *notify = machine->addFunctionState(QStringLiteral("ParameterManager user notify"), [this, componentId, paramName, wait] {
        _notifyWriteFailure(componentId, paramName, wait->paramErrorText());
    });
    auto *logSuccess = machine->addFunctionState(QStringLiteral("ParameterManager log success"), [this, componentId, paramName] {
        qCDebug(ParameterManagerLog) << "Parameter write succeeded: param:" << paramName << _vehicleComponentText(componentId);
        emit _paramSetSuccess(componentId, paramName);
    });
    auto *logFailure = machine->addFunctionState(QStringLiteral("ParameterManager log failure"), [this, componentId, paramName] {
        qCDebug(ParameterManagerLog) << "Parameter write failed: param:" << paramName << _vehicleComponentText(componentId);
        emit _paramSetFailure(componentId, paramName);
    });
    auto *final = machine->addFinalState(QStringLiteral("FinalState"));

    machine->setInitialState(send);
    send->addTransition(send, &OBKAbstractState::advance, increment);
    increment->addTransition(increment, &OBKAbstractState::advance, wait);
    wait->addTransition(wait, &OBKAbstractState::advance, decrement);
    decrement->addTransition(decrement, &OBKAbstractState::advance, logSuccess);
    logSuccess->addTransition(logSuccess, &OBKAbstractState::advance, final);
    wait->addTransition(wait, &WaitStateBase::timeout, retryDecrement);
    retryDecrement->addTransition(retryDecrement, &OBKAbstractState::advance, send);
    wait->addTransition(wait, &OBKAbstractState::error, errorDecrement);
    errorDecrement->addTransition(errorDecrement, &OBKAbstractState::advance, logFailure);
    send->addTransition(send, &OBKAbstractState::error, logFailure);
    logFailure->addTransition(logFailure, &OBKAbstractState::advance, notify);
    notify->addTransition(notify, &OBKAbstractState::advance, refresh);
    refresh->addTransition(refresh, &OBKAbstractState::advance, final);
    // A finished exchange leaves nothing behind.
    (void) connect(machine, &QStateMachine::finished, machine, &QObject::deleteLater);

    qCDebug(ParameterManagerLog) << "Starting state machine for PARAM_SET on: " << paramName << _vehicleComponentText(componentId);
    machine->start();
}

void ParameterManager::_mavlinkParamRequestRead(int componentId, const QString &paramName, int paramIndex, bool notifyFailure)
{
    const int vehicleId = _vehicle->id();
    auto *machine = new OBKStateMachine(QStringLiteral("PARAM_REQUEST_READ"), _vehicle, this);
    auto *send = new SendMavlinkMessageState(machine, [=](uint8_t systemId, uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN];
        MAVLinkText::write(paramId, paramName.toLocal8Bit());
        (void) mavlink_msg_param_request_read_pack_chan(systemId, MAVLinkProtocol::componentId(), channel, message,
                                                         uint8_t(vehicleId), uint8_t(componentId), paramId,
                                                         int16_t(paramIndex));
    });
    auto *wait = new WaitForParamResponseState(
        machine, _intervals.responseMs,
        [=](const mavlink_message_t &message) {
            if (message.sysid != vehicleId || message.compid != componentId) {
                return false;
            }
            mavlink_param_value_t value;
            mavlink_msg_param_value_decode(&message, &value);
            return paramIndex == -1 ? MAVLinkText::read(value.param_id) == paramName : value.param_index == paramIndex;
        },
        [=](const mavlink_message_t &message) {
            if (message.sysid != vehicleId || message.compid != componentId) {
                return false;
            }
            mavlink_param_error_t error;
            mavlink_msg_param_error_decode(&message, &error);
            return paramIndex == -1 ? MAVLinkText::read(error.param_id) == paramName : error.param_index == paramIndex;
        });
    auto *notify = machine->addFunctionState(QStringLiteral("User notify"), [this, componentId, paramName, wait] {
        const QString label = _vehicleComponentText(componentId);
        const QString errorText = wait->paramErrorText();
        showAppMessage(errorText.isEmpty()
                           ? QStringLiteral("Parameter read failed: param: %1 %2").arg(paramName, label)
                           : QStringLiteral("Parameter read failed: param: %1 %2 - %3").arg(paramName, label, errorText));
    });
    auto *logSuccess = machine->addFunctionState(QStringLiteral("Log success"), [=, this] {
        qCDebug(ParameterManagerLog) << "PARAM_REQUEST_READ succeeded: name:" << paramName << "index" << paramIndex
                                     << _vehicleComponentText(componentId);
        emit _paramRequestReadSuccess(componentId, paramName, paramIndex);
    });
    auto *logFailure = machine->addFunctionState(QStringLiteral("Log failure"), [=, this] {
        qCDebug(ParameterManagerLog) << "PARAM_REQUEST_READ failed: param:" << paramName << "index" << paramIndex
                                     << _vehicleComponentText(componentId);
        emit _paramRequestReadFailure(componentId, paramName, paramIndex);
    });
    auto *final = machine->addFinalState(QStringLiteral("FinalState"));

    machine->setInitialState(send);
    send->addTransition(send, &OBKAbstractState::advance, wait);
    wait->addTransition(wait, &OBKAbstractState::advance, logSuccess);
    logSuccess->addTransition(logSuccess, &OBKAbstractState::advance, final);
    wait->addTransition(wait, &WaitStateBase::timeout, send);
    wait->addTransition(wait, &OBKAbstractState::error, logFailure);
    send->addTransition(send, &OBKAbstractState::error, logFailure);
    logFailure->addTransition(logFailure, &OBKAbstractState::advance, notifyFailure ? static_cast<QAbstractState *>(notify) : final);
    notify->addTransition(notify, &OBKAbstractState::advance, final);
    (void) connect(machine, &QStateMachine::finished, machine, &QObject::deleteLater);

    qCDebug(ParameterManagerLog) << "Starting state machine for PARAM_REQUEST_READ on: " << paramName << _vehicleComponentText(componentId);
    machine->start();
}

// ---- Bulk refresh -----------------------------------------------------------------------

void ParameterManager::bulkRefresh(int componentId, const QStringList &names, bool notifyUser)
{
    componentId = _actualComponentId(componentId);
    const QMap<QString, Fact *> facts = _componentFacts.value(componentId);
    if (facts.isEmpty()) {
        return;
    }
    QStringList resolved;
    QSet<QString> taken;
    for (const QString &entry : names) {
        if (entry.endsWith(QLatin1Char('*'))) {
            if (entry.size() == 1) {
                qCWarning(ParameterManagerLog) << "bulkRefresh: ignoring bare '*' entry";
                continue;
            }
            const QString prefix = entry.chopped(1);
            for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
                if (it.key().startsWith(prefix) && !taken.contains(it.key())) {
                    taken.insert(it.key());
                    resolved.append(it.key());
                }
            }
        } else if (facts.contains(entry)) {
            if (!taken.contains(entry)) {
                taken.insert(entry);
                resolved.append(entry);
            }
        } else {
            qCWarning(ParameterManagerLog) << "bulkRefresh: unknown param name (skipped):" << entry;
        }
    }
    if (resolved.isEmpty()) {
        return;
    }
    qCDebug(ParameterManagerLog) << "bulkRefresh: resolved" << resolved.size() << "params";
    new BulkRefreshJob(this, componentId, resolved,
                       [this, componentId](const QString &name) { _mavlinkParamRequestRead(componentId, name, -1, false); },
                       notifyUser, _intervals.bulkRetryBaseMs, this);
}
