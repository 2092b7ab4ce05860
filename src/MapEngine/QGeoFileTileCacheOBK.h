#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <limits>

class MapProvider;
class OBKFetchTileTask;
class OBKMapTask;

// The map's side of the tile cache: where the cache lives, how much decoded
// memory the maps may hold, and how tiles are stored and asked for.
class QGeoFileTileCacheOBK
{
public:
    static constexpr quint64 kDefaultSet = std::numeric_limits<quint64>::max();

    static void storeTile(const QString &type, int x, int y, int zoom, const QByteArray &image, const QString &format);
    // `queued`, when given, sees the save task before it is queued (to hear of its error).
    static void storeTile(const QString &type, const QString &hash, const QByteArray &image, const QString &format,
                          quint64 set = kDefaultSet, const std::function<void(OBKMapTask *)> &queued = {});
    // A downloaded tile as the cache keeps it (elevation tiles serialised) and its format; "" and
    // `error` set when it is no tile of that provider.
    static QString tileForCache(const MapProvider &provider, QByteArray &image, QString &error);
    static OBKFetchTileTask *newFetchTileTask(const QString &type, int x, int y, int zoom);
    static bool removeDirectoryTree(const QString &path);

    // "mapping.cache.memory.size" when it is a non-zero number of bytes, else the Maps
    // setting in megabytes; clamped to 1 MiB ... 1 GiB.
    static quint32 memoryCacheBytes(const QVariant &parameter = QVariant());

    // Chosen once per process: the cache root and the database file ("" when no
    // folder could be made).
    static QString cacheRootDirectory();
    static QString databaseFilePath();

private:
    static void _chooseDirectories();
};
