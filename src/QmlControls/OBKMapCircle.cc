#include "OBKMapCircle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QJSEngine>
#include <QtQml/qqml.h>

OBKMapCircle::OBKMapCircle(QObject *parent)
    : QObject(parent)
{
    QJSEngine::setObjectOwnership(&_radius, QJSEngine::CppOwnership);
    (void) connect(&_radius, &Fact::rawValueChanged, this, &OBKMapCircle::_setDirty);
}

void OBKMapCircle::setDirty(bool dirty)
{
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void OBKMapCircle::setCenter(const QGeoCoordinate &center)
{
    if (center == _center) {
        return;
    }
    _center = center;
    setDirty(true);
    emit centerChanged(center);
}

void OBKMapCircle::setInteractive(bool interactive)
{
    if (interactive != _interactive) {
        _interactive = interactive;
        emit interactiveChanged(interactive);
    }
}

void OBKMapCircle::setShowRotation(bool showRotation)
{
    if (showRotation != _showRotation) {
        _showRotation = showRotation;
        emit showRotationChanged(showRotation);
    }
}

void OBKMapCircle::setClockwiseRotation(bool clockwiseRotation)
{
    if (clockwiseRotation != _clockwiseRotation) {
        _clockwiseRotation = clockwiseRotation;
        emit clockwiseRotationChanged(clockwiseRotation);
    }
}

// The map editor creates its own circles.
static void obkRegisterMapCircleQmlType()
{
    qmlRegisterType<OBKMapCircle>("OBK", 1, 0, "OBKMapCircle");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMapCircleQmlType)
