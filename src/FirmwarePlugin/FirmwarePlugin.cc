/*
 * Gives each firmware plug-in its default behaviour and the machinery they share. Most defaults
 * decline: guided actions show a message, queries return false, NAN or an empty value, and a
 * subclass overrides what its firmware can do. The shared parts are the mode list with its name
 * map, the waits for arming and mode changes, the check for a newer firmware release and the
 * choice of parameter metadata. The waits and the release check return at once and finish later
 * through callbacks. Parameter metadata comes from a built-in file or from a newer cached one.
 */
#include "FirmwarePlugin.h"

#include "AutoPilotPlugins/GenericAutoPilotPlugin.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/VehicleCameraControl.h"
#include "FirmwarePlugin/FirmwarePluginWait.h"
#include "FirmwarePlugin/ParameterMetaData.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/Autotune.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleFlightModes.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>
#include <QtCore/QUrl>

#include <cmath>
#include <mutex>

#include "MAVLinkLib.h"

namespace {
// Taken as the program loads, close to the application object's start-up: follow-me
// timestamps count from it.
const qint64 processStartMsecs = OBKClock::system()->msecs();
} // namespace

OBK_LOGGING_CATEGORY(FirmwarePluginLog, "FirmwarePlugin.FirmwarePlugin")

namespace {

// These are bits of the base mode in the MAVLink HEARTBEAT. The bits 32 (simulation) and 128
// (armed) are absent, as flightMode() makes no text of them.
constexpr uint8_t kModeFlagCustomModeEnabled = 1;
constexpr uint8_t kModeFlagTestEnabled = 2;
constexpr uint8_t kModeFlagAutoEnabled = 4;
constexpr uint8_t kModeFlagGuidedEnabled = 8;
constexpr uint8_t kModeFlagStabilizeEnabled = 16;
constexpr uint8_t kModeFlagManualInputEnabled = 64;

} // namespace

FirmwarePlugin::FirmwarePlugin(QObject *parent)
    : QObject(parent)
{
    qCDebug(FirmwarePluginLog) << this;
}

FirmwarePlugin::~FirmwarePlugin()
{
    qCDebug(FirmwarePluginLog) << this;
}

// Accepts a null vehicle. Null can also mean that no data has been set for the vehicle, so callers
// must test the result.
FirmwarePluginInstanceData *FirmwarePlugin::_instanceData(const Vehicle *vehicle)
{
    return vehicle ? vehicle->firmwarePluginInstanceData() : nullptr;
}

void FirmwarePlugin::_setInstanceData(Vehicle *vehicle, FirmwarePluginInstanceData *data)
{
    // The vehicle becomes the owner, so the data lives as long as the vehicle and not as long as
    // the plug-in. Neither argument may be null.
    data->setParent(vehicle);
    vehicle->setFirmwarePluginInstanceData(data);
}

AutoPilotPlugin *FirmwarePlugin::autopilotPlugin(Vehicle *vehicle)
{
    return new GenericAutoPilotPlugin(vehicle, vehicle);
}

void FirmwarePlugin::initializeVehicle(Vehicle *vehicle)
{
    Q_UNUSED(vehicle)
}

bool FirmwarePlugin::isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const
{
    Q_UNUSED(vehicle)
    Q_UNUSED(capabilities)
    return false;
}

QStringList FirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringList();
}

// Three cases in a fixed order. A base mode of 0 gives "PreFlight", even if a custom mode came
// with it. With the custom bit set the mode map decides, and the other bits are ignored. Without
// it the name is put together from the flag bits.
QString FirmwarePlugin::flightMode(uint8_t baseMode, uint32_t customMode) const
{
    if (baseMode == 0) {
        return QStringLiteral("PreFlight");
    }
    if (baseMode & kModeFlagCustomModeEnabled) {
        const auto it = _modeEnumToString.constFind(customMode);
        if (it != _modeEnumToString.constEnd()) {
            return it.value();
        }
        // Keeps an unknown mode visible instead of returning nothing: custom mode 30 is shown as
        // "Custom:0x1e".
        return QStringLiteral("Custom:0x%1").arg(customMode, 0, 16);
    }

    QString name;
    if (baseMode & kModeFlagManualInputEnabled) {
        name += QStringLiteral("Manual");
    }
    // The order of this list is the order of the words. A base mode of 80 (64 + 16) gives "Manual
    // Stabilize", and 92 (64 + 16 + 8 + 4) gives "Manual Stabilize Guided Auto".
    static const QList<QPair<uint8_t, QString>> flagNames = {
        {kModeFlagStabilizeEnabled, QStringLiteral("Stabilize")},
        {kModeFlagGuidedEnabled, QStringLiteral("Guided")},
        {kModeFlagAutoEnabled, QStringLiteral("Auto")},
        {kModeFlagTestEnabled, QStringLiteral("Test")},
    };
    for (const auto &[flag, flagName] : flagNames) {
        if (baseMode & flag) {
            name += QLatin1Char(' ') + flagName;
        }
    }
    return name;
}

