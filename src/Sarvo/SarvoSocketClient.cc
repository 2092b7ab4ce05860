/*
 * Drives a Socket.IO session from dialling to recovery. connectToServer checks its preconditions
 * and calls _open, the server's open packet makes _handle send the namespace connect, and the
 * confirmation takes _sessionReady through the room joins to Connected. A dropped transport comes
 * back through _disconnected or _transportError, which schedule another _open with a growing
 * delay. _enterError instead latches the client until connectToServer or disconnectFromServer is
 * called. The flags _closingOnRequest and _errorLatched decide which of these paths a late timer,
 * frame or socket signal may still take.
 */
#include "SarvoSocketClient.h"

#include "SarvoEngineCodec.h"
#include "SarvoOperationLog.h"
#include "SarvoRequest.h"

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>

#include <algorithm>

namespace {

// The tick is shorter than the timeout on purpose: _sendApplicationPing skips a tick while an
// earlier ping is unanswered, so at most one is in flight.
constexpr int kApplicationPingIntervalMs = 1000;
constexpr int kApplicationPingTimeoutMs = 5000;
constexpr int kStableConnectionMs = 10000;
// Largest value of a 32-bit signed int. Bounding the deadline by it keeps the int casts passed to
// _pingTimer from overflowing.
constexpr qint64 kMaxPingTimeoutMs = 2147483647;

} // namespace

SarvoSocketClient::SarvoSocketClient(const QUrl &url, const QString &organizationId, QObject *parent)
    : QObject(parent)
    , _url(url)
    , _organizationId(organizationId)
    , _reconnectTimer(new OBKTimer(this))
    , _pingTimer(new OBKTimer(this))
    , _appPingTimer(new OBKTimer(this))
    , _stableTimer(new OBKTimer(this))
    , _handshakeTimer(new OBKTimer(this))
{
    // Lets acknowledgementFailed carry its AckError argument across queued connections.
    qRegisterMetaType<SarvoSocketClient::AckError>();
    _reconnectTimer->setSingleShot(true);
    _pingTimer->setSingleShot(true);
    _appPingTimer->setInterval(kApplicationPingIntervalMs);
    _stableTimer->setSingleShot(true);
    _stableTimer->setInterval(kStableConnectionMs);
    _handshakeTimer->setSingleShot(true);
    _handshakeTimer->setInterval(kHandshakeTimeoutMs);

    connect(_reconnectTimer, &OBKTimer::timeout, this, &SarvoSocketClient::_open);
    connect(_pingTimer, &OBKTimer::timeout, this, &SarvoSocketClient::_pingDeadlineExpired);
    connect(_appPingTimer, &OBKTimer::timeout, this, &SarvoSocketClient::_sendApplicationPing);
    // The back-off starts again at its shortest delay only after a session has lasted
    // kStableConnectionMs. A server that accepts and drops clients at once therefore keeps seeing
    // longer gaps.
    connect(_stableTimer, &OBKTimer::timeout, this, [this] { _reconnectCount = 0; });
    connect(_handshakeTimer, &OBKTimer::timeout, this, &SarvoSocketClient::_handshakeExpired);
}

QWebSocket *SarvoSocketClient::_transport()
{
    // Made at the first connection: a web socket sets up the TLS back end (OpenSSL and its
    // certificates) as it is made, which a start that never signs in need not pay for.
    if (!_socket) {
        _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        // An open transport is not yet a session, so this only logs. Progress waits for the
        // server's Engine.IO open packet in _handle.
        connect(_socket, &QWebSocket::connected, this, [this] { _log(QStringLiteral("socket.transportConnected"), true); });
        connect(_socket, &QWebSocket::disconnected, this, &SarvoSocketClient::_disconnected);
        connect(_socket, &QWebSocket::textMessageReceived, this, &SarvoSocketClient::_textReceived);
        connect(_socket, &QWebSocket::binaryMessageReceived, this, &SarvoSocketClient::_binaryReceived);
        connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                &SarvoSocketClient::_transportError);
    }
    return _socket;
}

void SarvoSocketClient::setCookieSource(QNetworkAccessManager *manager)
{
    // QPointer needs the complete type, which the header does not include.
    _cookieSource = manager;
}

