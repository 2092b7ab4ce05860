/*
 * Runs the signing handshake of one channel and signs frames that were packed without a signature.
 * An enable installs the key for verification only, and a disable merely loosens what is accepted;
 * received heartbeats or status texts, the timeout or a cancel then settle the operation through
 * the confirm and fail helpers. _mutex guards the pending operation and the channel's lock guards
 * the signing record. Where both are needed, _mutex is taken first. Signals and timer calls are
 * passed to the controller's own thread, since frames may arrive on another.
 */
#include "SigningController.h"

#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QMutex>
#include <QtCore/QReadLocker>
#include <QtCore/QThread>
#include <QtCore/QWriteLocker>

#include <algorithm>

OBK_LOGGING_CATEGORY(SigningControllerLog, "MAVLink.SigningController")

namespace {
constexpr uint32_t fsmHeartbeatId = 0;
constexpr uint32_t fsmStatusTextId = 253;
constexpr uint8_t fsmSeverityError = 3;
constexpr int fsmStatusTextLength = 50;

// Guards the list below, which holds bare pointers: constructor and destructor edit it, and
// liveControllers copies it into QPointers that turn null when a controller is destroyed.
QMutex liveControllersMutex;
QList<SigningController *> &liveControllerList()
{
    static QList<SigningController *> list;
    return list;
}
} // namespace

QList<QPointer<SigningController>> SigningController::liveControllers()
{
    QMutexLocker locker(&liveControllersMutex);
    QList<QPointer<SigningController>> result;
    for (SigningController *controller : std::as_const(liveControllerList())) {
        result.append(controller);
    }
    return result;
}

SigningController::SigningController(mavlink_channel_t channel, QObject *parent)
    : QObject(parent)
    , _signingChannel(std::make_unique<SigningChannel>(channel))
    , _channel(channel)
    , _confirmationTimer(new OBKTimer(this))
    , _refreshTimer(new OBKTimer(this))
{
    qCDebug(SigningControllerLog) << "SigningController ctor — channel" << channel;
    _confirmationTimer->setSingleShot(true);
    (void)connect(_confirmationTimer, &OBKTimer::timeout, this, &SigningController::_onTimeout);
    _refreshTimer->setInterval(_refreshIntervalMs);
    (void)connect(_refreshTimer, &OBKTimer::timeout, this, &SigningController::_onTimestampRefresh);
    // Nothing is installed yet: the codec sees no signing record on the channel.
    (void)_signingChannel->init({}, nullptr, 0, QString(), false);
    _signingChannel->setDetectionBackoff(0);
    // Registration comes last, so the list holds only controllers whose timers and channel are set
    // up.
    QMutexLocker locker(&liveControllersMutex);
    liveControllerList().append(this);
}

// The order matters. Leaving the list first stops liveControllers from handing out an object under
// destruction. The final init with an empty key makes the codec drop its pointers to the record
// and stream table, which are freed with _signingChannel right afterwards.
SigningController::~SigningController()
{
    {
        QMutexLocker locker(&liveControllersMutex);
        liveControllerList().removeOne(this);
    }
    _confirmationTimer->stop();
    _refreshTimer->stop();
    {
        QMutexLocker locker(&_mutex);
        _setPendingVerification(false);
        _pending.key.fill(0);
        _pending = Pending();
    }
    (void)_signingChannel->init({}, nullptr, 0, QString(), false);
    qCDebug(SigningControllerLog) << "SigningController dtor — channel" << _channel;
}

// On the controller's thread the function runs before this returns, often with _mutex still held
// by the caller; the mutex is recursive, so a slot may call state() from there. From another
// thread it is queued, so it must capture values and not references to locals. Qt discards queued
// calls when the receiver is destroyed.
template <typename Func> void SigningController::_onOwnThread(Func &&func)
{
    if (QThread::currentThread() == thread()) {
        func();
    } else {
        (void)QMetaObject::invokeMethod(this, std::forward<Func>(func), Qt::QueuedConnection);
    }
}

// A pending operation outranks the channel's active flag: during an enable the key is already
// installed, yet the result is Enabling and not On. Taking _mutex before the channel's lock is the
// order used throughout; reversing it in one place could deadlock.
SigningStatus::State SigningController::state() const
{
    QMutexLocker locker(&_mutex);
    switch (_pending.op) {
    case Op::Enable:
        return SigningStatus::Enabling;
    case Op::Disable:
        return SigningStatus::Disabling;
    case Op::None:
        break;
    }
    QReadLocker channelLocker(_signingChannel->lock);
    return _signingChannel->active ? SigningStatus::On : SigningStatus::Off;
}

