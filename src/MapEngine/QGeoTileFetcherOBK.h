#pragma once

#include <QtNetwork/QNetworkRequest>

// Builds the network request of one tile; shared by the map, the offline
// set download and the terrain tiles so that every tile is asked the same way.
class QGeoTileFetcherOBK
{
public:
    static QNetworkRequest tileRequest(int mapId, int x, int y, int zoom);
};