SarvoSocketClient::~SarvoSocketClient()
{
    // Pending requests are cleared here without a failure signal. The socket's signals are
    // disconnected before the abort, or _disconnected would run on an object that is being
    // destroyed.
    _closingOnRequest = true;
    _reconnectTimer->stop();
    _pingTimer->stop();
    _appPingTimer->stop();
    _stableTimer->stop();
    _handshakeTimer->stop();
    _pending.clear();
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

QString SarvoSocketClient::errorLogName(int type)
{
    // Takes a plain int so that values outside the enum still get a name, the default one. None
    // gives an empty string.
    switch (type) {
    case None: return {};
    case InvalidConfiguration: return QStringLiteral("invalid_configuration");
    case MainThreadRequired: return QStringLiteral("main_thread_required");
    case TransportError: return QStringLiteral("transport_error");
    case ProtocolError: return QStringLiteral("protocol_error");
    case PingTimeout: return QStringLiteral("ping_timeout");
    case ConnectError: return QStringLiteral("connect_error");
    default: return QStringLiteral("socket_error");
    }
}

void SarvoSocketClient::connectToServer()
{
    // Only an idle or failed client may start. A call while connecting, reconnecting or connected
    // changes nothing.
    if (_state != Disconnected && _state != Error) {
        return;
    }
    const QString scheme = _url.scheme().toLower();
    if (!_url.isValid() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) || _organizationId.isEmpty()
        || !SarvoRequest::transportAllowed(_url)) {
        _enterError(InvalidConfiguration, tr("Invalid websocket URL or organization id"));
        return;
    }
    // Both the thread this object lives in and the calling thread must be the application's, since
    // the timers and the socket belong to that thread. Without an application object the
    // comparison is against null and the call ends in MainThreadRequired.
    QThread *mainThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    if (thread() != mainThread || QThread::currentThread() != mainThread) {
        _enterError(MainThreadRequired, QStringLiteral("SarvoSocketClient must run on the main thread"));
        return;
    }
    // Both flags must be down before _open, which returns at once while either is set.
    _closingOnRequest = false;
    _errorLatched = false;
    _reconnectCount = 0;
    if (_errorType != None || !_errorMessage.isEmpty()) {
        _errorType = None;
        _errorMessage.clear();
        emit errorChanged();
    }
    _resetSession();
    _setState(Connecting);
    _open();
}

void SarvoSocketClient::disconnectFromServer()
{
    // Set before the close, so that _disconnected settles on Disconnected instead of scheduling a
    // reconnect. The error type and message stay readable until the next connectToServer.
    _closingOnRequest = true;
    _errorLatched = false;
    _reconnectTimer->stop();
    _stopSessionTimers();
    // User requests still waiting are reported as ConnectionLost before the session is cleared.
    _failPending(tr("Socket disconnected"));
    _resetSession();
    if (_socket && _socket->state() != QAbstractSocket::UnconnectedState) {
        _socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        // A socket still connecting reports no disconnection to close with.
        if (_socket->state() == QAbstractSocket::UnconnectedState) {
            _setState(Disconnected);
        }
    } else {
        _setState(Disconnected);
    }
}

bool SarvoSocketClient::subscribe(const QString &eventName)
{
    if (eventName.isEmpty()) {
        return false;
    }
    // Nothing is sent to the server: a subscription is a local filter on incoming events.
    // _registered outlives reconnects and _active is refilled from it by _sessionReady, so names
    // may be added before connecting. Adding a name twice has no effect.
    _registered.insert(eventName);
    if (_state == Connected) {
        _active.insert(eventName);
    }
    return true;
}

bool SarvoSocketClient::emitEvent(const QString &eventName, const QJsonValue &data)
{
    // The 0 is only a filler, as false marks the packet as having no acknowledgement id.
    return _sendEvent(eventName, data, 0, false);
}

qint64 SarvoSocketClient::emitWithAck(const QString &eventName, const QJsonValue &data, int timeoutMs)
{
    // Each refusal below still uses up an id and emits acknowledgementFailed before returning it.
    // The returned id alone therefore does not tell a caller whether anything was sent, and a
    // directly connected slot runs before the caller has the id.
    if (eventName != QLatin1String("towers:hw_control")) {
        const qint64 id = _nextId++;
        emit acknowledgementFailed(id, eventName, InvalidEvent, QStringLiteral("Acknowledgements are reserved for hardware control"));
        return id;
    }
    if (timeoutMs <= 0) {
        const qint64 id = _nextId++;
        emit acknowledgementFailed(id, eventName, InvalidTimeout, QStringLiteral("Acknowledgement timeout must be positive"));
        return id;
    }
    // Both tests are needed. During a requested close _state can still be Connected after
    // _resetSession has cleared _namespaceConnected, and during _sessionReady the namespace is up
    // before the state is Connected.
    if (_state != Connected || !_namespaceConnected) {
        const qint64 id = _nextId++;
        emit acknowledgementFailed(id, eventName, NotConnected, tr("Socket is not connected"));
        return id;
    }
    return _sendAcknowledged(eventName, data, timeoutMs, UserAck);
}

