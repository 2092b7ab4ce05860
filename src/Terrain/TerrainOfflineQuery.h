#pragma once

#include "TerrainQueryInterface.h"

// Hands its requests to the terrain tile manager, which answers from decoded
// elevation tiles and fetches missing ones through the tile cache.
class TerrainOfflineQuery : public TerrainQueryInterface
{
    Q_OBJECT

public:
    explicit TerrainOfflineQuery(QObject *parent = nullptr);
    ~TerrainOfflineQuery() override;

    void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates) override;
    void requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord) override;
    void requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly) override;
};