SigningStatus SigningController::statusInfo() const
{
    SigningStatus status;
    status.state = state();
    // Disabling still counts as enabled because the key stays installed until the vehicle
    // confirms, whereas Enabling does not count yet.
    status.enabled = status.state == SigningStatus::On || status.state == SigningStatus::Disabling;
    bool active = false;
    {
        QReadLocker locker(_signingChannel->lock);
        status.keyName = _signingChannel->keyName;
        status.streamCount = _signingChannel->streams.count;
        active = _signingChannel->active;
    }
    if (status.state == SigningStatus::Enabling) {
        status.statusText = tr("Configuring…");
    } else if (status.state == SigningStatus::Disabling) {
        status.statusText = tr("Disabling…");
    } else if (active) {
        status.statusText = SigningChannel::statusText(_channel);
        if (status.statusText.isEmpty()) {
            status.statusText = tr("On");
        }
    } else {
        status.statusText = tr("Off");
    }
    return status;
}

// One lock covers all three reads, so timestamp and name belong to the same key. Both outputs are
// written even when the result is false, so the caller must check the result before using them.
bool SigningController::signingSnapshot(uint64_t &timestamp, QString &keyName) const
{
    QReadLocker locker(_signingChannel->lock);
    timestamp = _signingChannel->record.timestamp;
    keyName = _signingChannel->keyName;
    return _signingChannel->active;
}

void SigningController::setDetectionBackoff(qint64 msecs)
{
    _signingChannel->setDetectionBackoff(msecs);
}

void SigningController::signOutgoingMessage(mavlink_message_t &message)
{
    QWriteLocker locker(_signingChannel->lock);
    mavlink_signing_t &record = _signingChannel->record;
    if (!_signingChannel->active || !(record.flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING)
        || message.magic != MAVLINK_STX) {
        return;
    }
    // Packed on this channel while it signed: the codec signed it then, with the next timestamp.
    if (message.incompat_flags & MAVLINK_IFLAG_SIGNED) {
        return;
    }
    // Packed before the key was installed: the signed flag is covered by the CRC.
    message.incompat_flags |= MAVLINK_IFLAG_SIGNED;
    // Setting the signed flag changed a header byte, so the CRC is rebuilt over the nine header
    // bytes, the payload and the message's seed. It is stored in checksum, in ck, which
    // computeSignature hashes, and directly behind the payload.
    const uint8_t header[MAVLINK_CORE_HEADER_LEN] = {
        message.len, message.incompat_flags, message.compat_flags, message.seq, message.sysid, message.compid,
        static_cast<uint8_t>(message.msgid & 0xFF), static_cast<uint8_t>((message.msgid >> 8) & 0xFF),
        static_cast<uint8_t>((message.msgid >> 16) & 0xFF)};
    uint16_t checksum = X25_INIT_CRC;
    crc_accumulate_buffer(&checksum, reinterpret_cast<const char *>(header), sizeof(header));
    crc_accumulate_buffer(&checksum, _MAV_PAYLOAD(&message), message.len);
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(message.msgid);
    crc_accumulate(entry ? entry->crc_extra : 0, &checksum);
    message.checksum = checksum;
    message.ck[0] = uint8_t(checksum & 0xFF);
    message.ck[1] = uint8_t(checksum >> 8);
    char *crcBytes = _MAV_PAYLOAD_NON_CONST(&message) + message.len;
    crcBytes[0] = char(message.ck[0]);
    crcBytes[1] = char(message.ck[1]);

    // The timestamp follows the clock but never falls. With 500 in the record and 480 on the
    // clock, 500 is sent and 501 kept; with 700 on the clock, 700 is sent and 701 kept. The
    // increment at the end gives the next frame a different value even within one clock tick.
    record.timestamp = std::max(record.timestamp, SigningChannel::currentTimestamp());
    message.signature[0] = record.link_id;
    for (int i = 0; i < 6; ++i) {
        // The 48-bit timestamp goes out lowest byte first: 0x0102 puts 0x02 in signature[1] and
        // 0x01 in signature[2].
        message.signature[1 + i] = static_cast<uint8_t>(record.timestamp >> (8 * i));
    }
    const std::array<uint8_t, 6> signature = SigningChannel::computeSignature(record.secret_key, message);
    memcpy(&message.signature[7], signature.data(), signature.size());
    record.timestamp++;
}

