/*
 * Connects to a caster over TCP or TLS, requests a mountpoint and turns the bytes that follow into
 * checked RTCM messages. Once the socket is ready the request goes out; incoming bytes count as
 * reply header until _accept() sets _handshakeDone, and after that they feed the frame parser. The
 * connect timer guards the first phase, the data watchdog the second. Failures are reported
 * through error() and leave the socket object in place, so stop() has to run before start() can
 * connect again. Handlers test _stopped and _socket because a listener may call stop() from inside
 * a signal.
 */
#include "NTRIPHttpTransport.h"

#include "NTRIPCertificatePins.h"
#include "NTRIPNmea.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

OBK_LOGGING_CATEGORY(NTRIPHttpTransportLog, "GPS.NTRIPHttpTransport")

NTRIPHttpTransport::NTRIPHttpTransport(const NTRIPTransportConfig &config, QObject *parent)
    : NTRIPTransport(parent)
    , _config(config)
    , _connectTimer(new OBKTimer(this))
    , _dataWatchdog(new OBKTimer(this))
{
    _connectTimer->setSingleShot(true);
    _connectTimer->setInterval(kConnectTimeoutMsecs);
    // Single-shot, but started anew by each batch of received bytes, so it fires only after
    // kDataWatchdogSecs of silence.
    _dataWatchdog->setSingleShot(true);
    _dataWatchdog->setInterval(kDataWatchdogSecs * 1000);
    (void) connect(_connectTimer, &OBKTimer::timeout, this, [this] {
        qCWarning(NTRIPHttpTransportLog) << "Connection timeout";
        emit error(NTRIPErrors::NTRIPError::ConnectionTimeout, QStringLiteral("Connection timeout"));
    });
    (void) connect(_dataWatchdog, &OBKTimer::timeout, this, [this] {
        qCWarning(NTRIPHttpTransportLog) << "No data received for" << kDataWatchdogSecs << "seconds";
        emit error(NTRIPErrors::NTRIPError::DataWatchdog, tr("No data received for %1 seconds").arg(kDataWatchdogSecs));
    });
    // Parsed from the configuration text once; setWhitelist() can replace the list later without a
    // reconnect.
    const QList<int> ids = NTRIPTransportConfig::parseWhitelist(config.whitelist);
    _parser.setWhitelist(ids);
    qCDebug(NTRIPHttpTransportLog) << "RTCM message filter:" << ids;
    if (ids.isEmpty()) {
        qCDebug(NTRIPHttpTransportLog) << "Message filter empty; all RTCM message IDs will be forwarded.";
    }
}

NTRIPHttpTransport::~NTRIPHttpTransport()
{
    // In a destructor this resolves to this class's own stop(), so finished() is emitted here as
    // well, even if stop() ran before.
    stop();
}

void NTRIPHttpTransport::start()
{
    _stopped = false;
    // A socket that is still held blocks a second connection; _releaseSocket() is what clears the
    // pointer.
    if (_socket) {
        qCWarning(NTRIPHttpTransportLog) << "Socket already exists, aborting connect";
        return;
    }
    qCDebug(NTRIPHttpTransportLog) << "connectToHost" << _config.host << ":" << _config.port
                                   << " mount=" << _config.mountpoint;
    // Leftovers of an earlier connection have to go: half a header or half a frame would be joined
    // to the first bytes of the new one.
    _handshakeDone = false;
    _headerBuffer.clear();
    _parser.reset();

    QSslSocket *ssl = nullptr;
    if (_config.useTls) {
        ssl = new QSslSocket(this);
        (void) connect(ssl, &QSslSocket::sslErrors, this, &NTRIPHttpTransport::_onSslErrors);
        _socket = ssl;
    } else {
        _socket = new QTcpSocket(this);
    }
    _socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // 0 means no limit in Qt. The reply header is bounded by the capped reads in
    // _handleHttpResponse() instead.
    _socket->setReadBufferSize(0);
    (void) connect(_socket, &QAbstractSocket::errorOccurred, this, &NTRIPHttpTransport::_onSocketError);
    (void) connect(_socket, &QAbstractSocket::disconnected, this, &NTRIPHttpTransport::_onDisconnected);
    (void) connect(_socket, &QIODevice::readyRead, this, &NTRIPHttpTransport::_onReadyRead);
    // With TLS the request has to wait for encrypted(): connected() already fires when the TCP
    // link is up, before the TLS handshake.
    if (ssl) {
        (void) connect(ssl, &QSslSocket::encrypted, this, &NTRIPHttpTransport::_onReady);
        ssl->connectToHostEncrypted(_config.host, quint16(_config.port));
    } else {
        (void) connect(_socket, &QAbstractSocket::connected, this, &NTRIPHttpTransport::_onReady);
        _socket->connectToHost(_config.host, quint16(_config.port));
    }
    // Runs until a reply is accepted: a caster that takes the connection and never answers
    // is caught too.
    _connectTimer->start();
}

