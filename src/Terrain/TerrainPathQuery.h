/*
 * Declares a QObject that requests the heights of one path and returns them as a single struct
 * through one signal.
 */
#pragma once

#include "TerrainPathHeightInfo.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class TerrainOfflineQuery;

// Heights along the straight path between two coordinates, asked once and answered once.
class TerrainPathQuery : public QObject
{
    Q_OBJECT

public:
    using PathHeightInfo_t = TerrainPathHeightInfo;

    // With autoDelete the object goes away after its first answer, so the caller must not keep the
    // pointer; pass false to send several requests in turn, as TerrainPolyPathQuery does.
    explicit TerrainPathQuery(bool autoDelete, QObject *parent = nullptr);
    ~TerrainPathQuery() override;

    void requestData(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord);

signals:
    void terrainDataReceived(bool success, TerrainPathQuery::PathHeightInfo_t pathHeightInfo);

private slots:
    void _pathHeights(bool success, double distanceBetween, double finalDistanceBetween, const QList<double> &heights);

private:
    const bool _autoDelete;
    TerrainOfflineQuery *_terrainQuery = nullptr;
};
