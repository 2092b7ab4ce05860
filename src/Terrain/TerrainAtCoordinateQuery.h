#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

// Heights at a list of coordinates, asked once and answered once. Requests are
// gathered by the batch manager and travel together.
class TerrainAtCoordinateQuery : public QObject
{
    Q_OBJECT

public:
    explicit TerrainAtCoordinateQuery(bool autoDelete, QObject *parent = nullptr);
    ~TerrainAtCoordinateQuery() override;

    // An empty list does nothing: no answer ever comes.
    void requestData(const QList<QGeoCoordinate> &coordinates);

    // The batch manager's answer.
    void _signalTerrainData(bool success, const QList<double> &heights);

signals:
    void terrainDataReceived(bool success, QList<double> heights);

private:
    const bool _autoDelete;
};
