#pragma once

#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtPositioning/QGeoCoordinate>

// A source of 3D map data: whether a map is loaded, the origin of its local
// frame and the region it covers.
class Viewer3DMapProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool mapLoaded READ mapLoaded NOTIFY mapChanged)

public:
    explicit Viewer3DMapProvider(QObject *parent = nullptr);
    ~Viewer3DMapProvider() override;

    virtual bool mapLoaded() const = 0;
    virtual QGeoCoordinate gpsRef() const = 0;
    // South-west corner, then north-east corner.
    virtual QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const = 0;

signals:
    void gpsRefChanged(const QGeoCoordinate &newGpsRef, bool isRefSet);
    void mapChanged();
};
