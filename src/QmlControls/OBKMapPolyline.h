#pragma once

#include "QmlObjectListModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

class QJsonObject;

// An editable open line of coordinates (the centre line of a corridor survey).
// Like the polygon it keeps a plain path for drawing and one OBKQGeoCoordinate
// per vertex for the editor's handles; unlike it, most edits announce at once.
class OBKMapPolyline : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY pathChanged)
    Q_PROPERTY(QVariantList dragPath READ path NOTIFY dragPathChanged)
    Q_PROPERTY(QmlObjectListModel *pathModel READ pathModel CONSTANT)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool vertexDrag READ vertexDrag WRITE setVertexDrag NOTIFY vertexDragChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY isValidChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool traceMode READ traceMode WRITE setTraceMode NOTIFY traceModeChanged)
    Q_PROPERTY(int selectedVertex READ selectedVertex WRITE selectVertex NOTIFY selectedVertexChanged)

public:
    OBKMapPolyline();
    OBKMapPolyline(const OBKMapPolyline &other);
    const OBKMapPolyline &operator=(const OBKMapPolyline &other);

    Q_INVOKABLE void clear();
    Q_INVOKABLE void appendVertex(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeVertex(int vertexIndex);
    Q_INVOKABLE void appendVertices(const QList<QGeoCoordinate> &coordinates);
    Q_INVOKABLE void adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void splitSegment(int vertexIndex);
    Q_INVOKABLE bool loadKMLOrSHPFile(const QString &file);
    Q_INVOKABLE void beginReset();
    Q_INVOKABLE void endReset();
    Q_INVOKABLE QGeoCoordinate vertexCoordinate(int vertex) const;

    QList<QGeoCoordinate> coordinateList() const;
    // (east, north) metres around vertex 0, one point per vertex.
    QList<QPointF> enuPolyline() const;
    // A parallel line distance metres to the left when walking first to last
    // (negative: to the right); the polyline itself is untouched.
    QList<QGeoCoordinate> offsetPolyline(double distance) const;

    void saveToJson(QJsonObject &json);
    // On failure the polyline keeps what it held.
    bool loadFromJson(const QJsonObject &json, bool required, QString &errorString);

    int count() const { return static_cast<int>(_path.size()); }
    QVariantList path() const { return _path; }
    QmlObjectListModel *pathModel() { return &_pathModel; }
    bool dirty() const { return _dirty; }
    bool interactive() const { return _interactive; }
    bool vertexDrag() const { return _vertexDrag; }
    bool isValid() const { return _pathModel.count() >= 2; }
    bool empty() const { return _pathModel.count() == 0; }
    bool traceMode() const { return _traceMode; }
    int selectedVertex() const { return _selectedVertex; }

    void setDirty(bool dirty);
    void setInteractive(bool interactive);
    void setVertexDrag(bool vertexDrag);
    void setTraceMode(bool traceMode);
    void selectVertex(int index);

signals:
    void countChanged(int count);
    void pathChanged();
    void dragPathChanged();
    void dirtyChanged(bool dirty);
    void cleared();
    void interactiveChanged(bool interactive);
    void vertexDragChanged(bool vertexDrag);
    void isValidChanged();
    void isEmptyChanged();
    void traceModeChanged(bool traceMode);
    void selectedVertexChanged(int index);

private slots:
    void _polylineModelCountChanged(int count);
    void _polylineModelDirtyChanged(bool dirty);

private:
    void _init();
    QObject *_newVertexObject(const QGeoCoordinate &coordinate);
    bool _validIndex(int vertexIndex, const char *caller) const;

    QVariantList _path;
    QmlObjectListModel _pathModel;
    bool _dirty = false;
    bool _interactive = false;
    bool _vertexDrag = false;
    bool _traceMode = false;
    int _selectedVertex = -1;
    bool _pathSignalPending = false;
};
