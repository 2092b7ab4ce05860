/*
 * Fills host templates with one base domain, lets an environment variable replace each result
 * whole, and normalises the end of a URL's path.
 */
#include "SarvoEndpoints.h"

namespace {

QUrl endpoint(const char *variable, const QString &builtText)
{
    const QString overridden = qEnvironmentVariable(variable);
    return QUrl(overridden.isEmpty() ? builtText : overridden, QUrl::TolerantMode);
}

} // namespace

SarvoEndpoints SarvoEndpoints::fromServerAddress(const QString &serverAddress)
{
    return {
        endpoint("OBK_SARVO_API_URL", QStringLiteral("https://api.%1/api/v1").arg(serverAddress)),
        endpoint("OBK_SARVO_WS_URL", QStringLiteral("wss://ws.%1:11055/socket.io/?EIO=4&transport=websocket").arg(serverAddress)),
        endpoint("OBK_SARVO_RTSP_URL", QStringLiteral("rtsp://app.%1:8554").arg(serverAddress)),
        endpoint("OBK_SARVO_WHEP_URL", QStringLiteral("wheps://app.%1:8889").arg(serverAddress)),
    };
}

QUrl sarvoEnsureTrailingSlash(QUrl url)
{
    // The path is read decoded and written back with DecodedMode: a literal percent sign would
    // otherwise be taken for the start of an escape.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/'))) {
        url.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
    }
    return url;
}
