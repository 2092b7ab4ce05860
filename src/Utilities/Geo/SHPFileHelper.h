#pragma once

#include <QtCore/QList>

#include <shapefil.h>

class QGeoCoordinate;
class QString;

// Reads ESRI shapefiles (Polygon/PolygonZ, Arc/ArcZ) in WGS 84 geographic or
// WGS 84 / UTM coordinates, as named by the ".prj" file beside them. All file
// access goes through read-only QFile hooks, so Unicode and resource paths work.
namespace SHPFileHelper {

struct HandleDeleter
{
    void operator()(SHPHandle handle) const;
};

struct ObjectDeleter
{
    void operator()(SHPObject *object) const;
};

// utmZone 0 means geographic coordinates.
bool validatePrjFile(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString);
// The handle belongs to the caller (close it with HandleDeleter); nullptr on failure.
SHPHandle openShapeFile(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString);

bool loadPolylineFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polylines, QString &errorString,
                          double filterMeters);
bool loadPolygonFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polygons, QString &errorString,
                         double filterMeters);

} // namespace SHPFileHelper
