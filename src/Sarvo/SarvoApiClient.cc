/*
 * Sends REST requests one at a time and reports the outcome through the signal that belongs to the
 * operation. A fetch method builds an encoded path for sendRequest, which checks the transport,
 * sends the request and remembers the reply with its operation; the answer is parsed into a
 * SarvoApiResult and dispatched by that operation. An answer that ends the session clears the
 * token and emits sessionInvalidated in place of the operation's signal. The token is read when a
 * request is built, so setting it later does not affect one in flight.
 */
#include "SarvoApiClient.h"

#include "SarvoApiEnvelope.h"
#include "SarvoOperationLog.h"
#include "SarvoRequest.h"

#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>

#include <cmath>

SarvoApiClient::SarvoApiClient(const QUrl &baseUrl, QObject *parent)
    : QObject(parent)
    , _baseUrl(baseUrl)
    , _manager(OBKNetworkHelper::createNetworkAccessManager(this))
{
    qRegisterMetaType<SarvoApiResult>();
    qRegisterMetaType<SarvoApiClient::MavlinkTunnelState>();
}

SarvoApiClient::~SarvoApiClient()
{
    // A reply on a shared manager could outlive this object, so the request in flight is ended
    // here.
    abortCurrentRequest();
}

// Null and the current manager are ignored. The request in flight is aborted first because its
// reply belongs to the old manager, and the new manager's ownership is not taken.
void SarvoApiClient::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    if (!manager || manager == _manager) {
        return;
    }
    abortCurrentRequest();
    if (_manager && _manager->parent() == this) {
        delete _manager;
    }
    _manager = manager;
}

// An id such as a/b becomes a%2Fb and so stays one path segment.
QString SarvoApiClient::encodeSegment(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArray()));
}

// A value outside the enum, such as the idle -1, gives api.unknown.
QString SarvoApiClient::logName(int operation)
{
    switch (operation) {
    case Towers: return QStringLiteral("api.towers");
    case MediaStreams: return QStringLiteral("api.mediaStreams");
    case VideoToken: return QStringLiteral("api.videoToken");
    case MavlinkPortReserve: return QStringLiteral("api.mavlinkPort.reserve");
    case MavlinkPortRelease: return QStringLiteral("api.mavlinkPort.release");
    case MavlinkStatus: return QStringLiteral("api.mavlinkStatus");
    case UserControl: return QStringLiteral("api.userControl");
    case Organization: return QStringLiteral("api.organization");
    case Roles: return QStringLiteral("api.roles");
    case Teams: return QStringLiteral("api.teams");
    default: return QStringLiteral("api.unknown");
    }
}

void SarvoApiClient::fetchTowers() { sendRequest(Towers, Get, QStringLiteral("towers/")); }
void SarvoApiClient::fetchOrganization() { sendRequest(Organization, Get, QStringLiteral("organization")); }
void SarvoApiClient::fetchTeams() { sendRequest(Teams, Get, QStringLiteral("teams")); }

void SarvoApiClient::fetchMediaStreams(const QString &towerId)
{
    sendRequest(MediaStreams, Get, QStringLiteral("media/streams/%1").arg(encodeSegment(towerId)));
}

void SarvoApiClient::fetchMavlinkStatus(const QString &towerId)
{
    sendRequest(MavlinkStatus, Get, QStringLiteral("mavlink/tower/%1").arg(encodeSegment(towerId)));
}

void SarvoApiClient::fetchVideoToken(const QString &mongoId)
{
    sendRequest(VideoToken, Get, QStringLiteral("towers/%1/get-video-token").arg(encodeSegment(mongoId)));
}

void SarvoApiClient::reserveMavlinkPort(const QString &mongoId)
{
    sendRequest(MavlinkPortReserve, Get, QStringLiteral("towers/%1/mavlink-port").arg(encodeSegment(mongoId)));
}

void SarvoApiClient::setUserControl(const QString &mongoId, const QString &controlKey, bool override,
                                    const QString &userId)
{
    sendRequest(UserControl, Put, QStringLiteral("towers/%1").arg(encodeSegment(mongoId)),
                _userControlBody(controlKey, override, userId));
}

// controlKey becomes a field name inside userControl, so it selects which control the request
// changes.
QJsonObject SarvoApiClient::_userControlBody(const QString &controlKey, bool override, const QString &userId)
{
    const QJsonObject control{{QStringLiteral("override"), override},
                              {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), userId}}}};
    return QJsonObject{{QStringLiteral("userControl"), QJsonObject{{controlKey, control}}}};
}

// Bypasses sendRequest, so _reply and _operation stay untouched. A refused transport emits no
// signal, and a 401 here neither clears the token nor ends the session.
void SarvoApiClient::setUserControlDetached(const QString &mongoId, const QString &controlKey, bool override,
                                            const QString &userId)
{
    const QUrl url = _baseUrl.resolved(QUrl(QStringLiteral("towers/%1").arg(encodeSegment(mongoId)), QUrl::TolerantMode));
    if (!SarvoRequest::transportAllowed(url)) {
        logSarvoOperation({.operation = logName(UserControl), .errorType = QStringLiteral("network_error")});
        return;
    }
    QNetworkReply *reply = _manager->put(SarvoRequest::build(url, _token),
                                         QJsonDocument(_userControlBody(controlKey, override, userId)).toJson(QJsonDocument::Compact));
    // The manager owns the reply, so it outlives this client when the session ends.
    connect(reply, &QNetworkReply::finished, reply, [reply] {
        const int status = std::max(0, OBKNetworkHelper::httpStatusCode(reply));
        logSarvoOperation({.operation = logName(UserControl), .success = reply->error() == QNetworkReply::NoError,
                           .status = status});
        reply->deleteLater();
    });
}

