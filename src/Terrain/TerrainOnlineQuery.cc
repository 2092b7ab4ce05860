/*
 * Handles the common ending of an HTTP elevation request: a finished reply either becomes the
 * failure signal of the current mode or has its body passed to the virtual _replyArrived for
 * parsing. A subclass sends through _networkManager and connects the reply's signals to these
 * slots, which find the reply through sender(). The error and SSL slots only log.
 */
#include "TerrainOnlineQuery.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QMetaEnum>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslSocket>

OBK_LOGGING_CATEGORY(TerrainOnlineQueryLog, "Terrain.TerrainQueryInterface")

namespace {

QString errorName(QNetworkReply::NetworkError code)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
}

} // namespace

TerrainOnlineQuery::TerrainOnlineQuery(QObject *parent)
    : TerrainQueryInterface(parent)
    , _networkManager(new QNetworkAccessManager(this))
{
    qCDebug(TerrainOnlineQueryLog) << "supportsSsl" << QSslSocket::supportsSsl() << "sslLibraryBuildVersionString"
                                   << QSslSocket::sslLibraryBuildVersionString();
    // proxy() returns a copy, so the changed copy has to be set back. DefaultProxy makes the
    // manager follow the application-wide proxy setting.
    QNetworkProxy proxy = _networkManager->proxy();
    proxy.setType(QNetworkProxy::DefaultProxy);
    _networkManager->setProxy(proxy);
}

TerrainOnlineQuery::~TerrainOnlineQuery() = default;

void TerrainOnlineQuery::_warnReplyError(QNetworkReply *reply)
{
    // readAll drains the reply, so the body cannot be read again after this call.
    qCWarning(TerrainOnlineQueryLog) << "error:url:data" << errorName(reply->error())
                                     << OBKNetworkHelper::redactUrlInText(reply->url().toString(), reply->url())
                                     << reply->readAll();
}

void TerrainOnlineQuery::_requestFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    // sender() is null when the slot is called directly instead of by a signal; no outcome is
    // reported then.
    if (!reply) {
        qCWarning(TerrainOnlineQueryLog) << "null reply";
        return;
    }
    // Deletion waits for the event loop, so the error and body can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        _warnReplyError(reply);
        _requestFailed();
        return;
    }
    _replyArrived(reply->readAll());
}

void TerrainOnlineQuery::_replyArrived(const QByteArray &body)
{
    Q_UNUSED(body)
    qCDebug(TerrainOnlineQueryLog) << "success (base class handler - response not processed)";
}

void TerrainOnlineQuery::_requestError(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::NoError) {
        return;
    }
    // errorOccurred is followed by finished, so the body is left unread for _requestFinished to
    // log, and calling _requestFailed here would signal the failure twice.
    if (QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender())) {
        qCWarning(TerrainOnlineQueryLog) << "error:url:data" << errorName(reply->error())
                                         << OBKNetworkHelper::redactUrlInText(reply->url().toString(), reply->url());
    } else {
        qCWarning(TerrainOnlineQueryLog) << "error:" << errorName(code) << "(null reply)";
    }
}

void TerrainOnlineQuery::_sslErrors(const QList<QSslError> &errors)
{
    // Only told: whether a reply ignores certificate errors was settled when it was sent.
    for (const QSslError &error : errors) {
        qCWarning(TerrainOnlineQueryLog) << "SSL error:" << error.errorString();
        // An SSL error that concerns no particular certificate carries a null one.
        if (!error.certificate().isNull()) {
            qCWarning(TerrainOnlineQueryLog) << "SSL Certificate problem:" << error.certificate().toText();
        }
    }
}
