/*
 * Implements a closed outline that can be edited by vertex, moved as a whole by its centre,
 * offset, or replaced from a file. Geometry is worked out in metres on a plane around vertex 0 and
 * turned back into coordinates with that same origin. pathChanged drives the centre through its
 * connection to _updateCenter(), while dragPathChanged leaves the centre alone until the drag
 * ends. Winding, offset and file import swap the whole outline through _replaceVertices(); moves
 * of single vertices queue their notification instead.
 */
#include "OBKMapPolygon.h"

#include "OBKShapeGeometry.h"
#include "Utilities/Geo/KMLDomDocument.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLineF>
#include <QtQml/QQmlEngine>
#include <QtXml/QDomElement>

#include <cmath>

OBK_LOGGING_CATEGORY(OBKMapPolygonLog, "QMLControls.OBKMapPolygon")

namespace {
const OBKMapPathShape::Shape kPolygonShape{"OBKMapPolygon", "Polygon", "polygon", 3, OBKMapPolygonLog, true};
} // namespace

// Uncreatable means QML can name the type, for example in a property, but has to get its objects
// from C++. The macro below runs this when the QCoreApplication is constructed.
static void obkRegisterMapPolygonQmlType()
{
    qmlRegisterUncreatableType<OBKMapPolygon>("OBK", 1, 0, "OBKMapPolygon", QString());
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMapPolygonQmlType)

OBKMapPolygon::OBKMapPolygon(QObject *parent)
    : OBKMapPathShape(kPolygonShape, parent)
{
    connect(&_pathModel, &QmlObjectListModel::dirtyChanged, this, &OBKMapPolygon::_polygonModelDirtyChanged);
    connect(&_pathModel, &QmlObjectListModel::countChanged, this, &OBKMapPolygon::_polygonModelCountChanged);
    // pathChanged goes first because it makes _updateCenter() recompute _center, so centerChanged
    // then carries the centre of the new outline.
    connect(&_pathModel, &QmlObjectListModel::modelReset, this, [this]() {
        emit pathChanged();
        emit centerChanged(_center);
    });
    connect(this, &OBKMapPolygon::pathChanged, this, &OBKMapPolygon::_updateCenter);
}

// Delegating first puts the model connections in place before the assignment fills the shape. The
// parent is the one passed in, not that of the other polygon.
OBKMapPolygon::OBKMapPolygon(const OBKMapPolygon &other, QObject *parent)
    : OBKMapPolygon(parent)
{
    *this = other;
}

// Takes over the vertices only; the drag flags, the alternative colour and the selection of the
// other polygon are not copied. The result counts as edited.
const OBKMapPolygon &OBKMapPolygon::operator=(const OBKMapPolygon &other)
{
    clear();
    appendVertices(other.coordinateList());
    setDirty(true);
    return *this;
}

void OBKMapPolygon::_polygonModelCountChanged(int count)
{
    emit countChanged(count);
}

void OBKMapPolygon::_polygonModelDirtyChanged(bool dirty)
{
    _pathModelDirtyChanged(dirty);
}

// Only pathChanged is connected to _updateCenter(), so during a vertex drag the centre does not
// follow.
void OBKMapPolygon::_emitPathSignal()
{
    if (vertexDrag()) {
        emit dragPathChanged();
    } else {
        emit pathChanged();
    }
}

void OBKMapPolygon::clear()
{
    // Listeners of the path signal see at most one vertex, never the old shape.
    while (_path.size() > 1) {
        _path.removeLast();
    }
    // Outside a vertex drag this also resets the centre to an invalid coordinate, as count() is
    // now below three.
    _emitPathSignal();
    _path.clear();
    _pathModel.clearAndDeleteContents();
    emit cleared();
    setDirty(true);
}

// The vertex is stored at once but the signal is queued, so a loop of appends costs one
// notification.
void OBKMapPolygon::appendVertex(const QGeoCoordinate &coordinate)
{
    _addVertex(coordinate);
    _requestPathNotification([this]() { _emitPathSignal(); });
}

void OBKMapPolygon::appendVertices(const QList<QGeoCoordinate> &coordinates)
{
    _appendVerticesToModel(coordinates);
    _emitPathSignal();
}

