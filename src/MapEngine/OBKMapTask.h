#pragma once

#include "OBKCacheTile.h"
#include "OBKTile.h"
#include "TileSetRecord.h"
#include "Utilities/OBKTaskHandOver.h"

#include <QtCore/QList>
#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>

class OBKCachedTileSet;

// One unit of tile cache work. Requesters on any thread hand tasks to the map
// engine; the worker thread runs them and answers through the task's signals,
// which reach the requester queued.
class OBKMapTask : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("MapEngine/OBKCachedTileSet.h")

public:
    enum TaskType {
        taskInit,
        taskCacheTile,
        taskFetchTile,
        taskFetchTileSets,
        taskCreateTileSet,
        taskGetTileDownloadList,
        taskUpdateTileDownloadState,
        taskDeleteTileSet,
        taskRenameTileSet,
        taskPruneCache,
        taskReset,
        taskExport,
        taskImport,
    };
    Q_ENUM(TaskType)

    explicit OBKMapTask(TaskType type)
        : _type(type)
    {
    }

    TaskType type() const { return _type; }
    void setError(const QString &errorString);

    // Runs `answer` (which emits the task's signals) on the task's own thread: at once when
    // called there, else after everything answered so far. Answers wait in a list under a
    // standard-library lock and are collected by a call by name: the race checker sees that
    // hand-over, where a functor passed through Qt's event queue would hide it.
    void answer(std::function<void()> answer);
    // The worker is done with the task: it goes on its own thread, after every answer.
    void handBack();

signals:
    void error(OBKMapTask::TaskType type, const QString &errorString);

private slots:
    void _runAnswers();

private:
    const TaskType _type;
    OBKTaskHandOver _answers;
};

class OBKSaveTileTask : public OBKMapTask
{
    Q_OBJECT
public:
    explicit OBKSaveTileTask(OBKCacheTile *tile)
        : OBKMapTask(taskCacheTile)
        , _tile(tile)
    {
    }
    const OBKCacheTile *tile() const { return _tile.get(); }

private:
    std::unique_ptr<OBKCacheTile> _tile;
};

class OBKFetchTileTask : public OBKMapTask
{
    Q_OBJECT
public:
    explicit OBKFetchTileTask(const QString &hash)
        : OBKMapTask(taskFetchTile)
        , _hash(hash)
    {
    }
    const QString &hash() const { return _hash; }

signals:
    void tileFetched(OBKCacheTile *tile);

private:
    const QString _hash;
};

class OBKFetchTileSetTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKFetchTileSetTask()
        : OBKMapTask(taskFetchTileSets)
    {
    }

signals:
    void tileSetFetched(OBKCachedTileSet *tileSet);
};

class OBKCreateTileSetTask : public OBKMapTask
{
    Q_OBJECT
public:
    explicit OBKCreateTileSetTask(OBKCachedTileSet *tileSet);
    ~OBKCreateTileSetTask() override;
    OBKCachedTileSet *tileSet() const { return _tileSet; }
    void setTileSetSaved() { _saved = true; }

signals:
    void tileSetSaved(OBKCachedTileSet *tileSet);

private:
    OBKCachedTileSet *_tileSet;
    bool _saved = false;
};

class OBKGetTileDownloadListTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKGetTileDownloadListTask(quint64 setID, int count)
        : OBKMapTask(taskGetTileDownloadList)
        , _setID(setID)
        , _count(count)
    {
    }
    quint64 setID() const { return _setID; }
    int count() const { return _count; }

    // Hands the tiles to the set that asked for them, which then owns them. False, the tiles left
    // with the caller, when that set has gone while the list was read.
    bool deliver(const QQueue<OBKTile *> &tiles)
    {
        if (!isSignalConnected(QMetaMethod::fromSignal(&OBKGetTileDownloadListTask::tileListFetched))) {
            return false;
        }
        emit tileListFetched(tiles);
        return true;
    }

signals:
    void tileListFetched(QQueue<OBKTile *> tiles);

private:
    const quint64 _setID;
    const int _count;
};

class OBKUpdateTileDownloadStateTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKUpdateTileDownloadStateTask(quint64 setID, OBKTile::TileState state, const QString &hash)
        : OBKMapTask(taskUpdateTileDownloadState)
        , _setID(setID)
        , _state(state)
        , _hash(hash)
    {
    }
    quint64 setID() const { return _setID; }
    OBKTile::TileState state() const { return _state; }
    const QString &hash() const { return _hash; }

private:
    const quint64 _setID;
    const OBKTile::TileState _state;
    const QString _hash;
};

class OBKDeleteTileSetTask : public OBKMapTask
{
    Q_OBJECT
public:
    explicit OBKDeleteTileSetTask(quint64 setID)
        : OBKMapTask(taskDeleteTileSet)
        , _setID(setID)
    {
    }
    quint64 setID() const { return _setID; }

signals:
    void tileSetDeleted(qulonglong setID);

private:
    const quint64 _setID;
};

class OBKRenameTileSetTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKRenameTileSetTask(quint64 setID, const QString &newName)
        : OBKMapTask(taskRenameTileSet)
        , _setID(setID)
        , _newName(newName)
    {
    }
    quint64 setID() const { return _setID; }
    const QString &newName() const { return _newName; }

private:
    const quint64 _setID;
    const QString _newName;
};

class OBKPruneCacheTask : public OBKMapTask
{
    Q_OBJECT
public:
    explicit OBKPruneCacheTask(quint64 amount)
        : OBKMapTask(taskPruneCache)
        , _amount(amount)
    {
    }
    quint64 amount() const { return _amount; }

signals:
    void pruned();

private:
    const quint64 _amount;
};

class OBKResetTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKResetTask()
        : OBKMapTask(taskReset)
    {
    }

signals:
    void resetCompleted();
};

class OBKExportTileTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKExportTileTask(const QList<TileSetRecord> &sets, const QString &path)
        : OBKMapTask(taskExport)
        , _sets(sets)
        , _path(path)
    {
    }
    const QList<TileSetRecord> &sets() const { return _sets; }
    const QString &path() const { return _path; }

signals:
    void actionCompleted();
    void actionProgress(int percentage);

private:
    const QList<TileSetRecord> _sets;
    const QString _path;
};

class OBKImportTileTask : public OBKMapTask
{
    Q_OBJECT
public:
    OBKImportTileTask(const QString &path, bool replace)
        : OBKMapTask(taskImport)
        , _path(path)
        , _replace(replace)
    {
    }
    const QString &path() const { return _path; }
    bool replace() const { return _replace; }
    int progress() const { return _progress.load(); }
    void setProgress(int percentage)
    {
        _progress.store(percentage);
        answer([this, percentage] { emit actionProgress(percentage); });
    }

signals:
    void actionCompleted();
    void actionProgress(int percentage);

private:
    const QString _path;
    const bool _replace;
    // Written on the worker thread, read by the requester.
    std::atomic_int _progress{0};
};
