#pragma once

#include <QtCore/QObject>
#include <QtCore/QtGlobal>

typedef struct __mavlink_message mavlink_message_t;

class OBKTimer;
class Vehicle;

// Answers the autopilot's terrain requests: TERRAIN_REQUEST asks for blocks of
// 4 x 4 heights on a grid of 8 x 7 blocks; each block goes back as TERRAIN_DATA,
// one per 83 ms, from the terrain tiles. TERRAIN_REPORT feeds the terrain facts.
class TerrainProtocolHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSendIntervalMsecs = 83;

    explicit TerrainProtocolHandler(Vehicle *vehicle, QObject *parent = nullptr);

    void _handleTerrainRequest(const mavlink_message_t &message);
    void _handleTerrainReport(const mavlink_message_t &message);

private slots:
    void _sendNextTerrainData();

private:
    struct Request {
        quint64 mask = 0;
        qint32 lat = 0;
        qint32 lon = 0;
        quint16 gridSpacing = 0;
    };

    // False when a tile is still missing: the block is tried again on a later tick.
    bool _sendTerrainData(int gridBit);

    Vehicle *_vehicle = nullptr;
    OBKTimer *_timer = nullptr;
    Request _request;
    bool _requestActive = false;
};