bool FirmwarePlugin::setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
{
    Q_UNUSED(flightMode)
    Q_UNUSED(baseMode)
    Q_UNUSED(customMode)
    qCWarning(FirmwarePluginLog) << "FirmwarePlugin::setFlightMode called on base class, not supported";
    // The two outputs are left as they were, so a caller must not read them after false.
    return false;
}

bool FirmwarePlugin::isGuidedMode(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

void FirmwarePlugin::showGuidedModeNotSupported()
{
    // Translated on the first call and kept. The guided actions below end here unless a subclass
    // overrides them.
    static const QString message = tr("Guided mode not supported by Vehicle.");
    showAppMessage(message);
}

void FirmwarePlugin::setGuidedMode(Vehicle *vehicle, bool guidedMode)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(guidedMode)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::pauseVehicle(Vehicle *vehicle)
{
    Q_UNUSED(vehicle)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeRTL(Vehicle *vehicle, bool smartRTL)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(smartRTL)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeLand(Vehicle *vehicle)
{
    Q_UNUSED(vehicle)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(altitudeRelative)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(headingCoord)
    showGuidedModeNotSupported();
}

double FirmwarePlugin::minimumTakeoffAltitudeMeters(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return 3.048;
}

double FirmwarePlugin::maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const
{
    // NAN means that no limit is known, here and in the two airspeed functions below. It compares
    // false with every number and with itself, so test for it with isnan(); the two "available"
    // functions answer the same question as a bool.
    Q_UNUSED(vehicle)
    return NAN;
}

double FirmwarePlugin::maximumEquivalentAirspeed(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return NAN;
}

double FirmwarePlugin::minimumEquivalentAirspeed(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return NAN;
}

bool FirmwarePlugin::hasGripper(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

bool FirmwarePlugin::multirotorSpeedLimitsAvailable(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

bool FirmwarePlugin::fixedWingAirSpeedLimitsAvailable(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

void FirmwarePlugin::startTakeoff(Vehicle *vehicle)
{
    Q_UNUSED(vehicle)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::startMission(Vehicle *vehicle)
{
    Q_UNUSED(vehicle)
    showGuidedModeNotSupported();
}

bool FirmwarePlugin::guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord,
                                            double forwardFlightLoiterRadius)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(gotoCoord)
    Q_UNUSED(forwardFlightLoiterRadius)
    showGuidedModeNotSupported();
    // A subclass that accepts the target returns true; here the message has been shown and nothing
    // was sent.
    return false;
}

void FirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(altitudeChange)
    Q_UNUSED(pauseVehicle)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(groundspeed)
    showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeed)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(airspeed)
    showGuidedModeNotSupported();
}

bool FirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

bool FirmwarePlugin::adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(message)
    return true;
}

void FirmwarePlugin::adjustOutgoingMavlinkMessageThreadSafe(Vehicle *vehicle, LinkInterface *outgoingLink,
                                                            mavlink_message_t *message)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(outgoingLink)
    Q_UNUSED(message)
}

QList<MAV_CMD> FirmwarePlugin::supportedMissionCommands(OBKMAVLink::VehicleClass_t vehicleClass) const
{
    Q_UNUSED(vehicleClass)
    return QList<MAV_CMD>();
}

// Resource path of the command overrides for one vehicle class. A class outside the six listed
// gives an empty string and a warning in the log.
QString FirmwarePlugin::missionCommandOverrides(OBKMAVLink::VehicleClass_t vehicleClass) const
{
    switch (vehicleClass) {
    case OBKMAVLink::VehicleClassGeneric:
        return QStringLiteral(":/json/MavCmdInfoCommon.json");
    case OBKMAVLink::VehicleClassFixedWing:
        return QStringLiteral(":/json/MavCmdInfoFixedWing.json");
    case OBKMAVLink::VehicleClassMultiRotor:
        return QStringLiteral(":/json/MavCmdInfoMultiRotor.json");
    case OBKMAVLink::VehicleClassRoverBoat:
        return QStringLiteral(":/json/MavCmdInfoRover.json");
    case OBKMAVLink::VehicleClassSub:
        return QStringLiteral(":/json/MavCmdInfoSub.json");
    case OBKMAVLink::VehicleClassVTOL:
        return QStringLiteral(":/json/MavCmdInfoVTOL.json");
    default:
        qCWarning(FirmwarePluginLog) << "FirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t:"
                                     << vehicleClass;
        return QString();
    }
}

