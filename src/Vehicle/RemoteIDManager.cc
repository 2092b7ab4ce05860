/*
 * Tracks what a vehicle's Remote ID device reports and keeps that device supplied with Open Drone
 * ID messages. An accepted arm status marks the device as present, starts the send timer and
 * restarts a timeout; once the timeout runs out, sending stops until the next arm status. Each
 * send tick first judges the operator's position, then sends the system message and those ID
 * messages that the settings or a declared emergency call for. The position check leaves its
 * verdict in members that the system message reads, so it has to run first. Outgoing messages
 * share one helper that packs them for the primary link's channel.
 */
#include "RemoteIDManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/RemoteIDSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle.h"
#include "FactSystem/Fact.h"
#include "mavlink_msg_open_drone_id_arm_status.h"
#include "mavlink_msg_open_drone_id_basic_id.h"
#include "mavlink_msg_open_drone_id_operator_id.h"
#include "mavlink_msg_open_drone_id_self_id.h"
#include "mavlink_msg_open_drone_id_system.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cstring>

OBK_LOGGING_CATEGORY(RemoteIDManagerLog, "Vehicle.RemoteIDManager")

namespace {
// Counted from the last accepted arm status. With one status a second, a single lost one goes
// unnoticed (2000 ms), while two in a row (3000 ms) count as loss of the device.
constexpr int kOdidTimeoutMsecs = 2500;
constexpr int kSendIntervalMsecs = 1000;
// The problem text in _checkGcsPosition spells this limit out as "5 seconds", so the two have to
// change together.
constexpr qint64 kMostGcsFixAgeMsecs = 5000;
// Open Drone ID time stamps count from 2019-01-01 00:00:00 UTC.
constexpr qint64 kOdidEpochSecs = 1546300800;
// Zero would read as a real altitude, so an altitude that is not known is sent as this value.
constexpr float kUnknownAltitude = -1000.0f;
// These are raw values of the region and locationType settings, compared through intOf.
constexpr int kRegionFAA = 0;
constexpr int kRegionEU = 1;
constexpr int kLocationFixed = 2;

// The autopilot's id counts next to the three transceiver ids, so an arm status sent by the flight
// controller itself is accepted as well.
bool isRidComponent(int component)
{
    return component == MAV_COMP_ID_ODID_TXRX_1 || component == MAV_COMP_ID_ODID_TXRX_2 ||
           component == MAV_COMP_ID_ODID_TXRX_3 || component == MAV_COMP_ID_AUTOPILOT1;
}

// The text in the local 8-bit encoding, cut or zero-padded to the field.
template <size_t N>
void copyText(char (&field)[N], const QString &text)
{
    // The field is cleared first so that a short text leaves no stray bytes behind it: in a field
    // of 20, 5 bytes are followed by 15 zeros. A text of 20 bytes or more fills the field and
    // leaves no terminating zero.
    const QByteArray bytes = text.toLocal8Bit();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), qMin<size_t>(N, size_t(bytes.size())));
}

// For ID fields declared as bytes rather than characters; N carries over, so the same cut applies.
template <size_t N>
void copyText(uint8_t (&field)[N], const QString &text)
{
    copyText(reinterpret_cast<char(&)[N]>(field), text);
}

// The fact must not be null. A value that does not convert gives 0, which for the region means
// kRegionFAA.
int intOf(Fact *fact)
{
    return fact->rawValue().toInt();
}
}

