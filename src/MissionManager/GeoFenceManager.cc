/*
 * Turns polygon and circle fences and a return point into mission items for an upload, and
 * downloaded items back into shapes. An upload first copies the shapes into a pending pair of
 * lists, which _writeDone makes the known fence on success and discards on failure. A download
 * arrives through newMissionItemsAvailable and rebuilds the known fence from nothing. A polygon
 * travels as a run of vertex items, so both directions depend on item order and on the vertex
 * count in param1.
 */
#include "GeoFenceManager.h"

#include "MissionManager/MissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QLocale>

#include <limits>

OBK_LOGGING_CATEGORY(GeoFenceManagerLog, "PlanManager.GeoFenceManager")

namespace {

// The lowest vertex count a polygon item may carry.
constexpr double kMinPolygonVertices = 1;

// Error codes of a downloaded fence that cannot be read back into shapes.
constexpr int kIncompletePolygon = 3;
constexpr int kUnsupportedCommand = 4;
// Covers three cases: an unusable vertex count, a count that changes inside a polygon, and a
// command that changes inside one.
constexpr int kPolygonMismatch = 5;

// Gives the fewest digits that still read back as the same double, so an error text shows 4 as 4
// and 2.5 as 2.5.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Latitude and longitude go into param5 and param6, where _planManagerLoadComplete reads them
// back.
MissionItem *fenceItem(MAV_CMD command, MAV_FRAME frame, double param1, const QGeoCoordinate &coordinate,
                       double param7, QObject *parent)
{
    return new MissionItem(0, command, frame, param1, 0, 0, 0, coordinate.latitude(), coordinate.longitude(),
                           param7, false, false, parent);
}

} // namespace

GeoFenceManager::GeoFenceManager(Vehicle *vehicle)
    : PlanManager(vehicle, MAV_MISSION_TYPE_FENCE)
{
    (void) connect(this, &PlanManager::newMissionItemsAvailable, this, &GeoFenceManager::_planManagerLoadComplete);
}

GeoFenceManager::~GeoFenceManager() = default;

// Works on copies from here on, so an edit made while the upload runs cannot change what
// _writeDone records as the vehicle's fence.
void GeoFenceManager::sendToVehicle(const QGeoCoordinate &breachReturn, QmlObjectListModel &polygons,
                                    QmlObjectListModel &circles)
{
    _sendPolygons.clear();
    _sendCircles.clear();
    for (int i = 0; i < polygons.count(); ++i) {
        _sendPolygons.append(*polygons.value<OBKFencePolygon *>(i));
    }
    for (int i = 0; i < circles.count(); ++i) {
        _sendCircles.append(*circles.value<OBKFenceCircle *>(i));
    }
    // Recorded before the write is confirmed. _writeDone leaves it alone on success and resets it
    // on failure.
    _breachReturnPoint = breachReturn;

    QList<MissionItem *> items;
    for (const OBKFencePolygon &polygon : std::as_const(_sendPolygons)) {
        const MAV_CMD command = polygon.inclusion() ? MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION
                                                    : MAV_CMD_NAV_FENCE_POLYGON_VERTEX_EXCLUSION;
        const QList<QGeoCoordinate> vertices = polygon.coordinateList();
        // Each vertex repeats its polygon's total in param1: a four-corner zone becomes four items
        // with param1 = 4. The run must stay unbroken, because the count is what tells the reader
        // where one polygon ends and the next begins.
        for (const QGeoCoordinate &vertex : vertices) {
            items.append(fenceItem(command, MAV_FRAME_GLOBAL, double(vertices.count()), vertex, 0, this));
        }
    }
    for (const OBKFenceCircle &circle : std::as_const(_sendCircles)) {
        const MAV_CMD command = circle.inclusion() ? MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION : MAV_CMD_NAV_FENCE_CIRCLE_EXCLUSION;
        items.append(fenceItem(command, MAV_FRAME_GLOBAL, circle.radius()->rawValue().toDouble(), circle.center(), 0, this));
    }
    // An invalid coordinate means the fence has no return point, so no item is sent. Unlike the
    // shapes, this item carries a real altitude, relative to home.
    if (breachReturn.isValid()) {
        items.append(fenceItem(MAV_CMD_NAV_FENCE_RETURN_POINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, breachReturn,
                               breachReturn.altitude(), this));
    }

    writeMissionItems(items);
}