void NTRIPHttpTransport::_releaseSocket()
{
    if (!_socket) {
        return;
    }
    (void) _socket->disconnect(this);
    // The signals to this object are cut before closing; otherwise a deliberate stop would come
    // back through _onDisconnected() as a ServerDisconnected error.
    _socket->disconnectFromHost();
    _socket->close();
    // Deletion is deferred because stop() may be running inside one of this socket's own signals.
    _socket->deleteLater();
    _socket = nullptr;
}

void NTRIPHttpTransport::stop()
{
    // Also ends a _parseRtcm() loop further up the call stack: it tests the flag before each byte.
    _stopped = true;
    _connectTimer->stop();
    _dataWatchdog->stop();
    _releaseSocket();
    // Emitted on every call, even when there was no socket to close.
    emit finished();
}

void NTRIPHttpTransport::setWhitelist(const QList<int> &ids)
{
    _parser.setWhitelist(ids);
}

void NTRIPHttpTransport::_onReady()
{
    _sendHttpRequest();
}

QByteArray NTRIPHttpTransport::buildHttpRequest(bool *plaintextCredentials) const
{
    // The slash is added here, so mountpoint "ABC" gives "GET /ABC HTTP/1.1". The empty line
    // appended last ends the header; without it the caster would keep waiting for more.
    QByteArray request;
    request += "GET /" + _config.mountpoint.toUtf8() + " HTTP/1.1\r\n";
    request += "Host: " + _config.host.toUtf8() + "\r\n";
    request += "Ntrip-Version: Ntrip/2.0\r\n";
    request += "User-Agent: NTRIP Orbisk/1.0\r\n";
    // One filled field is enough: a user name with an empty password is still sent.
    const bool credentials = !_config.username.isEmpty() || !_config.password.isEmpty();
    if (credentials) {
        request += "Authorization: Basic "
                   + OBKNetworkHelper::basicAuthorization(_config.username, _config.password).toLatin1() + "\r\n";
    }
    request += "\r\n";
    // The output is optional; it tells the caller that the credentials would travel over an
    // unencrypted link.
    if (plaintextCredentials) {
        *plaintextCredentials = credentials && !_config.useTls;
    }
    return request;
}

void NTRIPHttpTransport::_sendHttpRequest()
{
    if (!_socket || _stopped) {
        return;
    }
    // With no request there is no reply to wait for, so the handshake counts as done and incoming
    // bytes go straight to the parser. The data watchdog starts with the first of them.
    if (_config.mountpoint.isEmpty()) {
        qCWarning(NTRIPHttpTransportLog) << "No mountpoint configured, connecting without RTCM stream request";
        _connectTimer->stop();
        _handshakeDone = true;
        emit connected();
    } else {
        qCDebug(NTRIPHttpTransportLog) << "Sending HTTP request";
        bool plaintext = false;
        const QByteArray request = buildHttpRequest(&plaintext);
        if (plaintext) {
            qCWarning(NTRIPHttpTransportLog) << "Sending credentials without TLS — data is not encrypted";
            emit plaintextCredentialsWarning();
        }
        (void) _socket->write(request);
        qCDebug(NTRIPHttpTransportLog) << "HTTP request sent for mount:" << _config.mountpoint;
    }
    // A listener of connected() may have called stop(), which sets _socket to null.
    if (_socket) {
        qCDebug(NTRIPHttpTransportLog) << "Socket connected" << "local" << _socket->localAddress() << ":"
                                       << _socket->localPort() << "-> peer" << _socket->peerAddress() << ":"
                                       << _socket->peerPort();
    }
}

