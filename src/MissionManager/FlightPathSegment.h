#pragma once

#include "Terrain/TerrainPathHeightInfo.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class OBKTimer;
class TerrainQueryInterface;

// The straight leg between two positions of a mission with the altitude above
// mean sea level at each end: it fetches the terrain under the leg and tells
// whether the climb or descent line passes below it.
class FlightPathSegment : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate coordinate1 MEMBER _coord1 NOTIFY coordinate1Changed)
    Q_PROPERTY(QGeoCoordinate coordinate2 MEMBER _coord2 NOTIFY coordinate2Changed)
    Q_PROPERTY(double coord1AMSLAlt MEMBER _coord1AMSLAlt NOTIFY coord1AMSLAltChanged)
    Q_PROPERTY(double coord2AMSLAlt MEMBER _coord2AMSLAlt NOTIFY coord2AMSLAltChanged)
    Q_PROPERTY(bool specialVisual READ specialVisual WRITE setSpecialVisual NOTIFY specialVisualChanged)
    Q_PROPERTY(QVariantList amslTerrainHeights MEMBER _amslTerrainHeights NOTIFY amslTerrainHeightsChanged)
    Q_PROPERTY(double distanceBetween MEMBER _distanceBetween NOTIFY distanceBetweenChanged)
    Q_PROPERTY(double finalDistanceBetween MEMBER _finalDistanceBetween NOTIFY finalDistanceBetweenChanged)
    Q_PROPERTY(double totalDistance MEMBER _totalDistance NOTIFY totalDistanceChanged)
    Q_PROPERTY(bool terrainCollision MEMBER _terrainCollision NOTIFY terrainCollisionChanged)
    Q_PROPERTY(SegmentType segmentType READ segmentType CONSTANT)

public:
    enum SegmentType {
        SegmentTypeTakeoff = 0,
        SegmentTypeGeneric = 1,
        SegmentTypeLand = 2,
        // Flown at a fixed height above the terrain: never a collision.
        SegmentTypeTerrainFrame = 3,
    };
    Q_ENUM(SegmentType)

    static constexpr int kQueryDelayMsecs = 200;

    // Makes the path query of a segment; the segment deletes it once answered or replaced.
    using QueryFactory = std::function<TerrainQueryInterface *(QObject *parent)>;
    // Installs the factory and returns the one it replaces (tests answer from a table).
    static QueryFactory setQueryFactory(QueryFactory factory);

    FlightPathSegment(SegmentType segmentType, const QGeoCoordinate &coordinate1, double coord1AMSLAlt,
                      const QGeoCoordinate &coordinate2, double coord2AMSLAlt, bool queryTerrainData,
                      QObject *parent);
    ~FlightPathSegment() override;

    QGeoCoordinate coordinate1() const { return _coord1; }
    QGeoCoordinate coordinate2() const { return _coord2; }
    double coord1AMSLAlt() const { return _coord1AMSLAlt; }
    double coord2AMSLAlt() const { return _coord2AMSLAlt; }
    QVariantList amslTerrainHeights() const { return _amslTerrainHeights; }
    double distanceBetween() const { return _distanceBetween; }
    double finalDistanceBetween() const { return _finalDistanceBetween; }
    double totalDistance() const { return _totalDistance; }
    bool terrainCollision() const { return _terrainCollision; }
    bool specialVisual() const { return _specialVisual; }
    SegmentType segmentType() const { return _segmentType; }

    void setSpecialVisual(bool specialVisual);

public slots:
    void setCoordinate1(const QGeoCoordinate &coordinate);
    void setCoordinate2(const QGeoCoordinate &coordinate);
    void setCoord1AMSLAlt(double alt);
    void setCoord2AMSLAlt(double alt);

signals:
    void coordinate1Changed(const QGeoCoordinate &coordinate);
    void coordinate2Changed(const QGeoCoordinate &coordinate);
    void coord1AMSLAltChanged();
    void coord2AMSLAltChanged();
    void specialVisualChanged(bool specialVisual);
    void amslTerrainHeightsChanged();
    void distanceBetweenChanged(double distanceBetween);
    void finalDistanceBetweenChanged(double finalDistanceBetween);
    void totalDistanceChanged(double totalDistance);
    void terrainCollisionChanged(bool terrainCollision);
    // With each change of the total distance, the terrain heights or the collision: what a
    // terrain profile drawn from the legs follows, one connection a leg.
    void terrainProfileChanged();

private slots:
    void _sendTerrainPathQuery();
    void _terrainDataReceived(bool success, const TerrainPathHeightInfo &pathHeightInfo);
    void _updateTotalDistance();
    void _updateTerrainCollision();

private:
    void _startDelayTimer();

    QGeoCoordinate _coord1;
    QGeoCoordinate _coord2;
    double _coord1AMSLAlt = 0;
    double _coord2AMSLAlt = 0;
    bool _queryTerrainData = false;
    bool _terrainCollision = false;
    bool _specialVisual = false;
    QVariantList _amslTerrainHeights;
    double _distanceBetween = 0;
    double _finalDistanceBetween = 0;
    double _totalDistance = 0;
    SegmentType _segmentType = SegmentTypeGeneric;
    OBKTimer *_delayTimer = nullptr;
    QPointer<TerrainQueryInterface> _currentQuery;
};
