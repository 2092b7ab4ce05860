/*
 * Turns nodes, ways and relations into building records keyed by way id. A way finds its corners
 * in the node table and a relation finds its members among the stored ways, so objects must arrive
 * as nodes, then ways, then relations; a reference not found by then is skipped. Ways with a
 * height or levels also widen the region box. An exception thrown here leaves osmium::apply and
 * ends the parse.
 */
#include "OsmBuildingHandler.h"

#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtGui/QVector3D>

#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

OBK_LOGGING_CATEGORY(OsmBuildingHandlerLog, "Viewer3d.OsmBuildingHandler")

namespace {

// The value as a number, 0 when it is none ("12 m" is none).
float osmTagNumber(const char *value)
{
    bool ok = false;
    const float number = QByteArray(value).toFloat(&ok);
    return ok ? number : 0.0f;
}

// Each corner is tested by itself because an unset one holds NaN coordinates, and std::min or
// std::max with NaN as first argument would keep the NaN. A box from 47.0 to 47.2 degrees north
// and a way from 46.9 to 47.1 give 46.9 to 47.2.
void widenOsmRegion(QGeoCoordinate &bbMin, QGeoCoordinate &bbMax, double minLat, double minLon, double maxLat, double maxLon)
{
    if (!bbMin.isValid()) {
        bbMin = QGeoCoordinate(minLat, minLon, 0);
    } else {
        bbMin = QGeoCoordinate(std::min(bbMin.latitude(), minLat), std::min(bbMin.longitude(), minLon), 0);
    }
    if (!bbMax.isValid()) {
        bbMax = QGeoCoordinate(maxLat, maxLon, 0);
    } else {
        bbMax = QGeoCoordinate(std::max(bbMax.latitude(), maxLat), std::max(bbMax.longitude(), maxLon), 0);
    }
}

} // namespace

// The corners are copied and widened here, but the reference position and both lists are kept as
// references, so the caller's objects must outlive the handler.
OsmBuildingHandler::OsmBuildingHandler(const QGeoCoordinate &bbMin_, const QGeoCoordinate &bbMax_,
                                       const QGeoCoordinate &gpsRef, const QStringList &singleStoreyTypes,
                                       const QStringList &twoLevelLeisureTypes)
    : bbMin(bbMin_)
    , bbMax(bbMax_)
    , _gpsRef(gpsRef)
    , _singleStoreyTypes(singleStoreyTypes)
    , _twoLevelLeisureTypes(twoLevelLeisureTypes)
{
}

void OsmBuildingHandler::node(const osmium::Node &node)
{
    if (node.id() <= 0) {
        return;
    }
    if (nodes.size() >= kMaxNodes) {
        throw std::runtime_error("too many nodes");
    }
    // lat() and lon() throw for an invalid location, which fails the parse.
    const osmium::Location location = node.location();
    nodes.insert(node.id(), QGeoCoordinate(location.lat(), location.lon(), 0));
}