const FirmwarePlugin::remapParamNameMajorVersionMap_t &FirmwarePlugin::paramNameRemapMajorVersionMap() const
{
    // Static because the function returns a reference: a local map would be gone before the caller
    // could read it.
    static const remapParamNameMajorVersionMap_t emptyMap;
    return emptyMap;
}

int FirmwarePlugin::paramNameRemapHighestMinorVersion(int majorVersionNumber) const
{
    Q_UNUSED(majorVersionNumber)
    return -1;
}

bool FirmwarePlugin::coaxialMotors(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

bool FirmwarePlugin::xConfigMotors(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return false;
}

QString FirmwarePlugin::offlineEditingParamFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QString();
}

QString FirmwarePlugin::vehicleImageOpaque(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("/qmlimages/vehicleArrowOpaque.svg");
}

QString FirmwarePlugin::vehicleImageOutline(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("/qmlimages/vehicleArrowOutline.svg");
}

QVariant FirmwarePlugin::expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const
{
    Q_UNUSED(vehicle)
    Q_UNUSED(indicatorName)
    return QVariant();
}

const QVariantList &FirmwarePlugin::toolIndicators(const Vehicle *vehicle)
{
    // The list is filled while it is empty, so the first call builds it and later calls return the
    // same one. A subclass that puts its own entries in beforehand gets none of these defaults.
    // The returned reference is to a member and ends with the plug-in.
    Q_UNUSED(vehicle)
    if (_toolIndicatorList.isEmpty()) {
        static const char *const indicators[] = {
            "qrc:/qml/Orbisk/Toolbar/VehicleGPSIndicator.qml",  "qrc:/qml/Orbisk/Toolbar/GPSResilienceIndicator.qml",
            "qrc:/qml/Orbisk/Toolbar/TelemetryRSSIIndicator.qml", "qrc:/qml/Orbisk/Toolbar/RCRSSIIndicator.qml",
            "qrc:/qml/Orbisk/Toolbar/BatteryIndicator.qml",     "qrc:/qml/Orbisk/Toolbar/RemoteIDIndicator.qml",
            "qrc:/qml/Orbisk/Toolbar/GimbalIndicator.qml",      "qrc:/qml/Orbisk/Toolbar/EscIndicator.qml",
            "qrc:/qml/Orbisk/Toolbar/MultiVehicleSelector.qml",
        };
        for (const char *indicator : indicators) {
            _toolIndicatorList.append(QVariant::fromValue(QUrl::fromUserInput(QString::fromLatin1(indicator))));
        }
    }
    return _toolIndicatorList;
}

OBKCameraManager *FirmwarePlugin::createCameraManager(Vehicle *vehicle) const
{
    return new OBKCameraManager(vehicle);
}

MavlinkCameraControlInterface *FirmwarePlugin::createCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle,
                                                          int compID, QObject *parent) const
{
    return new VehicleCameraControl(info, vehicle, compID, parent);
}

void FirmwarePlugin::batteryConsumptionData(Vehicle *vehicle, int &mAhBattery, double &hoverAmps,
                                            double &cruiseAmps) const
{
    Q_UNUSED(vehicle)
    mAhBattery = 0;
    // All three outputs are written, so a caller can pass uninitialised variables and gets zeros
    // here.
    hoverAmps = 0;
    cruiseAmps = 0;
}

QString FirmwarePlugin::autoDisarmParameter(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QString();
}

bool FirmwarePlugin::hasGimbal(Vehicle *vehicle, bool &rollSupported, bool &pitchSupported, bool &yawSupported) const
{
    Q_UNUSED(vehicle)
    rollSupported = false;
    // The flags are cleared along with the false result, so they hold no leftovers from a previous
    // call.
    pitchSupported = false;
    yawSupported = false;
    return false;
}

