#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>

// The answer of a path query: heights from start to end and the spacing of their points.
struct TerrainPathHeightInfo {
    double distanceBetween = 0;
    double finalDistanceBetween = 0;
    QList<double> heights;
};
Q_DECLARE_METATYPE(TerrainPathHeightInfo)
