#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class TerrainOfflineQuery;

// A grid of heights (one arc-second apart) over a rectangle, asked once and answered once.
class TerrainAreaQuery : public QObject
{
    Q_OBJECT

public:
    struct CarpetHeightInfo_t {
        double minHeight = 0;
        double maxHeight = 0;
        QList<QList<double>> carpet;
    };

    explicit TerrainAreaQuery(bool autoDelete, QObject *parent = nullptr);
    ~TerrainAreaQuery() override;

    // With statsOnly only the lowest and highest heights come, the carpet stays empty.
    void requestData(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly);

signals:
    void terrainDataReceived(bool success, TerrainAreaQuery::CarpetHeightInfo_t carpetHeightInfo);

private slots:
    void _carpetHeights(bool success, double minHeight, double maxHeight, const QList<QList<double>> &carpet);

private:
    const bool _autoDelete;
    TerrainOfflineQuery *_terrainQuery = nullptr;
};
Q_DECLARE_METATYPE(TerrainAreaQuery::CarpetHeightInfo_t)
