#pragma once

#include <QtGui/QQuaternion>
#include <QtPositioning/QGeoCoordinate>

#include <cstdint>

// One camera trigger read from a flight log.
struct GeoTagData
{
    // Whole seconds of log time since the vehicle's boot.
    qint64 timestamp = 0;
    // Whole seconds since the epoch; 0 when the log gives no UTC time.
    qint64 timestampUTC = 0;
    int32_t imageSequence = 0;
    QGeoCoordinate coordinate;
    float groundDistance = 0.0F;
    QQuaternion attitude;
    int8_t captureResult = -1;
};
