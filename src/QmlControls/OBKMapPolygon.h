#pragma once

#include "OBKMapPathShape.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariantList>
#include <QtGui/QPolygonF>
#include <QtPositioning/QGeoCoordinate>

class KMLDomDocument;
class QDomElement;
class QJsonObject;

// An editable closed polygon of coordinates (fence areas, survey and structure
// outlines). The vertices live twice: a plain list for drawing (path) and one
// OBKQGeoCoordinate per vertex in pathModel for the editor's drag handles.
// Edits made many times in a row (drags, centre moves) announce themselves once
// per pass of the event loop.
class OBKMapPolygon : public OBKMapPathShape
{
    Q_OBJECT
    Q_PROPERTY(double area READ area NOTIFY pathChanged)
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(QGeoCoordinate dragCenter READ center NOTIFY dragCenterChanged)
    Q_PROPERTY(bool centerDrag READ centerDrag WRITE setCenterDrag NOTIFY centerDragChanged)
    Q_PROPERTY(bool showAltColor READ showAltColor WRITE setShowAltColor NOTIFY showAltColorChanged)

public:
    explicit OBKMapPolygon(QObject *parent = nullptr);
    OBKMapPolygon(const OBKMapPolygon &other, QObject *parent = nullptr);
    const OBKMapPolygon &operator=(const OBKMapPolygon &other);

    Q_INVOKABLE void clear() override;
    Q_INVOKABLE void appendVertex(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeVertex(int vertexIndex);
    Q_INVOKABLE void appendVertices(const QVariantList &varCoords);
    Q_INVOKABLE void adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void splitPolygonSegment(int vertexIndex);
    Q_INVOKABLE bool containsCoordinate(const QGeoCoordinate &coordinate) const;
    Q_INVOKABLE void offset(double distance);
    Q_INVOKABLE bool loadKMLOrSHPFile(const QString &file);
    Q_INVOKABLE void verifyClockwiseWinding();

    void appendVertices(const QList<QGeoCoordinate> &coordinates);
    void setPath(const QList<QGeoCoordinate> &path);
    // Points (east, -north) in metres around vertex 0; empty below 3 vertices.
    QPolygonF planarPolygon() const;
    // Points (east, north) in metres around vertex 0, one per vertex.
    QList<QPointF> enuPolygon() const;
    QDomElement kmlPolygonElement(KMLDomDocument &domDocument) const;

    double area() const;
    QGeoCoordinate center() const { return _center; }
    bool centerDrag() const { return _centerDrag; }
    bool showAltColor() const { return _showAltColor; }

    void setCenter(const QGeoCoordinate &newCenter);
    void setCenterDrag(bool centerDrag);
    void setShowAltColor(bool showAltColor);

signals:
    void centerChanged(QGeoCoordinate center);
    void dragCenterChanged(QGeoCoordinate center);
    void centerDragChanged(bool centerDrag);
    void showAltColorChanged(bool showAltColor);

protected:
    // Sets the flag without touching the vertices (used by shapes that add
    // their own properties).
    void markDirty();

private slots:
    void _polygonModelCountChanged(int count);
    void _polygonModelDirtyChanged(bool dirty);
    void _updateCenter();

private:
    void _emitPathSignal();
    void _replaceVertices(const QList<QGeoCoordinate> &coordinates);

    QGeoCoordinate _center;
    bool _centerDrag = false;
    bool _showAltColor = false;
    bool _suppressCenterUpdate = false;
};
