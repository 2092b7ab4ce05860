/*
 * Adds an inclusion flag to the map circle and ties it to the circle's dirty state. The
 * constructors write the flag directly and connect afterwards, so a new or copied circle starts
 * out not dirty.
 */
#include "OBKFenceCircle.h"

OBKFenceCircle::OBKFenceCircle()
    : OBKMapCircle(nullptr)
{
    _init();
}

OBKFenceCircle::OBKFenceCircle(const QGeoCoordinate &center, double radius, bool inclusion, QObject *parent)
    : OBKMapCircle(center, radius, parent)
    , _inclusion(inclusion)
{
    _init();
}

OBKFenceCircle::OBKFenceCircle(const OBKFenceCircle &other, QObject *parent)
    : OBKMapCircle(other, parent)
    , _inclusion(other._inclusion)
{
    _init();
}

const OBKFenceCircle &OBKFenceCircle::operator=(const OBKFenceCircle &other)
{
    OBKMapCircle::operator=(other);
    // Goes through the setter so that bindings hear of a changed flag.
    setInclusion(other._inclusion);
    return *this;
}

void OBKFenceCircle::_init()
{
    connect(this, &OBKFenceCircle::inclusionChanged, this, &OBKFenceCircle::_setDirty);
}

void OBKFenceCircle::setInclusion(bool inclusion)
{
    if (inclusion != _inclusion) {
        _inclusion = inclusion;
        emit inclusionChanged(inclusion);
    }
}
