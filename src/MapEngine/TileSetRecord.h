#pragma once

#include <QtCore/QString>

// One row of the tile set table as the database hands it out.
struct TileSetRecord
{
    quint64 setID = 0;
    QString name;
    QString typeStr;
    double topleftLat = 0.0;
    double topleftLon = 0.0;
    double bottomRightLat = 0.0;
    double bottomRightLon = 0.0;
    int minZoom = 3;
    int maxZoom = 3;
    int type = -1;
    quint32 numTiles = 0;
    bool defaultSet = false;
    quint64 date = 0;
};

// The figures shown for one set.
struct TileSetTotals
{
    quint32 savedTileCount = 0;
    quint64 savedTileSize = 0;
    quint64 totalTilesSize = 0;
    quint32 uniqueTileCount = 0;
    quint64 uniqueTileSize = 0;
};

// All tiles, and the tiles held by the default set alone.
struct CacheTotals
{
    quint32 totaltiles = 0;
    quint64 totalsize = 0;
    quint32 defaulttiles = 0;
    quint64 defaultsize = 0;
};
