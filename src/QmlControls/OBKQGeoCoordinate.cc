#include "OBKQGeoCoordinate.h"

#include "ObjectItemModelBase.h"

#include <QtQml/QJSEngine>

OBKQGeoCoordinate::OBKQGeoCoordinate(const QGeoCoordinate &coordinate, QObject *parent)
    : QObject(parent)
    , _coordinate(coordinate)
{
    // The QML engine never deletes an object that has a parent; only an orphan needs
    // the explicit mark, which costs an allocation per object on large boundaries.
    if (!parent) {
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    }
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
        // First, as a connection made on insertion would have been.
        if (_reportingModel) {
            _reportingModel->reportChildDirty(dirty);
        }
        emit dirtyChanged(dirty);
    }
}