// Starts the download and returns; the comparison follows in _versionFileDownloadFinished(). The
// address and the pattern that finds the version in the file both come from virtual functions of
// the firmware's plug-in.
void FirmwarePlugin::checkIfIsLatestStable(Vehicle *vehicle)
{
    const QString versionFileUrl = _getLatestVersionFileUrl(vehicle);
    qCDebug(FirmwarePluginLog) << "Downloading" << versionFileUrl;

    // The vehicle is the parent: if it goes away during the transfer, the download goes too, and
    // the handler below does not run with a dangling vehicle.
    auto *download = new OBKFileDownload(vehicle);
    (void)connect(download, &OBKFileDownload::finished, this,
                  [this, vehicle, download, versionFileUrl](bool success, const QString &localPath,
                                                            const QString &errorMessage) {
                      if (success) {
                          _versionFileDownloadFinished(versionFileUrl, localPath, vehicle);
                      } else if (!errorMessage.isEmpty()) {
                          qCDebug(FirmwarePluginLog)
                              << "Failed to download the latest fw version file. Error:" << errorMessage;
                      }
                      // deleteLater() instead of delete, because this runs inside a signal of that
                      // same object.
                      download->deleteLater();
                  });
    if (!download->start(versionFileUrl)) {
        download->deleteLater();
    }
}

void FirmwarePlugin::_versionFileDownloadFinished(const QString &remoteFile, const QString &localFile,
                                                  const Vehicle *vehicle)
{
    qCDebug(FirmwarePluginLog) << "Download complete" << remoteFile << localFile;

    QFile versionFile(localFile);
    if (!versionFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(FirmwarePluginLog) << "Error opening downloaded version file.";
        return;
    }

    const QString text = QTextStream(&versionFile).readAll();
    // The pattern comes from the subclass and must capture the version as its first group, in the
    // form "4.5.1", since versionCompare() wants three parts.
    const QRegularExpression pattern(_latestVersionPattern());
    const QRegularExpressionMatch match = pattern.match(text);
    qCDebug(FirmwarePluginLog) << "Looking for version number...";
    if (!match.hasMatch()) {
        qCWarning(FirmwarePluginLog) << "Unable to parse version info from file" << remoteFile;
        return;
    }

    const QString latestVersion = match.captured(1);
    qCDebug(FirmwarePluginLog) << "Latest stable version = " << latestVersion;
    // Development and beta builds are left out, as they are not meant to follow the stable
    // release. An official 4.3.7 against a latest of 4.5.1 compares as -1 and is reported; an
    // equal or newer vehicle is not.
    if (vehicle->firmwareVersionType() == FIRMWARE_VERSION_TYPE_OFFICIAL && versionCompare(vehicle, latestVersion) < 0) {
        const QString currentVersion = QStringLiteral("%1.%2.%3")
                                           .arg(vehicle->firmwareMajorVersion())
                                           .arg(vehicle->firmwareMinorVersion())
                                           .arg(vehicle->firmwarePatchVersion());
        showAppMessage(tr("Vehicle is not running latest stable firmware! Running %1, latest stable is %2.")
                           .arg(currentVersion, latestVersion));
    }
}

void FirmwarePlugin::adjustFactMetaData(int vehicleType, FactMetaData *metaData) const
{
    Q_UNUSED(vehicleType)
    Q_UNUSED(metaData)
}

void FirmwarePlugin::sendGCSMotionReport(Vehicle *vehicle, const FollowMe::GCSMotionReport &motionReport,
                                         uint8_t estimationCapabilities)
{
    // Holding the shared pointer keeps the link alive until the message has been handed over, even
    // if it is closed meanwhile.
    const std::shared_ptr<LinkInterface> link = vehicle->primaryLink();
    if (!link) {
        return;
    }
    // Zeroed first, so fields that are not set below, such as the acceleration and the attitude,
    // go out as 0 and not as stray memory.
    mavlink_follow_target_t follow{};
    // Milliseconds since the program started: with a start at 1000000 and the clock now at
    // 1005250, the vehicle receives 5250.
    follow.timestamp = quint64(OBKClock::system()->msecs() - processStartMsecs);
    follow.est_capabilities = estimationCapabilities;
    follow.lat = motionReport.latInt;
    follow.lon = motionReport.lonInt;
    follow.alt = float(motionReport.altMetersAMSL);
    follow.vel[0] = float(motionReport.vxMetersPerSec);
    follow.vel[1] = float(motionReport.vyMetersPerSec);
    follow.position_cov[0] = float(motionReport.posStdDev[0]);
    follow.position_cov[2] = float(motionReport.posStdDev[2]);
    // Encoded for this link's channel because MAVLink keeps the sequence counter and signing state
    // per channel. The message therefore has to leave on the same link.
    mavlink_message_t message;
    (void) mavlink_msg_follow_target_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                 uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                 &message, &follow);
    (void) vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

QString FirmwarePlugin::getHobbsMeter(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral("Not Supported");
}

Autotune *FirmwarePlugin::createAutotune(Vehicle *vehicle) const
{
    return new Autotune(vehicle);
}

