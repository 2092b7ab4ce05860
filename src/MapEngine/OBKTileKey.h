#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QMetaType>

// One map tile as the map asks for it: which provider (map id) and where.
struct OBKTileKey
{
    int mapId = 0;
    int x = 0;
    int y = 0;
    int zoom = 0;

    friend bool operator==(const OBKTileKey &, const OBKTileKey &) = default;
};

inline size_t qHash(const OBKTileKey &spec, size_t seed = 0)
{
    return qHashMulti(seed, spec.mapId, spec.x, spec.y, spec.zoom);
}

Q_DECLARE_METATYPE(OBKTileKey)
