/*
 * Keeps a local position in step with a coordinate and a reference: either setter recomputes it
 * through _update, which announces the local position only if it differs.
 */
#include "Viewer3DGeoCoordinateType.h"

#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cmath>

OBK_LOGGING_CATEGORY(Viewer3DGeoCoordinateTypeLog, "Viewer3d.Viewer3DGeoCoordinateType")

Viewer3DGeoCoordinateType::Viewer3DGeoCoordinateType(QObject *parent)
    : QObject(parent)
{
}

void Viewer3DGeoCoordinateType::setGpsRef(const QGeoCoordinate &gpsRef)
{
    if (gpsRef == _gpsRef) {
        return;
    }
    _gpsRef = gpsRef;
    qCDebug(Viewer3DGeoCoordinateTypeLog) << "GPS ref set to" << gpsRef;
    // Recomputed before the signal, so that a gpsRefChanged handler already reads the matching
    // local position.
    _update();
    emit gpsRefChanged();
}

void Viewer3DGeoCoordinateType::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _coordinate) {
        return;
    }
    _coordinate = coordinate;
    _update();
    emit coordinateChanged();
}

void Viewer3DGeoCoordinateType::_update()
{
    // Only east and north are taken from the conversion, and it gives nothing at all when either
    // side lacks an altitude: both are flattened to the ground for it.
    QGeoCoordinate point(_coordinate.latitude(), _coordinate.longitude(), 0.0);
    QGeoCoordinate origin(_gpsRef.latitude(), _gpsRef.longitude(), 0.0);
    const QVector3D enu = OBKGeo::convertGeodeticToEnu(point, origin);
    const double altitude = _coordinate.altitude();
    // The altitude bypasses the conversion: a coordinate at 35 m gives z = 35 even with the
    // reference at 500 m, and one without an altitude (NaN) gives z = 0.
    const QVector3D local(enu.x(), enu.y(), std::isfinite(altitude) ? float(altitude) : 0.0f);
    if (local == _localCoordinate) {
        return;
    }
    _localCoordinate = local;
    emit localCoordinateChanged();
}

static void obkRegisterViewer3DGeoCoordinateTypeQmlType()
{
    qmlRegisterType<Viewer3DGeoCoordinateType>("OBK", 1, 0, "Viewer3DGeoCoordinateType");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DGeoCoordinateTypeQmlType)
