#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtNetwork/QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class QUrl;

// How the program builds its HTTP requests and reads their replies. Every
// client (downloads, map tiles, NTRIP, the remote-operations service) goes
// through these so that they share one user agent and one set of defaults.
namespace OBKNetworkHelper {

struct RequestConfig
{
    int timeoutMs = 30000;
    bool allowRedirects = true;
    bool http2Allowed = true;
    bool cacheEnabled = true;
    bool backgroundRequest = false;
    QString userAgent;
    QString accept = QStringLiteral("*/*");
    QString acceptEncoding;
    QString contentType;
    // Applied last, in order: a pair may override what the fields above set.
    QList<QPair<QNetworkRequest::Attribute, QVariant>> attributes;
    int connectionCacheExpirySecs = -1;
    // Kept for callers that tune keep-alive; Qt 6.4 has no per-request
    // keep-alive setters, so the system's defaults always apply.
    int tcpKeepAliveIdleSecs = -1;
    int tcpKeepAliveIntervalSecs = -1;
    int tcpKeepAliveProbeCount = -1;
};

QNetworkRequest createRequest(const QUrl &url, const RequestConfig &config = RequestConfig());
void setJsonContentType(QNetworkRequest &request);
QString defaultUserAgent();
QString basicAuthorization(const QString &user, const QString &password);

int httpStatusCode(const QNetworkReply *reply);
QString httpStatusText(int statusCode);
QString errorText(const QNetworkReply *reply);

// Qt's reply error texts quote the full URL (credentials, query): log lines
// carry them with the URL replaced by its redacted form.
QString redactUrlInText(const QString &text, const QUrl &url);

bool isInternetAvailable();
bool isEthernetConnection();

void ignoreSslErrorsIfNeeded(QNetworkReply *reply);
QNetworkAccessManager *createNetworkAccessManager(QObject *parent);

} // namespace OBKNetworkHelper

Q_DECLARE_METATYPE(OBKNetworkHelper::RequestConfig)