// Replaces the modes set in the constructor, for a vehicle that reports its own list at run time.
void FirmwarePlugin::updateAvailableFlightModes(FlightModeList &flightModeList)
{
    _updateFlightModeList(flightModeList);
}

QString FirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QString();
}

QString FirmwarePlugin::_getLatestVersionFileUrl(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QString();
}

// Returns 1 if the vehicle is newer, -1 if it is older and 0 if equal. A string without exactly
// three parts also gives -1. The parts are compared as numbers from the left and the first
// difference decides: 4.3.7 against "4.10.0" gives -1, where a text comparison would put 3 after
// 10.
int FirmwarePlugin::versionCompare(const Vehicle *vehicle, const QString &compare) const
{
    const QStringList parts = compare.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        qCWarning(FirmwarePluginLog) << "Error parsing version number: wrong format";
        return -1;
    }

    const int vehicleParts[3] = {vehicle->firmwareMajorVersion(), vehicle->firmwareMinorVersion(),
                                 vehicle->firmwarePatchVersion()};
    for (int i = 0; i < 3; ++i) {
        // Text that is not a number counts as 0.
        const int other = parts.at(i).toInt(nullptr, 10);
        if (vehicleParts[i] != other) {
            return vehicleParts[i] > other ? 1 : -1;
        }
    }
    return 0;
}

void FirmwarePlugin::_updateFlightModeList(FlightModeList &modeList)
{
    // Both containers are emptied before the new list is read, so the argument must not be
    // _flightModeList itself.
    _flightModeList.clear();
    _modeEnumToString.clear();

    for (FirmwareFlightMode &flightMode : modeList) {
        _addNewFlightMode(flightMode);
    }
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const FirmwareFlightMode &flightMode : std::as_const(_flightModeList)) {
        qCDebug(FirmwarePluginLog) << "Flight Mode:" << flightMode.modeName << " Custom Mode:" << flightMode.customMode;
    }
}

void FirmwarePlugin::_addNewFlightMode(FirmwareFlightMode &flightMode)
{
    // The map is written before the test for duplicates. If a custom mode comes twice, the map
    // holds the later name while the list keeps the first entry.
    _modeEnumToString[flightMode.customMode] = flightMode.modeName;
    for (const FirmwareFlightMode &existing : std::as_const(_flightModeList)) {
        if (existing.customMode == flightMode.customMode) {
            qCDebug(FirmwarePluginLog) << "Flight Mode:" << flightMode.modeName << " Custom Mode:"
                                       << flightMode.customMode << " already exists, not adding again.";
            return;
        }
    }
    _flightModeList.append(flightMode);
}

QString FirmwarePlugin::armRefusalText(int mavResult)
{
    switch (mavResult) {
    case MAV_RESULT_TEMPORARILY_REJECTED: return tr("arming temporarily rejected");
    case MAV_RESULT_DENIED: return tr("arming denied");
    case MAV_RESULT_UNSUPPORTED: return tr("arming not supported");
    case MAV_RESULT_FAILED: return tr("arming failed");
    // Catches results without a text of their own, including ones added to MAVLink later: result 6
    // reads "arming refused (result 6)".
    default: return tr("arming refused (result %1)").arg(mavResult);
    }
}