qint64 SarvoSocketClient::_sendAcknowledged(const QString &eventName, const QJsonValue &data, int timeoutMs, AckKind kind)
{
    // Ids start at 0 and keep rising across reconnects, so an answer to an old request cannot
    // match a newer one.
    const qint64 id = _nextId++;
    // Stored before the send, so the timeout and the answer both find the entry by its id.
    _pending.insert(id, PendingAck{eventName, kind});
    // Never cancelled: one that fires after its entry is gone does nothing.
    OBKTimer::singleShot(timeoutMs, this, [this, id] { _ackTimedOut(id); });
    // A failed send is reported to the caller for a user request. For the internal ping there is
    // no caller to tell, so the whole client goes to the error state.
    if (!_sendEvent(eventName, data, id, true)) {
        _pending.remove(id);
        if (kind == UserAck) {
            emit acknowledgementFailed(id, eventName, EncodeError, tr("Failed to encode or send acknowledged event"));
        } else {
            _enterError(ProtocolError, tr("Failed to send internal acknowledged event"));
        }
    }
    return id;
}

void SarvoSocketClient::_ackTimedOut(qint64 id)
{
    // No entry means the request was already answered or failed, and the timer has nothing left to
    // do.
    const auto it = _pending.constFind(id);
    if (it == _pending.constEnd()) {
        return;
    }
    // Copied before the erase, which would leave a reference dangling, and removed before the
    // signal, so a slot that sends again finds the table settled.
    const PendingAck entry = it.value();
    _pending.erase(it);
    if (entry.kind == UserAck) {
        emit acknowledgementFailed(id, entry.eventName, Timeout, QStringLiteral("Socket.IO acknowledgement timed out"));
    } else {
        _log(QStringLiteral("socket.internalAckTimeout"), false, 0, QStringLiteral("transport_error"));
        // An unanswered application ping counts as a dead connection, not as a fatal error: the
        // abort leads to _disconnected, which schedules a reconnect.
        if (_socket) {
            _socket->abort();
        }
    }
}

bool SarvoSocketClient::_sendEvent(const QString &eventName, const QJsonValue &data, qint64 ackId, bool withAck)
{
    SarvoEnginePacket packet;
    packet.type = SarvoEnginePacket::SocketEvent;
    // A Socket.IO event is an array with its name first. Undefined data adds no element while null
    // does: the event "ping" becomes ["ping"] without data and ["ping", null] with a null.
    QJsonArray array{eventName};
    if (!data.isUndefined()) {
        array.append(data);
    }
    packet.payload = array;
    packet.hasAckId = withAck;
    packet.ackId = ackId;
    return _sendPacket(packet);
}

bool SarvoSocketClient::_sendPacket(const SarvoEnginePacket &packet)
{
    // The encoder is given the limit agreed for this session. An encoding error, a missing or
    // invalid socket and a send of zero bytes all come back as false, and the caller decides
    // whether that is fatal.
    const SarvoEncodedPacket encoded = SarvoEngineCodec::encodePacket(packet, _payloadLimit);
    if (encoded.error != SarvoPacketError::NoError || !_socket || !_socket->isValid()) {
        return false;
    }
    return _socket->sendTextMessage(QString::fromUtf8(encoded.bytes)) > 0;
}