void OBKMapPolygon::appendVertices(const QVariantList &varCoords)
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(varCoords.size());
    for (const QVariant &varCoord : varCoords) {
        coordinates.append(varCoord.value<QGeoCoordinate>());
    }
    appendVertices(coordinates);
}

// Unlike clear() followed by appendVertices(), this does not emit cleared(), and it emits
// pathChanged even during a vertex drag.
void OBKMapPolygon::setPath(const QList<QGeoCoordinate> &path)
{
    _path.clear();
    _pathModel.clearAndDeleteContents();
    for (const QGeoCoordinate &coordinate : path) {
        _addVertex(coordinate);
    }
    setDirty(true);
    emit pathChanged();
}

void OBKMapPolygon::removeVertex(int vertexIndex)
{
    if (vertexIndex < 0 || vertexIndex >= count()) {
        qCWarning(OBKMapPolygonLog) << "Call to removePolygonCoordinate with bad vertexIndex:count" << vertexIndex
                                    << count();
        return;
    }
    // A closed outline needs three corners, so removing one from a triangle is ignored without a
    // warning.
    if (count() <= 3) {
        return;
    }

    _removeVertexAt(vertexIndex);
    emit pathChanged();
}

void OBKMapPolygon::adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    if (!_validIndex(vertexIndex, "adjustVertex")) {
        return;
    }
    _moveVertex(vertexIndex, coordinate);
    // During a centre drag, setCenter() moves each vertex through here and announces the whole
    // move itself.
    if (!_centerDrag) {
        if (vertexDrag()) {
            _requestPathNotification([this]() { emit dragPathChanged(); });
        } else {
            _requestPathNotification([this]() { emit pathChanged(); });
        }
    }
    setDirty(true);
}

void OBKMapPolygon::splitPolygonSegment(int vertexIndex)
{
    if (!_validIndex(vertexIndex, "splitPolygonSegment")) {
        return;
    }
    // The segment after the last vertex runs back to vertex 0. With 4 vertices, index 1 gives 2
    // and index 3 gives 0.
    const int nextIndex = vertexIndex + 1 < count() ? vertexIndex + 1 : 0;
    const QGeoCoordinate newVertex = OBKShapeGeometry::midpoint(vertexCoordinate(vertexIndex), vertexCoordinate(nextIndex));

    // A vertex on the closing segment belongs at the end of the list, between the last vertex and
    // the first. No existing index shifts, so the selection can stay.
    if (nextIndex == 0) {
        appendVertex(newVertex);
        return;
    }
    _insertVertex(nextIndex, newVertex);
    emit pathChanged();
    // Vertices behind the split moved up by one: splitting segment 1 with vertex 3 selected
    // selects 4. This has to follow the insertion, because selectVertex() checks the index against
    // the new count.
    if (selectedVertex() >= 0 && vertexIndex < selectedVertex()) {
        selectVertex(selectedVertex() + 1);
    }
}

// The outer reset encloses both the emptying and the refilling, so the model's views handle them
// as one change. appendVertices() opens a reset of its own inside it.
void OBKMapPolygon::_replaceVertices(const QList<QGeoCoordinate> &coordinates)
{
    _pathModel.beginResetModel();
    clear();
    appendVertices(coordinates);
    _pathModel.endResetModel();
}

void OBKMapPolygon::markDirty()
{
    setDirty(true);
}

void OBKMapPolygon::setCenter(const QGeoCoordinate &newCenter)
{
    if (newCenter == _center) {
        return;
    }

    // A pathChanged raised while the loop runs would otherwise compute a centre from an outline of
    // which only some vertices have moved.
    _suppressCenterUpdate = true;
    // Both values are measured from the old centre, so they must be taken before _center changes.
    // Moving the centre 100 m due east then moves each vertex 100 m at azimuth 90, which keeps the
    // outline's form.
    const double distance = _center.distanceTo(newCenter);
    const double azimuth = _center.azimuthTo(newCenter);
    for (int i = 0; i < count(); ++i) {
        adjustVertex(i, vertexCoordinate(i).atDistanceAndAzimuth(distance, azimuth));
    }
    _suppressCenterUpdate = false;
    _center = newCenter;

    // dragPathChanged does not lead to _updateCenter(), so during the drag _center stays exactly
    // where it was put.
    if (_centerDrag) {
        _requestPathNotification([this]() {
            emit dragPathChanged();
            emit dragCenterChanged(_center);
        });
    } else {
        _requestPathNotification([this]() {
            emit pathChanged();
            emit centerChanged(_center);
        });
    }
}

