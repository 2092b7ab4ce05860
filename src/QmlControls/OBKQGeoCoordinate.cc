#include "OBKQGeoCoordinate.h"

#include <QtQml/QJSEngine>

OBKQGeoCoordinate::OBKQGeoCoordinate(const QGeoCoordinate &coordinate, QObject *parent)
    : QObject(parent)
    , _coordinate(coordinate)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void OBKQGeoCoordinate::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _coordinate) {
        return;
    }
    _coordinate = coordinate;
    emit coordinateChanged(coordinate);
    setDirty(true);
}

void OBKQGeoCoordinate::setDirty(bool dirty)
{
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}