// Signing a frame in the codec only counts the timestamp up by one, so on a quiet channel it would
// lag behind real time. This tick pulls it up to the clock, and the maximum keeps it from moving
// back.
void SigningController::_onTimestampRefresh()
{
    QWriteLocker locker(_signingChannel->lock);
    if (_signingChannel->active) {
        _signingChannel->record.timestamp =
            std::max(_signingChannel->record.timestamp, SigningChannel::currentTimestamp());
    }
}

void SigningController::_updateRefreshTimer()
{
    bool active = false;
    {
        QReadLocker locker(_signingChannel->lock);
        active = _signingChannel->active;
    }
    // The flag is captured by value because the call may run later on the other thread. A running
    // timer is not restarted, which would push back its next tick.
    _onOwnThread([this, active] {
        if (active) {
            if (!_refreshTimer->isActive()) {
                _refreshTimer->start();
            }
        } else {
            _refreshTimer->stop();
        }
    });
}

void SigningController::_setPendingVerification(bool pending)
{
    QWriteLocker locker(_signingChannel->lock);
    _signingChannel->pendingVerification = pending;
}

// The channel's lock is held just long enough to compare the codec's last status and copy the
// active flag. Key detection then runs with neither lock held, and _mutex is taken only for the
// handshake. The status is compared with the previous one so that stateChanged is not emitted for
// every frame.
void SigningController::handleReceivedFrame(const mavlink_message_t &message)
{
    bool statusChanged = false;
    bool active = false;
    {
        QWriteLocker locker(_signingChannel->lock);
        const mavlink_status_t *status = mavlink_get_channel_status(_channel);
        const int lastStatus = (status && status->signing) ? int(status->signing->last_status) : 0;
        if (lastStatus != _signingChannel->lastStatusSeen) {
            _signingChannel->lastStatusSeen = lastStatus;
            statusChanged = true;
        }
        active = _signingChannel->active;
    }
    if (statusChanged) {
        _onOwnThread([this] { emit stateChanged(); });
    }

    QString detectedKey;
    if ((message.incompat_flags & MAVLINK_IFLAG_SIGNED) && !active) {
        const SigningStatus::State current = state();
        const SigningChannel::DetectionInfo info = _signingChannel->detectionInfo();
        // Detection is skipped while a handshake waits for verification, so that it cannot replace
        // the key under test, and during the pause that follows a failed search.
        if ((current == SigningStatus::Off || current == SigningStatus::Enabling) && !info.pendingVerification
            && !info.backoffRunning) {
            detectedKey = MAVLinkSigningKeys::instance()->tryDetectKey(this, message);
            if (!detectedKey.isEmpty()) {
                _onOwnThread([this, detectedKey] {
                    emit keyAutoDetected(detectedKey);
                    emit stateChanged();
                });
            }
        }
    }

    QMutexLocker locker(&_mutex);
    if (_pending.op != Op::None && message.sysid == _pending.targetSystemId) {
        _handleFsmFrameLocked(message);
    }
}

void SigningController::_handleFsmFrameLocked(const mavlink_message_t &message)
{
    if (message.msgid == fsmStatusTextId) {
        // MAVLink 2 drops trailing zero bytes, so the payload may be shorter than the full 54; the
        // zeroed buffer restores them. Byte 0 is the severity, where lower is graver, and the text
        // starts at byte 1. It need not end in a null when all 50 characters are used, hence the
        // bounded length.
        uint8_t payload[54] = {};
        memcpy(payload, _MAV_PAYLOAD(&message), std::min<size_t>(message.len, sizeof(payload)));
        const char *text = reinterpret_cast<const char *>(payload + 1);
        const QString detail = QString::fromLatin1(text, qstrnlen(text, fsmStatusTextLength));
        if (payload[0] <= fsmSeverityError && detail.contains(QLatin1String("signing"), Qt::CaseInsensitive)) {
            _failLocked(SigningFailure::InitFailed, tr("Vehicle rejected signing change: %1").arg(detail), false);
        }
        return;
    }
    if (message.msgid != fsmHeartbeatId) {
        return;
    }
    const bool isSigned = message.incompat_flags & MAVLINK_IFLAG_SIGNED;
    if (_pending.op == Op::Enable && isSigned) {
        // The signature is recomputed with the key being enabled, so a heartbeat signed with some
        // other key does not confirm. A mismatch only logs, and the operation keeps waiting for a
        // matching heartbeat or the timeout.
        const std::array<uint8_t, 6> expected = SigningChannel::computeSignature(_pending.key.data(), message);
        if (memcmp(expected.data(), &message.signature[7], expected.size()) == 0) {
            _confirmLocked();
        } else {
            qCWarning(SigningControllerLog) << "[ch" << _channel
                                            << "] pending-enable HEARTBEAT signature did not verify against committed key";
        }
    } else if (_pending.op == Op::Disable && !isSigned) {
        _pending.unsignedHeartbeatSeen = true;
        _confirmLocked();
    }
}