void NTRIPHttpTransport::_onReadyRead()
{
    if (_stopped || !_socket) {
        return;
    }
    if (!_handshakeDone) {
        _handleHttpResponse();
        // The capped header read can leave stream bytes in the socket. They are handled right
        // away, as readyRead() announces only new arrivals. The other tests cover an unfinished
        // reply and a listener that stopped the transport.
        if (_stopped || !_handshakeDone || !_socket || _socket->bytesAvailable() == 0) {
            return;
        }
    }
    _handleRtcmData();
}

int NTRIPHttpTransport::parseStatusLine(const QString &line, QString *reason, QString *word)
{
    // A word, exactly three digits and an optional reason: "HTTP/1.1 404 Not Found" gives
    // HTTP/1.1, 404 and Not Found. "ICY 200" matches with an empty reason, "ICY 2000" does not
    // match.
    static const QRegularExpression status(QStringLiteral("^(\\S+)\\s+(\\d{3})(?:\\s+(.*))?$"));
    const QRegularExpressionMatch match = status.match(line.trimmed());
    // On -1 both output strings keep their old contents.
    if (!match.hasMatch()) {
        return -1;
    }
    if (reason) {
        *reason = match.captured(3).trimmed();
    }
    if (word) {
        *word = match.captured(1);
    }
    return match.captured(2).toInt();
}

void NTRIPHttpTransport::_handleHttpResponse()
{
    if (_headerBuffer.size() >= kMaxHeaderBytes) {
        qCWarning(NTRIPHttpTransportLog) << "HTTP response header too large, dropping";
        _headerBuffer.clear();
        emit error(NTRIPErrors::NTRIPError::HeaderTooLarge, tr("HTTP response header too large"));
        return;
    }
    // Takes no more than the room left: with 100 bytes held, at most kMaxHeaderBytes - 100 are
    // read and the rest stays in the socket.
    _headerBuffer += _socket->read(kMaxHeaderBytes - _headerBuffer.size());
    if (_headerBuffer.isEmpty()) {
        return;
    }
    const qsizetype end = _headerBuffer.indexOf("\r\n\r\n");
    if (end < 0) {
        const qsizetype lineEnd = _headerBuffer.indexOf("\r\n");
        // An ICY reply may go from its status line straight to data, so waiting for an empty line
        // could swallow frames. Once the line's CR LF is in, everything behind it counts as stream
        // data. Other replies keep waiting for the empty line.
        if (lineEnd > 0) {
            const QString line = QString::fromUtf8(_headerBuffer.left(lineEnd));
            QString word;
            if (line.startsWith(QLatin1String("ICY "), Qt::CaseInsensitive)
                && parseStatusLine(line, nullptr, &word) == 200) {
                qCDebug(NTRIPHttpTransportLog) << "NTRIP v1 ICY response:" << line;
                _accept(_headerBuffer.mid(lineEnd + 2));
                return;
            }
        }
        // Reached only while the header is incomplete; one that ends just at the limit has its
        // empty line and goes on to _judgeHeader().
        if (_headerBuffer.size() >= kMaxHeaderBytes) {
            qCWarning(NTRIPHttpTransportLog) << "HTTP response header too large, dropping";
            _headerBuffer.clear();
            emit error(NTRIPErrors::NTRIPError::HeaderTooLarge, tr("HTTP response header too large"));
        }
        return;
    }
    const QByteArray header = _headerBuffer.left(end);
    // Skips the four bytes CR LF CR LF. What follows is stream data after an accepted reply and
    // body text after a refused one.
    const QByteArray trailing = _headerBuffer.mid(end + 4);
    _judgeHeader(header, trailing);
}

