#pragma once

#include "TerrainPathQuery.h"

#include <QtCore/QList>

// Heights along a polyline, one path request per leg, answered once with one
// record per leg; any failed leg fails the whole polyline.
class TerrainPolyPathQuery : public QObject
{
    Q_OBJECT

public:
    explicit TerrainPolyPathQuery(bool autoDelete, QObject *parent = nullptr);
    ~TerrainPolyPathQuery() override;

    void requestData(const QList<QGeoCoordinate> &polyPath);

signals:
    void terrainDataReceived(bool success, QList<TerrainPathQuery::PathHeightInfo_t> rgPathHeightInfo);

private slots:
    void _terrainDataReceived(bool success, const TerrainPathQuery::PathHeightInfo_t &pathHeightInfo);

private:
    void _finish(bool success);

    const bool _autoDelete;
    int _curIndex = 0;
    QList<QGeoCoordinate> _rgCoords;
    QList<TerrainPathQuery::PathHeightInfo_t> _rgPathHeightInfo;
    TerrainPathQuery *_pathQuery = nullptr;
};