// Outgoing signing is on from the start, since traffic signed with this key shows that the vehicle
// already has it. The refresh timer is brought in line after a failed install too, as an earlier
// key may still be active.
bool SigningController::installDetectedKey(QByteArrayView key, const QString &keyName)
{
    const bool installed = _signingChannel->init(key, &SigningChannel::acceptUnsignedWhenSigning,
                                                 MAVLinkSigningKeys::instance()->keyTimestamp(keyName), keyName, true);
    _updateRefreshTimer();
    return installed;
}

std::optional<SigningFailure> SigningController::tryBeginEnable(uint8_t targetSystemId, const QString &keyName,
                                                                QByteArrayView key)
{
    QMutexLocker locker(&_mutex);
    if (_pending.op != Op::None) {
        qCDebug(SigningControllerLog) << "[ch" << _channel << "] enable rejected: operation already pending";
        return SigningFailure{SigningFailure::VehicleUnreachable, tr("Signing operation already pending")};
    }
    const uint64_t stored = keyName.isEmpty() ? 0 : MAVLinkSigningKeys::instance()->keyTimestamp(keyName);
    // The last argument keeps outgoing frames unsigned until the vehicle proves it has the key;
    // _confirmLocked turns signing on. Meanwhile the pending callback lets unsigned heartbeats and
    // status texts through, so a refusal can still be received.
    if (!_signingChannel->init(key, &SigningChannel::acceptUnsignedWhilePending, stored, keyName, false)) {
        qCDebug(SigningControllerLog) << "[ch" << _channel << "] enable rejected: signing init failed";
        return SigningFailure{SigningFailure::InitFailed, tr("Failed to install signing for pending verification")};
    }
    _setPendingVerification(true);
    Pending pending;
    pending.op = Op::Enable;
    pending.targetSystemId = targetSystemId;
    pending.keyName = keyName;
    memcpy(pending.key.data(), key.data(), pending.key.size());
    _setPendingLocked(std::move(pending));
    _onOwnThread([this] {
        _confirmationTimer->start(_confirmationTimeoutMs);
        _refreshTimer->start();
    });
    qCDebug(SigningControllerLog) << "[ch" << _channel << "] enable pending — key" << keyName << "sysid"
                                  << targetSystemId << "timeout" << _confirmationTimeoutMs << "ms";
    return std::nullopt;
}

std::optional<SigningFailure> SigningController::tryBeginDisable(uint8_t targetSystemId)
{
    QMutexLocker locker(&_mutex);
    if (_pending.op != Op::None) {
        qCDebug(SigningControllerLog) << "[ch" << _channel << "] disable rejected: operation already pending";
        return SigningFailure{SigningFailure::VehicleUnreachable, tr("Signing operation already pending")};
    }
    {
        QWriteLocker channelLocker(_signingChannel->lock);
        if (!_signingChannel->active) {
            qCDebug(SigningControllerLog) << "[ch" << _channel << "] disable rejected: channel not signing";
            return SigningFailure{SigningFailure::VehicleUnreachable, tr("Channel not signing — cannot disable")};
        }
        // Only the acceptance rule changes here. The key and the outgoing flag stay, so the
        // vehicle keeps getting signed frames until its unsigned heartbeat shows that it has
        // switched signing off. Without the looser rule that heartbeat would not be accepted.
        _signingChannel->record.accept_unsigned_callback = &SigningChannel::acceptUnsignedWhilePending;
    }
    Pending pending;
    pending.op = Op::Disable;
    pending.targetSystemId = targetSystemId;
    _setPendingLocked(std::move(pending));
    _onOwnThread([this] { _confirmationTimer->start(_confirmationTimeoutMs); });
    qCDebug(SigningControllerLog) << "[ch" << _channel << "] disable pending — sysid" << targetSystemId << "timeout"
                                  << _confirmationTimeoutMs << "ms";
    return std::nullopt;
}

void SigningController::cancel(const QString &reason)
{
    QMutexLocker locker(&_mutex);
    if (_pending.op == Op::None) {
        return;
    }
    _failLocked(SigningFailure::VehicleUnreachable,
                reason.isEmpty() ? tr("Signing operation cancelled — primary link changed before vehicle confirmation")
                                 : reason,
                true);
}