// Neither timer is started here: the first accepted arm status does that. Position updates are
// followed from the start, so the time of the last fix is already known when the device appears.
RemoteIDManager::RemoteIDManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _settings(SettingsManager::instance()->remoteIDSettings())
    , _targetSystem(vehicle->id())
    , _odidTimeoutTimer(new OBKTimer(this))
    , _sendTimer(new OBKTimer(this))
{
    _odidTimeoutTimer->setSingleShot(true);
    _odidTimeoutTimer->setInterval(kOdidTimeoutMsecs);
    _sendTimer->setInterval(kSendIntervalMsecs);
    (void) connect(_odidTimeoutTimer, &OBKTimer::timeout, this, &RemoteIDManager::_odidTimeout);
    (void) connect(_sendTimer, &OBKTimer::timeout, this, &RemoteIDManager::_sendMessages);
    (void) connect(OBKPositionManager::instance(), &OBKPositionManager::positionInfoUpdated, this,
                   &RemoteIDManager::_updateLastGCSPositionInfo);
}

// Only flags change here; the self ID itself goes out with the next tick of the send timer, and so
// only while the device is being heard.
void RemoteIDManager::setEmergency(bool declare)
{
    _emergencyDeclared = declare;
    // Announced even when unchanged, so a second press still reaches every view.
    emit emergencyDeclaredChanged();
    // Set on clearing too: the self ID then goes on being sent even with its setting off, so the
    // ordinary description replaces the emergency one at the receivers.
    _selfIDForced = true;
    qCDebug(RemoteIDManagerLog) << (declare ? "Emergency declared." : "Emergency cleared.");
}

void RemoteIDManager::handleVehicleMessage(const mavlink_message_t &message)
{
    if (message.msgid == MAVLINK_MSG_ID_OPEN_DRONE_ID_ARM_STATUS) {
        _handleArmStatus(message);
    }
}

// Presence is handled before content, so a status value that neither branch below knows still
// counts as a sign of life and leaves the arm state as it was. Signals go out only when a value
// changes, although the message keeps repeating.
void RemoteIDManager::_handleArmStatus(const mavlink_message_t &message)
{
    // A message dropped here does not restart the timeout either, so another system's device
    // cannot keep this one looking alive.
    if (!isRidComponent(message.compid) || message.sysid != _vehicle->id()) {
        return;
    }
    // Says that the device has been heard at all; unlike _ridDeviceCommsGood, it is not taken back
    // by the timeout.
    if (!_available) {
        _available = true;
        emit availableChanged();
        qCDebug(RemoteIDManagerLog) << "Receiving ODID_ARM_STATUS for first time. Mavlink Open Drone ID support is available.";
    }
    if (_targetSystem != message.sysid) {
        _targetSystem = message.sysid;
        qCDebug(RemoteIDManagerLog) << "Subscribing to ODID messages coming from system " << _targetSystem;
    }
    // True for the first status and for the first after a timeout, so sending resumes by itself
    // when the device comes back.
    if (!_ridDeviceCommsGood) {
        _ridDeviceCommsGood = true;
        _sendTimer->start();
        emit ridDeviceCommsGoodChanged();
        qCDebug(RemoteIDManagerLog) << "Receiving ODID_ARM_STATUS from RID device";
    }
    _odidTimeoutTimer->start();

    mavlink_open_drone_id_arm_status_t armStatus{};
    mavlink_msg_open_drone_id_arm_status_decode(&message, &armStatus);

    // The errors are cleared before the good state is announced, so whoever reacts to that signal
    // finds no leftover error text.
    if (armStatus.status == MAV_ODID_ARM_STATUS_GOOD_TO_ARM) {
        if (_vehicleReportsBasicIDMissing) {
            _vehicleReportsBasicIDMissing = false;
            emit vehicleReportsBasicIDMissingChanged();
        }
        if (!_armStatusError.isEmpty()) {
            _armStatusError.clear();
            emit armStatusErrorChanged();
        }
        if (!_armStatusGoodToArm) {
            _armStatusGoodToArm = true;
            emit armStatusGoodToArmChanged();
            qCDebug(RemoteIDManagerLog) << "Arm status GOOD TO ARM.";
        }
    } else if (armStatus.status == MAV_ODID_ARM_STATUS_PRE_ARM_FAIL_GENERIC) {
        if (_armStatusGoodToArm) {
            _armStatusGoodToArm = false;
            emit armStatusGoodToArmChanged();
        }
        // A MAVLink text that fills its field has no terminating zero, so the length is bounded by
        // the field's size.
        const char *error = armStatus.error;
        const QString text = QString::fromUtf8(error, qsizetype(strnlen(error, sizeof(armStatus.error))));
        // Compared as a whole: a failure with any other wording takes the missing flag back, even
        // though arming is still refused.
        const bool basicIDMissing = text == QLatin1String("missing basic_id message");
        if (basicIDMissing != _vehicleReportsBasicIDMissing) {
            _vehicleReportsBasicIDMissing = basicIDMissing;
            if (basicIDMissing) {
                qCDebug(RemoteIDManagerLog) << "Arm status error, basic_id is not set in RID device nor in GCS!";
            }
            emit vehicleReportsBasicIDMissingChanged();
        }
        if (text != _armStatusError) {
            _armStatusError = text;
            emit armStatusErrorChanged();
            qCDebug(RemoteIDManagerLog) << "Arm status error:" << text;
        }
    }
}

