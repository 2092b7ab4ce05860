#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QSqlQuery;

OBK_DECLARE_LOGGING_CATEGORY(OBKTileSetImportCheckLog)

// Reads a tile set file from elsewhere once, table by table, before anything of the cache is
// touched: what it holds must fit the cache's schema and the tile arithmetic, and no count in it
// may be one a loop or an allocation would trust. A file that becomes the cache (replace) is
// refused for any bad row; a merged file is refused for what makes it unreadable as a whole, and
// its bad sets and tiles are left out of the merge.
class OBKTileSetImportCheck
{
public:
    enum class Use { Replace, Merge };

    struct Limits
    {
        // Far past any map tile: a bigger one is a hostile or broken file.
        qint64 maxTileBytes = 16LL * 1024 * 1024;
        // Any other value: names, hashes, formats, numbers. SQLite itself refuses to read a longer
        // one, so a huge text costs no memory before it is refused.
        int maxValueBytes = 4096;
    };

    OBKTileSetImportCheck(const QString &path, Use use, Limits limits);

    // Progress goes from `firstPercent` to `lastPercent`; `stopping` is asked between rows.
    // False when the file is refused or the check was stopped.
    bool run(const std::function<void(int)> &progress, int firstPercent, int lastPercent,
             const std::function<bool()> &stopping);

    bool stopped() const { return _stopped; }
    // Why the file may not be used, for the operator; empty when it may.
    const QString &problem() const { return _problem; }
    // Merge: sets left out, by their id in the file, with the reason.
    const QHash<qint64, QString> &refusedSets() const { return _refusedSets; }
    // Merge: tiles left out (too big).
    qint64 refusedTiles() const { return _refusedTiles; }
    // The links of the sets that may be used: the real number of rows a merge copies.
    qint64 linkCount() const { return _linkCount; }
    const Limits &limits() const { return _limits; }

private:
    bool _checkLayout();
    bool _scanTileSets();
    bool _scanTiles();
    bool _scanLinks();
    bool _scanDownloads();
    // A bad row: refuses the whole file when it is to become the cache.
    bool _refuse(const QString &problem);
    bool _step();
    // A query that failed: names a value too long to read, or the damage SQLite reports.
    bool _failed(const QSqlQuery &query);

    const QString _path;
    const Use _use;
    const Limits _limits;
    QString _connection;
    QString _problem;
    bool _stopped = false;
    QHash<qint64, QString> _refusedSets;
    QHash<qint64, qint64> _linksBySet;
    qint64 _setCount = 0;
    qint64 _tileCount = 0;
    qint64 _refusedTiles = 0;
    qint64 _linkCount = 0;

    std::function<void(int)> _progress;
    std::function<bool()> _stopping;
    int _firstPercent = 0;
    int _lastPercent = 100;
    int _lastReported = -1;
    qint64 _rowsDone = 0;
    qint64 _rowsExpected = 1;
};
