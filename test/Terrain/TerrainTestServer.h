#pragma once

#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QStringList>

class QGeoCoordinate;

// The scripted HTTP server as the elevation service (its elevation routes), with the program's
// elevation origin pointed at it. Start it first in initTestCase: the origin is read once.
class TerrainTestServer
{
public:
    // What a test waits at most for an answer from the network.
    static constexpr int kWaitMs = 60000;

    // With a database path the tile cache is opened on it; without, the cache refuses every task.
    bool start(const QString &databasePath);

    // Every elevation request the server has had, path and query, in order; empty on failure.
    QStringList requests() const;
    int requestCount(const QString &prefix) const;

    // The height the server's usual grid holds at a point (cells of 0.0001 degrees).
    static double gridHeight(const QGeoCoordinate &coordinate);
    // What the program makes of it: the tile stores whole metres, truncated toward zero.
    static int storedHeight(const QGeoCoordinate &coordinate);
    // The server's tile request for the tile holding the point.
    static QString tileRequest(const QGeoCoordinate &coordinate);

private:
    OBKHttpTestServer _server;
};