// Decides on a reply from the first line that reads as a status line, so other lines before it do
// no harm. _onDisconnected() also calls this, with a reply that never got its empty line and with
// no trailing bytes.
void NTRIPHttpTransport::_judgeHeader(const QByteArray &header, const QByteArray &trailing)
{
    const QString text = QString::fromUtf8(header);
    qCDebug(NTRIPHttpTransportLog) << "HTTP response received:" << text.left(200);
    // Splitting at LF alone leaves a CR on each line, which parseStatusLine() trims, so both kinds
    // of line end work.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int code = -1;
    QString reason;
    QString word;
    for (const QString &line : lines) {
        code = parseStatusLine(line, &reason, &word);
        if (code >= 0) {
            break;
        }
    }
    if (code < 0) {
        qCWarning(NTRIPHttpTransportLog) << "No HTTP status line found in response. First line:"
                                         << lines.value(0).left(120);
        _headerBuffer.clear();
        emit error(NTRIPErrors::NTRIPError::InvalidHttpResponse, tr("Invalid HTTP response from caster"));
        return;
    }
    static const QRegularExpression httpVersion(QStringLiteral("^HTTP/\\d\\.\\d$"), QRegularExpression::CaseInsensitiveOption);
    const bool http = httpVersion.match(word).hasMatch();
    const bool icy = word.compare(QLatin1String("ICY"), Qt::CaseInsensitive) == 0;
    if (code >= 200 && code <= 299) {
        // HTTP passes with every 2xx code, ICY with 200 alone; "ICY 204" ends as an invalid
        // response below.
        if ((http) || (icy && code == 200)) {
            qCDebug(NTRIPHttpTransportLog) << "HTTP" << code << reason;
            qCDebug(NTRIPHttpTransportLog) << "HTTP handshake complete";
            if (!trailing.isEmpty()) {
                qCDebug(NTRIPHttpTransportLog) << "Processing trailing data:" << trailing.size() << "bytes";
            }
            _accept(trailing);
            return;
        }
        _headerBuffer.clear();
        // A caster answers an unknown mountpoint with its source table.
        if (word.compare(QLatin1String("SOURCETABLE"), Qt::CaseInsensitive) == 0) {
            qCWarning(NTRIPHttpTransportLog) << "Caster sent its source table: no mountpoint" << _config.mountpoint;
            emit error(NTRIPErrors::NTRIPError::InvalidMountpoint,
                       tr("Mountpoint \"%1\" not found on the caster").arg(_config.mountpoint));
            return;
        }
        qCWarning(NTRIPHttpTransportLog) << "Unknown reply from caster:" << lines.value(0).left(120);
        emit error(NTRIPErrors::NTRIPError::InvalidHttpResponse, tr("Invalid HTTP response from caster"));
        return;
    }
    // From here on the code is outside 200 to 299, redirects included, and the trailing bytes are
    // read as an explanation.
    const QString body = QString::fromUtf8(trailing).trimmed();
    _headerBuffer.clear();
    // Kept apart from the other codes so that the user is pointed to the credentials.
    if (code == 401) {
        qCWarning(NTRIPHttpTransportLog) << "Authentication failed:" << reason;
        emit error(NTRIPErrors::NTRIPError::AuthFailed, tr("Authentication failed (401): check username and password"));
        return;
    }
    qCWarning(NTRIPHttpTransportLog) << "HTTP error" << code << reason << "body:" << body.left(200);
    QString detail = reason.isEmpty() ? tr("HTTP %1").arg(code) : tr("HTTP %1: %2").arg(code).arg(reason);
    if (!body.isEmpty()) {
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        // Cut to 500 characters before the tags are removed and to 200 afterwards, so a long error
        // page can't fill the message. "<h1>No   such mount</h1>" becomes "No such mount".
        const QString cleaned = body.left(500).remove(tags).simplified().left(200);
        if (!cleaned.isEmpty()) {
            detail += QStringLiteral(" — ") + cleaned;
        }
    }
    emit error(NTRIPErrors::NTRIPError::HttpError, detail);
}

void NTRIPHttpTransport::_accept(const QByteArray &trailing)
{
    _connectTimer->stop();
    // Kept for the log line in _onDisconnected(), which tells how long after the reply the link
    // ended.
    _replyTimeMsecs = OBKClock::nowUtc().toMSecsSinceEpoch();
    _handshakeDone = true;
    _headerBuffer.clear();
    // Goes out before the trailing bytes are parsed, so listeners learn of the connection ahead of
    // its first message.
    emit connected();
    _dataWatchdog->start();
    // These bytes left the socket together with the header and would be lost if they were not
    // parsed now.
    if (!trailing.isEmpty()) {
        _parseRtcm(trailing);
    }
}

void NTRIPHttpTransport::_handleRtcmData()
{
    const QByteArray bytes = _socket->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    // Every non-empty read restarts the watchdog, whether or not it completes a frame: it measures
    // silence, not valid messages.
    _dataWatchdog->start();
    qCDebug(NTRIPHttpTransportLog) << "rx bytes:" << bytes.size();
    _parseRtcm(bytes);
}