// Asks the vehicle to arm and calls completion once with the outcome. Three endings are possible:
// armed with an empty text, refused with a reason, or timed out with false and an empty text. For
// a vehicle that is already armed the completion runs before this function returns, so callers
// must have their state ready.
void FirmwarePlugin::_armAndWait(Vehicle *vehicle, const ArmCompletion &completion)
{
    if (vehicle->armed()) {
        completion(true, QString());
        return;
    }
    // A refusal ends the wait at once, with the vehicle's own words when it gave them: an
    // autopilot tells why in a text around its acknowledgement ("Arm: Need Position Estimate").
    struct Attempt {
        // -1 stands for no refusal so far; MAVLink results start at 0.
        int refusedResult = -1;
        int roundsSinceRefusal = 0;
        QString vehicleText;
        QList<QMetaObject::Connection> connections;
    };
    // Shared among the callbacks because they run after this function has returned.
    const auto attempt = std::make_shared<Attempt>();
    // Connected before the command is sent, so a quick answer cannot slip by. The vehicle is the
    // context object, which ends both connections if it is destroyed.
    attempt->connections = {
        connect(vehicle->mavCommandQueue(), &MavCommandQueue::commandResult, vehicle,
                [attempt](int, int component, int command, int ackResult, int failureCode) {
                    // Only a component's answer: the queue's own failures keep the whole wait.
                    if (command == MAV_CMD_COMPONENT_ARM_DISARM && component != MAV_COMP_ID_ALL
                        && failureCode == VehicleTypes::CommandResultOnly && ackResult != MAV_RESULT_ACCEPTED
                        && ackResult != MAV_RESULT_IN_PROGRESS) {
                        // Noted, not acted upon: the wait below reads it in its next round, which
                        // leaves time for the vehicle's text.
                        attempt->refusedResult = ackResult;
                    }
                }),
        connect(vehicle, &Vehicle::textMessageReceived, vehicle,
                [attempt](int, int, int severity, const QString &text, const QString &) {
                    // Lower severity numbers are more serious: an error (3) or a warning (4) is
                    // taken, an info text (6) is not. The first match is kept, as it may come
                    // before the acknowledgement and later texts may concern something else.
                    if (attempt->vehicleText.isEmpty() && severity <= MAV_SEVERITY_WARNING) {
                        attempt->vehicleText = text.trimmed();
                    }
                }),
    };
    // The parameter 1 means arm; 0 would disarm. The queue shows no error of its own, since the
    // completion reports the outcome.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM, false /* showError */, 1.0f);
    FirmwarePluginWait::start(
        vehicle, armWaitRounds, waitRoundMsecs,
        [vehicle, attempt] {
            // Checked first, so a vehicle that arms after all counts as armed despite an earlier
            // refusal. The round counter below moves on only after a refusal and while no text has
            // come: with kRefusalTextRounds at 3, the fourth such check ends the wait.
            if (vehicle->armed()) {
                return true;
            }
            // The text may follow the acknowledgement: a few rounds for it after a refusal.
            return attempt->refusedResult >= 0
                   && (!attempt->vehicleText.isEmpty() || ++attempt->roundsSinceRefusal > kRefusalTextRounds);
        },
        nullptr,
        [vehicle, attempt, completion](bool) {
            // Without this the two handlers would stay until the vehicle is destroyed, and each
            // arming attempt would add another pair.
            for (const QMetaObject::Connection &connection : std::as_const(attempt->connections)) {
                (void) disconnect(connection);
            }
            // Asked again instead of using the wait's own bool, as the condition above also ends
            // the wait on a refusal.
            const bool armed = vehicle->armed();
            QString refusal;
            if (!armed && attempt->refusedResult >= 0) {
                // The vehicle's own words are preferred to the general text. They are used only
                // together with a refusal: after a plain timeout a warning heard meanwhile is not
                // passed off as the reason.
                refusal = attempt->vehicleText.isEmpty() ? armRefusalText(attempt->refusedResult) : attempt->vehicleText;
            }
            completion(armed, refusal);
        });
}

// Requests a mode, repeats the request if nothing happens, and calls completion with whether the
// vehicle ended up in it. If it is in that mode already, completion runs at once, inside this
// call, and nothing is sent.
void FirmwarePlugin::_setFlightModeAndWait(Vehicle *vehicle, const QString &flightMode,
                                           const WaitCompletion &completion)
{
    if (vehicle->flightMode() == flightMode) {
        completion(true);
        return;
    }
    // Each attempt asks for the mode once and then watches it for a round count. A refusal ends
    // the wait: asking again only repeats it (the vehicle's reason has been told).
    const auto refused = std::make_shared<bool>(false);
    // Made before the first request goes out. A refusal of some other mode is ignored, and once
    // set the flag stays set, whatever refusals follow.
    const QMetaObject::Connection refusal =
        connect(vehicle->flightModeControl(), &VehicleFlightModes::flightModeRefused, vehicle,
                [refused, flightMode](const QString &mode, const QString &) { *refused = *refused || mode == flightMode; });
    // One wait covers all attempts, so its length is the product of attempts and rounds per
    // attempt.
    FirmwarePluginWait::start(
        vehicle, flightModeAttempts * flightModeWaitRounds, waitRoundMsecs,
        [vehicle, flightMode, refused] { return vehicle->flightMode() == flightMode || *refused; },
        [vehicle, flightMode](int round) {
            // True at the start of each attempt. If an attempt had 10 rounds, a request would go
            // out in rounds 0, 10 and 20, with the rounds between them for watching.
            if (round % flightModeWaitRounds == 0) {
                vehicle->setFlightMode(flightMode);
            }
        },
        [vehicle, flightMode, refusal, completion](bool) {
            (void) disconnect(refusal);
            // The mode itself decides, because the wait ends early on a refusal too.
            completion(vehicle->flightMode() == flightMode);
        });
}

namespace {

// Start of the cache file names. The firmware type, major and minor version follow: type 3 at
// version 4.5 is stored as "ParameterFactMetaData_3.4.5.json".
const QString kCacheFileBaseName = QStringLiteral("ParameterFactMetaData");

} // namespace