void OBKMapPolygon::setCenterDrag(bool centerDrag)
{
    if (centerDrag == _centerDrag) {
        return;
    }
    _centerDrag = centerDrag;
    if (!centerDrag) {
        // If a vertex drag is still going on, pathChanged is left to the end of that drag in
        // setVertexDrag().
        if (!vertexDrag()) {
            emit pathChanged();
        }
        emit centerChanged(_center);
    }
    emit centerDragChanged(centerDrag);
}

void OBKMapPolygon::setShowAltColor(bool showAltColor)
{
    if (showAltColor != _showAltColor) {
        _showAltColor = showAltColor;
        emit showAltColorChanged(showAltColor);
    }
}

QPolygonF OBKMapPolygon::planarPolygon() const
{
    QPolygonF polygon;
    if (count() < 3) {
        return polygon;
    }
    const QList<QPointF> enu = enuPolygon();
    polygon.reserve(enu.size());
    for (const QPointF &point : enu) {
        // North is negated, so y grows southwards. Points taken from or tested against this
        // polygon need the same flip, as in _updateCenter() and containsCoordinate().
        polygon.append(QPointF(point.x(), -point.y()));
    }
    return polygon;
}

QList<QPointF> OBKMapPolygon::enuPolygon() const
{
    return OBKShapeGeometry::toEnu(coordinateList());
}

void OBKMapPolygon::_updateCenter()
{
    if (_suppressCenterUpdate) {
        return;
    }

    // Stays invalid below three vertices, which is how a polygon without an outline reports its
    // centre.
    QGeoCoordinate newCenter;
    if (count() > 2) {
        const QPolygonF points = planarPolygon();
        const qsizetype n = points.size();
        double signedArea2 = 0.0;
        double sumX = 0.0;
        double sumY = 0.0;
        double weightedX = 0.0;
        double weightedY = 0.0;
        // Area-weighted centroid. For the points (0,0), (4,0), (4,2), (0,2) the cross products are
        // 0, 8, 8, 0, so signedArea2 is 16, weightedX 96 and weightedY 48. Divided by six times
        // the area of 8, that gives (2, 1). The sign of the winding cancels out in the division.
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF &p = points.at(i);
            const QPointF &q = points.at((i + 1) % n);
            const double cross = p.x() * q.y() - q.x() * p.y();
            signedArea2 += cross;
            sumX += p.x();
            sumY += p.y();
            weightedX += (p.x() + q.x()) * cross;
            weightedY += (p.y() + q.y()) * cross;
        }
        QPointF planeCenter;
        if (std::abs(signedArea2) < 1e-6) {
            // Degenerate (collinear) outline: the mean of the points.
            planeCenter = QPointF(sumX / n, sumY / n);
        } else {
            const double sixArea = 6.0 * signedArea2 * 0.5;
            planeCenter = QPointF(weightedX / sixArea, weightedY / sixArea);
        }
        // Flips y back to north and uses vertex 0 as origin, the point the metres were measured
        // from.
        newCenter = OBKShapeGeometry::fromEnu(QPointF(planeCenter.x(), -planeCenter.y()), vertexCoordinate(0));
    }

    if (newCenter != _center) {
        _center = newCenter;
        emit centerChanged(_center);
    }
}

double OBKMapPolygon::area() const
{
    if (count() < 3) {
        return 0.0;
    }
    const QList<QPointF> points = enuPolygon();
    double sum = 0.0;
    // Starting from the last point brings the closing edge into the sum. A rectangle of 4 m by 2 m
    // sums to 16 or -16 depending on its winding, and gives 8 square metres.
    QPointF previous = points.last();
    for (const QPointF &point : points) {
        sum += previous.x() * point.y() - point.x() * previous.y();
        previous = point;
    }
    return std::abs(sum) * 0.5;
}

