/*
 * Chooses where the tile cache lives, works out how much memory the maps may use, and turns tiles
 * into save and fetch tasks for the map engine. The directories are chosen once per process, on
 * the first call of either path getter, and kept in a static struct that removeDirectoryTree also
 * marks. Saving and fetching agree on a tile through its hash, and a downloaded tile passes
 * through tileForCache first to get its stored form and format.
 */
#include "QGeoFileTileCacheOBK.h"

#include "ElevationProvider.h"

#include "OBKCacheTile.h"
#include "OBKMapEngine.h"
#include "OBKMapTask.h"
#include "OBKMapUrlEngine.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/MapsSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <mutex>

OBK_LOGGING_CATEGORY(QGeoFileTileCacheOBKLog, "QtLocationPlugin.QGeoFileTileCacheOBK")

namespace {

constexpr quint32 kMinimumMemory = 1024u * 1024u;
constexpr quint32 kMaximumMemory = 1024u * 1024u * 1024u;
// Lies inside the two bounds above, so the final clamp in memoryCacheBytes leaves it unchanged.
constexpr quint32 kFallbackMemory = 3u * 1024u * 1024u;

// The paths are written only inside the call_once of _chooseDirectories, so the getters can read
// them afterwards without a lock. Both stay empty when no folder could be made.
struct CacheDirectories
{
    std::once_flag once;
    QString root;
    QString database;
    bool oldCacheFound = false;
};

CacheDirectories &cacheDirectories()
{
    static CacheDirectories dirs;
    return dirs;
}

bool makePath(const QString &path)
{
    return QDir(path).exists() || QDir().mkpath(path);
}

} // namespace

void QGeoFileTileCacheOBK::storeTile(const QString &type, int x, int y, int zoom, const QByteArray &image,
                                     const QString &format)
{
    storeTile(type, OBKMapUrlEngine::tileHash(type, x, y, zoom), image, format);
}

void QGeoFileTileCacheOBK::storeTile(const QString &type, const QString &hash, const QByteArray &image,
                                     const QString &format, quint64 set, const std::function<void(OBKMapTask *)> &queued)
{
    // With persistence disabled the tile is dropped silently and `queued` is not called, so a
    // caller must not wait for a task for every tile it stores.
    if (SettingsManager::instance()->appSettings()->disableAllPersistence()->rawValue().toBool()) {
        return;
    }
    auto *tile = new OBKCacheTile;
    tile->set = set;
    tile->hash = hash;
    tile->img = image;
    tile->format = format;
    tile->type = type;
    auto *task = new OBKSaveTileTask(tile);
    // Must run before addTask: once queued, the task could report an error before the caller had
    // connected to it.
    if (queued) {
        queued(task);
    }
    OBKMapEngine *engine = OBKMapEngine::instance();
    // A task that was not accepted still belongs to this function. `queued` may already have seen
    // it, so a pointer kept there does not outlive the event loop's deferred delete.
    if (!engine || !engine->addTask(task)) {
        task->deleteLater();
    }
}

QString QGeoFileTileCacheOBK::tileForCache(const MapProvider &provider, QByteArray &image, QString &error)
{
    // Serialising comes before the format check because the format is that of the stored bytes.
    // `image` is replaced in place, and is left empty when serialising fails.
    if (provider.isElevation()) {
        image = static_cast<const ElevationProvider &>(provider).serializeTile(image);
        if (image.isEmpty()) {
            error = QCoreApplication::translate("QGeoTiledMapReplyOBK", "Failed to Serialize Terrain Tile");
            return {};
        }
    }
    const QString format = provider.detectImageFormat(image);
    if (format.isEmpty()) {
        error = QCoreApplication::translate("QGeoTiledMapReplyOBK", "Unknown Format");
    }
    return format;
}

OBKFetchTileTask *QGeoFileTileCacheOBK::newFetchTileTask(const QString &type, int x, int y, int zoom)
{
    // The same hash as in storeTile, so a tile saved under these values is the one looked up. The
    // caller owns the task until the engine accepts it.
    return new OBKFetchTileTask(OBKMapUrlEngine::tileHash(type, x, y, zoom));
}