// Only the comms flag falls; the arm state and its error keep their last values. As the send timer
// also drives the position check, that verdict stands still too until the device is heard again.
void RemoteIDManager::_odidTimeout()
{
    _ridDeviceCommsGood = false;
    _sendTimer->stop();
    emit ridDeviceCommsGoodChanged();
    qCDebug(RemoteIDManagerLog) << "We stopped receiving heartbeat from RID device.";
}

// Only the time is kept, for the age check; the position is read from the position manager at each
// send. An invalid update leaves the old time in place, so the last fix goes on ageing.
void RemoteIDManager::_updateLastGCSPositionInfo(const QGeoPositionInfo &update)
{
    if (update.isValid()) {
        _lastGcsPositionTime = update.timestamp().toUTC();
    }
}

// Gives the operator's position, or an invalid coordinate when there is none to use, and records
// the verdict either way. The checks stop at the first that fails, so the reported problem is that
// one alone.
QGeoCoordinate RemoteIDManager::_checkGcsPosition()
{
    if (intOf(_settings->locationType()) == kLocationFixed) {
        const double latitude = _settings->latitudeFixed()->rawValue().toDouble();
        const double longitude = _settings->longitudeFixed()->rawValue().toDouble();
        const double altitude = _settings->altitudeFixed()->rawValue().toDouble();
        // Written as a test for being inside the range, so a NaN fails it as well. A refused fixed
        // position does not fall back to the live one.
        if (latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0) {
            _updateGcsPositionStatus(true, QString());
            return QGeoCoordinate(latitude, longitude, altitude);
        }
        _updateGcsPositionStatus(false, QStringLiteral("The provided coordinates for FIXED position are invalid."));
        return {};
    }

    const OBKPositionManager *positionManager = OBKPositionManager::instance();
    const QGeoPositionInfo info = positionManager->geoPositionInfo();
    const QGeoCoordinate coordinate = positionManager->gcsPosition();
    const QGeoPositionInfoSource::Error error = positionManager->gcsPositioningError();
    // Until a first valid fix has been seen, the position is unusable without a problem being
    // named: waiting for the receiver is no error, losing it is.
    if (!info.isValid()) {
        _updateGcsPositionStatus(false, _lastGcsPositionTime.isValid() ? QStringLiteral("GCS GPS data is not valid.") : QString());
        return {};
    }
    // An update timeout is let through because the age check below decides it: a fix 3 s old is
    // still used, one 6 s old is not.
    if (error != QGeoPositionInfoSource::NoError && error != QGeoPositionInfoSource::UpdateTimeoutError) {
        _updateGcsPositionStatus(false, QStringLiteral("GCS GPS data error: %1").arg(int(error)));
        return {};
    }
    if (!coordinate.isValid() || coordinate.type() == QGeoCoordinate::InvalidCoordinate) {
        _updateGcsPositionStatus(false, QStringLiteral("GCS GPS data error: Invalid coordinate type."));
        return {};
    }
    if (intOf(_settings->region()) == kRegionFAA && coordinate.type() != QGeoCoordinate::Coordinate3D) {
        _updateGcsPositionStatus(false, QStringLiteral("GCS GPS data error: Altitude data is mandatory for FAA regions."));
        return {};
    }
    if (!_lastGcsPositionTime.isValid() || _lastGcsPositionTime.msecsTo(OBKClock::nowUtc()) > kMostGcsFixAgeMsecs) {
        _updateGcsPositionStatus(false, QStringLiteral("GCS GPS data is older than 5 seconds"));
        return {};
    }
    _updateGcsPositionStatus(true, QString());
    return coordinate;
}