void NTRIPHttpTransport::_parseRtcm(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // Tested for each byte because a listener of RTCMDataUpdate may call stop() while more of
        // the block is waiting.
        if (_stopped) {
            return;
        }
        // The parser holds an unfinished frame between calls, so a message may be spread over
        // several reads.
        if (!_parser.addByte(uint8_t(c))) {
            continue;
        }
        const int id = _parser.messageId();
        // A bad frame is dropped whole and parsing goes on with the next byte; its own bytes are
        // not searched again.
        if (!_parser.validateCrc()) {
            qCWarning(NTRIPHttpTransportLog) << "RTCM CRC mismatch, dropping message id" << id;
            _parser.reset();
            continue;
        }
        // Copied out before reset(): the message is the complete frame, with the checksum bytes,
        // which the parser hands out separately, put back at the end.
        const QByteArray message
            = QByteArray(reinterpret_cast<const char *>(_parser.frameData()), RTCMFrameParser::kHeaderSize + _parser.messageLength())
              + QByteArray(reinterpret_cast<const char *>(_parser.crcBytes()), RTCMFrameParser::kCrcSize);
        // Filtered after the checksum test, so the id compared comes from an intact frame.
        if (!_parser.isWhitelisted(id)) {
            qCDebug(NTRIPHttpTransportLog) << "Ignoring RTCM" << id;
        } else {
            qCDebug(NTRIPHttpTransportLog) << "RTCM packet id" << id << "len" << message.size();
            emit RTCMDataUpdate(message, id);
        }
        _parser.reset();
    }
}

QByteArray NTRIPHttpTransport::normalizeNmea(const QByteArray &sentence)
{
    QByteArray out = sentence;
    // Text that is shorter or has no leading $ only gets its line end.
    if (out.size() >= 5 && out.startsWith('$')) {
        qsizetype star = out.lastIndexOf('*');
        // Digits only up to CR LF: a sentence may come with its line end already.
        if (star < 2) {
            // Size minus 3 drops the $ and the CR LF: "$ABCD" with its line end has 7 bytes, which
            // leaves the 4 of ABCD for the checksum.
            const QByteArray body = out.endsWith("\r\n") ? out.mid(1, out.size() - 3) : out.mid(1);
            // Padding keeps the field two digits wide: a checksum of 7 is written as 07.
            const QByteArray digits = QByteArray::number(NTRIPNmea::checksum(body), 16).rightJustified(2, '0').toUpper();
            out = '$' + body + '*' + digits;
        } else {
            const QByteArray digits
                = QByteArray::number(NTRIPNmea::checksum(QByteArrayView(out).sliced(1, star - 1)), 16).rightJustified(2, '0').toUpper();
            // Upper-cased for the comparison only, so correct lower-case digits stay as they came.
            // When they differ, everything after the star is replaced, line end included, and the
            // line end is added again below.
            const QByteArray given = out.mid(star + 1, 2).toUpper();
            if (given != digits) {
                out = out.left(star + 1) + digits;
            }
        }
    }
    if (!out.endsWith("\r\n")) {
        out += "\r\n";
    }
    return out;
}

