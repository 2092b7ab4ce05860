/*
 * Runs the exchange that turns MAVLink signing on or off for one vehicle. The SigningController of
 * the primary link first has to accept the operation; then its outcome is connected, the request
 * is sent, and a timer repeats it while the controller stays in Enabling or Disabling. The key
 * bytes are held in _pendingKey for those repeats and overwritten once the operation ends. When
 * the primary link changes, the work moves to the controller of the new link, and the published
 * status is read again from there.
 */
#include "VehicleSigningController.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "MAVLink/Signing/SigningController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"
#include "mavlink_msg_setup_signing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QReadLocker>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(VehicleSigningControllerLog, "Vehicle.SigningController")

namespace {
constexpr uint8_t setupSigningSenderCompId = 190;
// Has to match the 32-byte array that keyBytes returns: the views and the memcpy below take this
// many bytes without a further check.
constexpr int setupKeyLength = 32;
} // namespace

VehicleSigningController::VehicleSigningController(Vehicle *vehicle, QObject *parent)
    : QObject(parent), _vehicle(vehicle), _retryTimer(new OBKTimer(this))
{
    qCDebug(VehicleSigningControllerLog) << "VehicleSigningController ctor — vehicle" << _vehicle->id();
    _retryTimer->setInterval(retryIntervalMs);
    (void)connect(_retryTimer, &OBKTimer::timeout, this, &VehicleSigningController::_onRetryTimer);
    if (VehicleLinkManager *links = _vehicle->vehicleLinkManager()) {
        (void)connect(links, &VehicleLinkManager::primaryLinkChanged, this,
                      &VehicleSigningController::_onPrimaryLinkChanged);
    }
    // The signal above reports later changes only, so a link that is already there has to be
    // picked up here.
    if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
        _attachSigningController(link->signingController());
    }
    // The key page shows a key in use while some vehicle signs with it.
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    keys->addKeyUser(this, [this] { return _signingStatus.value().keyName; });
    (void)connect(this, &VehicleSigningController::signingStatusChanged, keys, &MAVLinkSigningKeys::keyUsageChanged);
}

VehicleSigningController::~VehicleSigningController()
{
    _clearPendingKey();
    // The vehicle is already being destroyed here (this is its child): nothing of it may be read.
    qCDebug(VehicleSigningControllerLog) << "VehicleSigningController dtor";
}

void VehicleSigningController::_attachSigningController(SigningController *controller)
{
    // Attaching the same controller again would double its connections. The previous one is not
    // released here, so a caller that switches has to disconnect it first, as
    // _onPrimaryLinkChanged does.
    if (!controller || controller == _signingController) {
        return;
    }
    _signingController = controller;
    (void)connect(controller, &SigningController::stateChanged, this, &VehicleSigningController::_onSigningStateChanged);
    (void)connect(controller, &SigningController::keyAutoDetected, this,
                  &VehicleSigningController::_onSigningStateChanged);
    (void)connect(controller, &SigningController::alertRaised, this, &VehicleSigningController::_onSigningAlertRaised);
    // The signals cover changes from now on; this call fetches the state the controller is already
    // in.
    _onSigningStateChanged();
}

void VehicleSigningController::_onPrimaryLinkChanged()
{
    if (SigningController *controller = _signingController) {
        const SigningStatus::State state = controller->state();
        if (state == SigningStatus::Enabling || state == SigningStatus::Disabling) {
            // Cancelled before the disconnect below, so that anything the controller emits while
            // cancelling can still reach this object.
            controller->cancel(QString());
        }
        (void)QObject::disconnect(controller, nullptr, this, nullptr);
        // Cleared before the status update, which then publishes a default status. If the new link
        // brings no controller, that status stays.
        _signingController.clear();
        _onSigningStateChanged();
    }
    if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
        _attachSigningController(link->signingController());
    }
}

void VehicleSigningController::_onSigningStateChanged()
{
    // The arguments of the signals are ignored and the status is read afresh, so one slot can
    // serve several signals and also direct calls.
    const SigningStatus status = _signingController ? _signingController->statusInfo() : SigningStatus();
    if (!(status == _signingStatus.value())) {
        _signingStatus.setValue(status);
    }
}