QDir FirmwarePlugin::_parameterMetaDataCacheDir(bool create)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                         QStringLiteral("/ParameterMetaData");
    // Readers pass false and leave no directory behind. If it is missing, listing its files yields
    // nothing, which reads as an empty cache.
    if (create) {
        (void)QDir().mkpath(path);
    }
    return QDir(path);
}

// Keeps a copy of a metadata file for later runs, with the newest minor version for each firmware
// type and major version. _parameterMetaDataFile() later picks from these copies. A failure is
// logged and leaves the cache as it was.
void FirmwarePlugin::cacheParameterMetaDataFile(const QString &path)
{
    const int firmwareType = _parameterMetaDataFirmwareType();
    // Type 0 is generic firmware, for which no metadata is cached or looked up.
    if (firmwareType == 0) {
        return;
    }

    QString errorString;
    const QByteArray bytes = OBKFileHelper::readFile(path, &errorString);
    // An empty file is treated like one that cannot be read; it must not replace a good copy.
    if (bytes.isEmpty()) {
        qCWarning(FirmwarePluginLog) << "Cannot cache parameter metadata: failed to read" << path << errorString;
        return;
    }

    bool isJson = false;
    QVersionNumber version = ParameterMetaData::versionFromJsonData(bytes, &isJson);
    if (!isJson) {
        qCDebug(FirmwarePluginLog) << "Skipping cache of non-JSON parameter metadata:" << path;
        return;
    }
    if (version.isNull()) {
        // A file without a version still needs one for its name, and 1.0 ranks below later
        // versions of the same major number.
        version = QVersionNumber(1, 0);
    }

    QDir cacheDir = _parameterMetaDataCacheDir(true);
    // For type 3 and version 4.6 this is "ParameterFactMetaData_3.4.*.json": files of major
    // version 5 do not match and are neither compared nor removed.
    const QString sameMajorPattern =
        QStringLiteral("%1_%2.%3.*.json").arg(kCacheFileBaseName).arg(firmwareType).arg(version.majorVersion());
    const QStringList sameMajor = cacheDir.entryList({sameMajorPattern}, QDir::Files, QDir::Unsorted);
    for (const QString &name : sameMajor) {
        // A strictly newer copy wins and the new file is dropped. An equal version goes on and is
        // written again.
        if (ParameterMetaData::versionFromFileName(name) > version) {
            return;
        }
    }

    const QString targetName = QStringLiteral("%1_%2.%3.%4.json")
                                   .arg(kCacheFileBaseName)
                                   .arg(firmwareType)
                                   .arg(version.majorVersion())
                                   .arg(version.minorVersion());
    const QString targetPath = cacheDir.absoluteFilePath(targetName);
    // Written before the old copies are removed, so a failed write still leaves the previous file
    // to use.
    if (!OBKFileHelper::atomicWrite(targetPath, bytes)) {
        qCWarning(FirmwarePluginLog) << "Failed to cache parameter metadata to" << targetPath;
        return;
    }
    for (const QString &name : sameMajor) {
        // The list was taken before the write and may hold the target's own name, which must be
        // spared. With 4.5 in the cache and 4.6 arriving, 4.6 is written and 4.5 removed.
        if (name != targetName && !cacheDir.remove(name)) {
            qCWarning(FirmwarePluginLog) << "Failed to remove old cache file:" << name;
        }
    }
}

QVersionNumber FirmwarePlugin::_builtInMetaDataVersion(const QString &builtInFile)
{
    // Found in the file's content, which means decompressing and parsing the whole file (a PX4
    // vehicle's, on every parameter load, held the user interface for tens to hundreds of ms on
    // a busy machine). A file in the program's resources never changes while it runs: read once.
    if (!builtInFile.startsWith(QLatin1Char(':'))) {
        // A file on disk can change while the program runs, so its version is read anew each time.
        return ParameterMetaData::versionFromMetaDataFile(builtInFile);
    }
    static std::mutex mutex;
    static QHash<QString, QVersionNumber> versions;
    {
        // The lock is let go before the file is parsed, so a slow parse does not hold up other
        // threads. Two threads may then parse the same file, which is harmless: both store the
        // same version.
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = versions.constFind(builtInFile);
        if (it != versions.constEnd()) {
            return *it;
        }
    }
    const QVersionNumber version = ParameterMetaData::versionFromMetaDataFile(builtInFile);
    const std::lock_guard<std::mutex> lock(mutex);
    // A null version is stored too, so a resource without one is not parsed again and again.
    versions.insert(builtInFile, version);
    return version;
}