// Deletes depth first and stops at the first failure, so a false result can leave a partly emptied
// tree. A missing path counts as success.
bool QGeoFileTileCacheOBK::removeDirectoryTree(const QString &path)
{
    QDir dir(path);
    if (!dir.exists()) {
        return true;
    }
    cacheDirectories().oldCacheFound = true;
    // Hidden and system entries are listed too, because rmdir only removes an empty folder.
    // Without NoDotAndDotDot the recursion would climb into the parent.
    const QFileInfoList entries = dir.entryInfoList(QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs
                                                        | QDir::Files,
                                                    QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link, never followed out of the tree.
        const bool ok = (entry.isDir() && !entry.isSymLink()) ? removeDirectoryTree(entry.absoluteFilePath())
                                                              : QFile::remove(entry.absoluteFilePath());
        if (!ok) {
            return false;
        }
    }
    return dir.rmdir(path);
}

quint32 QGeoFileTileCacheOBK::memoryCacheBytes(const QVariant &parameter)
{
    quint32 bytes = 0;
    bool ok = false;
    if (parameter.isValid()) {
        // Going through text accepts numbers and strings alike. "abc", "-1" or a value above
        // 4294967295 clears `ok`, and the setting is used instead.
        bytes = parameter.toString().toUInt(&ok, 10);
    }
    if (!ok || bytes == 0) {
        const quint64 megabytes =
            SettingsManager::instance()->mapsSettings()->maxCacheMemorySize()->rawValue().toULongLong();
        bytes = static_cast<quint32>(megabytes * 1024ULL * 1024ULL);
        if (bytes == 0) {
            bytes = kFallbackMemory;
        }
    }
    // A parameter of 500000 is raised to 1048576; a setting of 2048 MB gives 2147483648 bytes and
    // is lowered to 1073741824.
    return std::clamp(bytes, kMinimumMemory, kMaximumMemory);
}

void QGeoFileTileCacheOBK::_chooseDirectories()
{
    CacheDirectories &dirs = cacheDirectories();
    // Other threads wait here until the first caller is done. Nothing inside may call
    // cacheRootDirectory or databaseFilePath, since entering the same call_once again would
    // deadlock.
    std::call_once(dirs.once, [&dirs] {
        const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        for (const char *old : {"/OBKMapCache55", "/OBKMapCache100", "/OBKMapCache300"}) {
            const QString path = generic + QLatin1String(old);
            if (QDir(path).exists()) {
                (void) removeDirectoryTree(path);
            }
        }

        QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/OBKMapCache");
        if (!makePath(root)) {
            qCWarning(QGeoFileTileCacheOBKLog) << "Could not create mapping disk cache directory:" << root;
            root = QDir::homePath() + QStringLiteral("/.obkmapscache/");
            if (!makePath(root)) {
                qCWarning(QGeoFileTileCacheOBKLog) << "Could not create mapping disk cache directory:" << root;
                root.clear();
            }
        }
        if (root.isEmpty()) {
            // The choice is not repeated, so both getters return "" for the rest of the process.
            qCCritical(QGeoFileTileCacheOBKLog) << "Could not find suitable map cache directory.";
        } else {
            dirs.root = root;
            dirs.database = root + QStringLiteral("/obkMapCache.db");
            qCDebug(QGeoFileTileCacheOBKLog) << "Map Cache in:" << dirs.database;
        }
        if (dirs.oldCacheFound) {
            showAppMessage(QCoreApplication::translate(
                "QGeoFileTileCacheOBK",
                "The Offline Map Cache database has been upgraded. Your old map cache sets have been reset."));
        }
    });
}

QString QGeoFileTileCacheOBK::cacheRootDirectory()
{
    _chooseDirectories();
    return cacheDirectories().root;
}

QString QGeoFileTileCacheOBK::databaseFilePath()
{
    _chooseDirectories();
    return cacheDirectories().database;
}
