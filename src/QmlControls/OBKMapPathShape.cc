/*
 * Keeps the vertices of an editable map shape in step between a list of coordinates and a model of
 * vertex objects, together with the flags, the selection and the JSON form that go with them. The
 * helpers that edit vertices change both stores and leave it to the derived shape to announce the
 * path. count() reads the list while isValid() and empty() read the model, so a change is complete
 * only when both are done. Bursts of edits share one queued notification, guarded by
 * _pathSignalPending.
 */
#include "OBKMapPathShape.h"

#include "OBKQGeoCoordinate.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

// Warnings go to the category of the shape that raises them ("QMLControls.OBKMapPolygon" ...).

OBKMapPathShape::OBKMapPathShape(const Shape &shape, QObject *parent)
    : QObject(parent)
    , _shape(shape)
{
    (void) connect(this, &OBKMapPathShape::countChanged, this, &OBKMapPathShape::isValidChanged);
    (void) connect(this, &OBKMapPathShape::countChanged, this, &OBKMapPathShape::isEmptyChanged);
}

OBKMapPathShape::~OBKMapPathShape() = default;

QObject *OBKMapPathShape::_newVertexObject(const QGeoCoordinate &coordinate)
{
    auto *vertex = new OBKQGeoCoordinate(coordinate, this);
    vertex->setReportingModel(&_pathModel);
    return vertex;
}

bool OBKMapPathShape::_validIndex(int vertexIndex, const char *caller) const
{
    if (vertexIndex >= 0 && vertexIndex < count()) {
        return true;
    }
    qCWarning(_shape.logCategory) << caller << "bad vertexIndex:count" << vertexIndex << count();
    return false;
}

// The list grows first, so count() already includes the vertex when the model signals its
// insertion.
void OBKMapPathShape::_addVertex(const QGeoCoordinate &coordinate)
{
    _path.append(QVariant::fromValue(coordinate));
    _pathModel.insertReporting(_pathModel.count(), {_newVertexObject(coordinate)});
}

void OBKMapPathShape::_appendVerticesToModel(const QList<QGeoCoordinate> &coordinates)
{
    _pathModel.beginResetModel();
    QList<QObject *> objects;
    objects.reserve(coordinates.size());
    _path.reserve(_path.size() + coordinates.size());
    for (const QGeoCoordinate &coordinate : coordinates) {
        objects.append(_newVertexObject(coordinate));
        _path.append(QVariant::fromValue(coordinate));
    }
    // All handles go in with one insertion, after _path is complete, so whoever reacts to the
    // model finds count() at its final value.
    _pathModel.insertReporting(_pathModel.count(), objects);
    _pathModel.endResetModel();
}

// Needs a valid index, since the list is accessed unchecked; the adjustVertex() methods call
// _validIndex() first.
void OBKMapPathShape::_moveVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    _path[vertexIndex] = QVariant::fromValue(coordinate);
    if (auto *vertex = _pathModel.value<OBKQGeoCoordinate *>(vertexIndex)) {
        vertex->setCoordinate(coordinate);
    }
}

void OBKMapPathShape::_insertVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    _pathModel.insertReporting(vertexIndex, {_newVertexObject(coordinate)});
    _path.insert(vertexIndex, QVariant::fromValue(coordinate));
}

void OBKMapPathShape::_removeVertexAt(int vertexIndex)
{
    if (QObject *vertex = _pathModel.removeAt(vertexIndex)) {
        if (auto *handle = qobject_cast<OBKQGeoCoordinate *>(vertex)) {
            // The handle lives on until the event loop deletes it. Detaching it here keeps a late
            // change from being reported to a model that no longer lists it.
            handle->setReportingModel(nullptr);
        }
        vertex->deleteLater();
    }
    // With vertex 3 selected, removing vertex 1 moves the selection to 2, and removing vertex 3
    // itself leaves nothing selected (-1).
    if (vertexIndex == _selectedVertex) {
        selectVertex(-1);
    } else if (vertexIndex < _selectedVertex) {
        selectVertex(_selectedVertex - 1);
    }
    _path.removeAt(vertexIndex);
}

// The first request of a pass decides what runs: while it waits, later callables are dropped.
void OBKMapPathShape::_requestPathNotification(std::function<void()> notify)
{
    if (_pathSignalPending) {
        return;
    }
    _pathSignalPending = true;
    // With this as the context object, the call is discarded if the shape is destroyed first.
    QTimer::singleShot(0, this, [this, notify = std::move(notify)]() {
        // Cleared before notify runs, so an edit made by a listener can queue another
        // notification.
        _pathSignalPending = false;
        notify();
    });
}