void VehicleSigningController::_onSigningAlertRaised(const QString &detail)
{
    qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] signing alert:" << detail;
    showAppMessage(tr("Vehicle %1: %2").arg(_vehicle->id()).arg(detail), QString());
}

void VehicleSigningController::_onSigningConfirmed(const QString &confirmedKey)
{
    _retryTimer->stop();
    _clearPendingKey();
    if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
        MAVLinkProtocol::instance()->resetMetadataForLink(link.get());
    }
    qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] signing confirmed — key"
                                         << (confirmedKey.isEmpty() ? QStringLiteral("<disabled>") : confirmedKey);
}

void VehicleSigningController::_onSigningFailed(const SigningFailure &failure)
{
    _retryTimer->stop();
    _clearPendingKey();
    qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] signing failed:"
                                           << QMetaEnum::fromType<SigningFailure::Reason>().valueToKey(failure.reason)
                                           << failure.detail;
    emit signingFailed(failure);
    showAppMessage(failure.detail, QString());
}

void VehicleSigningController::_onRetryTimer()
{
    // No number of attempts is kept here: repeats go on for as long as the controller reports an
    // operation in progress. Without a controller the state counts as Off, which ends them.
    const SigningStatus::State state = _signingController ? _signingController->state() : SigningStatus::Off;
    if (state != SigningStatus::Enabling && state != SigningStatus::Disabling) {
        _retryTimer->stop();
        _clearPendingKey();
        return;
    }
    if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
        // The flag decides what is repeated. If the key were cleared while enabling is still in
        // progress, the next tick would send a disable request.
        const QByteArrayView key = _pendingKeyPresent ? QByteArrayView(_pendingKey.data(), setupKeyLength) : QByteArrayView();
        (void)_sendSetupSigning(link, key);
        qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] retransmitted SETUP_SIGNING ("
                                             << (_pendingKeyPresent ? "enable" : "disable") << ")";
    }
}

std::shared_ptr<LinkInterface> VehicleSigningController::_activeLink(const char *context) const
{
    if (!_signingController) {
        qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "]" << context << ": no signing controller";
        return nullptr;
    }
    std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "]" << context << ": no primary link";
    }
    return link;
}

void VehicleSigningController::_connectOutcome()
{
    // One outcome per operation: whatever an earlier operation left connected goes first.
    (void)QObject::disconnect(_confirmedConnection);
    (void)QObject::disconnect(_failedConnection);
    // A single-shot connection drops only itself when it fires. After a confirmation the failure
    // connection is still there, until the next operation or a link change removes it.
    _confirmedConnection = connect(_signingController, &SigningController::signingConfirmed, this,
                                   &VehicleSigningController::_onSigningConfirmed, Qt::SingleShotConnection);
    _failedConnection = connect(_signingController, &SigningController::signingFailed, this,
                                &VehicleSigningController::_onSigningFailed, Qt::SingleShotConnection);
}

void VehicleSigningController::_clearPendingKey()
{
    // Overwrites the bytes as well as resetting the flag, so the key does not linger in this
    // object.
    _pendingKey.fill(0);
    _pendingKeyPresent = false;
}

void VehicleSigningController::enable(const QString &keyName)
{
    const std::shared_ptr<LinkInterface> link = _activeLink("enable");
    if (!link) {
        return;
    }
    std::optional<std::array<uint8_t, 32>> key = MAVLinkSigningKeys::instance()->keyBytes(keyName);
    if (!key) {
        qCCritical(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] enable: unknown signing key:" << keyName;
        return;
    }
    // A view into *key, not a copy, so it is good only until the array is filled with zeros below.
    const QByteArrayView keyView(key->data(), setupKeyLength);
    if (const std::optional<SigningFailure> failure =
            _signingController->tryBeginEnable(uint8_t(_vehicle->id()), keyName, keyView)) {
        key->fill(0);
        showAppMessage(failure->detail, QString());
        emit signingFailed(*failure);
        return;
    }
    // Stored only after the controller has accepted, so a refused request leaves the key of an
    // operation still running untouched for its repeats.
    _pendingKey = *key;
    _pendingKeyPresent = true;
    key->fill(0);
    // Connected before sending, so that a quick outcome is not missed.
    _connectOutcome();
    if (!_sendSetupSigning(link, QByteArrayView(_pendingKey.data(), setupKeyLength))) {
        _signingController->cancel(tr("Failed to transmit SETUP_SIGNING to vehicle"));
        _clearPendingKey();
        return;
    }
    _retryTimer->start();
    qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] SETUP_SIGNING sent — key" << keyName
                                         << "awaiting signed HEARTBEAT";
}