// Chooses between the built-in file and the cached copies. A cached file is used if it has the
// same major version and is strictly newer; otherwise, and whenever a version is unknown, the
// built-in one is used. With 4.5 built in and 4.6 and 5.0 cached, the choice is 4.6.
QString FirmwarePlugin::_parameterMetaDataFile(const Vehicle *vehicle)
{
    const QString builtInFile = _internalParameterMetaDataFile(vehicle);
    const int firmwareType = _parameterMetaDataFirmwareType();
    if (firmwareType == 0 || builtInFile.isEmpty()) {
        return builtInFile;
    }

    // The file name is tried first because reading it costs nothing; the content is searched only
    // if the name has no version.
    QVersionNumber builtInVersion = ParameterMetaData::versionFromFileName(builtInFile);
    if (builtInVersion.isNull()) {
        builtInVersion = _builtInMetaDataVersion(builtInFile);
    }
    // With nothing to compare, a cached file cannot be shown to be newer.
    if (builtInVersion.isNull()) {
        qCDebug(FirmwarePluginLog) << "Using internal parameter metadata:" << builtInFile;
        return builtInFile;
    }

    const QDir cacheDir = _parameterMetaDataCacheDir(false);
    // The dot after the type matters: the pattern for type 3 does not match files of type 30.
    const QString pattern = QStringLiteral("%1_%2.*.json").arg(kCacheFileBaseName).arg(firmwareType);
    QString cachedFile;
    QVersionNumber cachedVersion;
    for (const QString &name : cacheDir.entryList({pattern}, QDir::Files)) {
        const QVersionNumber version = ParameterMetaData::versionFromFileName(name);
        // Another major version may describe different parameters and is passed over even if it is
        // newer. Among the rest the highest version is kept.
        if (!version.isNull() && version.majorVersion() == builtInVersion.majorVersion()
            && (cachedFile.isEmpty() || version > cachedVersion)) {
            cachedVersion = version;
            cachedFile = cacheDir.absoluteFilePath(name);
        }
    }
    if (cachedFile.isEmpty()) {
        qCDebug(FirmwarePluginLog) << "No cached parameter metadata found, using internal:" << builtInFile;
        return builtInFile;
    }
    // On equal versions the built-in file is preferred.
    if (cachedVersion > builtInVersion) {
        qCDebug(FirmwarePluginLog) << "Using cached parameter metadata" << cachedVersion << ":" << cachedFile;
        return cachedFile;
    }
    qCDebug(FirmwarePluginLog) << "Internal metadata" << builtInVersion << ">=  cache" << cachedVersion << "— using internal:"
                               << builtInFile;
    return builtInFile;
}

namespace FirmwarePluginMetaData {
// The plug-in's parser, or null with a log line saying whether that was to be expected.
ParameterMetaData *createParser(FirmwarePlugin *plugin)
{
    ParameterMetaData *const metaData = plugin->_createParameterMetaData();
    if (!metaData) {
        if (plugin->_parameterMetaDataFirmwareType() == 0) {
            qCDebug(FirmwarePluginLog) << "No parameter metadata parser for firmware plugin" << plugin
                                       << "(expected for generic firmware)";
        } else {
            qCWarning(FirmwarePluginLog) << "No parameter metadata parser for firmware plugin" << plugin;
        }
    }
    return metaData;
}
} // namespace FirmwarePluginMetaData

// Loads within the call, so the caller waits for the parsing. Null means that the firmware has no
// parser.
ParameterMetaData *FirmwarePlugin::loadParameterMetaData(const Vehicle *vehicle)
{
    ParameterMetaData *const metaData = FirmwarePluginMetaData::createParser(this);
    if (!metaData) {
        return nullptr;
    }
    metaData->loadParameterFactMetaDataFile(_parameterMetaDataFile(vehicle));
    return metaData;
}

// As loadParameterMetaData(), but returns before the data is there: the object must not be used
// until ready has been called. The choice of the file, which can include parsing a built-in one
// for its version, still happens in this call.
ParameterMetaData *FirmwarePlugin::loadParameterMetaDataInBackground(const Vehicle *vehicle, QObject *context,
                                                                     std::function<void()> ready)
{
    ParameterMetaData *const metaData = FirmwarePluginMetaData::createParser(this);
    if (!metaData) {
        // Called even though there is nothing to load, so a caller waiting for ready is not left
        // hanging. It runs before the return, when the caller does not have the null result yet.
        ready();
        return nullptr;
    }
    metaData->loadParameterFactMetaDataFileInBackground(_parameterMetaDataFile(vehicle), context, std::move(ready));
    return metaData;
}
