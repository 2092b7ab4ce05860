/*
 * Implements an open line of vertices that can be edited, imported from a file, or used to compute
 * a second line at a given distance. Edits change the list and the model of the base class
 * together and then emit pathChanged, directly in most methods but queued in adjustVertex(). A
 * model reset raises pathChanged as well. Offsetting works in metres around vertex 0 and returns
 * new coordinates without touching the line.
 */
#include "OBKMapPolyline.h"

#include "OBKShapeGeometry.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"

#include <QtCore/QLineF>

OBK_LOGGING_CATEGORY(OBKMapPolylineLog, "QMLControls.OBKMapPolyline")

namespace {
const OBKMapPathShape::Shape kPolylineShape{"OBKMapPolyline", "Polyline", "polyline", 2, OBKMapPolylineLog, false};
}

OBKMapPolyline::OBKMapPolyline()
    : OBKMapPathShape(kPolylineShape, nullptr)
{
    connect(&_pathModel, &QmlObjectListModel::dirtyChanged, this, &OBKMapPolyline::_polylineModelDirtyChanged);
    connect(&_pathModel, &QmlObjectListModel::countChanged, this, &OBKMapPolyline::_polylineModelCountChanged);
    connect(&_pathModel, &QmlObjectListModel::modelReset, this, &OBKMapPolyline::pathChanged);
    // Path signals that wait together for a queued receiver reach it once.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&OBKMapPolyline::pathChanged), &OBKMapPolyline::staticMetaObject);
}

// The delegated constructor connects the model before the assignment adds vertices. The copy has
// no parent.
OBKMapPolyline::OBKMapPolyline(const OBKMapPolyline &other)
    : OBKMapPolyline()
{
    *this = other;
}

const OBKMapPolyline &OBKMapPolyline::operator=(const OBKMapPolyline &other)
{
    clear();
    for (const QGeoCoordinate &coordinate : other.coordinateList()) {
        appendVertex(coordinate);
    }
    setDirty(true);
    return *this;
}

// The list is emptied before the signal, so its listeners already see a path without vertices,
// while the model is emptied only afterwards.
void OBKMapPolyline::clear()
{
    _path.clear();
    emit pathChanged();
    _pathModel.clearAndDeleteContents();
    emit cleared();
    setDirty(true);
}

void OBKMapPolyline::appendVertex(const QGeoCoordinate &coordinate)
{
    _addVertex(coordinate);
    emit pathChanged();
}

void OBKMapPolyline::appendVertices(const QList<QGeoCoordinate> &coordinates)
{
    _appendVerticesToModel(coordinates);
    emit pathChanged();
}

void OBKMapPolyline::removeVertex(int vertexIndex)
{
    if (vertexIndex < 0 || vertexIndex > count() - 1) {
        qCWarning(OBKMapPolylineLog) << "Call to removeVertex with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    // Two vertices are the least a line can have, so a removal that would leave one is ignored
    // without a warning.
    if (count() < 3) {
        return;
    }
    _removeVertexAt(vertexIndex);
    emit pathChanged();
}

void OBKMapPolyline::adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    if (!_validIndex(vertexIndex, "adjustVertex")) {
        return;
    }
    _moveVertex(vertexIndex, coordinate);
    // Drags adjust on every mouse move: one announcement per pass of the event loop.
    const bool drag = vertexDrag();
    _requestPathNotification([this, drag]() {
        if (drag) {
            emit dragPathChanged();
        } else {
            emit pathChanged();
        }
    });
    setDirty(true);
}

// An open line has no segment after its last vertex: with 3 vertices, 0 and 1 can be split and 2
// is ignored.
void OBKMapPolyline::splitSegment(int vertexIndex)
{
    const int nextIndex = vertexIndex + 1;
    if (vertexIndex < 0 || nextIndex > count() - 1) {
        return;
    }
    _insertVertex(nextIndex, OBKShapeGeometry::midpoint(vertexCoordinate(vertexIndex), vertexCoordinate(nextIndex)));
    emit pathChanged();
}

QList<QPointF> OBKMapPolyline::enuPolyline() const
{
    return OBKShapeGeometry::toEnu(coordinateList());
}

QList<QGeoCoordinate> OBKMapPolyline::offsetPolyline(double distance) const
{
    QList<QGeoCoordinate> result;
    if (count() < 2) {
        return result;
    }

    const QList<QPointF> points = enuPolyline();
    QList<QLineF> segments;
    segments.reserve(points.size() - 1);
    // One segment per pair of neighbours, so four vertices give three segments. Nothing joins the
    // last vertex to the first.
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        segments.append(OBKShapeGeometry::offsetSegment(points.at(i), points.at(i + 1), distance));
    }

    // The line begins at the start of the first shifted segment, adds one point per joint and
    // closes with the end of the last segment. Four vertices give 1 + 2 + 1 points, so the number
    // of vertices is kept; with two vertices the loop does not run.
    QList<QPointF> offsetPoints{segments.first().p1()};
    for (qsizetype i = 1; i < segments.size(); ++i) {
        QPointF corner;
        const bool single = !segments.at(i - 1).isNull() && !segments.at(i).isNull()
                            && segments.at(i - 1).intersects(segments.at(i), &corner) != QLineF::NoIntersection;
        offsetPoints.append(single ? corner : segments.at(i).p2());
    }
    offsetPoints.append(segments.last().p2());

    // The points are metres around vertex 0, so the same vertex has to serve as origin on the way
    // back.
    const QGeoCoordinate origin = vertexCoordinate(0);
    result.reserve(offsetPoints.size());
    for (const QPointF &point : offsetPoints) {
        result.append(OBKShapeGeometry::fromEnu(point, origin));
    }
    return result;
}

bool OBKMapPolyline::loadKMLOrSHPFile(const QString &file)
{
    QList<QGeoCoordinate> line;
    if (!OBKShapeGeometry::loadFirstShape(file, false, tr("No polylines found in file"), line)) {
        return false;
    }
    // The file has been read by now, so a failure above leaves the old line alone. The reset spans
    // both steps, so that views take the exchange as one change.
    beginReset();
    clear();
    appendVertices(line);
    endReset();
    return true;
}

void OBKMapPolyline::_polylineModelCountChanged(int count)
{
    emit countChanged(count);
}

void OBKMapPolyline::_polylineModelDirtyChanged(bool dirty)
{
    _pathModelDirtyChanged(dirty);
}
