#pragma once

#include "QmlObjectListModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariantList>
#include <QtGui/QPolygonF>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class KMLDomDocument;
class QDomElement;
class QJsonObject;

// An editable closed polygon of coordinates (fence areas, survey and structure
// outlines). The vertices live twice: a plain list for drawing (path) and one
// OBKQGeoCoordinate per vertex in pathModel for the editor's drag handles.
// Edits made many times in a row (drags, centre moves) announce themselves once
// per pass of the event loop.
class OBKMapPolygon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY pathChanged)
    Q_PROPERTY(QVariantList dragPath READ path NOTIFY dragPathChanged)
    Q_PROPERTY(double area READ area NOTIFY pathChanged)
    Q_PROPERTY(QmlObjectListModel *pathModel READ pathModel CONSTANT)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(QGeoCoordinate dragCenter READ center NOTIFY dragCenterChanged)
    Q_PROPERTY(bool centerDrag READ centerDrag WRITE setCenterDrag NOTIFY centerDragChanged)
    Q_PROPERTY(bool vertexDrag READ vertexDrag WRITE setVertexDrag NOTIFY vertexDragChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY isValidChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool traceMode READ traceMode WRITE setTraceMode NOTIFY traceModeChanged)
    Q_PROPERTY(bool showAltColor READ showAltColor WRITE setShowAltColor NOTIFY showAltColorChanged)
    Q_PROPERTY(int selectedVertex READ selectedVertex WRITE selectVertex NOTIFY selectedVertexChanged)

public:
    explicit OBKMapPolygon(QObject *parent = nullptr);
    OBKMapPolygon(const OBKMapPolygon &other, QObject *parent = nullptr);
    const OBKMapPolygon &operator=(const OBKMapPolygon &other);

    Q_INVOKABLE void clear();
    Q_INVOKABLE void appendVertex(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeVertex(int vertexIndex);
    Q_INVOKABLE void appendVertices(const QVariantList &varCoords);
    Q_INVOKABLE void adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void splitPolygonSegment(int vertexIndex);
    Q_INVOKABLE bool containsCoordinate(const QGeoCoordinate &coordinate) const;
    Q_INVOKABLE void offset(double distance);
    Q_INVOKABLE bool loadKMLOrSHPFile(const QString &file);
    Q_INVOKABLE QGeoCoordinate vertexCoordinate(int vertex) const;
    Q_INVOKABLE void verifyClockwiseWinding();
    Q_INVOKABLE void beginReset();
    Q_INVOKABLE void endReset();

    void appendVertices(const QList<QGeoCoordinate> &coordinates);
    void setPath(const QList<QGeoCoordinate> &path);
    QList<QGeoCoordinate> coordinateList() const;
    // Points (east, -north) in metres around vertex 0; empty below 3 vertices.
    QPolygonF planarPolygon() const;
    // Points (east, north) in metres around vertex 0, one per vertex.
    QList<QPointF> enuPolygon() const;
    QDomElement kmlPolygonElement(KMLDomDocument &domDocument) const;

    void saveToJson(QJsonObject &json);
    // On failure the polygon keeps what it held: a bad plan never destroys a shape.
    bool loadFromJson(const QJsonObject &json, bool required, QString &errorString);

    int count() const { return static_cast<int>(_path.size()); }
    QVariantList path() const { return _path; }
    double area() const;
    QmlObjectListModel *pathModel() { return &_pathModel; }
    bool dirty() const { return _dirty; }
    QGeoCoordinate center() const { return _center; }
    bool centerDrag() const { return _centerDrag; }
    bool vertexDrag() const { return _vertexDrag; }
    bool interactive() const { return _interactive; }
    bool isValid() const { return _pathModel.count() >= 3; }
    bool empty() const { return _pathModel.count() == 0; }
    bool traceMode() const { return _traceMode; }
    bool showAltColor() const { return _showAltColor; }
    int selectedVertex() const { return _selectedVertex; }

    void setDirty(bool dirty);
    void setCenter(const QGeoCoordinate &newCenter);
    void setCenterDrag(bool centerDrag);
    void setVertexDrag(bool vertexDrag);
    void setInteractive(bool interactive);
    void setTraceMode(bool traceMode);
    void setShowAltColor(bool showAltColor);
    void selectVertex(int index);

signals:
    void countChanged(int count);
    void pathChanged();
    void dragPathChanged();
    void dirtyChanged(bool dirty);
    void cleared();
    void centerChanged(QGeoCoordinate center);
    void dragCenterChanged(QGeoCoordinate center);
    void centerDragChanged(bool centerDrag);
    void vertexDragChanged(bool vertexDrag);
    void interactiveChanged(bool interactive);
    void isValidChanged();
    void isEmptyChanged();
    void traceModeChanged(bool traceMode);
    void showAltColorChanged(bool showAltColor);
    void selectedVertexChanged(int index);

protected:
    // Sets the flag without touching the vertices (used by shapes that add
    // their own properties).
    void markDirty();

private slots:
    void _polygonModelCountChanged(int count);
    void _polygonModelDirtyChanged(bool dirty);
    void _updateCenter();

private:
    void _init();
    void _emitPathSignal();
    void _requestPathNotification(std::function<void()> notify);
    QObject *_newVertexObject(const QGeoCoordinate &coordinate);
    void _replaceVertices(const QList<QGeoCoordinate> &coordinates);
    bool _validIndex(int vertexIndex, const char *caller) const;

    QVariantList _path;
    QmlObjectListModel _pathModel;
    bool _dirty = false;
    QGeoCoordinate _center;
    bool _centerDrag = false;
    bool _vertexDrag = false;
    bool _interactive = false;
    bool _traceMode = false;
    bool _showAltColor = false;
    int _selectedVertex = -1;
    bool _suppressCenterUpdate = false;
    bool _pathSignalPending = false;
};