// The text and the flag are handled apart: a new problem is stored and logged even while the
// position stays unusable, but the signal is emitted only when the flag flips. The check runs with
// each send, so comparing with the stored text keeps a lasting problem from filling the log.
void RemoteIDManager::_updateGcsPositionStatus(bool usable, const QString &problem)
{
    if (!problem.isEmpty() && problem != _gcsPositionError) {
        _gcsPositionError = problem;
        qCWarning(RemoteIDManagerLog) << "GCS GPS error:" << problem;
    }
    if (usable == _gcsPositionUsable) {
        return;
    }
    _gcsPositionUsable = usable;
    if (usable) {
        // Forgetting the text on recovery lets the same problem be logged again if it returns.
        _gcsPositionError.clear();
    }
    emit gcsPositionUsableChanged();
}

void RemoteIDManager::_sendMessages()
{
    if (!_settings) {
        return;
    }
    // Judged before the link is looked at, so the position status stays current even while there
    // is no primary link.
    const QGeoCoordinate operatorPosition = _checkGcsPosition();
    if (!_vehicle->primaryLink()) {
        return;
    }
    // Sent on each tick whatever the settings and even without a position, which _sendSystem then
    // marks as unknown.
    _sendSystem(operatorPosition);
    if (_settings->basicIDValid() && _settings->sendBasicID()->rawValue().toBool()) {
        _sendBasicID();
    }
    if (_settings->sendSelfID()->rawValue().toBool() || _emergencyDeclared || _selfIDForced) {
        _sendSelfID();
    }
    // In the EU region the operator ID goes out whatever its switch says, but an ID not valid for
    // the region is held back there too.
    if (_settings->operatorIDValidForRegion() &&
        (_settings->sendOperatorID()->rawValue().toBool() || intOf(_settings->region()) == kRegionEU)) {
        _sendOperatorID();
    }
}

// The link is fetched again since it may have gone after the caller's check, and the shared
// pointer keeps it alive until the message is handed over. `pack` runs before this returns, which
// is why the callers' lambdas may capture their local structs by reference.
void RemoteIDManager::_send(const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack)
{
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        return;
    }
    mavlink_message_t message{};
    pack(link->mavlinkChannel(), &message);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void RemoteIDManager::_sendSystem(const QGeoCoordinate &operatorPosition)
{
    mavlink_open_drone_id_system_t system{};
    system.target_system = uint8_t(_targetSystem);
    system.target_component = uint8_t(_targetComponent);
    // The struct starts zeroed, so without a usable position latitude and longitude go out as 0
    // and only the altitude is set to unknown.
    if (_gcsPositionUsable && operatorPosition.isValid()) {
        // Degrees are sent as integers scaled by 1e7: 47.5 becomes 475000000. The largest, 180
        // degrees, gives 1800000000 and still fits 32 signed bits.
        system.operator_latitude = int32_t(operatorPosition.latitude() * 1e7);
        system.operator_longitude = int32_t(operatorPosition.longitude() * 1e7);
        system.operator_altitude_geo = float(operatorPosition.altitude());
    } else {
        system.operator_altitude_geo = kUnknownAltitude;
    }
    // One aircraft and no radius: the message describes a single vehicle, not a group flying in an
    // area.
    system.area_count = 1;
    system.area_radius = 0;
    system.area_ceiling = kUnknownAltitude;
    system.area_floor = kUnknownAltitude;
    // Unix time moved to the Open Drone ID epoch: 1546300860 gives 60.
    system.timestamp = uint32_t(OBKClock::nowUtc().toSecsSinceEpoch() - kOdidEpochSecs);
    // This and the three settings below go out as their raw numbers, so those have to match the
    // values the message defines.
    system.operator_location_type = uint8_t(intOf(_settings->locationType()));
    system.classification_type = uint8_t(intOf(_settings->classificationType()));
    system.category_eu = uint8_t(intOf(_settings->categoryEU()));
    system.class_eu = uint8_t(intOf(_settings->classEU()));
    _send([&system](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_system_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                            MAV_COMP_ID_MISSIONPLANNER, channel, message, &system);
    });
}

