/*
 * Keeps a point's position in three facts and nowhere else, so callers of coordinate() and
 * setCoordinate() and the editor's fact fields work on the same numbers. A change by either route
 * ends in coordinateChanged, but only setCoordinate() also sets the dirty flag. _factSetup() runs
 * once per point, after the first values are in.
 */
#include "RallyPoint.h"

#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMap>
#include <QtQml/QJSEngine>

OBK_LOGGING_CATEGORY(RallyPointLog, "PlanManager.RallyPoint")

namespace {

// Shared by every point for the life of the process (never destroyed, so its entries stay reachable).
const QMap<QString, FactMetaData *> &metaDataMap()
{
    static const auto *map = new QMap<QString, FactMetaData *>(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/RallyPoint.FactMetaData.json"), nullptr));
    return *map;
}

} // namespace

RallyPoint::RallyPoint(const QGeoCoordinate &coordinate, QObject *parent)
    : QObject(parent)
{
    setCoordinate(coordinate);
    _factSetup();
}

// Writes the facts directly because setCoordinate() would mark the copy dirty for a position other
// than (0, 0, 0).
RallyPoint::RallyPoint(const RallyPoint &other)
    : QObject(nullptr)
{
    _longitudeFact.setRawValue(other._longitudeFact.rawValue());
    _latitudeFact.setRawValue(other._latitudeFact.rawValue());
    _altitudeFact.setRawValue(other._altitudeFact.rawValue());
    _factSetup();
}

void RallyPoint::_factSetup()
{
    const QMap<QString, FactMetaData *> &map = metaDataMap();
    _latitudeFact.setMetaData(map.value(QStringLiteral("Latitude")));
    _longitudeFact.setMetaData(map.value(QStringLiteral("Longitude")));
    _altitudeFact.setMetaData(map.value(QStringLiteral("RelativeAltitude")));

    // textFieldFacts() hands the facts out in this order. The entries are pointers to members, so
    // the list must not outlive the point.
    for (Fact *fact : {&_latitudeFact, &_longitudeFact, &_altitudeFact}) {
        // The editor reaches the facts through QML; they live and die with the point.
        QJSEngine::setObjectOwnership(fact, QJSEngine::CppOwnership);
        _textFieldFacts.append(QVariant::fromValue(fact));
        // An edit in the editor moves the point on the map without making it dirty.
        (void) connect(fact, &Fact::valueChanged, this, &RallyPoint::_sendCoordinateChanged);
    }
}

double RallyPoint::defaultAltitude()
{
    const FactMetaData *metaData = metaDataMap().value(QStringLiteral("RelativeAltitude"));
    return metaData && metaData->defaultValueAvailable() ? metaData->rawDefaultValue().toDouble() : 0.0;
}

QGeoCoordinate RallyPoint::coordinate() const
{
    return QGeoCoordinate(_latitudeFact.rawValue().toDouble(), _longitudeFact.rawValue().toDouble(),
                          _altitudeFact.rawValue().toDouble());
}

// Once the facts are connected, each write below can itself emit coordinateChanged with part of
// the position still old, for example the new longitude with the old latitude. The closing emit
// carries the complete position.
void RallyPoint::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == this->coordinate()) {
        return;
    }
    _longitudeFact.setRawValue(coordinate.longitude());
    _latitudeFact.setRawValue(coordinate.latitude());
    _altitudeFact.setRawValue(coordinate.altitude());
    emit coordinateChanged(coordinate);
    setDirty(true);
}

void RallyPoint::setDirty(bool dirty)
{
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void RallyPoint::_sendCoordinateChanged()
{
    emit coordinateChanged(coordinate());
}
