#pragma once

#include <QtCore/QList>
#include <QtGui/QVector2D>
#include <QtPositioning/QGeoCoordinate>

// One building of an OpenStreetMap file: its outline (and hole) as geographic
// coordinates and as east/north metres from the map's reference.
struct BuildingRecord
{
    QList<QGeoCoordinate> outerCoordinates;
    QList<QGeoCoordinate> innerCoordinates;
    QList<QVector2D> outerPoints;
    QList<QVector2D> innerPoints;
    float maxX = -1000000.0f;
    float maxY = -1000000.0f;
    float minX = 1000000.0f;
    float minY = 1000000.0f;
    float height = 0.0f; // metres; 0 when not given
    float levels = 0.0f; // 0 when not given
};