void SigningController::_setPendingLocked(Pending pending)
{
    _pending = std::move(pending);
    _onOwnThread([this] { emit stateChanged(); });
}

// Expects _mutex to be held and the channel to be in its final state already, because stateChanged
// may be emitted from within and its listeners read state().
void SigningController::_clearPendingLocked()
{
    _setPendingVerification(false);
    _pending.key.fill(0);
    _setPendingLocked(Pending());
    _updateRefreshTimer();
}

void SigningController::_confirmLocked()
{
    _onOwnThread([this] { _confirmationTimer->stop(); });
    if (_pending.op == Op::Disable) {
        qCDebug(SigningControllerLog) << "[ch" << _channel << "] disable confirmed";
        _completeDisableLocked();
        return;
    }
    if (_pending.op != Op::Enable) {
        return;
    }
    {
        // The block releases the channel's lock before setAcceptUnsignedCallback, which takes it
        // again itself. From here on outgoing frames are signed, and the callback then narrows
        // unsigned traffic back to radio status.
        QWriteLocker locker(_signingChannel->lock);
        if (_signingChannel->active) {
            _signingChannel->record.flags |= MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
        }
    }
    if (_signingChannel->setAcceptUnsignedCallback(&SigningChannel::acceptUnsignedWhenSigning)) {
        // Copied first, because clearing the pending operation also empties its key name.
        const QString keyName = _pending.keyName;
        qCDebug(SigningControllerLog) << "[ch" << _channel << "] enable confirmed — key" << keyName;
        _clearPendingLocked();
        _onOwnThread([this, keyName] { emit signingConfirmed(keyName); });
    } else {
        const QString detail = tr("Signing confirmation received but local activation failed");
        qCCritical(SigningControllerLog) << "[ch" << _channel << "]" << detail;
        _failLocked(SigningFailure::InitFailed, detail, false);
    }
}

// The key is removed before the pending operation is cleared. In the other order a stateChanged
// listener would briefly read On, as the channel would still be active with nothing pending. The
// empty name in signingConfirmed marks a disable.
void SigningController::_completeDisableLocked()
{
    (void)_signingChannel->init({}, nullptr, 0, QString(), false);
    _clearPendingLocked();
    _onOwnThread([this] { emit signingConfirmed(QString()); });
}

// Puts the channel back according to the operation. A failed enable removes the key altogether,
// including when another key had been active before it. A failed disable keeps the key and
// restores the strict acceptance rule, and its failure always reads VehicleUnreachable with a
// fixed text in place of the caller's reason and detail.
void SigningController::_failLocked(SigningFailure::Reason reason, const QString &detail, bool force)
{
    _onOwnThread([this] { _confirmationTimer->stop(); });
    if (_pending.op == Op::Disable && _pending.unsignedHeartbeatSeen && !force) {
        _completeDisableLocked();
        return;
    }
    SigningFailure failure{reason, detail};
    if (_pending.op == Op::Enable) {
        (void)_signingChannel->init({}, nullptr, 0, QString(), false);
    } else if (_pending.op == Op::Disable) {
        (void)_signingChannel->setAcceptUnsignedCallback(&SigningChannel::acceptUnsignedWhenSigning);
        failure = {SigningFailure::VehicleUnreachable,
                   tr("Signing disable not confirmed — vehicle is unreachable or still requires signed messages. "
                      "Local signing remains enabled.")};
    }
    qCWarning(SigningControllerLog) << "[ch" << _channel << "] signing operation failed:"
                                    << QMetaEnum::fromType<SigningFailure::Reason>().valueToKey(failure.reason)
                                    << failure.detail;
    _clearPendingLocked();
    _onOwnThread([this, failure] { emit signingFailed(failure); });
}

void SigningController::_onTimeout()
{
    QMutexLocker locker(&_mutex);
    // A confirmation on another thread only queues the timer's stop, so the timeout can still fire
    // after the operation has been settled; it then finds nothing pending and leaves the result
    // alone.
    if (_pending.op == Op::None) {
        return;
    }
    const bool enabling = _pending.op == Op::Enable;
    qCDebug(SigningControllerLog) << "[ch" << _channel << "] timeout fired —" << (enabling ? "enable" : "disable")
                                  << "not confirmed";
    _failLocked(SigningFailure::Timeout, tr("Signing setup not confirmed by vehicle (timeout)"), false);
}
