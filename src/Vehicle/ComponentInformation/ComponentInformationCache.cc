/*
 * Stores files on disk under a tag and drops the least recently used ones when there are more than
 * the limit. An entry is a pair of files: the data in .cache and a small .meta record with the
 * counter of its last use. The counter goes up by one with every hit or insert and serves as a
 * clock; _tagByCounter mirrors it in memory. The constructor rebuilds this state from the
 * directory, so the order of use survives a restart. Since the state lives in the object, only one
 * instance should work on a directory.
 */
#include "ComponentInformationCache.h"

#include "Utilities/FileSystem/OBKFileHelper.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>

OBK_LOGGING_CATEGORY(ComponentInformationCacheLog, "ComponentInformation.ComponentInformationCache")

namespace {

// _initializeDirectory cuts off five characters to get from a .meta name to its tag, so this
// length and the 5 there must change together.
constexpr const char *kMetaSuffix = ".meta";
constexpr const char *kCacheSuffix = ".cache";

// Decoded form of a .meta file. The bytes on disk are laid out by encode, not by this struct, so
// padding does not affect them.
struct MetaRecord
{
    quint32 magic = 0;
    quint32 version = 0;
    quint64 counter = 0;
};

// The layout is little-endian on every host: magic at byte 0, version at 4, counter at 8. That
// takes 16 bytes, so kMetaSize must not be smaller.
QByteArray encode(quint64 counter)
{
    QByteArray bytes(ComponentInformationCache::kMetaSize, '\0');
    qToLittleEndian<quint32>(ComponentInformationCache::kMagic, bytes.data());
    qToLittleEndian<quint32>(ComponentInformationCache::kVersion, bytes.data() + 4);
    qToLittleEndian<quint64>(counter, bytes.data() + 8);
    return bytes;
}

// Reads 16 bytes without checking the length, so callers compare the size with kMetaSize first.
MetaRecord decode(const QByteArray &bytes)
{
    MetaRecord record;
    record.magic = qFromLittleEndian<quint32>(bytes.constData());
    record.version = qFromLittleEndian<quint32>(bytes.constData() + 4);
    record.counter = qFromLittleEndian<quint64>(bytes.constData() + 8);
    return record;
}

} // namespace

ComponentInformationCache::ComponentInformationCache(const QDir &directory, int fileLimit)
    : _directory(directory)
    , _fileLimit(fileLimit)
{
    _initializeDirectory();
}

ComponentInformationCache &ComponentInformationCache::defaultInstance()
{
    // Built on the first call, which also scans the directory. The cache location depends on the
    // application's name, so that has to be set before.
    static ComponentInformationCache instance(
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/OBKCompInfoCache")),
        50);
    return instance;
}

QString ComponentInformationCache::_metaPath(const QString &tag) const
{
    return _directory.filePath(tag + QLatin1String(kMetaSuffix));
}

QString ComponentInformationCache::_cachePath(const QString &tag) const
{
    return _directory.filePath(tag + QLatin1String(kCacheSuffix));
}

void ComponentInformationCache::_initializeDirectory()
{
    if (!OBKFileHelper::ensureDirectoryExists(_directory.absolutePath())) {
        qCWarning(ComponentInformationCacheLog) << "Failed to create dir" << _directory.absolutePath();
    }

    QDirIterator it(_directory.absolutePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.endsWith(QLatin1String(kMetaSuffix))) {
            // For example, abc.meta belongs to abc.cache.
            const QString partner = path.left(path.size() - 5) + QLatin1String(kCacheSuffix);
            bool valid = false;
            MetaRecord record;
            QFile meta(path);
            if (QFile::exists(partner) && meta.open(QIODevice::ReadOnly)) {
                // Asks for one byte too many, so that an overlong file shows up as the wrong size.
                const QByteArray bytes = meta.read(kMetaSize + 1);
                if (bytes.size() == kMetaSize) {
                    record = decode(bytes);
                    valid = record.magic == kMagic && record.version == kVersion;
                }
            }
            // Closed before a possible removal, because Windows does not delete a file that is
            // open.
            meta.close();
            if (valid) {
                const QString tag = name.left(name.size() - 5);
                _tagByCounter[record.counter] = tag;
                qCDebug(ComponentInformationCacheLog) << "Found cached file:counter" << name << record.counter;
                // Keeps the counter above all those found: with 3 and 7 on disk the next use gets
                // 8, so it neither takes over an existing key nor sorts before one.
                if (record.counter >= _accessCounter) {
                    _accessCounter = record.counter + 1;
                }
            } else {
                qCWarning(ComponentInformationCacheLog) << "Validation failed, removing cache files" << path;
                QFile::remove(path);
                QFile::remove(partner);
            }
        } else if (!name.endsWith(QLatin1String(kCacheSuffix))) {
            // Files with any other suffix are deleted, so the directory must belong to this cache
            // alone.
            QFile::remove(path);
        }
    }

    _entryCount = int(_tagByCounter.size());
    // The limit may be lower than the one the files were stored under, so the surplus goes right
    // away.
    _removeOldEntries();
}