bool VehicleSigningController::primaryLinkCrossesNetwork() const
{
    // No link or no configuration gives false. UDP and TCP count by type alone, so a connection
    // within the same computer gives true as well.
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    const SharedLinkConfigurationPtr config = link ? link->linkConfiguration() : nullptr;
    return config
           && (config->linkType() == LinkConfiguration::TypeUdp || config->linkType() == LinkConfiguration::TypeTcp);
}

void VehicleSigningController::disable()
{
    const std::shared_ptr<LinkInterface> link = _activeLink("disable");
    if (!link) {
        return;
    }
    if (const std::optional<SigningFailure> failure = _signingController->tryBeginDisable(uint8_t(_vehicle->id()))) {
        showAppMessage(failure->detail, QString());
        emit signingFailed(*failure);
        return;
    }
    // Has to happen before the timer starts, since a key left from an earlier enable would make
    // the repeats ask for signing again.
    _clearPendingKey();
    _connectOutcome();
    if (!_sendSetupSigning(link, QByteArrayView())) {
        _signingController->cancel(tr("Failed to transmit SETUP_SIGNING to vehicle"));
        return;
    }
    _retryTimer->start();
    qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id()
                                         << "] disable SETUP_SIGNING sent — awaiting unsigned HEARTBEAT";
}

bool VehicleSigningController::_sendSetupSigning(const std::shared_ptr<LinkInterface> &link, QByteArrayView key)
{
    const uint8_t channel = link->mavlinkChannel();
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    if (!status) {
        qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] failed to encode SETUP_SIGNING (channel"
                                               << channel << ")";
        return false;
    }
    uint8_t secret[setupKeyLength] = {};
    uint64_t initialTimestamp = 0;
    // Callers pass either the full 32 bytes or nothing. Anything shorter is treated like nothing,
    // and the request goes out as a disable.
    if (key.size() >= setupKeyLength) {
        memcpy(secret, key.data(), setupKeyLength);
        uint64_t channelTimestamp = 0;
        {
            // Guards the signing pointer and its timestamp while they are read; the braces release
            // the lock before the message is packed and sent.
            QReadLocker locker(mavlink_get_channel_signing_lock(channel));
            if (status->signing) {
                channelTimestamp = status->signing->timestamp;
            }
        }
        // The later of the two, so the vehicle is not given a time behind what this channel has
        // already used: with 5000 on the channel and a clock at 4000, 5000 is sent.
        initialTimestamp = std::max(channelTimestamp, SigningChannel::currentTimestamp());
    }
    mavlink_message_t message;
    mavlink_msg_setup_signing_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), setupSigningSenderCompId, channel,
                                        &message, uint8_t(_vehicle->id()), uint8_t(_vehicle->defaultComponentId()),
                                        secret, initialTimestamp);
    memset(secret, 0, sizeof(secret));
    (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    // The payload holds the key too, so it is cleared, but only after both sends have used it.
    memset(_MAV_PAYLOAD_NON_CONST(&message), 0, MAVLINK_MAX_PAYLOAD_LEN);
    // True means that the request was packed and handed over twice, not that it arrived: the
    // results of the sends are dropped, and a lost request is left to the retry timer.
    return true;
}

// Run by the macro below when the application object is created, so no other code has to call it
// before QML uses the type name.
static void obkRegisterVehicleSigningQmlTypes()
{
    qmlRegisterUncreatableType<VehicleSigningController>("OBK", 1, 0, "VehicleSigningController",
                                                         QStringLiteral("Each vehicle has its own"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterVehicleSigningQmlTypes)
