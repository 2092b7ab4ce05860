#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QSize>
#include <QtPositioning/QGeoCoordinate>

// The tile-aligned area of one texture load.
struct Viewer3DTileStatistics
{
    QGeoCoordinate coordinateMin; // south-west corner of the tiles
    QGeoCoordinate coordinateMax; // north-east corner of the tiles
    QSize tileCounts;             // columns, rows
    int zoomLevel = 0;
};
using TileStatistics_t = Viewer3DTileStatistics;
Q_DECLARE_METATYPE(Viewer3DTileStatistics)