QString ComponentInformationCache::access(const QString &fileTag)
{
    const QString metaPath = _metaPath(fileTag);
    const QString cachePath = _cachePath(fileTag);
    // A hit needs both files of the pair.
    if (!QFile::exists(metaPath) || !QFile::exists(cachePath)) {
        qCDebug(ComponentInformationCacheLog) << "Cache miss for" << fileTag;
        return QString();
    }
    qCDebug(ComponentInformationCacheLog) << "Cache hit for" << fileTag;

    bool haveOld = false;
    quint64 oldCounter = 0;
    QFile meta(metaPath);
    if (meta.open(QIODevice::ReadWrite)) {
        const QByteArray bytes = meta.read(kMetaSize);
        if (bytes.size() == kMetaSize) {
            // The counter on disk is also this entry's key in _tagByCounter, needed below to take
            // it out of its old place.
            oldCounter = decode(bytes).counter;
            haveOld = true;
            QByteArray updated = bytes;
            // Only the eight counter bytes change; the rest of the record is written back as it
            // was read.
            qToLittleEndian<quint64>(_accessCounter, updated.data() + 8);
            // Reading moved the position to the end of the record; without the seek the new bytes
            // would be appended instead of replacing the old ones.
            meta.seek(0);
            if (meta.write(updated) != kMetaSize) {
                qCWarning(ComponentInformationCacheLog) << "Meta write failed" << metaPath << meta.errorString();
            }
        } else {
            qCWarning(ComponentInformationCacheLog) << "Meta read failed" << metaPath << meta.errorString();
        }
    } else {
        qCWarning(ComponentInformationCacheLog) << "Failed to open" << metaPath << meta.errorString();
    }

    if (haveOld) {
        // If the old key stayed, the entry would still be evicted by its earlier use, however
        // recent this one is.
        _tagByCounter.erase(oldCounter);
    }
    _tagByCounter[_accessCounter] = fileTag;
    ++_accessCounter;
    return cachePath;
}

bool ComponentInformationCache::_writeMeta(const QString &tag, quint64 counter)
{
    QFile meta(_metaPath(tag));
    if (!meta.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(ComponentInformationCacheLog) << "Failed to open" << meta.fileName() << meta.errorString();
        return false;
    }
    if (meta.write(encode(counter)) != kMetaSize) {
        qCWarning(ComponentInformationCacheLog) << "Meta write failed" << meta.fileName() << meta.errorString();
        return false;
    }
    return true;
}

QString ComponentInformationCache::insert(const QString &fileTag, const QString &fileName)
{
    const QString cachePath = _cachePath(fileTag);
    // An existing entry wins: the file handed in is deleted and the stored path returned, so
    // callers must use the result and not fileName.
    if (QFile::exists(_metaPath(fileTag)) || QFile::exists(cachePath)) {
        qCDebug(ComponentInformationCacheLog) << "Not inserting, entry already exists" << fileTag;
        QFile::remove(fileName);
        return cachePath;
    }

    QFile source(fileName);
    // Either way of storing is meant to use up the source, though a source that cannot be removed
    // after the copy only causes a warning. If the copy fails too, an empty path tells the caller
    // that nothing was stored.
    if (!source.rename(cachePath)) {
        qCDebug(ComponentInformationCacheLog) << "File rename failed from:to" << fileName << cachePath
                                              << source.errorString();
        if (!QFile::copy(fileName, cachePath)) {
            qCWarning(ComponentInformationCacheLog) << "File copy failed from:to" << fileName << cachePath;
            return QString();
        }
        QFile copied(fileName);
        if (!copied.remove()) {
            qCWarning(ComponentInformationCacheLog) << "File remove failed after copy for" << fileName
                                                    << copied.errorString();
        }
    }

    (void) _writeMeta(fileTag, _accessCounter);
    _tagByCounter[_accessCounter] = fileTag;
    ++_accessCounter;
    ++_entryCount;
    // The new entry has the highest counter and would be evicted last, so with a limit of at least
    // one its file is still there on return.
    _removeOldEntries();
    return cachePath;
}

void ComponentInformationCache::_removeOldEntries()
{
    // Takes the front entry as the oldest, which relies on _tagByCounter being sorted by rising
    // counter. With 52 entries and a limit of 50, the two with the lowest counters go.
    while (_entryCount > _fileLimit && !_tagByCounter.empty()) {
        const auto first = _tagByCounter.begin();
        qCDebug(ComponentInformationCacheLog) << "Removing cache entry num:counter:file" << _entryCount << first->first
                                              << first->second;
        QFile::remove(_metaPath(first->second));
        QFile::remove(_cachePath(first->second));
        _tagByCounter.erase(first);
        --_entryCount;
    }
}
