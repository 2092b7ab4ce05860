/*
 * Supplies the defaults of a height query: the request methods just log that they are not
 * supported, and a subclass overrides those it can serve. _requestFailed is the shared failure
 * path; it reads _queryMode, which a subclass must therefore set before it starts a request.
 */
#include "TerrainQueryInterface.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <limits>

OBK_LOGGING_CATEGORY(TerrainQueryInterfaceLog, "Terrain.TerrainQueryInterface")

TerrainQueryInterface::TerrainQueryInterface(QObject *parent)
    : QObject(parent)
{
    qCDebug(TerrainQueryInterfaceLog) << this;
}

TerrainQueryInterface::~TerrainQueryInterface()
{
    qCDebug(TerrainQueryInterfaceLog) << this;
}

void TerrainQueryInterface::requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates)
{
    // The default emits no signal, not even a failure.
    Q_UNUSED(coordinates)
    qCWarning(TerrainQueryInterfaceLog) << "Not Supported";
}

void TerrainQueryInterface::requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    Q_UNUSED(fromCoord)
    Q_UNUSED(toCoord)
    qCWarning(TerrainQueryInterfaceLog) << "Not Supported";
}

void TerrainQueryInterface::requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord,
                                                 bool statsOnly)
{
    Q_UNUSED(swCoord)
    Q_UNUSED(neCoord)
    Q_UNUSED(statsOnly)
    qCWarning(TerrainQueryInterfaceLog) << "Not Supported";
}

void TerrainQueryInterface::_requestFailed()
{
    // NaN keeps the distances and height limits of a failed answer from passing for real zeros. It
    // compares unequal even to itself, so receivers should go by the success flag.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    switch (_queryMode) {
    case QueryModeCoordinates:
        emit coordinateHeightsReceived(false, {});
        break;
    case QueryModePath:
        emit pathHeightsReceived(false, nan, nan, {});
        break;
    case QueryModeCarpet:
        emit carpetHeightsReceived(false, nan, nan, {});
        break;
    // No request has set a mode, so there is no matching signal and the failure is only logged.
    case QueryModeNone:
        qCWarning(TerrainQueryInterfaceLog) << "Query Mode Not Supported";
        break;
    }
}