// The path is resolved against _baseUrl: a base path of /api/ is kept, while /api without the
// final slash loses that segment. The older request is aborted even if this one is then refused,
// and a refusal is signalled before this method returns. The body counts only for Put, where
// anything but an object is sent as {}.
void SarvoApiClient::sendRequest(Operation operation, Method method, const QString &path, const QJsonValue &body)
{
    abortCurrentRequest();
    // The path is already encoded: keep its escapes ("%2F" must not become a separator).
    const QUrl url = _baseUrl.resolved(QUrl(path, QUrl::TolerantMode));
    if (!SarvoRequest::transportAllowed(url)) {
        _refuse(operation);
        return;
    }
    const QNetworkRequest request = SarvoRequest::build(url, _token);
    QNetworkReply *reply = nullptr;
    switch (method) {
    case Put:
        reply = _manager->put(request, QJsonDocument(body.isObject() ? body.toObject() : QJsonObject())
                                           .toJson(QJsonDocument::Compact));
        break;
    case Delete:
        reply = _manager->deleteResource(request);
        break;
    case Get:
        reply = _manager->get(request);
        break;
    }
    _reply = reply;
    _operation = operation;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _finished(reply); });
}

// The members are cleared and the connection is cut before abort(), because abort() emits finished
// at once and the dropped request would otherwise be handled as a failed one.
void SarvoApiClient::abortCurrentRequest()
{
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    _operation = -1;
    if (!reply) {
        return;
    }
    reply->disconnect(this);
    if (reply->isRunning()) {
        reply->abort();
    }
    reply->deleteLater();
}

void SarvoApiClient::_refuse(int operation)
{
    SarvoApiResult result;
    result.kind = SarvoApiResult::HttpError;
    result.errorType = QStringLiteral("network_error");
    result.message = SarvoRequest::transportRefusedText();
    logSarvoOperation({.operation = logName(operation), .errorType = result.errorName()});
    _emitResult(operation, result, {});
}

void SarvoApiClient::_finished(QNetworkReply *reply)
{
    if (reply != _reply) {
        return;
    }
    const int operation = _operation;
    // The slot is freed before any signal goes out, so a receiver can start the next request from
    // its handler. deleteLater() leaves the reply readable for the rest of this method.
    _reply = nullptr;
    _operation = -1;
    reply->deleteLater();

    const QByteArray body = reply->readAll();
    // No HTTP response at all reads as -1 there; it is 0 here.
    const int httpStatus = std::max(0, OBKNetworkHelper::httpStatusCode(reply));
    SarvoApiResult result = SarvoApiEnvelope::parse(httpStatus, body);
    // Without any HTTP status the parsed result says nothing useful, so it is replaced by
    // network_error. A 404 or 500 also sets reply->error() but keeps what the envelope reported.
    if (reply->error() != QNetworkReply::NoError && httpStatus == 0) {
        result.kind = SarvoApiResult::HttpError;
        result.errorType = QStringLiteral("network_error");
        result.message = OBKNetworkHelper::redactUrlInText(reply->errorString(), reply->url());
    }
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const bool revoked = httpStatus == 409 && object.value(QStringLiteral("code")).toString() == QLatin1String("ORG_ACCESS_REVOKED");
    // Any 401 ends the session, whatever its body says; a 409 does so only with this code and
    // otherwise goes on as an ordinary error. The token is cleared first, so a request started by
    // a receiver no longer carries it.
    if (httpStatus == 401 || revoked) {
        _token.clear();
        emit sessionInvalidated(revoked ? QStringLiteral("ORG_ACCESS_REVOKED") : QStringLiteral("session_invalid"),
                                result.message);
        return;
    }
    // A 404 to the status query is a valid answer, no tunnel: it is logged as a success without an
    // error type and reported as Closed.
    const bool tunnelAbsent = operation == MavlinkStatus && httpStatus == 404;
    logSarvoOperation({.operation = logName(operation),
                       .success = result.succeeded() || tunnelAbsent,
                       .status = httpStatus,
                       .errorType = tunnelAbsent ? QString() : result.errorName()});
    _emitResult(operation, result, body);
}

// Failed results go out through the same signals, so receivers must check them. Fields outside
// data are read from the raw body, which is empty after a refusal and then yields empty values.
void SarvoApiClient::_emitResult(int operation, const SarvoApiResult &result, const QByteArray &body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    switch (operation) {
    case Towers: emit towersFetched(result); break;
    case MediaStreams: emit mediaStreamsFetched(result); break;
    case VideoToken: emit videoTokenFetched(result, object.value(QStringLiteral("video_token")).toString()); break;
    case MavlinkPortReserve: {
        const QJsonValue port = result.data.toObject().value(QStringLiteral("port"));
        const double number = port.toDouble();
        // Only a whole JSON number from 0 to 65535 counts: 14550 passes, while 14550.5, 70000 and
        // the string "14550" give 0. The result itself can still be a success then.
        const bool whole = port.isDouble() && number >= 0 && number <= 65535 && number == std::trunc(number);
        emit mavlinkPortReserved(result, whole ? int(number) : 0);
        break;
    }
    case MavlinkPortRelease: emit mavlinkPortReleased(result); break;
    case MavlinkStatus: {
        const MavlinkTunnelState state = result.httpStatus == 404 ? Closed : (result.succeeded() ? Open : Error);
        emit mavlinkStatusFetched(state, result);
        break;
    }
    case UserControl: emit userControlSet(result); break;
    case Organization: emit organizationFetched(result, object.value(QStringLiteral("record"))); break;
    case Roles: emit rolesFetched(result, object.value(QStringLiteral("records"))); break;
    case Teams: emit teamsFetched(result); break;
    default: break;
    }
}
