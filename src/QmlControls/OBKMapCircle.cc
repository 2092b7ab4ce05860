/*
 * Stores a circle's centre, radius and display flags, and announces changes to them. Edits of the
 * centre or the radius meet in _setDirty, which raises one flag that the owner lowers again with
 * setDirty(false). The constructors fill in their values before _init connects the signals, so a
 * newly built circle is not dirty.
 */
#include "OBKMapCircle.h"

#include "FactSystem/FactMetaData.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QJSEngine>
#include <QtQml/qqml.h>

namespace {
const QString kRadiusName = QStringLiteral("Radius");
}

OBKMapCircle::OBKMapCircle(QObject *parent)
    : QObject(parent)
{
    _init();
}

OBKMapCircle::OBKMapCircle(const OBKMapCircle &other, QObject *parent)
    : QObject(parent)
    , _center(other._center)
    , _showRotation(other._showRotation)
    , _clockwiseRotation(other._clockwiseRotation)
{
    // The copy gets its own radius fact with the same raw value; later edits of one circle do not
    // reach the other.
    _radius.setRawValue(other._radius.rawValue());
    _init();
}

OBKMapCircle::OBKMapCircle(const QGeoCoordinate &center, double radius, QObject *parent)
    : QObject(parent)
    , _center(center)
{
    _radius.setRawValue(radius);
    _init();
}

OBKMapCircle::~OBKMapCircle() = default;

const OBKMapCircle &OBKMapCircle::operator=(const OBKMapCircle &other)
{
    setCenter(other._center);
    _radius.setRawValue(other._radius.rawValue());
    // Assignment counts as an edit even when centre and radius were already equal.
    setDirty(true);
    return *this;
}

void OBKMapCircle::_init()
{
    // The radius is a member of this object, so the JavaScript engine must never try to delete it.
    QJSEngine::setObjectOwnership(&_radius, QJSEngine::CppOwnership);
    qDeleteAll(_metaDataMap);
    _metaDataMap = FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/OBKMapCircle.Facts.json"), this);
    _radius.setMetaData(_metaDataMap.value(kRadiusName), false);
    connect(this, &OBKMapCircle::centerChanged, this, &OBKMapCircle::_setDirty);
    connect(&_radius, &Fact::rawValueChanged, this, &OBKMapCircle::_setDirty);
}

// Only ever raises the flag, and signals just on the first edit after it was lowered.
void OBKMapCircle::_setDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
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
    // The new centre is stored first, so a dirtyChanged handler already reads it. The
    // centerChanged signal below reaches _setDirty again, which then finds the flag up and does
    // nothing.
    _setDirty();
    emit centerChanged(center);
}

void OBKMapCircle::setInteractive(bool interactive)
{
    // Like the two rotation flags below, this is display state and leaves the dirty flag alone.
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
