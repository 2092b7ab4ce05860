#pragma once

#include "Viewer3D/Providers/Osm/BuildingRecord.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

#include <osmium/handler.hpp>

namespace osmium {
class Node;
class Relation;
class Way;
} // namespace osmium

// Collects the buildings of an OpenStreetMap file as the reader passes its objects
// in file order: nodes into a position table, ways and multipolygon relations into
// building records.
class OsmBuildingHandler : public osmium::handler::Handler
{
public:
    // Bounds what one file may make us hold; a larger file fails as a parse error.
    static constexpr qsizetype kMaxNodes = 50'000'000;
    static constexpr qsizetype kMaxBuildings = 5'000'000;

    OsmBuildingHandler(const QGeoCoordinate &bbMin, const QGeoCoordinate &bbMax, const QGeoCoordinate &gpsRef,
                       const QStringList &singleStoreyTypes, const QStringList &twoLevelLeisureTypes);

    void node(const osmium::Node &node);
    void way(const osmium::Way &way);
    void relation(const osmium::Relation &relation);

    QMap<qint64, QGeoCoordinate> nodes;
    QMap<qint64, BuildingRecord> buildings;
    QGeoCoordinate bbMin;
    QGeoCoordinate bbMax;

private:
    const QGeoCoordinate &_gpsRef;
    const QStringList &_singleStoreyTypes;
    const QStringList &_twoLevelLeisureTypes;
};