void SarvoSocketClient::_open()
{
    // Also reached from _reconnectTimer, so a timeout delivered after a requested close or a
    // latched error must not dial again.
    if (_closingOnRequest || _errorLatched) {
        return;
    }
    _resetSession();
    QNetworkRequest request(_url);
    // Cookies are read again at each dial, so a reconnect carries whatever the jar holds by then.
    // The guarded pointer is null once the manager has been destroyed, and the dial then goes out
    // without a Cookie header.
    if (_cookieSource && _cookieSource->cookieJar()) {
        QUrl cookieUrl = _url;
        // The cookie jar matches on HTTP schemes and hands out secure cookies only for https, so
        // wss is looked up as https and ws as http.
        cookieUrl.setScheme(_url.scheme().toLower() == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
        const QList<QNetworkCookie> cookies = _cookieSource->cookieJar()->cookiesForUrl(cookieUrl);
        if (!cookies.isEmpty()) {
            QByteArray header;
            for (const QNetworkCookie &cookie : cookies) {
                // Pairs are joined in the form a=1; b=2, with no separator before the first.
                if (!header.isEmpty()) {
                    header += "; ";
                }
                header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
            }
            request.setRawHeader("Cookie", header);
        }
    }
    // Started before the dial, so the wait for the open packet includes the time spent connecting.
    _handshakeTimer->start();
    _transport()->open(request);
    _log(QStringLiteral("socket.open"), true);
}

void SarvoSocketClient::_resetSession()
{
    // Clears what belongs to one connection. _registered, _pending, _nextId and _reconnectCount
    // are left alone because they span connections.
    _stopSessionTimers();
    _active.clear();
    _openReceived = false;
    _namespaceConnected = false;
    _pingDeadlineMs = 0;
    // The limit announced by the previous session must not restrict the next one before its open
    // packet arrives.
    _payloadLimit = kDefaultPayloadLimit;
}

void SarvoSocketClient::_stopSessionTimers()
{
    // _reconnectTimer is not a session timer and keeps running. Callers that want no further dial
    // stop it themselves.
    _pingTimer->stop();
    _appPingTimer->stop();
    _stableTimer->stop();
    _handshakeTimer->stop();
}

void SarvoSocketClient::_setState(State state)
{
    if (_state != state) {
        _state = state;
        emit stateChanged();
    }
}

void SarvoSocketClient::_log(const QString &operation, bool success, int status, const QString &errorType)
{
    logSarvoOperation({.operation = operation, .success = success, .status = status, .errorType = errorType,
                       .reconnectCount = _reconnectCount});
}

void SarvoSocketClient::_enterError(ErrorType type, const QString &message)
{
    // Latched first, because the signals and the abort below can call back into this object:
    // _disconnected would otherwise schedule a reconnect and replace the Error state.
    _errorLatched = true;
    _reconnectTimer->stop();
    _stopSessionTimers();
    _failPending(tr("Socket entered an error state"));
    _errorType = type;
    _errorMessage = message;
    emit errorChanged();
    _log(QStringLiteral("socket.error"), false, 0, errorLogName(type));
    _setState(Error);
    if (_socket && _socket->state() != QAbstractSocket::UnconnectedState) {
        _socket->abort();
    }
}

void SarvoSocketClient::_failPending(const QString &message)
{
    // The table is emptied before any signal goes out, so requests added by a slot are not failed
    // along with the old ones.
    const QHash<qint64, PendingAck> pending = std::exchange(_pending, {});
    QList<qint64> ids = pending.keys();
    // A hash has no order. Sorting by id reports failures in the order the requests were made.
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids) {
        const PendingAck &entry = pending.value(id);
        // An unanswered application ping has no outside listener and is dropped without a signal.
        if (entry.kind == UserAck) {
            emit acknowledgementFailed(id, entry.eventName, ConnectionLost, message);
        }
    }
}

void SarvoSocketClient::_scheduleReconnect()
{
    // One drop can be reported by both _transportError and _disconnected. The active timer makes
    // the second report a no-op, so the count rises once per drop.
    if (_closingOnRequest || _errorLatched || _reconnectTimer->isActive()) {
        return;
    }
    _stopSessionTimers();
    _active.clear();
    // Counts 0 to 4 give 250, 500, 1000, 2000 and 4000 ms, and later ones stay at 4000. The inner
    // min bounds the shift, which would overflow for a large count. There is no limit on the
    // number of attempts.
    const int delay = std::min(250 << std::min(_reconnectCount, 4), 4000);
    ++_reconnectCount;
    _setState(Reconnecting);
    _reconnectTimer->start(delay);
    _log(QStringLiteral("socket.reconnectScheduled"), true);
}

void SarvoSocketClient::_textReceived(const QString &text)
{
    // The codec works on bytes, so text is turned back into UTF-8. The flag tells it whether the
    // frame came in as binary.
    _handle(SarvoEngineCodec::decodeFrame(text.toUtf8(), false, _payloadLimit));
}

void SarvoSocketClient::_binaryReceived(const QByteArray &bytes)
{
    _handle(SarvoEngineCodec::decodeFrame(bytes, true, _payloadLimit));
}