bool OBKMapPolygon::containsCoordinate(const QGeoCoordinate &coordinate) const
{
    if (count() < 3) {
        return false;
    }
    // Vertex 0 is passed along as the origin, so the tested point lands on the same plane as the
    // outline.
    const QList<QPointF> point = OBKShapeGeometry::toEnu({vertexCoordinate(0), coordinate});
    return planarPolygon().containsPoint(QPointF(point.last().x(), -point.last().y()), Qt::OddEvenFill);
}

void OBKMapPolygon::verifyClockwiseWinding()
{
    if (count() < 3) {
        return;
    }
    const QList<QGeoCoordinate> coordinates = coordinateList();
    const qsizetype n = coordinates.size();
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const QGeoCoordinate &a = coordinates.at(i);
        const QGeoCoordinate &b = coordinates.at((i + 1) % n);
        // The sum is positive for a clockwise outline. As (longitude, latitude), the
        // counter-clockwise square (0,0), (1,0), (1,1), (0,1) adds 0, 0, -2, 0, so its vertices
        // are reversed.
        sum += (b.longitude() - a.longitude()) * (b.latitude() + a.latitude());
    }
    if (sum < 0.0) {
        _replaceVertices(QList<QGeoCoordinate>(coordinates.rbegin(), coordinates.rend()));
    }
}

void OBKMapPolygon::offset(double distance)
{
    // Below three vertices there is no outline to grow; the shape stays as it is.
    if (count() < 3) {
        return;
    }

    const QList<QPointF> points = enuPolygon();
    const qsizetype n = points.size();
    QList<QLineF> edges;
    edges.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Edge i runs from vertex i to the next one, and the modulo closes the outline.
        edges.append(OBKShapeGeometry::offsetSegment(points.at(i), points.at((i + 1) % n), distance));
    }

    const QGeoCoordinate origin = vertexCoordinate(0);
    QList<QGeoCoordinate> newVertices;
    newVertices.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // New corner i is where the shifted edges before and after vertex i meet; for vertex 0 of
        // a square these are edges 3 and 0. The edges count as endless lines, so a meeting point
        // beyond their ends is accepted.
        const QLineF &previous = edges.at(i == 0 ? n - 1 : i - 1);
        QPointF corner;
        // Parallel neighbours, such as those around a vertex on a straight side, and edges of zero
        // length have no corner. The whole offset is then given up, with the old vertices still in
        // place.
        if (previous.intersects(edges.at(i), &corner) == QLineF::NoIntersection || edges.at(i).isNull()
            || previous.isNull()) {
            qCWarning(OBKMapPolygonLog) << "Intersection failed";
            return;
        }
        newVertices.append(OBKShapeGeometry::fromEnu(corner, origin));
    }

    _replaceVertices(newVertices);
}

bool OBKMapPolygon::loadKMLOrSHPFile(const QString &file)
{
    QList<QGeoCoordinate> polygon;
    if (!OBKShapeGeometry::loadFirstShape(file, true, tr("No polygons found in file"), polygon)) {
        return false;
    }
    // Reached only after the file has been read into the local list, so a failed import leaves the
    // polygon as it was.
    _replaceVertices(polygon);
    return true;
}

QDomElement OBKMapPolygon::kmlPolygonElement(KMLDomDocument &domDocument) const
{
    QDomElement polygonElement = domDocument.createElement(QStringLiteral("Polygon"));
    domDocument.appendTextElement(polygonElement, QStringLiteral("altitudeMode"), QStringLiteral("clampToGround"));

    QDomElement outerBoundary = domDocument.createElement(QStringLiteral("outerBoundaryIs"));
    QDomElement linearRing = domDocument.createElement(QStringLiteral("LinearRing"));
    outerBoundary.appendChild(linearRing);
    polygonElement.appendChild(outerBoundary);

    QString coordinates;
    // One line of text per vertex, plus the repeated first one: a triangle writes four lines.
    for (const QVariant &vertex : _path) {
        coordinates += KMLDomDocument::coordinateText(vertex.value<QGeoCoordinate>()) + QLatin1Char('\n');
    }
    // KML rings repeat their first vertex; an empty polygon has nothing to close.
    if (!_path.isEmpty()) {
        coordinates += KMLDomDocument::coordinateText(_path.first().value<QGeoCoordinate>()) + QLatin1Char('\n');
    }
    domDocument.appendTextElement(linearRing, QStringLiteral("coordinates"), coordinates);
    return polygonElement;
}
