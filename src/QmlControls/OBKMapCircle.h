#pragma once

#include "FactSystem/Fact.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class FactMetaData;

// A circle on the map: a centre, a radius fact in metres and the display flags of a vehicle
// circling it (a loiter or an orbit). The circle stores and announces the flags.
class OBKMapCircle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(Fact *radius READ radius CONSTANT)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool showRotation READ showRotation WRITE setShowRotation NOTIFY showRotationChanged)
    Q_PROPERTY(bool clockwiseRotation READ clockwiseRotation WRITE setClockwiseRotation NOTIFY clockwiseRotationChanged)

public:
    explicit OBKMapCircle(QObject *parent = nullptr);
    OBKMapCircle(const OBKMapCircle &other, QObject *parent = nullptr);
    ~OBKMapCircle() override;
    const OBKMapCircle &operator=(const OBKMapCircle &other);

    bool dirty() const { return _dirty; }
    QGeoCoordinate center() const { return _center; }
    Fact *radius() { return &_radius; }
    const Fact *radius() const { return &_radius; }
    bool interactive() const { return _interactive; }
    bool showRotation() const { return _showRotation; }
    bool clockwiseRotation() const { return _clockwiseRotation; }

    void setDirty(bool dirty);
    // A new centre marks the circle dirty.
    void setCenter(const QGeoCoordinate &center);
    void setInteractive(bool interactive);
    void setShowRotation(bool showRotation);
    void setClockwiseRotation(bool clockwiseRotation);

signals:
    void dirtyChanged(bool dirty);
    void centerChanged(QGeoCoordinate center);
    void interactiveChanged(bool interactive);
    void showRotationChanged(bool showRotation);
    void clockwiseRotationChanged(bool clockwiseRotation);

protected slots:
    void _setDirty();

protected:
    // A radius fact named "Radius" holding the given raw value, before its metadata.
    OBKMapCircle(const QGeoCoordinate &center, double radius, QObject *parent);

private:
    void _init();

    bool _dirty = false;
    QGeoCoordinate _center;
    // Named and typed in every circle: a radius of 12.5 m stays 12.5 m.
    Fact _radius{-1, QStringLiteral("Radius"), FactMetaData::valueTypeDouble};
    bool _interactive = false;
    bool _showRotation = false;
    bool _clockwiseRotation = true;
    QMap<QString, FactMetaData *> _metaDataMap;
};
