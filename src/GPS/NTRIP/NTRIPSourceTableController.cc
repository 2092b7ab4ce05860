/*
 * Runs one source table request at a time over a raw socket and turns the reply into model rows.
 * fetch() answers from the cache when it can; otherwise it opens the socket, _onReady() sends the
 * request, _onReadyRead() collects bytes and _finish() chooses between _handleSourceTable() and
 * _setError(). _cancelReply() is the one place that lets go of the socket. A null _socket means
 * that no request is running.
 */
#include "NTRIPSourceTableController.h"

#include "NTRIPCertificatePins.h"
#include "NTRIPSourceTableModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

OBK_LOGGING_CATEGORY(NTRIPSourceTableControllerLog, "GPS.NTRIPSourceTableController")

NTRIPSourceTableController::NTRIPSourceTableController(QObject *parent)
    : QObject(parent)
    , _model(new NTRIPSourceTableModel(this))
    , _timeout(new OBKTimer(this))
{
    // Limits the whole request, from connecting to the last byte: it is started once in fetch(),
    // and arriving data does not extend it.
    _timeout->setSingleShot(true);
    _timeout->setInterval(kTimeoutMsecs);
    (void) connect(_timeout, &OBKTimer::timeout, this, [this] {
        _cancelReply();
        _setError(tr("Connection timeout"));
    });
}

NTRIPSourceTableController::~NTRIPSourceTableController()
{
    _cancelReply();
}

QAbstractListModel *NTRIPSourceTableController::mountpointModel() const
{
    return _model;
}

void NTRIPSourceTableController::fetch(const NTRIPTransportConfig &config, const QGeoCoordinate &userCoordinate)
{
    // Joined with a separator character so that neighbouring fields cannot run together: user "ab"
    // with password "c" differs from user "a" with "bc". The mountpoint stays out, because the
    // request asks for "/" whichever stream is chosen.
    const QString key = QStringList{config.host, QString::number(config.port), config.username, config.password,
                                    config.useTls ? QStringLiteral("1") : QStringLiteral("0")}
                            .join(QChar(0x1F));
    // The same request again leaves the running one alone; a different key goes on and replaces
    // it.
    if (_status == InProgress && key == _cacheKey) {
        return;
    }
    const qint64 now = OBKClock::nowUtc().toMSecsSinceEpoch();
    // An age of 59999 ms is still a hit, 60000 ms is not. A table without streams is not reused,
    // because the model must hold rows.
    if (_model->count() > 0 && _lastFetchMsecs > 0 && key == _cacheKey && now - _lastFetchMsecs < kCacheMsecs) {
        qCDebug(NTRIPSourceTableControllerLog) << "Source table cache hit, age:" << now - _lastFetchMsecs << "ms";
        _status = Success;
        emit fetchStatusChanged();
        return;
    }
    const QString invalid = config.validate();
    if (!invalid.isEmpty()) {
        _setError(invalid);
        return;
    }
    _cancelReply();
    _config = config;
    _userCoordinate = userCoordinate;
    _cacheKey = key;
    _status = InProgress;
    _error.clear();
    emit fetchStatusChanged();

    _received.clear();
    // Over TLS the request waits for encrypted rather than connected, so the credentials in it
    // leave after the handshake.
    if (config.useTls) {
        auto *ssl = new QSslSocket(this);
        (void) connect(ssl, &QSslSocket::sslErrors, this, &NTRIPSourceTableController::_onSslErrors);
        (void) connect(ssl, &QSslSocket::encrypted, this, &NTRIPSourceTableController::_onReady);
        _socket = ssl;
        ssl->connectToHostEncrypted(config.host, quint16(config.port));
    } else {
        _socket = new QTcpSocket(this);
        (void) connect(_socket, &QAbstractSocket::connected, this, &NTRIPSourceTableController::_onReady);
        _socket->connectToHost(config.host, quint16(config.port));
    }
    (void) connect(_socket, &QIODevice::readyRead, this, &NTRIPSourceTableController::_onReadyRead);
    (void) connect(_socket, &QAbstractSocket::disconnected, this, &NTRIPSourceTableController::_finish);
    (void) connect(_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A caster closes the connection after the table: that is the end, not a failure.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            return;
        }
        const QString text = _socket->errorString();
        _cancelReply();
        _setError(text);
    });
    _timeout->start();
}

void NTRIPSourceTableController::_onReady()
{
    if (!_socket) {
        return;
    }
    // Casters expect an NTRIP user agent; some answer nothing else.
    QByteArray request = "GET / HTTP/1.1\r\nHost: " + _config.host.toUtf8()
                         + "\r\nNtrip-Version: Ntrip/2.0\r\nUser-Agent: NTRIP Orbisk/1.0\r\n";
    if (!_config.username.isEmpty() || !_config.password.isEmpty()) {
        request += "Authorization: Basic "
                   + OBKNetworkHelper::basicAuthorization(_config.username, _config.password).toLatin1() + "\r\n";
    }
    request += "\r\n";
    (void) _socket->write(request);
}

