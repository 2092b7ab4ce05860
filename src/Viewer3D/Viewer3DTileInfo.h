#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>

// One fetched map tile.
struct Viewer3DTileInfo
{
    QByteArray data; // image bytes; empty for a placeholder or a tile given up
    int x = 0;
    int y = 0;
    int zoomLevel = 0;
    int mapId = 0;
};
using TileInfo_t = Viewer3DTileInfo;
Q_DECLARE_METATYPE(Viewer3DTileInfo)