void GeoFenceManager::removeAll()
{
    _polygons.clear();
    _circles.clear();
    _breachReturnPoint = QGeoCoordinate();
    PlanManager::removeAll();
}

void GeoFenceManager::_writeDone(bool error)
{
    // A failed write gives no knowledge of what the vehicle kept, so the record is emptied instead
    // of holding either the old or the new fence.
    if (error) {
        _polygons.clear();
        _circles.clear();
        _breachReturnPoint = QGeoCoordinate();
    } else {
        _polygons = _sendPolygons;
        _circles = _sendCircles;
    }
    _sendPolygons.clear();
    _sendCircles.clear();
}

// An error ends the reading, but shapes completed before it stay in the lists and loadComplete is
// still emitted.
void GeoFenceManager::_planManagerLoadComplete(bool)
{
    _polygons.clear();
    _circles.clear();
    // The vehicle holds no return point unless its fence names one.
    _breachReturnPoint = QGeoCoordinate();

    OBKFencePolygon polygon;
    int expectedVertexCount = 0;
    int expectedCommand = 0;
    const QList<MissionItem *> &items = missionItems();
    for (const MissionItem *item : items) {
        const int command = item->command();
        if (command == MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION || command == MAV_CMD_NAV_FENCE_POLYGON_VERTEX_EXCLUSION) {
            // An empty polygon means this vertex opens a new one and sets the count and command
            // that the vertices after it must match.
            if (polygon.count() == 0) {
                // A count that is no number or below one has no whole value to count vertices to.
                if (!(item->param1() >= kMinPolygonVertices)) {
                    emit error(kPolygonMismatch, tr("GeoFence load: Invalid polygon vertex count %1").arg(shortest(item->param1())));
                    break;
                }
                // The limit keeps the conversion to int defined for huge values. A fractional
                // count such as 3.5 becomes 3 here and is rejected at the second vertex, where 3.5
                // differs from 3.
                expectedVertexCount = int(std::min(item->param1(), double(std::numeric_limits<int>::max())));
                expectedCommand = command;
            } else if (item->param1() != double(expectedVertexCount)) {
                emit error(kPolygonMismatch, tr("GeoFence load: Vertex count change mid-polygon - actual:expected")
                                                 + QStringLiteral(" %1:%2").arg(shortest(item->param1())).arg(expectedVertexCount));
                break;
            } else if (command != expectedCommand) {
                emit error(kPolygonMismatch, tr("GeoFence load: Polygon type changed before last load complete - actual:expected")
                                                 + QStringLiteral(" %1:%2").arg(command).arg(expectedCommand));
                break;
            }
            polygon.appendVertex(QGeoCoordinate(item->param5(), item->param6()));
            if (polygon.count() == expectedVertexCount) {
                polygon.setInclusion(command == MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION);
                _polygons.append(polygon);
                // Emptying it is what makes the next vertex count as the first of a new polygon.
                polygon.clear();
            }
        } else if (command == MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION || command == MAV_CMD_NAV_FENCE_CIRCLE_EXCLUSION) {
            if (polygon.count() != 0) {
                emit error(kIncompletePolygon, tr("GeoFence load: Incomplete polygon loaded"));
                break;
            }
            _circles.append(OBKFenceCircle(QGeoCoordinate(item->param5(), item->param6()), item->param1(),
                                           command == MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION));
        } else if (command == MAV_CMD_NAV_FENCE_RETURN_POINT) {
            _breachReturnPoint = QGeoCoordinate(item->param5(), item->param6(), item->param7());
        } else {
            emit error(kUnsupportedCommand, tr("GeoFence load: Unsupported command %1").arg(command));
            break;
        }
    }

    emit loadComplete();
}
