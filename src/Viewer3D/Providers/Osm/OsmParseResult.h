#pragma once

#include "Viewer3D/Providers/Osm/BuildingRecord.h"

#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtPositioning/QGeoCoordinate>

// What one parse of an OpenStreetMap file hands to the main thread, whole: the
// worker never touches it again, so a later parse cannot change it under a reader.
struct OsmParseResult
{
    QGeoCoordinate gpsRef;
    QGeoCoordinate bbMin;
    QGeoCoordinate bbMax;
    QMap<qint64, BuildingRecord> buildings; // ascending way id
};
Q_DECLARE_METATYPE(OsmParseResult)
