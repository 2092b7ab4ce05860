#pragma once

#include "OBKMapPolygon.h"

// A geofence polygon: inclusion true keeps the vehicle inside, false outside.
// The fence manager hands lists of them around by value.
class OBKFencePolygon : public OBKMapPolygon
{
    Q_OBJECT
    Q_PROPERTY(bool inclusion READ inclusion WRITE setInclusion NOTIFY inclusionChanged)

public:
    explicit OBKFencePolygon(bool inclusion = true, QObject *parent = nullptr);
    OBKFencePolygon(const OBKFencePolygon &other, QObject *parent = nullptr);
    const OBKFencePolygon &operator=(const OBKFencePolygon &other);

    bool inclusion() const { return _inclusion; }
    void setInclusion(bool inclusion);

signals:
    void inclusionChanged(bool inclusion);

private slots:
    void _setDirty();

private:
    void _init();

    bool _inclusion = true;
};

Q_DECLARE_METATYPE(OBKFencePolygon)
