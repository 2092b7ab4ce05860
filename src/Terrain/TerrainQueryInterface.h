#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

// The one way terrain heights are asked for: heights at coordinates, along a
// straight path, or a grid ("carpet") over a rectangle, each answered by one
// signal. Heights are metres above mean sea level.
class TerrainQueryInterface : public QObject
{
    Q_OBJECT

public:
    enum QueryMode {
        QueryModeNone = 0,
        QueryModeCoordinates = 1,
        QueryModePath = 2,
        QueryModeCarpet = 3,
    };
    Q_ENUM(QueryMode)

    explicit TerrainQueryInterface(QObject *parent = nullptr);
    ~TerrainQueryInterface() override;

    virtual void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates);
    virtual void requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord);
    virtual void requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly);
    // The failure signal of the current mode.
    virtual void _requestFailed();

    QueryMode queryMode() const { return _queryMode; }

signals:
    void coordinateHeightsReceived(bool success, QList<double> heights);
    void pathHeightsReceived(bool success, double distanceBetween, double finalDistanceBetween, QList<double> heights);
    void carpetHeightsReceived(bool success, double minHeight, double maxHeight, QList<QList<double>> carpet);

protected:
    QueryMode _queryMode = QueryModeNone;
};
