#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>

class OBKTimer;
class TerrainAtCoordinateQuery;
class TerrainOfflineQuery;

// Gathers coordinate queries for 500 ms and sends them as one request; one
// batch is in flight at a time.
class TerrainAtCoordinateBatchManager : public QObject
{
    Q_OBJECT

public:
    static TerrainAtCoordinateBatchManager *instance();

    static constexpr int kBatchTimeoutMsecs = 500;
    // A batch stops taking requests once it holds more than this many coordinates.
    static constexpr int kMaxBatchCoordinates = 50;

    void addQuery(TerrainAtCoordinateQuery *query, const QList<QGeoCoordinate> &coordinates);

private slots:
    void _sendNextBatch();
    void _coordinateHeights(bool success, const QList<double> &heights);

private:
    enum State { Idle, Downloading };

    struct QueuedRequestInfo_t {
        QPointer<TerrainAtCoordinateQuery> terrainAtCoordinateQuery;
        QList<QGeoCoordinate> coordinates;
    };
    struct SentRequestInfo_t {
        QPointer<TerrainAtCoordinateQuery> terrainAtCoordinateQuery;
        qsizetype cCoord = 0;
    };

    TerrainAtCoordinateBatchManager();
    static QString _stateToString(State state);

    QList<QueuedRequestInfo_t> _requestQueue;
    QList<SentRequestInfo_t> _sentRequests;
    State _state = Idle;
    OBKTimer *_batchTimer = nullptr;
    TerrainOfflineQuery *_terrainQuery = nullptr;
};