void OsmBuildingHandler::way(const osmium::Way &way)
{
    if (way.id() == 0) {
        return;
    }
    BuildingRecord record;
    double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
    for (const osmium::NodeRef &ref : way.nodes()) {
        if (ref.ref() <= 0) {
            continue;
        }
        // An extract of a larger map may name nodes it does not hold; such corners are left out
        // and the others keep their order.
        const auto found = nodes.constFind(ref.ref());
        if (found == nodes.cend()) {
            continue;
        }
        const QGeoCoordinate &coordinate = *found;
        const QVector3D enu = OBKGeo::convertGeodeticToEnu(coordinate, _gpsRef);
        // Read before the append below, which would make it false for the first corner too. That
        // corner must replace the zero limits, or the minimum latitude of corners near 47 would
        // stay 0.
        const bool first = record.outerCoordinates.isEmpty();
        record.outerCoordinates.append(coordinate);
        record.outerPoints.append(QVector2D(enu.x(), enu.y()));
        record.maxX = std::max(record.maxX, enu.x());
        record.maxY = std::max(record.maxY, enu.y());
        record.minX = std::min(record.minX, enu.x());
        record.minY = std::min(record.minY, enu.y());
        minLat = first ? coordinate.latitude() : std::min(minLat, coordinate.latitude());
        maxLat = first ? coordinate.latitude() : std::max(maxLat, coordinate.latitude());
        minLon = first ? coordinate.longitude() : std::min(minLon, coordinate.longitude());
        maxLon = first ? coordinate.longitude() : std::max(maxLon, coordinate.longitude());
    }

    // Tags apply in their stored order and a later one overwrites levels: building=yes gives 2,
    // and building:levels=3 after it gives 3.
    for (const osmium::Tag &tag : way.tags()) {
        const char *key = tag.key();
        if (std::strcmp(key, "building:levels") == 0) {
            record.levels = osmTagNumber(tag.value());
        } else if (std::strcmp(key, "height") == 0) {
            record.height = osmTagNumber(tag.value());
        } else if (std::strcmp(key, "building") == 0) {
            record.levels = _singleStoreyTypes.contains(QLatin1String(tag.value())) ? 1.0f : 2.0f;
        } else if (std::strcmp(key, "leisure") == 0) {
            if (_twoLevelLeisureTypes.contains(QLatin1String(tag.value()))) {
                record.levels = 2.0f;
            }
        }
    }

    if (record.outerCoordinates.size() < 3) {
        return;
    }
    // A way with neither value is still stored below, since a relation may use it as a ring, but
    // it does not widen the region.
    if (record.levels > 0 || record.height > 0) {
        widenOsmRegion(bbMin, bbMax, minLat, minLon, maxLat, maxLon);
    }
    // Replacing a record does not grow the table, so a known id is accepted even at the limit.
    if (buildings.size() >= kMaxBuildings && !buildings.contains(way.id())) {
        throw std::runtime_error("too many buildings");
    }
    buildings.insert(way.id(), std::move(record));
}

void OsmBuildingHandler::relation(const osmium::Relation &relation)
{
    if (relation.id() == 0) {
        return;
    }
    BuildingRecord record;
    QList<qint64> members;
    for (const osmium::RelationMember &member : relation.members()) {
        // Nodes, ways and relations are numbered separately, so a node's id could match an
        // unrelated way in the table.
        if (member.type() != osmium::item_type::way) {
            continue;
        }
        const auto found = buildings.constFind(member.ref());
        if (found == buildings.cend()) {
            continue;
        }
        const BuildingRecord &way = *found;
        // Roles other than inner, an empty one included, count as outer. Ways on the same side are
        // joined into one list in member order.
        if (std::strcmp(member.role(), "inner") == 0) {
            record.innerPoints.append(way.outerPoints);
            record.innerCoordinates.append(way.outerCoordinates);
        } else {
            record.outerPoints.append(way.outerPoints);
            record.outerCoordinates.append(way.outerCoordinates);
        }
        record.levels = std::max(record.levels, way.levels);
        record.height = std::max(record.height, way.height);
        record.maxX = std::max(record.maxX, way.maxX);
        record.maxY = std::max(record.maxY, way.maxY);
        record.minX = std::min(record.minX, way.minX);
        record.minY = std::min(record.minY, way.minY);
        members.append(member.ref());
    }

    if (relation.tags().empty()) {
        return;
    }
    bool multipolygon = false;
    bool building = false;
    for (const osmium::Tag &tag : relation.tags()) {
        if (std::strcmp(tag.key(), "type") == 0 && std::strcmp(tag.value(), "multipolygon") == 0) {
            multipolygon = true;
        } else if (std::strcmp(tag.key(), "building") == 0) {
            building = true;
        }
    }
    if (building && record.height == 0 && record.levels == 0) {
        record.levels = 2.0f;
    }
    if (multipolygon && !members.isEmpty()) {
        // The members' shapes are already in the record, so their own entries go. Removal must
        // come before the insert: the merged record takes the first member's id and would
        // otherwise be removed with it.
        for (qint64 id : std::as_const(members)) {
            buildings.remove(id);
        }
        buildings.insert(members.first(), std::move(record));
    }
}