void NTRIPSourceTableController::_onReadyRead()
{
    if (!_socket) {
        return;
    }
    // Asks for at most one byte beyond the limit, so a caster that keeps sending cannot grow the
    // buffer any further.
    _received += _socket->read(kMaxBytes - _received.size() + 1);
    if (_received.size() >= kMaxBytes) {
        _cancelReply();
        _setError(tr("Source table too large (exceeds %1 MB)").arg(kMaxBytes / (1024 * 1024)));
        return;
    }
    // Casters may keep the connection open after the table.
    if (_received.contains("ENDSOURCETABLE")) {
        _finish();
    }
}

// Reached through the end marker or the disconnect, whichever comes first. _cancelReply() then
// cuts the signals and clears _socket, so one reply is judged once.
void NTRIPSourceTableController::_finish()
{
    if (!_socket) {
        return;
    }
    // A disconnect can arrive while bytes are still waiting in the socket.
    _received += _socket->readAll().left(kMaxBytes);
    const QString text = QString::fromUtf8(_received);
    _cancelReply();
    if (text.contains(QLatin1String("ENDSOURCETABLE"))) {
        _handleSourceTable(text);
        return;
    }
    // Looks at the first line alone, so a 401 further down in the reply does not count as a
    // refused login.
    const QString statusLine = text.section(QLatin1String("\r\n"), 0, 0).trimmed();
    if (statusLine.contains(QLatin1String(" 401"))) {
        _setError(tr("Authentication failed (401): check username and password"));
    } else {
        _setError(tr("Response does not contain a valid source table"));
    }
}

// Returning without ignoreSslErrors() lets the handshake fail, and the errorOccurred handler then
// reports it. One error of another kind, such as an expired certificate or a wrong host name, is
// enough to refuse the whole list.
void NTRIPSourceTableController::_onSslErrors(const QList<QSslError> &errors)
{
    auto *ssl = qobject_cast<QSslSocket *>(_socket);
    if (!ssl || !_config.allowSelfSignedCerts) {
        return;
    }
    for (const QSslError &error : errors) {
        // The last three codes also occur for chains with an unknown issuer, so they count only if
        // the certificate itself is self-signed.
        const bool selfSigned = error.error() == QSslError::SelfSignedCertificate
                                || error.error() == QSslError::SelfSignedCertificateInChain
                                || ((error.error() == QSslError::UnableToGetLocalIssuerCertificate
                                     || error.error() == QSslError::UnableToVerifyFirstCertificate
                                     || error.error() == QSslError::CertificateUntrusted)
                                    && error.certificate().isSelfSigned());
        if (!selfSigned) {
            return;
        }
    }
    // The same pins as the stream: the first certificate accepted is the only one.
    if (!NTRIPCertificatePins::acceptOrPin(_config.host, quint16(_config.port),
                                           ssl->peerCertificate().digest(QCryptographicHash::Sha256))) {
        qCWarning(NTRIPSourceTableControllerLog) << "Self-signed certificate differs from the pinned one for"
                                                 << _config.host;
        return;
    }
    ssl->ignoreSslErrors(errors);
}

void NTRIPSourceTableController::_handleSourceTable(const QString &text)
{
    _model->parseSourceTable(text);
    _lastFetchMsecs = OBKClock::nowUtc().toMSecsSinceEpoch();
    if (_userCoordinate.isValid()) {
        const QGeoCoordinate from = _userCoordinate;
        _model->setDistances([from](const NTRIPMountpoint &row) {
            // The parser stores 0 for a coordinate it cannot read, so 0/0 is taken as no position;
            // -1 sorts such a stream behind the measured ones.
            if (row.latitude == 0.0 && row.longitude == 0.0) {
                return -1.0;
            }
            // distanceTo() returns metres, the model keeps kilometres.
            return from.distanceTo(QGeoCoordinate(row.latitude, row.longitude)) / 1000.0;
        });
        _model->sortByDistance();
    }
    // Announced after parsing and sorting, so a listener finds the finished list.
    _status = Success;
    emit fetchStatusChanged();
    emit mountpointModelChanged();
}

void NTRIPSourceTableController::_setError(const QString &error)
{
    // Zero keeps the next fetch() away from the cache, so a retry goes back to the caster.
    _lastFetchMsecs = 0;
    _model->clear();
    _error = error;
    _status = Error;
    emit fetchErrorChanged();
    emit fetchStatusChanged();
}

// Signals are cut before abort(), which can emit disconnected and would lead into _finish(). The
// socket is deleted later because this often runs inside one of its own signals. Calling it with
// no socket just stops the timer.
void NTRIPSourceTableController::_cancelReply()
{
    _timeout->stop();
    if (!_socket) {
        return;
    }
    (void) _socket->disconnect(this);
    _socket->abort();
    _socket->deleteLater();
    _socket = nullptr;
}
