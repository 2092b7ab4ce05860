/*
 * Holds the description, tile counters and download state of one offline map area and publishes
 * them to QML as properties. Values fixed before the set is listed are CONSTANT properties, while
 * the counters and changing flags have notify signals that bindings follow. A set is built without
 * a parent and filled through its setters; the manager then adopts it, lists it and starts its
 * download. Tiles are kept in a queue and network replies in a hash with its own mutex.
 */
#pragma once

#include "OBKTile.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtNetwork/QNetworkReply>

// Forward declarations are enough here because both types appear only as pointers; QNetworkReply
// needs its full header for the nested NetworkError enum.
class QNetworkAccessManager;
class OBKMapTask;

// One offline tile set as the interface sees it. The cache worker fills a new
// or listed set with its signals blocked, then hands it to the main thread.
class OBKCachedTileSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString mapTypeStr READ mapTypeStr CONSTANT)
    Q_PROPERTY(double topleftLon READ topleftLon CONSTANT)
    Q_PROPERTY(double topleftLat READ topleftLat CONSTANT)
    Q_PROPERTY(double bottomRightLon READ bottomRightLon CONSTANT)
    Q_PROPERTY(double bottomRightLat READ bottomRightLat CONSTANT)
    Q_PROPERTY(int minZoom READ minZoom CONSTANT)
    Q_PROPERTY(int maxZoom READ maxZoom CONSTANT)
    Q_PROPERTY(uint totalTileCount READ totalTileCount NOTIFY totalTileCountChanged)
    Q_PROPERTY(QString totalTileCountStr READ totalTileCountStr NOTIFY totalTileCountChanged)
    Q_PROPERTY(qulonglong totalTilesSize READ totalTilesSize NOTIFY totalTilesSizeChanged)
    Q_PROPERTY(QString totalTilesSizeStr READ totalTilesSizeStr NOTIFY totalTilesSizeChanged)
    Q_PROPERTY(uint uniqueTileCount READ uniqueTileCount NOTIFY uniqueTileCountChanged)
    Q_PROPERTY(QString uniqueTileCountStr READ uniqueTileCountStr NOTIFY uniqueTileCountChanged)
    Q_PROPERTY(qulonglong uniqueTileSize READ uniqueTileSize NOTIFY uniqueTileSizeChanged)
    Q_PROPERTY(QString uniqueTileSizeStr READ uniqueTileSizeStr NOTIFY uniqueTileSizeChanged)
    Q_PROPERTY(uint savedTileCount READ savedTileCount NOTIFY savedTileCountChanged)
    Q_PROPERTY(QString savedTileCountStr READ savedTileCountStr NOTIFY savedTileCountChanged)
    Q_PROPERTY(qulonglong savedTileSize READ savedTileSize NOTIFY savedTileSizeChanged)
    Q_PROPERTY(QString savedTileSizeStr READ savedTileSizeStr NOTIFY savedTileSizeChanged)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY savedTileSizeChanged)
    Q_PROPERTY(QDateTime creationDate READ creationDate CONSTANT)
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
    Q_PROPERTY(bool defaultSet READ defaultSet CONSTANT)
    Q_PROPERTY(qulonglong id READ id CONSTANT)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(uint errorCount READ errorCount NOTIFY errorCountChanged)
    Q_PROPERTY(QString errorCountStr READ errorCountStr NOTIFY errorCountChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    static constexpr int kBatchSize = 256;
    static constexpr int kMaxOutstanding = 6;
    static constexpr int kRefillBelow = 60;

    // Takes no parent, since Qt cannot move an object that has one to another thread.
    // OBKMapEngineManager calls setParent when the set reaches it.
    explicit OBKCachedTileSet(const QString &name);
    ~OBKCachedTileSet() override;

    // Called by OBKMapEngineManager::_tileSetSaved once a new set has been stored, and callable
    // from QML as well.
    Q_INVOKABLE void createDownloadTask();
    Q_INVOKABLE void resumeDownloadTask();
    Q_INVOKABLE void cancelDownloadTask();

    // The Str getters have no signals of their own: each shares the notify signal of the number it
    // shows, so one emit refreshes both.
    QString totalTileCountStr() const;
    QString totalTilesSizeStr() const;
    QString uniqueTileCountStr() const;
    QString uniqueTileSizeStr() const;
    QString savedTileCountStr() const;
    QString savedTileSizeStr() const;
    QString downloadStatus() const;
    bool deleting() const { return _deleting; }
    bool downloading() const { return _downloading; }
    quint32 errorCount() const { return _errorCount; }
    QString errorCountStr() const;
    bool selected() const { return _selected; }
    void setSelected(bool selected);
    void setDeleting(bool deleting);
    void setDownloading(bool downloading);
    void setErrorCount(quint32 count);
    // The offline map manager that lists this set: task errors and selection changes go to it.
    void setManager(QObject *manager) { _manager = manager; }
    // Held through a QPointer, so this turns null when the manager is destroyed; check it before
    // use.
    QObject *manager() const { return _manager; }

    const QString &name() const { return _name; }
    const QString &mapTypeStr() const { return _mapTypeStr; }
    double topleftLon() const { return _topleftLon; }
    double topleftLat() const { return _topleftLat; }
    double bottomRightLon() const { return _bottomRightLon; }
    double bottomRightLat() const { return _bottomRightLat; }
    int minZoom() const { return _minZoom; }
    int maxZoom() const { return _maxZoom; }
    quint32 totalTileCount() const { return _totalTileCount; }
    quint64 totalTilesSize() const { return _totalTilesSize; }
    quint32 uniqueTileCount() const { return _uniqueTileCount; }
    quint64 uniqueTileSize() const { return _uniqueTileSize; }
    quint32 savedTileCount() const { return _savedTileCount; }
    quint64 savedTileSize() const { return _savedTileSize; }
    const QDateTime &creationDate() const { return _creationDate; }
    // Computed on each call, so bindings refresh only when completeChanged is emitted. With 40 of
    // 100 tiles saved it is false, with 100 of 100 true, and with both counts at 0 also true. The
    // default set has no target to reach and is complete whatever its counts.
    bool complete() const { return _defaultSet || _savedTileCount >= _totalTileCount; }
    bool defaultSet() const { return _defaultSet; }
    quint64 id() const { return _id; }
    const QString &type() const { return _type; }

    void setName(const QString &name);
    // The inline setters here emit nothing, and QML does not track CONSTANT properties. Call them
    // before the set is listed, as _createSet does, or the page keeps the old values.
    void setMapTypeStr(const QString &mapTypeStr) { _mapTypeStr = mapTypeStr; }
    // Latitude comes before longitude, the reverse of OBKMapEngineManager::updateForCurrentView.
    // All four are doubles, so the compiler will not catch a swap.
    void setArea(double topleftLat, double topleftLon, double bottomRightLat, double bottomRightLon);
    void setZoomRange(int minZoom, int maxZoom);
    void setType(const QString &type) { _type = type; }
    void setDefaultSet(bool defaultSet) { _defaultSet = defaultSet; }
    void setCreationDate(const QDateTime &date) { _creationDate = date; }
    void setId(quint64 id) { _id = id; }
    void setTotalTileCount(quint32 count);
    void setTotalTileSize(quint64 size);
    void setUniqueTileCount(quint32 count);
    void setUniqueTileSize(quint64 size);
    void setSavedTileCount(quint32 count);
    void setSavedTileSize(quint64 size);

signals:
    // renameTileSet in the manager also emits this itself, right after setName.
    void nameChanged();
    void totalTileCountChanged();
    void totalTilesSizeChanged();
    void uniqueTileCountChanged();
    void uniqueTileSizeChanged();
    void savedTileCountChanged();
    // Drives downloadStatus as well as the size and its text; a change that should show in the
    // status needs this signal.
    void savedTileSizeChanged();
    void completeChanged();
    void deletingChanged();
    void downloadingChanged();
    void errorCountChanged();
    void selectedChanged();

private slots:
    void _tileListFetched(QQueue<OBKTile *> tiles);
    void _networkReplyFinished();
    void _networkReplyError(QNetworkReply::NetworkError error);

private:
    void _prepareDownload();
    void _doneWithDownload();
    void _tileFailed(const QString &hash);
    void _addTask(OBKMapTask *task);
    void _connectTaskError(OBKMapTask *task);

    QString _name;
    QString _mapTypeStr;
    double _topleftLon = 0.0;
    double _topleftLat = 0.0;
    double _bottomRightLon = 0.0;
    double _bottomRightLat = 0.0;
    // Both ends are included: 3 to 3 is one zoom level, 10 to 12 is three.
    int _minZoom = 3;
    int _maxZoom = 3;
    quint32 _totalTileCount = 0;
    // Sizes are 64-bit because bytes outgrow 32 bits long before tile counts do: 300,000 tiles of
    // 20,000 bytes make 6,000,000,000, above the 32-bit limit of 4,294,967,295.
    quint64 _totalTilesSize = 0;
    quint32 _uniqueTileCount = 0;
    quint64 _uniqueTileSize = 0;
    quint32 _savedTileCount = 0;
    quint64 _savedTileSize = 0;
    QDateTime _creationDate;
    bool _defaultSet = false;
    quint64 _id = 0;
    // Stays "Invalid" until setType is called; the manager shows a set still marked so under the
    // name "Various".
    QString _type = QStringLiteral("Invalid");
    bool _deleting = false;
    bool _downloading = false;
    quint32 _errorCount = 0;
    bool _selected = false;

    // Raw pointers: clearing or destroying the queue frees no tile.
    QQueue<OBKTile *> _queue;
    // One reply per key: inserting under a key already present replaces the stored pointer without
    // touching the earlier reply.
    QHash<QString, QNetworkReply *> _replies;
    // Not recursive, so code holding it must not call anything that locks it again.
    QMutex _repliesMutex;
    bool _noMoreTiles = false;
    bool _batchRequested = false;
    bool _cancelPending = false;
    bool _prepareQueued = false;
    QPointer<QObject> _manager;
    QNetworkAccessManager *_network = nullptr;
};
