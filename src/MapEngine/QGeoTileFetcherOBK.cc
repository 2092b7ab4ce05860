/*
 * Builds the request for one tile from what the provider of the map id supplies: the URL, and a
 * referrer and token where it has them.
 */
#include "QGeoTileFetcherOBK.h"

#include "MapProvider.h"
#include "OBKMapUrlEngine.h"
#include "Utilities/Network/OBKNetworkHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QUrl>

OBK_LOGGING_CATEGORY(QGeoTileFetcherOBKLog, "QtLocationPlugin.QGeoTileFetcherOBK")

QNetworkRequest QGeoTileFetcherOBK::tileRequest(int mapId, int x, int y, int zoom)
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(mapId);
    // The default request has an empty URL. QGeoTiledMapReplyOBK takes that as having no service
    // to ask: it still looks in the cache, then fails without a download.
    if (!provider || !provider->isValidTile(x, y, zoom)) {
        return {};
    }
    OBKNetworkHelper::RequestConfig config;
    config.timeoutMs = 10000;
    config.backgroundRequest = true;
    config.userAgent = QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:100.0) Gecko/20100101 Firefox/112.0");
    config.connectionCacheExpirySecs = 300;
    config.tcpKeepAliveIdleSecs = 60;
    config.tcpKeepAliveIntervalSecs = 30;
    config.tcpKeepAliveProbeCount = 3;
    QNetworkRequest request =
        OBKNetworkHelper::createRequest(QUrl(provider->buildTileUrl(x, y, zoom), QUrl::TolerantMode), config);
    request.setPriority(QNetworkRequest::NormalPriority);
    // Both headers are left out when the provider has no value, rather than being sent empty.
    if (!provider->referrer().isEmpty()) {
        request.setRawHeader("Referer", provider->referrer().toUtf8());
    }
    const QByteArray token = provider->userToken();
    if (!token.isEmpty()) {
        request.setRawHeader("User-Token", token);
    }
    return request;
}
