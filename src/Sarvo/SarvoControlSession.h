#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "SarvoSocketClient.h"

class OBKTimer;
class SarvoApiClient;
class SarvoChannelMap;
class SarvoCrsfTx;
struct SarvoApiResult;

// Makes the operator of one connected tower its pilot and back a spectator: claims the role over
// REST, announces it on the tower's room, starts the tower's radio and streams the channels to it,
// stops the radio and gives the role back, proves the release, and takes the role up again after
// a lost connection or an offline spell.
class SarvoControlSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool piloting READ piloting NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(BlockReason blockReason READ blockReason NOTIFY blockReasonChanged)
    Q_PROPERTY(QString blockedReason READ blockedReason NOTIFY blockReasonChanged)
    Q_PROPERTY(bool canTakeControl READ canTakeControl NOTIFY blockReasonChanged)

public:
    enum State { Spectator, RequestingControl, AwaitingTakeoverConfirmation, StartingRadio, Piloting, StoppingRadio,
                 ReleasingControl, AwaitingReleaseVerification, Error };
    Q_ENUM(State)
    enum BlockReason { None, SessionUnavailable, SessionIncomplete, TerminalOffline, NoDroneControlPermission,
                       NoTxPermission, NoJoystick, NoMappedChannel };
    Q_ENUM(BlockReason)
    enum HardwareCommand { NoCommand, InitRadio, StopRadio };
    Q_ENUM(HardwareCommand)

    static constexpr int kAckTimeoutMs = 5000;
    // Bound on every REST answer the session waits for.
    static constexpr int kRestWaitMs = 10000;

    SarvoControlSession(SarvoApiClient *apiClient, SarvoSocketClient *socketClient, SarvoChannelMap *channelMap,
                        const QString &mongoId, const QString &towerId, const QString &userId, bool terminalOnline,
                        double crsfTxRateHz, QObject *parent = nullptr);
    ~SarvoControlSession() override;

    State state() const { return _state; }
    bool piloting() const { return _state == Piloting; }
    QString errorMessage() const { return _errorMessage; }
    QJsonObject radioConfig() const { return _radioConfig; }

    Q_INVOKABLE bool canTakeControl() const { return blockReason() == None; }
    Q_INVOKABLE BlockReason blockReason() const;
    Q_INVOKABLE QString blockedReason() const;
    Q_INVOKABLE void takeControl();
    Q_INVOKABLE void confirmTakeover();
    Q_INVOKABLE void cancelTakeoverRequest();
    Q_INVOKABLE void releaseControl();
    Q_INVOKABLE void retryReleaseVerification();

    void setTerminalOnline(bool online);
    void setOperatePermission(bool allowed);
    void loseControl(const QString &message, const QString &operation, bool resume);
    void reset();
    // Gives the pilot role back without waiting for any answer: "stop_radio" and the spectator
    // claim. Used when a failure follows a granted claim, and on a disconnect.
    void releaseRoleNow();
    // True while the pilot role is asked for, held, or kept for a resume.
    bool holdsPilotRole() const;
    // Before the tower is left: stops the channels and gives a role being taken or held back at
    // once; then a spectator.
    void releaseBeforeDisconnect();

    static QJsonObject defaultRadioConfig();
    static QJsonObject radioConfigFromTower(const QJsonObject &record);

signals:
    void stateChanged();
    void errorChanged();
    void blockReasonChanged();
    void takeoverConfirmationRequired();
    void releaseVerificationFailed(const QString &reason);

private:
    enum class RestWait { None, UserControl, TowersForRadio, TowersForVerification, TowersForResume };

    void _setState(State state);
    void _setErrorMessage(const QString &text);
    void _updateBlockReason();
    void _requestUserControl(const QString &controlKey, bool override);
    void _waitForTowers(RestWait purpose);
    void _dropRestWait();
    void _handleUserControlSet(const SarvoApiResult &result);
    void _handleTowers(const SarvoApiResult &result);
    void _handleTowersForRadio(const SarvoApiResult &result);
    void _handleTowersForVerification(const SarvoApiResult &result);
    void _handleTowersForResume(const SarvoApiResult &result);
    void _announceControl(const QString &controlKey, bool override);
    QJsonObject _radioConfigFromTowers(const SarvoApiResult &result) const;
    bool _matchesTower(const QJsonObject &record) const;
    QJsonObject _userControlPayload(const QString &controlKey, bool override) const;
    void _sendHardwareCommand(HardwareCommand command);
    bool _ackMatches(qlonglong requestId, const QString &eventName) const;
    void _handleAcknowledgement(qlonglong requestId, const QString &eventName, const QJsonValue &payload);
    void _handleAcknowledgementFailed(qlonglong requestId, const QString &eventName, SarvoSocketClient::AckError error,
                                      const QString &message);
    void _startCrsfTransmission();
    void _stopCrsfTransmission();
    void _beginRelease();
    void _verifyRelease();
    void _finishRelease();
    void _failReleaseVerification(const QString &reason);
    void _handleEvent(const QString &eventName, const QJsonArray &arguments);
    void _handleSocketState();
    void _handleInputSource();
    void _tryResume();
    void _abandonResume(const QString &message, const QString &reason);
    void _failControl(const QString &message);
    void _clearPendingOperations();
    bool _socketReady() const;
    static bool _listsPilot(const QJsonObject &userControl);
    bool _pilotIsMe(const QJsonObject &userControl) const;

    QPointer<SarvoApiClient> _apiClient;
    QPointer<SarvoSocketClient> _socketClient;
    QPointer<SarvoChannelMap> _channelMap;
    QString _mongoId;
    QString _towerId;
    QString _userId;
    double _crsfTxRateHz = 0;
    bool _terminalOnline = false;
    bool _droneControlPermission = false;
    bool _txPermission = false;
    State _state = Spectator;
    BlockReason _cachedBlockReason = SessionUnavailable;
    QString _errorMessage;
    QJsonObject _radioConfig;
    SarvoCrsfTx *_transmitter = nullptr;
    OBKTimer *_verificationTimer = nullptr;
    OBKTimer *_restWaitTimer = nullptr;
    QMetaObject::Connection _userControlWait;
    QMetaObject::Connection _towersWait;
    RestWait _restWait = RestWait::None;
    HardwareCommand _pendingHardwareCommand = NoCommand;
    qint64 _pendingAckId = -1;
    bool _ackIdPending = false;
    bool _overrideRequested = false;
    bool _releaseVerificationPending = false;
    bool _resumePending = false;
    bool _roleClaimed = false;
};
