#include "Viewer3DTileReply.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(Viewer3DTileReplyLog, "Viewer3d.Viewer3DTileReply")

Viewer3DTileReply::Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                                     QNetworkAccessManager *networkManager, QObject *parent)
    : Viewer3DTileReply(zoomLevel, x, y, mapId, mapType, networkManager, Timing(), parent)
{
}

Viewer3DTileReply::Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                                     QNetworkAccessManager *networkManager, const Timing &timing, QObject *parent)
    : QObject(parent)
    , _networkManager(networkManager)
    , _mapType(mapType)
    , _timing(timing)
    , _x(x)
    , _y(y)
    , _zoomLevel(zoomLevel)
    , _mapId(mapId)
{
}

Viewer3DTileReply::~Viewer3DTileReply() = default;

const QByteArray &Viewer3DTileReply::placeholderBytes()
{
    static const QByteArray bytes;
    return bytes;
}

void Viewer3DTileReply::_onCacheTile(OBKCacheTile *tile) { Q_UNUSED(tile) }
void Viewer3DTileReply::_requestTile() {}
void Viewer3DTileReply::_onRequestFinished() {}
void Viewer3DTileReply::_onRequestError() {}
void Viewer3DTileReply::_onTimeout() {}
void Viewer3DTileReply::_onTransferStalled() {}
void Viewer3DTileReply::_sendRequest() {}
void Viewer3DTileReply::_dropNetworkReply() {}
bool Viewer3DTileReply::_isEmptyTile() const { return false; }
TileInfo_t Viewer3DTileReply::_info() const { return {_data, _x, _y, _zoomLevel, _mapId}; }