void NTRIPHttpTransport::sendNMEA(const QByteArray &sentence)
{
    // Without a connection the sentence is dropped, not queued, so no old position is sent after a
    // reconnect.
    if (_stopped || !_socket || _socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    const QByteArray out = normalizeNmea(sentence);
    qCDebug(NTRIPHttpTransportLog) << "Sent NMEA:" << out.trimmed();
    (void) _socket->write(out);
}

void NTRIPHttpTransport::_onSslErrors(const QList<QSslError> &errors)
{
    QStringList texts;
    QList<QSslError> selfSigned;
    bool fatal = false;
    for (const QSslError &sslError : errors) {
        qCWarning(NTRIPHttpTransportLog) << "TLS error:" << sslError.errorString();
        texts.append(sslError.errorString());
        // Only these two errors can be accepted. Another one beside them, such as an expired
        // certificate, is fatal even when self-signed certificates are allowed.
        if (sslError.error() == QSslError::SelfSignedCertificate
            || sslError.error() == QSslError::SelfSignedCertificateInChain) {
            selfSigned.append(sslError);
        } else {
            fatal = true;
        }
    }
    if (fatal) {
        _abortWithSslError(texts.join(QStringLiteral("; ")));
        return;
    }
    if (!_config.allowSelfSignedCerts) {
        qCWarning(NTRIPHttpTransportLog)
            << "Rejecting self-signed certificate (enable 'Accept self-signed certificates' to allow)";
        _abortWithSslError(tr("Self-signed certificate rejected. Enable 'Accept self-signed certificates' in NTRIP "
                              "settings to allow."));
        return;
    }
    // Accepting any self-signed certificate would let anyone on the path in: the first one
    // accepted is pinned, and a different one later is refused.
    auto *ssl = qobject_cast<QSslSocket *>(_socket);
    // Without an SSL socket the digest is empty and acceptOrPin() refuses it, so ssl is not null
    // at ignoreSslErrors() below.
    const QByteArray digest = ssl ? ssl->peerCertificate().digest(QCryptographicHash::Sha256) : QByteArray();
    const quint16 port = quint16(_config.port);
    if (!NTRIPCertificatePins::acceptOrPin(_config.host, port, digest)) {
        qCWarning(NTRIPHttpTransportLog) << "Self-signed certificate differs from the pinned one for" << _config.host;
        _abortWithSslError(tr("The caster's self-signed certificate has changed since it was first accepted."));
        return;
    }
    qCWarning(NTRIPHttpTransportLog) << "Accepting self-signed certificate (user opted in)";
    // Has to be called from within this slot, as the handshake fails if it returns with the errors
    // still standing. Passing the list limits the exception to the errors checked here.
    ssl->ignoreSslErrors(selfSigned);
}

void NTRIPHttpTransport::_abortWithSslError(const QString &detail)
{
    // Set before abort(), whose own signals then end at the _stopped tests in _onSocketError() and
    // _onDisconnected(); the TLS failure is reported once.
    _stopped = true;
    _connectTimer->stop();
    _dataWatchdog->stop();
    emit error(NTRIPErrors::NTRIPError::SslError, detail);
    // Tested after the signal, since a listener may have released the socket through stop().
    if (_socket) {
        _socket->abort();
    }
}

void NTRIPHttpTransport::_onSocketError()
{
    if (_stopped || !_socket) {
        return;
    }
    _connectTimer->stop();
    QString detail = _socket->errorString();
    if (_socket->error() == QAbstractSocket::RemoteHostClosedError && !_handshakeDone && !_config.mountpoint.isEmpty()) {
        // A reply cut short by the close still says why.
        _headerBuffer += _socket->read(kMaxHeaderBytes);
        // Part of a reply is there, so the verdict is left to _onDisconnected(), which follows and
        // judges these bytes. Reporting here would hide the caster's own answer behind a general
        // socket error.
        if (!_headerBuffer.isEmpty()) {
            return;
        }
        detail += QStringLiteral(" (peer closed before HTTP response; check mountpoint and credentials)");
    }
    qCWarning(NTRIPHttpTransportLog) << "Socket error code:" << _socket->error() << " msg:" << detail;
    emit error(NTRIPErrors::NTRIPError::SocketError, detail);
}

void NTRIPHttpTransport::_onDisconnected()
{
    if (_stopped || !_socket) {
        return;
    }
    _connectTimer->stop();
    const QByteArray rest = _socket->readAll();
    // The bytes saved by _onSocketError() and those still in the socket form one reply; if they
    // are nothing but white space, there was none.
    if (!_handshakeDone && !(_headerBuffer + rest).trimmed().isEmpty()) {
        // A caster that answers "401" or "404" and closes without the blank line: the reply
        // is judged as it stands.
        _judgeHeader(_headerBuffer + rest, QByteArray());
        return;
    }
    const QString reason = rest.trimmed().isEmpty() ? QStringLiteral("Server disconnected") : QString::fromUtf8(rest).trimmed();
    // -1 in the log means no reply time is known.
    const qint64 since = _replyTimeMsecs > 0 ? OBKClock::nowUtc().toMSecsSinceEpoch() - _replyTimeMsecs : -1;
    qCWarning(NTRIPHttpTransportLog) << "Disconnected:" << "reason=" << reason << "ms_since_200=" << since;
    emit error(NTRIPErrors::NTRIPError::ServerDisconnected, reason);
}
