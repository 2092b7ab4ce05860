#pragma once

#include "MAVLink/MAVLinkCodec.h"
#include "MAVLink/Signing/SigningFailure.h"
#include "MAVLink/Signing/SigningStatus.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRecursiveMutex>

#include <array>
#include <memory>
#include <optional>

struct SigningChannel;
class OBKTimer;

// The signing controller of one link's MAVLink channel. It owns the channel's signing state
// (installed into the codec's channel status while a key is set), signs the link's outgoing
// frames, recognises the key of signed traffic from the key store, and runs the enable and
// disable handshake: a change counts only once the vehicle's heartbeat shows it.
class SigningController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SigningStatus::State state READ state NOTIFY stateChanged)

public:
    explicit SigningController(mavlink_channel_t channel, QObject *parent = nullptr);
    ~SigningController() override;

    mavlink_channel_t channel() const { return _channel; }

    SigningStatus::State state() const;
    SigningStatus statusInfo() const;

    std::optional<SigningFailure> tryBeginEnable(uint8_t targetSystemId, const QString &keyName, QByteArrayView key);
    std::optional<SigningFailure> tryBeginDisable(uint8_t targetSystemId);
    // Fails a pending operation; an empty reason gives the primary-link text.
    void cancel(const QString &reason);

    // Every frame of the channel that the parser accepted.
    void handleReceivedFrame(const mavlink_message_t &message);
    // A key recognised in signed traffic: signs at once, no handshake.
    bool installDetectedKey(QByteArrayView key, const QString &keyName);

    // Whether a key is installed, and the channel's next timestamp and key name (for the
    // key store's timestamp flush).
    bool signingSnapshot(uint64_t &timestamp, QString &keyName) const;
    // Starts or ends the detection pause (key store).
    void setDetectionBackoff(qint64 msecs);

    // Every controller alive now (main thread), for the key store's timestamp flush.
    static QList<QPointer<SigningController>> liveControllers();

    // Signs a finalised outgoing frame when a key is installed and set to sign outgoing frames.
    // Callable from any thread: it works under the channel's write lock.
    void signOutgoingMessage(mavlink_message_t &message);

signals:
    void stateChanged();
    void keyAutoDetected(const QString &keyName);
    void alertRaised(const QString &detail);
    void signingConfirmed(const QString &keyName);
    void signingFailed(const SigningFailure &failure);

private slots:
    void _onTimeout();
    void _onTimestampRefresh();

private:
    enum class Op : uint8_t { None = 0, Enable = 1, Disable = 2 };
    struct Pending {
        Op op = Op::None;
        uint8_t targetSystemId = 0;
        QString keyName;
        std::array<uint8_t, 32> key{};
        bool unsignedHeartbeatSeen = false;
    };

    void _handleFsmFrameLocked(const mavlink_message_t &message);
    void _setPendingLocked(Pending pending);
    void _clearPendingLocked();
    void _confirmLocked();
    void _completeDisableLocked();
    void _failLocked(SigningFailure::Reason reason, const QString &detail, bool force);
    void _setPendingVerification(bool pending);
    void _updateRefreshTimer();
    // Emits on the controller's thread: at once there, queued from any other.
    template <typename Func> void _onOwnThread(Func &&func);

    std::unique_ptr<SigningChannel> _signingChannel;
    mavlink_channel_t _channel;
    mutable QRecursiveMutex _mutex;
    Pending _pending;
    OBKTimer *_confirmationTimer = nullptr;
    OBKTimer *_refreshTimer = nullptr;

    static constexpr int _confirmationTimeoutMs = 5000;
    static constexpr int _refreshIntervalMs = 1000;
};