void SarvoSocketClient::_handle(const SarvoEnginePacket &packet)
{
    // Frames still arriving after an error or during a requested close are dropped, so they cannot
    // revive the session or replace the first error.
    if (_errorLatched || _closingOnRequest) {
        return;
    }
    if (packet.error != SarvoPacketError::NoError) {
        _enterError(ProtocolError, packet.errorMessage);
        return;
    }
    switch (packet.type) {
    case SarvoEnginePacket::EngineOpen: {
        // A second open packet in one connection is refused, as are a ping timeout outside 1 to
        // kMaxPingTimeoutMs and a payload limit that is not positive.
        if (_openReceived || packet.pingTimeout < 1 || packet.pingTimeout > kMaxPingTimeoutMs || packet.maxPayload <= 0) {
            _enterError(ProtocolError, QStringLiteral("Invalid Engine.IO open packet"));
            return;
        }
        _openReceived = true;
        // The server pings every pingInterval and allows pingTimeout for the answer: a ping
        // is due pingInterval + pingTimeout after the last one, not pingTimeout.
        _pingDeadlineMs = std::min(packet.pingInterval + packet.pingTimeout, kMaxPingTimeoutMs);
        // The server can lower the limit but not raise it: 1000000 is taken as it is, while
        // 100000000 becomes 50000000.
        _payloadLimit = std::min(packet.maxPayload, kDefaultPayloadLimit);
        _pingTimer->start(int(_pingDeadlineMs));
        // Restarted, so the namespace confirmation gets a full wait of its own instead of what the
        // open packet left over.
        _handshakeTimer->start();
        SarvoEnginePacket connectPacket;
        connectPacket.type = SarvoEnginePacket::SocketConnect;
        if (!_sendPacket(connectPacket)) {
            _enterError(ProtocolError, tr("Failed to send Socket.IO namespace connect"));
        }
        return;
    }
    case SarvoEnginePacket::EngineClose:
    case SarvoEnginePacket::SocketDisconnect:
        // A close asked for by the server is handled as a lost connection: the abort leads to
        // _disconnected and from there to a reconnect.
        if (_socket) {
            _socket->abort();
        }
        return;
    case SarvoEnginePacket::EnginePing: {
        SarvoEnginePacket pong;
        pong.type = SarvoEnginePacket::EnginePong;
        // The pong returns the payload of the ping it answers.
        pong.payload = packet.payload;
        if (!_sendPacket(pong)) {
            _enterError(ProtocolError, tr("Failed to send Engine.IO pong"));
            return;
        }
        // Each ping moves the deadline forward. It is 0 until an open packet has set it, and the
        // timer must not be started with that.
        if (_pingDeadlineMs > 0) {
            _pingTimer->start(int(_pingDeadlineMs));
        }
        return;
    }
    case SarvoEnginePacket::EnginePong:
        return;
    case SarvoEnginePacket::SocketConnect:
        _sessionReady();
        return;
    case SarvoEnginePacket::SocketEvent: {
        QJsonArray arguments = packet.payload.toArray();
        if (arguments.isEmpty()) {
            _enterError(ProtocolError, QStringLiteral("Socket.IO event is missing its name"));
            return;
        }
        // The name is taken out of the array, so listeners get only what follows it:
        // ["towers:new", {...}] is delivered as that name with [{...}]. A name that is not a
        // string reads as empty, which subscribe never accepts, so the event is dropped.
        const QString name = arguments.takeAt(0).toString();
        if (_active.contains(name)) {
            emit eventReceived(name, arguments);
        }
        return;
    }
    case SarvoEnginePacket::SocketAck: {
        if (!packet.hasAckId) {
            _enterError(ProtocolError, QStringLiteral("Socket.IO acknowledgement has no id"));
            return;
        }
        const auto it = _pending.constFind(packet.ackId);
        // An answer that comes after its request timed out finds no entry and is ignored.
        if (it == _pending.constEnd()) {
            return;
        }
        const PendingAck entry = it.value();
        _pending.erase(it);
        if (entry.kind == UserAck) {
            emit acknowledgementReceived(packet.ackId, entry.eventName, packet.payload);
        } else {
            emit applicationPingAcknowledged();
        }
        return;
    }
    case SarvoEnginePacket::SocketConnectError: {
        // A refused namespace latches the error, so the client does not retry by itself.
        const QString message = packet.payload.toObject().value(QStringLiteral("message")).toString();
        _enterError(ConnectError, message.isEmpty() ? QStringLiteral("Socket.IO namespace connection failed") : message);
        return;
    }
    }
}

