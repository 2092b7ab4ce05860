#pragma once

#include "OBKMapPathShape.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtPositioning/QGeoCoordinate>

// An editable open line of coordinates (the centre line of a corridor survey).
// Like the polygon it keeps a plain path for drawing and one OBKQGeoCoordinate
// per vertex for the editor's handles; unlike it, most edits announce at once.
class OBKMapPolyline : public OBKMapPathShape
{
    Q_OBJECT

public:
    OBKMapPolyline();
    OBKMapPolyline(const OBKMapPolyline &other);
    const OBKMapPolyline &operator=(const OBKMapPolyline &other);

    Q_INVOKABLE void clear() override;
    Q_INVOKABLE void appendVertex(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeVertex(int vertexIndex);
    Q_INVOKABLE void appendVertices(const QList<QGeoCoordinate> &coordinates);
    Q_INVOKABLE void adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void splitSegment(int vertexIndex);
    Q_INVOKABLE bool loadKMLOrSHPFile(const QString &file);

    // (east, north) metres around vertex 0, one point per vertex.
    QList<QPointF> enuPolyline() const;
    // A parallel line distance metres to the left when walking first to last
    // (negative: to the right); the polyline itself is untouched.
    QList<QGeoCoordinate> offsetPolyline(double distance) const;

private slots:
    void _polylineModelCountChanged(int count);
    void _polylineModelDirtyChanged(bool dirty);
};
