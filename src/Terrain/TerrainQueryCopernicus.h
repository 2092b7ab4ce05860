#pragma once

#include "TerrainOnlineQuery.h"

class QUrlQuery;

// Asks the elevation service directly: heights at coordinates, along a path,
// or over a rectangle, one HTTP GET each.
class TerrainQueryCopernicus : public TerrainOnlineQuery
{
    Q_OBJECT

public:
    explicit TerrainQueryCopernicus(QObject *parent = nullptr);
    ~TerrainQueryCopernicus() override;

    void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates) override;
    void requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord) override;
    void requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly) override;

    // The service's origin: the elevation provider's, so tiles and queries go to one server.
    static QString baseUrl();

protected slots:
    void _replyArrived(const QByteArray &body) override;

private:
    void _sendQuery(const QString &path, const QUrlQuery &query);
    void _parseCoordinateData(const QJsonValue &data);
    void _parsePathData(const QJsonValue &data);
    void _parseCarpetData(const QJsonValue &data);

    bool _carpetStatsOnly = false;
};
