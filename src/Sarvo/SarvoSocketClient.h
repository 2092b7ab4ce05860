/*
 * Declares a client whose requests return at once and whose outcomes arrive as signals. A caller
 * may set a cookie source and subscribe before connectToServer, then follow stateChanged, and
 * errorChanged for the reason of a failure. Private members fall into two groups: those cleared
 * for each connection, such as _active and _openReceived, and those that last across reconnects,
 * such as _registered and _nextId.
 */
#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

class OBKTimer;
class QNetworkAccessManager;
class QWebSocket;
struct SarvoEnginePacket;

// The live Socket.IO session with the remote-operations service over one WebSocket: rooms,
// keep-alive, events, acknowledged hardware commands and reconnects with back-off.
class SarvoSocketClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(ErrorType errorType READ errorType NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    // Reconnecting covers both the wait for the next dial and the dial itself, up to Connected.
    // Error ends automatic retries until connectToServer or disconnectFromServer is called.
    enum State { Disconnected, Connecting, Reconnecting, Connected, Error };
    Q_ENUM(State)
    enum ErrorType { None, InvalidConfiguration, MainThreadRequired, TransportError, ProtocolError, PingTimeout, ConnectError };
    Q_ENUM(ErrorType)
    enum AckError { NoAckError, NotConnected, InvalidEvent, InvalidTimeout, EncodeError, Timeout, ConnectionLost };
    Q_ENUM(AckError)

    static constexpr qint64 kDefaultPayloadLimit = 50000000;
    // Bound on the wait for the server's open packet and for its namespace confirmation.
    static constexpr int kHandshakeTimeoutMs = 10000;

    // Opens nothing: the URL and organization id are checked only in connectToServer.
    SarvoSocketClient(const QUrl &url, const QString &organizationId, QObject *parent = nullptr);
    ~SarvoSocketClient() override;

    // Out of line: the guarded pointer needs the whole class, which this header leaves out.
    void setCookieSource(QNetworkAccessManager *manager);

    void connectToServer();
    void disconnectFromServer();
    // Returns false only for an empty name. It may be called in any state.
    bool subscribe(const QString &eventName);
    bool emitEvent(const QString &eventName, const QJsonValue &data = QJsonValue(QJsonValue::Undefined));
    // Returns the id that the matching acknowledgementReceived or acknowledgementFailed carries.
    // Only one event name is accepted, and the timeout must be above zero.
    qint64 emitWithAck(const QString &eventName, const QJsonValue &data, int timeoutMs);

    State state() const { return _state; }
    ErrorType errorType() const { return _errorType; }
    QString errorMessage() const { return _errorMessage; }
    // Turns true shortly before the state becomes Connected, while the rooms are still being
    // joined.
    bool namespaceConnected() const { return _namespaceConnected; }
    // Attempts since the last stable session, so it can stay above zero for a while after a
    // reconnect.
    int reconnectCount() const { return _reconnectCount; }

    static QString errorLogName(int type);

signals:
    void stateChanged();
    void errorChanged();
    // Emitted only for subscribed names. The arguments do not include the event name.
    void eventReceived(const QString &eventName, const QJsonArray &arguments);
    void acknowledgementReceived(qlonglong requestId, const QString &eventName, const QJsonValue &payload);
    void acknowledgementFailed(qlonglong requestId, const QString &eventName, SarvoSocketClient::AckError error,
                               const QString &message);
    void applicationPingAcknowledged();

private:
    enum AckKind { UserAck, ApplicationPing };
    // One request awaiting its answer. The kind decides whether the outcome is signalled to
    // callers or used only for the keep-alive.
    struct PendingAck
    {
        QString eventName;
        AckKind kind = UserAck;
    };

    void _open();
    // The web socket, made on first use.
    QWebSocket *_transport();
    void _resetSession();
    void _setState(State state);
    void _enterError(ErrorType type, const QString &message);
    void _scheduleReconnect();
    void _failPending(const QString &message);
    void _stopSessionTimers();
    void _log(const QString &operation, bool success, int status = 0, const QString &errorType = {});

    void _textReceived(const QString &text);
    void _binaryReceived(const QByteArray &bytes);
    void _handle(const SarvoEnginePacket &packet);
    void _sessionReady();
    void _disconnected();
    void _transportError();
    void _pingDeadlineExpired();
    void _handshakeExpired();
    void _sendApplicationPing();
    bool _sendPacket(const SarvoEnginePacket &packet);
    bool _sendEvent(const QString &eventName, const QJsonValue &data, qint64 ackId, bool withAck);
    qint64 _sendAcknowledged(const QString &eventName, const QJsonValue &data, int timeoutMs, AckKind kind);
    void _ackTimedOut(qint64 id);

    QUrl _url;
    QString _organizationId;
    // Null until the first dial, then reused for every later one. It is a child of this object,
    // which destroys it.
    QWebSocket *_socket = nullptr;
    QPointer<QNetworkAccessManager> _cookieSource;
    OBKTimer *_reconnectTimer = nullptr;
    OBKTimer *_pingTimer = nullptr;
    OBKTimer *_appPingTimer = nullptr;
    OBKTimer *_stableTimer = nullptr;
    OBKTimer *_handshakeTimer = nullptr;
    State _state = Disconnected;
    ErrorType _errorType = None;
    QString _errorMessage;
    // Every name ever subscribed. _active is the copy used to filter events and is empty while no
    // session is up.
    QSet<QString> _registered;
    QSet<QString> _active;
    QHash<qint64, PendingAck> _pending;
    // Applies to both directions: frames are encoded and decoded against it.
    qint64 _payloadLimit = kDefaultPayloadLimit;
    qint64 _pingDeadlineMs = 0;
    qint64 _nextId = 0;
    int _reconnectCount = 0;
    bool _closingOnRequest = false;
    // Blocks dials, reconnects and incoming frames after an error, whatever timers or socket
    // signals still come in.
    bool _errorLatched = false;
    bool _openReceived = false;
    bool _namespaceConnected = false;
};

// Needed for the registration in the constructor and for holding the value in a QVariant.
Q_DECLARE_METATYPE(SarvoSocketClient::AckError)
