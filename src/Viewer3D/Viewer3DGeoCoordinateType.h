#pragma once

#include <QtCore/QObject>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

// Converts a coordinate into the 3D view's local frame: metres east and north of gpsRef, and the
// coordinate's own altitude (not its height above gpsRef).
class Viewer3DGeoCoordinateType : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QGeoCoordinate gpsRef READ gpsRef WRITE setGpsRef NOTIFY gpsRefChanged)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QVector3D localCoordinate READ localCoordinate NOTIFY localCoordinateChanged)

public:
    explicit Viewer3DGeoCoordinateType(QObject *parent = nullptr);

    QGeoCoordinate gpsRef() const { return _gpsRef; }
    QGeoCoordinate coordinate() const { return _coordinate; }
    QVector3D localCoordinate() const { return _localCoordinate; }
    void setGpsRef(const QGeoCoordinate &gpsRef);
    void setCoordinate(const QGeoCoordinate &coordinate);

signals:
    void gpsRefChanged();
    void coordinateChanged();
    void localCoordinateChanged();

private:
    void _update();

    QGeoCoordinate _gpsRef;
    QGeoCoordinate _coordinate;
    QVector3D _localCoordinate;
};
