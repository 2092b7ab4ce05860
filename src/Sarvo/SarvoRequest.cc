#include "SarvoRequest.h"

#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

namespace SarvoRequest {

QNetworkRequest build(const QUrl &url, const QString &token, bool withTokenHeader)
{
    OBKNetworkHelper::RequestConfig config;
    config.timeoutMs = 30000;
    config.http2Allowed = true;
    config.cacheEnabled = false;
    config.backgroundRequest = false;
    config.userAgent = OBKNetworkHelper::defaultUserAgent();
    QNetworkRequest request = OBKNetworkHelper::createRequest(url, config);
    OBKNetworkHelper::setJsonContentType(request);
    if (withTokenHeader) {
        request.setRawHeader("app-token", token.toUtf8());
    }
    return request;
}

bool transportAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
        return true;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("ws")) {
        return false;
    }
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString transportRefusedText()
{
    return QCoreApplication::translate("SarvoRequest", "Unencrypted connections are allowed only to this computer");
}

} // namespace SarvoRequest
