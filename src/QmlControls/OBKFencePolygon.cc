/*
 * Adds an inclusion flag to the map polygon and reports its changes as edits. The constructors
 * write the flag directly and connect afterwards, so setting it there raises nothing; later
 * changes go through setInclusion, whose signal leads to markDirty.
 */
#include "OBKFencePolygon.h"

OBKFencePolygon::OBKFencePolygon(bool inclusion, QObject *parent)
    : OBKMapPolygon(parent)
    , _inclusion(inclusion)
{
    _init();
}

OBKFencePolygon::OBKFencePolygon(const OBKFencePolygon &other, QObject *parent)
    : OBKMapPolygon(other, parent)
    , _inclusion(other._inclusion)
{
    _init();
}

const OBKFencePolygon &OBKFencePolygon::operator=(const OBKFencePolygon &other)
{
    OBKMapPolygon::operator=(other);
    // The setter emits only on a difference, so assigning an equal flag stays silent.
    setInclusion(other._inclusion);
    return *this;
}

void OBKFencePolygon::_init()
{
    connect(this, &OBKFencePolygon::inclusionChanged, this, &OBKFencePolygon::_setDirty);
}

// The vertices did not change: only the polygon's own flag goes up.
void OBKFencePolygon::_setDirty()
{
    markDirty();
}

void OBKFencePolygon::setInclusion(bool inclusion)
{
    if (inclusion != _inclusion) {
        _inclusion = inclusion;
        emit inclusionChanged(inclusion);
    }
}