void SarvoSocketClient::_sessionReady()
{
    // The confirmation is valid once per connection and only after the open packet.
    if (!_openReceived || _namespaceConnected) {
        _enterError(ProtocolError, QStringLiteral("Unexpected Socket.IO namespace connect"));
        return;
    }
    _namespaceConnected = true;
    _handshakeTimer->stop();
    // The rooms are joined again on every session, without asking for an acknowledgement. An
    // organization id of 42 gives the room organization_42.
    for (const QString &room : {QStringLiteral("organization_%1").arg(_organizationId), QStringLiteral("towers:auth")}) {
        if (!_sendEvent(QStringLiteral("join"), QJsonObject{{QStringLiteral("room"), room}}, 0, false)) {
            _enterError(ProtocolError, tr("Failed to join Socket.IO room"));
            return;
        }
    }
    // Until this point _active is empty, so events that arrive earlier in the session are not
    // delivered.
    _active = _registered;
    _sendApplicationPing();
    // The first ping goes out at once, and a failed send has already moved the client to Error.
    // Going on would restart timers and overwrite that state with Connected.
    if (_errorLatched) {
        return;
    }
    _appPingTimer->start();
    _stableTimer->start();
    _log(QStringLiteral("socket.ready"), true);
    // Set last, so a slot on stateChanged can call emitWithAck straight away.
    _setState(Connected);
}

void SarvoSocketClient::_sendApplicationPing()
{
    if (!_namespaceConnected || !_socket || !_socket->isValid()) {
        return;
    }
    // One unanswered ping blocks the next: with ticks every 1000 ms and a timeout of 5000 ms, a
    // silent server gets one ping, not five.
    for (const PendingAck &entry : std::as_const(_pending)) {
        if (entry.kind == ApplicationPing) {
            return;
        }
    }
    _sendAcknowledged(QStringLiteral("ping"), QJsonValue(QJsonValue::Undefined), kApplicationPingTimeoutMs, ApplicationPing);
}

void SarvoSocketClient::_disconnected()
{
    _stopSessionTimers();
    // Subscriptions, the open flag and the namespace flag are cleared before requests are failed,
    // so slots that react to a failure already see the session as down.
    _active.clear();
    _openReceived = false;
    _namespaceConnected = false;
    _failPending(tr("Socket connection was lost"));
    // The close is logged as a success only when it was asked for.
    _log(QStringLiteral("socket.closed"), _closingOnRequest, int(_socket->closeCode()));
    if (_closingOnRequest) {
        _setState(Disconnected);
    } else if (!_errorLatched) {
        // With an error latched neither branch runs, and the state set by _enterError stays.
        _scheduleReconnect();
    }
}

void SarvoSocketClient::_transportError()
{
    _log(QStringLiteral("socket.transportError"), false, int(_socket->error()), QStringLiteral("transport_error"));
    // A dial that fails leaves the socket unconnected with no disconnected signal to follow, so
    // the retry starts here. In other socket states the reconnect is left to _disconnected.
    if (!_closingOnRequest && !_errorLatched && _socket->state() == QAbstractSocket::UnconnectedState) {
        _scheduleReconnect();
    }
}

void SarvoSocketClient::_pingDeadlineExpired()
{
    if (_closingOnRequest || _errorLatched || !_socket || !_socket->isValid()) {
        return;
    }
    // No server ping arrived within the deadline. The abort leads to _disconnected, so this ends
    // in a reconnect and not in the Error state.
    _log(QStringLiteral("socket.pingTimeout"), false, 0, QStringLiteral("ping_timeout"));
    _socket->abort();
}

void SarvoSocketClient::_handshakeExpired()
{
    if (_closingOnRequest || _errorLatched || _namespaceConnected) {
        return;
    }
    // A server that accepts the WebSocket but never opens the session or confirms the
    // namespace would otherwise hold the client here until the transport fails.
    _log(QStringLiteral("socket.handshakeTimeout"), false, 0, QStringLiteral("transport_error"));
    // An unconnected socket has nothing to abort and would signal nothing, so the retry is
    // scheduled directly.
    if (!_socket || _socket->state() == QAbstractSocket::UnconnectedState) {
        _scheduleReconnect();
    } else {
        _socket->abort();
    }
}
