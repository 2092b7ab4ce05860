#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <map>

OBK_DECLARE_LOGGING_CATEGORY(ComponentInformationCacheLog)

// Keeps downloaded component metadata files on disk under a caller-chosen tag, so a vehicle
// whose metadata did not change needs no download at the next connection. Each entry is a
// "<tag>.cache" file with its content and a 16-byte "<tag>.meta" record of its last use; the
// least recently used entries go once there are more than the limit.
class ComponentInformationCache : public QObject
{
public:
    ComponentInformationCache(const QDir &directory, int fileLimit);

    // The store shared by every vehicle of the process, made on first use.
    static ComponentInformationCache &defaultInstance();

    // The cached file of the tag, or empty when there is no complete entry; a hit counts as a use.
    QString access(const QString &fileTag);
    // Moves the file into the store and returns its new path, or empty when it could not be placed.
    QString insert(const QString &fileTag, const QString &fileName);

    QString directoryPath() const { return _directory.absolutePath(); }
    quint64 accessCounter() const { return _accessCounter; }
    int entryCount() const { return _entryCount; }

    static constexpr quint32 kMagic = 0x9A9CAD0E;
    static constexpr quint32 kVersion = 0;
    static constexpr int kMetaSize = 16;

private:
    void _initializeDirectory();
    void _removeOldEntries();
    QString _metaPath(const QString &tag) const;
    QString _cachePath(const QString &tag) const;
    bool _writeMeta(const QString &tag, quint64 counter);

    QDir _directory;
    int _fileLimit = 0;
    quint64 _accessCounter = 0;
    int _entryCount = 0;
    std::map<quint64, QString> _tagByCounter;
};