QGeoCoordinate OBKMapPathShape::vertexCoordinate(int vertex) const
{
    if (vertex >= 0 && vertex < count()) {
        return _path.at(vertex).value<QGeoCoordinate>();
    }
    if (_shape.countInVertexWarning) {
        qCWarning(_shape.logCategory).noquote()
            << QStringLiteral("%1::vertexCoordinate bad vertex requested:count %2 %3")
                   .arg(QLatin1String(_shape.className))
                   .arg(vertex)
                   .arg(count());
    } else {
        qCWarning(_shape.logCategory).noquote()
            << QStringLiteral("%1::vertexCoordinate bad vertex requested").arg(QLatin1String(_shape.className));
    }
    return QGeoCoordinate();
}

QList<QGeoCoordinate> OBKMapPathShape::coordinateList() const
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(_path.size());
    for (const QVariant &vertex : _path) {
        coordinates.append(vertex.value<QGeoCoordinate>());
    }
    return coordinates;
}

void OBKMapPathShape::beginReset()
{
    _pathModel.beginResetModel();
}

void OBKMapPathShape::endReset()
{
    _pathModel.endResetModel();
}

// -1 stands for no selection. An index outside the list warns and clears the selection: with 4
// vertices, 0 to 3 are accepted and 4 ends up as -1.
void OBKMapPathShape::selectVertex(int index)
{
    if (index == _selectedVertex) {
        return;
    }
    if (index < -1 || index >= count()) {
        qCWarning(_shape.logCategory).noquote()
            << QStringLiteral("%1: Selected vertex index (%2) is out of bounds! %3 vertices indexes range is [%4..%5].")
                   .arg(QLatin1String(_shape.className))
                   .arg(index)
                   .arg(QLatin1String(_shape.noun))
                   .arg(0)
                   .arg(count() - 1);
        index = -1;
    }
    _selectedVertex = index;
    emit selectedVertexChanged(index);
}

void OBKMapPathShape::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    _dirty = dirty;
    // Cleaning goes down to the model too. A model left dirty might have no change to report at
    // the next edit, and the shape would then stay clean.
    if (!dirty) {
        _pathModel.setDirty(false);
    }
    emit dirtyChanged(dirty);
}

void OBKMapPathShape::setVertexDrag(bool vertexDrag)
{
    if (vertexDrag == _vertexDrag) {
        return;
    }
    _vertexDrag = vertexDrag;
    // Moves made during the drag were announced as dragPathChanged, so listeners of pathChanged
    // catch up here.
    if (!vertexDrag) {
        emit pathChanged();
    }
    emit vertexDragChanged(vertexDrag);
}

void OBKMapPathShape::setInteractive(bool interactive)
{
    if (interactive != _interactive) {
        _interactive = interactive;
        emit interactiveChanged(interactive);
    }
}

void OBKMapPathShape::setTraceMode(bool traceMode)
{
    if (traceMode != _traceMode) {
        _traceMode = traceMode;
        emit traceModeChanged(traceMode);
    }
}

void OBKMapPathShape::_pathModelDirtyChanged(bool dirty)
{
    if (dirty) {
        setDirty(true);
    }
}

void OBKMapPathShape::saveToJson(QJsonObject &json)
{
    QJsonValue value;
    GeoJsonHelper::saveGeoCoordinateArray(_path, value);
    json.insert(QLatin1String(_shape.jsonKey), value);
    setDirty(false);
}

bool OBKMapPathShape::loadFromJson(const QJsonObject &json, bool, QString &errorString)
{
    errorString.clear();
    // The key is required whatever the caller says: a shape without vertices is
    // never saved without the key.
    const QString key = QLatin1String(_shape.jsonKey);
    if (!JsonParsing::validateRequiredKeys(json, {key}, errorString)) {
        return false;
    }
    // Parsed into a local list, so a bad array returns before clear() touches the shape.
    QVariantList path;
    if (!GeoJsonHelper::loadGeoCoordinateArray(json.value(key), false, path, errorString)) {
        return false;
    }

    clear();
    for (const QVariant &vertex : path) {
        _addVertex(vertex.value<QGeoCoordinate>());
    }
    // clear() has just set the flag; a freshly loaded shape matches its plan, so the reset must
    // come after it.
    setDirty(false);
    emit pathChanged();
    return true;
}
