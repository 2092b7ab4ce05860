#include "OBKMapPolyline.h"

#include "OBKQGeoCoordinate.h"
#include "OBKShapeGeometry.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonObject>
#include <QtCore/QLineF>
#include <QtCore/QTimer>

OBK_LOGGING_CATEGORY(OBKMapPolylineLog, "QMLControls.OBKMapPolyline")

namespace {
const QString kPolylineKey = QStringLiteral("polyline");
}

OBKMapPolyline::OBKMapPolyline()
    : QObject(nullptr)
{
    _init();
}

OBKMapPolyline::OBKMapPolyline(const OBKMapPolyline &other)
    : QObject(nullptr)
{
    *this = other;
    _init();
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

void OBKMapPolyline::_init()
{
    connect(&_pathModel, &QmlObjectListModel::dirtyChanged, this, &OBKMapPolyline::_polylineModelDirtyChanged);
    connect(&_pathModel, &QmlObjectListModel::countChanged, this, &OBKMapPolyline::_polylineModelCountChanged);
    connect(&_pathModel, &QmlObjectListModel::modelReset, this, &OBKMapPolyline::pathChanged);
    connect(this, &OBKMapPolyline::countChanged, this, &OBKMapPolyline::isValidChanged);
    connect(this, &OBKMapPolyline::countChanged, this, &OBKMapPolyline::isEmptyChanged);
}

QObject *OBKMapPolyline::_newVertexObject(const QGeoCoordinate &coordinate)
{
    return new OBKQGeoCoordinate(coordinate, this);
}

bool OBKMapPolyline::_validIndex(int vertexIndex, const char *caller) const
{
    if (vertexIndex >= 0 && vertexIndex < count()) {
        return true;
    }
    qCWarning(OBKMapPolylineLog) << caller << "bad vertexIndex:count" << vertexIndex << count();
    return false;
}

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
    _path.append(QVariant::fromValue(coordinate));
    _pathModel.append(_newVertexObject(coordinate));
    emit pathChanged();
}

void OBKMapPolyline::appendVertices(const QList<QGeoCoordinate> &coordinates)
{
    _pathModel.beginResetModel();
    QList<QObject *> objects;
    objects.reserve(coordinates.size());
    for (const QGeoCoordinate &coordinate : coordinates) {
        objects.append(_newVertexObject(coordinate));
        _path.append(QVariant::fromValue(coordinate));
    }
    _pathModel.append(objects);
    _pathModel.endResetModel();
    emit pathChanged();
}

void OBKMapPolyline::removeVertex(int vertexIndex)
{
    if (vertexIndex < 0 || vertexIndex > count() - 1) {
        qCWarning(OBKMapPolylineLog) << "Call to removeVertex with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    if (count() < 3) {
        return;
    }
    if (QObject *vertex = _pathModel.removeAt(vertexIndex)) {
        vertex->deleteLater();
    }
    if (vertexIndex == _selectedVertex) {
        selectVertex(-1);
    } else if (vertexIndex < _selectedVertex) {
        selectVertex(_selectedVertex - 1);
    }
    _path.removeAt(vertexIndex);
    emit pathChanged();
}

void OBKMapPolyline::adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    if (!_validIndex(vertexIndex, "adjustVertex")) {
        return;
    }
    _path[vertexIndex] = QVariant::fromValue(coordinate);
    if (auto *vertex = _pathModel.value<OBKQGeoCoordinate *>(vertexIndex)) {
        vertex->setCoordinate(coordinate);
    }
    // Drags adjust on every mouse move: one announcement per pass of the event loop.
    if (!_pathSignalPending) {
        _pathSignalPending = true;
        const bool drag = _vertexDrag;
        QTimer::singleShot(0, this, [this, drag]() {
            _pathSignalPending = false;
            if (drag) {
                emit dragPathChanged();
            } else {
                emit pathChanged();
            }
        });
    }
    setDirty(true);
}

void OBKMapPolyline::splitSegment(int vertexIndex)
{
    const int nextIndex = vertexIndex + 1;
    if (vertexIndex < 0 || nextIndex > count() - 1) {
        return;
    }
    const QGeoCoordinate newVertex = OBKShapeGeometry::midpoint(vertexCoordinate(vertexIndex), vertexCoordinate(nextIndex));
    _pathModel.insert(nextIndex, _newVertexObject(newVertex));
    _path.insert(nextIndex, QVariant::fromValue(newVertex));
    emit pathChanged();
}