void RemoteIDManager::_sendBasicID()
{
    mavlink_open_drone_id_basic_id_t basicID{};
    basicID.target_system = uint8_t(_targetSystem);
    basicID.target_component = uint8_t(_targetComponent);
    basicID.id_type = uint8_t(intOf(_settings->basicIDType()));
    basicID.ua_type = uint8_t(intOf(_settings->basicIDUaType()));
    copyText(basicID.uas_id, _settings->basicID()->rawValue().toString());
    _send([&basicID](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_basic_id_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                              MAV_COMP_ID_MISSIONPLANNER, channel, message, &basicID);
    });
}

// A declared emergency overrides the chosen type and text; once it is cleared, the settings apply
// again from the next send.
void RemoteIDManager::_sendSelfID()
{
    mavlink_open_drone_id_self_id_t selfID{};
    selfID.target_system = uint8_t(_targetSystem);
    selfID.target_component = uint8_t(_targetComponent);
    QString description;
    if (_emergencyDeclared) {
        selfID.description_type = MAV_ODID_DESC_TYPE_EMERGENCY;
        description = _settings->selfIDEmergency()->rawValue().toString();
    } else {
        const int type = intOf(_settings->selfIDType());
        selfID.description_type = uint8_t(type);
        // Type 0 takes the free text and 2 the extended one; any other type, such as 1, takes the
        // emergency text, also when no emergency is declared.
        Fact *text = type == 0 ? _settings->selfIDFree() : type == 2 ? _settings->selfIDExtended() : _settings->selfIDEmergency();
        description = text->rawValue().toString();
    }
    copyText(selfID.description, description);
    _send([&selfID](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_self_id_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                             MAV_COMP_ID_MISSIONPLANNER, channel, message, &selfID);
    });
}

void RemoteIDManager::_sendOperatorID()
{
    mavlink_open_drone_id_operator_id_t operatorID{};
    operatorID.target_system = uint8_t(_targetSystem);
    operatorID.target_component = uint8_t(_targetComponent);
    operatorID.operator_id_type = uint8_t(intOf(_settings->operatorIDType()));
    // Any region other than the EU uses the FAA operator ID.
    const bool eu = intOf(_settings->region()) == kRegionEU;
    copyText(operatorID.operator_id, (eu ? _settings->operatorIDEU() : _settings->operatorIDFAA())->rawValue().toString());
    _send([&operatorID](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_open_drone_id_operator_id_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                                 MAV_COMP_ID_MISSIONPLANNER, channel, message, &operatorID);
    });
}

// QML binds to it but never creates it.
static void obkRegisterRemoteIDManagerQmlType()
{
    qmlRegisterUncreatableType<RemoteIDManager>("OBK", 1, 0, "RemoteIDManager", QStringLiteral("Each vehicle makes its own"));
}
// Runs when the application object is created, so the type is known before QML loaded after that
// refers to it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterRemoteIDManagerQmlType)
