/*
 * Places, numbers, uploads and stores a pattern that consists of one coordinate. Each real move
 * goes through setCoordinate, which fills in a lacking altitude, announces the change and marks
 * the item dirty. Saving writes the kind and the coordinate, and loading passes the coordinate
 * through the same setter before it clears the dirty flag.
 */
#include "PatternComplexItem.h"

#include "MissionManager/MissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(PatternComplexItemLog, "Plan.PatternComplexItem")

PatternComplexItem::PatternComplexItem(PlanMasterController *masterController, bool flyView)
    : ComplexMissionItem(masterController, flyView)
{
    _isIncomplete = false;
}

PatternComplexItem::~PatternComplexItem() = default;

void PatternComplexItem::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void PatternComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    QGeoCoordinate placed = coordinate;
    // A place without an altitude, such as a click on a map, keeps the height the pattern already
    // has: moved from 50 m it stays at 50 m. The first placement gets 0. So a valid stored
    // coordinate never has a NaN altitude.
    if (coordinate.isValid() && std::isnan(coordinate.altitude())) {
        placed.setAltitude(_coordinate.isValid() ? _coordinate.altitude() : 0);
    }
    if (placed != _coordinate) {
        _coordinate = placed;
        emit coordinateChanged(placed);
        emit entryCoordinateChanged(placed);
        emit exitCoordinateChanged(placed);
        setDirty(true);
    }
}

void PatternComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (sequenceNumber != _sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(sequenceNumber);
        // The pattern is one item, so its last number is its first.
        emit lastSequenceNumberChanged(sequenceNumber);
    }
}

// Goes through setCoordinate to get its signals and dirty flag. On a placed pattern, a NaN
// altitude therefore keeps the old one.
void PatternComplexItem::applyNewAltitude(double newAltitude)
{
    QGeoCoordinate moved = _coordinate;
    moved.setAltitude(newAltitude);
    setCoordinate(moved);
}

int PatternComplexItem::_command() const
{
    return MAV_CMD_NAV_WAYPOINT;
}

void PatternComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    // For a waypoint the fourth parameter is the yaw; NaN leaves the heading to the vehicle, where
    // 0 would ask for north.
    items.append(new MissionItem(_sequenceNumber, _command(), MAV_FRAME_GLOBAL, 0, 0, 0,
                                 std::numeric_limits<double>::quiet_NaN(), _coordinate.latitude(),
                                 _coordinate.longitude(), _coordinate.altitude(), true, false, missionItemParent));
}

void PatternComplexItem::save(QJsonArray &missionItems)
{
    QJsonValue coordinate;
    GeoJsonHelper::saveGeoCoordinate(_coordinate, true, coordinate);
    missionItems.append(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("ComplexItem")},
        {QStringLiteral("complexItemType"), jsonComplexItemType()},
        {QStringLiteral("version"), 1},
        {QStringLiteral("coordinate"), coordinate},
    });
}

bool PatternComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{"coordinate", QJsonValue::Array, true}}, errorString)) {
        return false;
    }
    QGeoCoordinate coordinate;
    // Parsed into a local first, so a failed load leaves the item's place, number and dirty flag
    // untouched.
    if (!GeoJsonHelper::loadGeoCoordinate(complexObject.value(QStringLiteral("coordinate")), true, coordinate,
                                          errorString)) {
        return false;
    }
    setCoordinate(coordinate);
    setSequenceNumber(sequenceNumber);
    // Must come after setCoordinate, which marks the item dirty when the loaded place differs from
    // the old one.
    setDirty(false);
    return true;
}

double PatternComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    // Gives 0 while either place is not valid, so an unplaced pattern adds no distance.
    return _coordinate.isValid() && other.isValid() ? _coordinate.distanceTo(other) : 0;
}
