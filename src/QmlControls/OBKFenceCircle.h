#pragma once

#include "OBKMapCircle.h"

// A geofence circle: inclusion true keeps the vehicle inside, false outside.
// The fence manager hands lists of them around by value.
class OBKFenceCircle : public OBKMapCircle
{
    Q_OBJECT
    Q_PROPERTY(bool inclusion READ inclusion WRITE setInclusion NOTIFY inclusionChanged)

public:
    OBKFenceCircle();
    OBKFenceCircle(const QGeoCoordinate &center, double radius, bool inclusion, QObject *parent = nullptr);
    OBKFenceCircle(const OBKFenceCircle &other, QObject *parent = nullptr);
    const OBKFenceCircle &operator=(const OBKFenceCircle &other);

    bool inclusion() const { return _inclusion; }
    void setInclusion(bool inclusion);

signals:
    void inclusionChanged(bool inclusion);

private:
    void _init();

    bool _inclusion = true;
};

Q_DECLARE_METATYPE(OBKFenceCircle)
