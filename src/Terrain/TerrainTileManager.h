#pragma once

#include "TerrainQueryInterface.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtPositioning/QGeoCoordinate>

class QNetworkAccessManager;
class TerrainTile;

// The process-wide source of terrain heights: keeps every elevation tile it
// received, decoded, answers coordinate, path and carpet requests from them,
// and fetches a missing tile (one at a time) through the tile cache, queuing
// the requests that wait for it.
class TerrainTileManager : public QObject
{
    Q_OBJECT

public:
    static TerrainTileManager *instance();

    // A tile that failed is not asked for again within this time.
    static constexpr qint64 kTileRetryMsecs = 5000;
    // One arc-second: the spacing of carpet points.
    static constexpr double kCarpetStep = 1.0 / 3600.0;
    static constexpr int kMaxCarpetGridSize = 10000;
    // At most this many carpet points are built (a 10000 x 10000 grid would be 10^8).
    static constexpr qint64 kMaxCarpetPoints = 4000000;
    static constexpr double kPathPointSpacing = 30.0;

    // True when every coordinate's tile is in memory: one height per coordinate appended
    // (NaN where a tile gave none, `error` set then). False when a tile is missing: its
    // download has been started unless one is running, and `altitudes` holds only a prefix.
    bool getAltitudesForCoordinates(const QList<QGeoCoordinate> &coordinates, QList<double> &altitudes, bool &error);

    void addCoordinateQuery(TerrainQueryInterface *query, const QList<QGeoCoordinate> &coordinates);
    void addPathQuery(TerrainQueryInterface *query, const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord);
    void addCarpetQuery(TerrainQueryInterface *query, const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord,
                        bool statsOnly);

    // False when no elevation service origin is configured: then nothing is asked of any server,
    // every height is unknown, and the operator's log hears of it once per run.
    static bool elevationServiceConfigured(const QString &origin);

    static QList<QGeoCoordinate> _pathQueryToCoords(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord,
                                                    double &distanceBetween, double &finalDistanceBetween);

private slots:
    void _terrainDone();

private:
    struct QueuedRequestInfo_t {
        QPointer<TerrainQueryInterface> terrainQueryInterface;
        TerrainQueryInterface::QueryMode queryMode = TerrainQueryInterface::QueryModeNone;
        double distanceBetween = 0;
        double finalDistanceBetween = 0;
        QList<QGeoCoordinate> coordinates;
        bool statsOnly = false;
        // A carpet keeps `coordinates` empty: its points follow from the south-west corner and the
        // shape (a million coordinates held as objects would cost some 50 MB).
        QGeoCoordinate carpetSouthWest;
        int carpetRows = 0;
        int carpetColumns = 0;
    };

    enum class State { Idle, Downloading };

    TerrainTileManager();
    ~TerrainTileManager() override;

    bool _startTileDownload(int mapId, int x, int y);
    void _tileFinished(const QString &hash, bool failed, const QString &errorString, const QByteArray &data);
    void _cacheTile(const QByteArray &data, const QString &hash);
    bool _recordTileFailure(const QString &hash);
    void _failQueuedRequests();
    // A warning the first time since heights last came, debug output after.
    void _reportFailure(const QString &text);
    // Answers a request whose heights are all at hand.
    void _answer(const QueuedRequestInfo_t &request, const QList<double> &altitudes, bool error);
    static void _buildCarpet(const QList<double> &heights, int rows, int columns, bool statsOnly, double &minHeight,
                             double &maxHeight, QList<QList<double>> &carpet);
    void _lookupOrQueue(QueuedRequestInfo_t request);
    // As getAltitudesForCoordinates, for `count` points where `pointAt(i)` gives point i.
    template <typename PointAt>
    bool _altitudesFor(qsizetype count, const PointAt &pointAt, QList<double> &altitudes, bool &error);
    bool _requestAltitudes(const QueuedRequestInfo_t &request, QList<double> &altitudes, bool &error);

    QList<QueuedRequestInfo_t> _requestQueue;
    State _state = State::Idle;
    QMutex _tilesMutex;
    QHash<QString, TerrainTile *> _tiles;
    QHash<QString, qint64> _tileFailureTimes;
    qint64 _lastFailurePurge = 0;
    QNetworkAccessManager *_networkManager = nullptr;
    QString _warnedProvider;
    QSet<QString> _reportedFailures;
};
