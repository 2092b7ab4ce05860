/*
 * Declares a controller that carries one operator request at a time across several asynchronous
 * replies. The public calls enter a request, and the private members keep what has to survive
 * between replies: the intent, the pending step, the command awaiting its acknowledgement and the
 * purpose of the status request. Separate handlers take API results, acknowledgements, failed
 * acknowledgements and socket events. What the rest of the program may watch is published through
 * the getters and their change signals.
 */
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "SarvoSocketClient.h"

// Pointers and references need no complete type, so these stay forward declarations. The socket
// client's header has to be included, because a signature below names its nested type AckError.
class OBKTimer;
class SarvoApiClient;
struct SarvoApiResult;

// The address of one tower's main video: starts and stops the tower's publisher with the
// acknowledged "init_vtx"/"stop_vtx", follows it through the socket events and the media
// server's stream status, fetches the video token and builds the RTSP or WHEP URL.
class SarvoVideoProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString streamError READ streamError NOTIFY streamErrorChanged)
    Q_PROPERTY(bool streamStalled READ streamStalled NOTIFY streamStalledChanged)

public:
    // Registered with the meta-object system, so QML and debug output can use the names. The
    // scoped enums further down are not registered and serve C++ only.
    enum State { Idle, Ready, Starting, Stopping, Error };
    Q_ENUM(State)
    enum Transport { Rtsp, Whep };
    Q_ENUM(Transport)
    enum class Intent { None, Start, Stop };
    enum class Step { None, StreamStatus, VideoConfiguration, PublishStarted, TowerVideoState, StreamReady, StopConfirmation, TokenFetch };
    enum class StatusPurpose { None, Refresh, StartCheck, ReadyWait, StopWait };
    enum class HardwareCommand { None, InitVtx, StopVtx };

    // Milliseconds: 10 s, 60 s and 1 s. One poll per interval leaves room for about 60 polls
    // within a full ready timeout.
    static constexpr int kStepTimeoutMs = 10000;
    static constexpr int kReadyTimeoutMs = 60000;
    static constexpr int kPollIntervalMs = 1000;

    SarvoVideoProvider(SarvoApiClient *apiClient, SarvoSocketClient *socketClient, const QUrl &rtspBaseUrl,
                       const QUrl &whepBaseUrl, const QString &mongoId, const QString &towerId, QObject *parent = nullptr);

    State state() const { return _state; }
    QString streamError() const { return _streamError; }
    bool streamStalled() const { return _streamStalled; }
    void setStreamStalled(bool stalled);
    // Not a Q_PROPERTY, so QML bindings cannot read it; C++ code pairs it with streamUrlChanged().
    // The token below has no change signal of its own.
    QUrl streamUrl() const { return _streamUrl; }
    QString videoToken() const { return _videoToken; }
    void setTransport(Transport transport);
    // The two permission setters only store the flag: they emit no signal and do not start or stop
    // anything. Both flags begin as false, so a permission has to be granted explicitly.
    void setViewPermitted(bool permitted) { _viewPermitted = permitted; }
    void setOperatePermitted(bool permitted) { _operatePermitted = permitted; }
    void fail(const QString &message, const QString &errorType);
    // A start or stop the operator asked for is still under way.
    bool operatorRequestPending() const { return _intent != Intent::None; }

    Q_INVOKABLE void refreshStatus();
    // Called without an argument it receives a JSON null, which can be told apart from an empty
    // configuration object.
    Q_INVOKABLE void enableVideo(const QJsonValue &videoConfig = QJsonValue(QJsonValue::Null));
    Q_INVOKABLE void disableVideo();

signals:
    void stateChanged();
    void streamErrorChanged();
    void streamStalledChanged();
    void streamUrlChanged();

private:
    void _setState(State state);
    void _setStreamError(const QString &text);
    void _setStreamUrl(const QUrl &url);
    void _startStep(Step step);
    void _clearSteps();
    void _stepTimedOut();
    void _poll();
    void _requestStatus(StatusPurpose purpose);
    void _statusFetched(const SarvoApiResult &result);
    void _ensureConfigThenSend(HardwareCommand command);
    void _towersFetched(const SarvoApiResult &result);
    void _sendCommand(HardwareCommand command);
    bool _ackMatches(qlonglong id, const QString &eventName) const;
    void _ackReceived(qlonglong id, const QString &eventName, const QJsonValue &payload);
    void _ackFailed(qlonglong id, const QString &eventName, SarvoSocketClient::AckError error, const QString &message);
    void _eventReceived(const QString &eventName, const QJsonArray &arguments);
    void _finishStop();
    void _requestToken();
    void _tokenFetched(const SarvoApiResult &result, const QString &token);
    void _scanErrors(const QJsonValue &value);
    bool _isMainStream(const QJsonObject &object) const;
    QString _objectTowerId(const QJsonObject &object) const;
    QUrl _buildUrl(const QString &token) const;
    void _log(const QString &operation, const QString &errorType);

    // QPointer turns null when the client is destroyed elsewhere, so a reply that arrives late has
    // to test it before use. It does not own the client.
    QPointer<SarvoApiClient> _apiClient;
    QPointer<SarvoSocketClient> _socketClient;
    QUrl _rtspBaseUrl;
    QUrl _whepBaseUrl;
    QString _mongoId;
    QString _towerId;
    QJsonObject _videoConfig;
    OBKTimer *_stepTimer = nullptr;
    OBKTimer *_pollTimer = nullptr;
    State _state = Idle;
    QString _streamError;
    bool _streamStalled = false;
    QUrl _streamUrl;
    QString _videoToken;
    Transport _transport = Rtsp;
    // operatorRequestPending() is derived from this alone; a path that ends a request without
    // resetting it to None would leave the request reported as pending.
    Intent _intent = Intent::None;
    Step _pendingStep = Step::None;
    QString _stepLabel;
    StatusPurpose _statusPurpose = StatusPurpose::None;
    bool _tokenRequested = false;
    HardwareCommand _pendingCommand = HardwareCommand::None;
    // Signed 64 bits, the same width as the qlonglong ids the acknowledgement handlers take, so
    // comparing them loses nothing.
    qint64 _pendingAckId = -1;
    bool _sendingCommand = false;
    HardwareCommand _commandAfterConfig = HardwareCommand::None;
    // The handle lets this one connection be dropped without touching others to the same sender. A
    // default-constructed handle tests as false.
    QMetaObject::Connection _towersWait;
    bool _seenStarting = false;
    bool _seenReceiving = false;
    bool _viewPermitted = false;
    bool _operatePermitted = false;
};
