#pragma once

#include "QmlObjectListModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class QJsonObject;
class QLoggingCategory;

// What an editable polygon and an editable polyline share: the vertices kept
// twice (a plain list for drawing, one OBKQGeoCoordinate per vertex in the path
// model for the editor's handles), the editing flags, vertex selection and the
// plan-file form of the vertices.
class OBKMapPathShape : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY pathChanged)
    Q_PROPERTY(QVariantList dragPath READ path NOTIFY dragPathChanged)
    Q_PROPERTY(QmlObjectListModel *pathModel READ pathModel CONSTANT)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool vertexDrag READ vertexDrag WRITE setVertexDrag NOTIFY vertexDragChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY isValidChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool traceMode READ traceMode WRITE setTraceMode NOTIFY traceModeChanged)
    Q_PROPERTY(int selectedVertex READ selectedVertex WRITE selectVertex NOTIFY selectedVertexChanged)

public:
    struct Shape
    {
        const char *className;  // in warnings
        const char *noun;       // "Polygon" or "Polyline", in warnings
        const char *jsonKey;    // the key of the vertex array in a plan
        int minimumValidCount;  // vertices of a valid shape
        const QLoggingCategory &(*logCategory)(); // the shape's own category, for its warnings
        bool countInVertexWarning; // the polygon's bad-vertex warning names index and count
    };

    ~OBKMapPathShape() override;

    virtual void clear() = 0;
    Q_INVOKABLE QGeoCoordinate vertexCoordinate(int vertex) const;
    Q_INVOKABLE void beginReset();
    Q_INVOKABLE void endReset();

    QList<QGeoCoordinate> coordinateList() const;

    void saveToJson(QJsonObject &json);
    // On failure the shape keeps what it held: a bad plan never destroys a shape.
    bool loadFromJson(const QJsonObject &json, bool required, QString &errorString);

    int count() const { return static_cast<int>(_path.size()); }
    QVariantList path() const { return _path; }
    QmlObjectListModel *pathModel() { return &_pathModel; }
    bool dirty() const { return _dirty; }
    bool vertexDrag() const { return _vertexDrag; }
    bool interactive() const { return _interactive; }
    bool isValid() const { return _pathModel.count() >= _shape.minimumValidCount; }
    bool empty() const { return _pathModel.count() == 0; }
    bool traceMode() const { return _traceMode; }
    int selectedVertex() const { return _selectedVertex; }

    void setDirty(bool dirty);
    void setVertexDrag(bool vertexDrag);
    void setInteractive(bool interactive);
    void setTraceMode(bool traceMode);
    void selectVertex(int index);

signals:
    void countChanged(int count);
    void pathChanged();
    void dragPathChanged();
    void dirtyChanged(bool dirty);
    void cleared();
    void vertexDragChanged(bool vertexDrag);
    void interactiveChanged(bool interactive);
    void isValidChanged();
    void isEmptyChanged();
    void traceModeChanged(bool traceMode);
    void selectedVertexChanged(int index);

protected:
    OBKMapPathShape(const Shape &shape, QObject *parent);

    // Vertex handles report dirtiness to the path model by call, not by a connection each.
    QObject *_newVertexObject(const QGeoCoordinate &coordinate);
    bool _validIndex(int vertexIndex, const char *caller) const;
    // Appends one vertex to the path and the model, without a path signal.
    void _addVertex(const QGeoCoordinate &coordinate);
    // Appends the vertices in one model reset.
    void _appendVerticesToModel(const QList<QGeoCoordinate> &coordinates);
    // Moves a vertex in the path and its handle, without a signal.
    void _moveVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    // Inserts a vertex in the path and the model, without a signal.
    void _insertVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    // Removes a vertex and keeps the selection on the same vertex, without a path signal.
    void _removeVertexAt(int vertexIndex);
    // Runs notify once on the next pass of the event loop however often asked before.
    void _requestPathNotification(std::function<void()> notify);

    QVariantList _path;
    QmlObjectListModel _pathModel;

protected:
    // For the model slots of each shape: a dirty path model makes the shape dirty, a clean one does not clean it.
    void _pathModelDirtyChanged(bool dirty);

private:
    const Shape _shape;
    bool _dirty = false;
    bool _vertexDrag = false;
    bool _interactive = false;
    bool _traceMode = false;
    int _selectedVertex = -1;
    bool _pathSignalPending = false;
};
