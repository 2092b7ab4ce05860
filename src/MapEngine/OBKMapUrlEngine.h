#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class MapProvider;
using SharedMapProvider = std::shared_ptr<const MapProvider>;

// Look-ups over the process-wide provider list. Map ids follow the list order
// and are stored in the tile cache, so the order is part of the file format.
namespace OBKMapUrlEngine {

const QList<SharedMapProvider> &providerList();

QString typeForMapId(int mapId);
// The type of the provider whose map id opens a tile hash; empty when none has it.
QString typeForHash(const QString &hash);
SharedMapProvider providerForMapId(int mapId);
SharedMapProvider providerForType(const QString &type);
int mapIdForType(const QString &type);
int tileHashMapId(const QString &type);
QString tileHash(const QString &type, int x, int y, int zoom);
QString tileHash(int mapId, int x, int y, int zoom);

// The origin ("scheme://host[:port]") of a tile service. The environment
// variable OBK_MAP_ORIGINS ("key=origin;key=origin") replaces the built-in one,
// so tests and sites without internet point providers at their own servers.
// "%1" in an origin is the provider's server number; the key "tiles" stands for
// every tile service not named itself.
QString origin(const QString &key, const QString &builtIn);

} // namespace OBKMapUrlEngine