QGeoCoordinate OBKMapPolyline::vertexCoordinate(int vertex) const
{
    if (vertex >= 0 && vertex < count()) {
        return _path.at(vertex).value<QGeoCoordinate>();
    }
    qCWarning(OBKMapPolylineLog) << "OBKMapPolyline::vertexCoordinate bad vertex requested";
    return QGeoCoordinate();
}

QList<QGeoCoordinate> OBKMapPolyline::coordinateList() const
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(_path.size());
    for (const QVariant &vertex : _path) {
        coordinates.append(vertex.value<QGeoCoordinate>());
    }
    return coordinates;
}

void OBKMapPolyline::beginReset()
{
    _pathModel.beginResetModel();
}

void OBKMapPolyline::endReset()
{
    _pathModel.endResetModel();
}

void OBKMapPolyline::selectVertex(int index)
{
    if (index == _selectedVertex) {
        return;
    }
    if (index < -1 || index >= count()) {
        qCWarning(OBKMapPolylineLog).noquote()
            << QStringLiteral("OBKMapPolyline: Selected vertex index (%1) is out of bounds! "
                              "Polyline vertices indexes range is [%2..%3].")
                   .arg(index)
                   .arg(0)
                   .arg(count() - 1);
        index = -1;
    }
    _selectedVertex = index;
    emit selectedVertexChanged(index);
}

void OBKMapPolyline::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    _dirty = dirty;
    if (!dirty) {
        _pathModel.setDirty(false);
    }
    emit dirtyChanged(dirty);
}

void OBKMapPolyline::setInteractive(bool interactive)
{
    if (interactive != _interactive) {
        _interactive = interactive;
        emit interactiveChanged(interactive);
    }
}

void OBKMapPolyline::setVertexDrag(bool vertexDrag)
{
    if (vertexDrag == _vertexDrag) {
        return;
    }
    _vertexDrag = vertexDrag;
    if (!vertexDrag) {
        emit pathChanged();
    }
    emit vertexDragChanged(vertexDrag);
}

void OBKMapPolyline::setTraceMode(bool traceMode)
{
    if (traceMode != _traceMode) {
        _traceMode = traceMode;
        emit traceModeChanged(traceMode);
    }
}

void OBKMapPolyline::_polylineModelCountChanged(int count)
{
    emit countChanged(count);
}

void OBKMapPolyline::_polylineModelDirtyChanged(bool dirty)
{
    if (dirty) {
        setDirty(true);
    }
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
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        segments.append(OBKShapeGeometry::offsetSegment(points.at(i), points.at(i + 1), distance));
    }

    QList<QPointF> offsetPoints{segments.first().p1()};
    for (qsizetype i = 1; i < segments.size(); ++i) {
        QPointF corner;
        const bool single = !segments.at(i - 1).isNull() && !segments.at(i).isNull()
                            && segments.at(i - 1).intersects(segments.at(i), &corner) != QLineF::NoIntersection;
        offsetPoints.append(single ? corner : segments.at(i).p2());
    }
    offsetPoints.append(segments.last().p2());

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
    beginReset();
    clear();
    appendVertices(line);
    endReset();
    return true;
}

void OBKMapPolyline::saveToJson(QJsonObject &json)
{
    QJsonValue value;
    GeoJsonHelper::saveGeoCoordinateArray(_path, value);
    json.insert(kPolylineKey, value);
    setDirty(false);
}

bool OBKMapPolyline::loadFromJson(const QJsonObject &json, bool, QString &errorString)
{
    errorString.clear();
    if (!JsonParsing::validateRequiredKeys(json, {kPolylineKey}, errorString)) {
        return false;
    }
    QVariantList path;
    if (!GeoJsonHelper::loadGeoCoordinateArray(json.value(kPolylineKey), false, path, errorString)) {
        return false;
    }

    clear();
    for (const QVariant &vertex : path) {
        _path.append(vertex);
        _pathModel.append(_newVertexObject(vertex.value<QGeoCoordinate>()));
    }
    setDirty(false);
    emit pathChanged();
    return true;
}
