#pragma once

#include <QtCore/QMetaType>

// The tile range of an area at one zoom level, or counts summed over levels.
struct OBKTileSet
{
    int tileX0 = 0;
    int tileX1 = 0;
    int tileY0 = 0;
    int tileY1 = 0;
    quint64 tileCount = 0;
    quint64 tileSize = 0;
};
Q_DECLARE_METATYPE(OBKTileSet)
