#pragma once

#include "MissionManager/CameraCalc.h"
#include "MissionManager/ComplexMissionItem.h"
#include "QmlControls/OBKMapPolygon.h"
#include "Terrain/TerrainPathHeightInfo.h"

#include <QtCore/QVariantList>

class OBKTimer;
class SettingsFact;
class TerrainAtCoordinateQuery;
class TerrainPolyPathQuery;

Q_MOC_INCLUDE("FactSystem/Fact.h")

// The common part of the patterns that fly parallel straight lines over an area with a camera
// triggering along them: the camera, turnarounds, hover-and-capture and refly settings, the area,
// the transects and the kind of each point, the mission items they expand into, and the plan file
// sub-object they share. A subclass lays out the transects and counts the pictures.
class TransectStyleComplexItem : public ComplexMissionItem
{
    Q_OBJECT
    Q_PROPERTY(OBKMapPolygon *surveyAreaPolygon READ surveyAreaPolygon CONSTANT)
    Q_PROPERTY(CameraCalc *cameraCalc READ cameraCalc CONSTANT)
    Q_PROPERTY(Fact *turnAroundDistance READ turnAroundDistance CONSTANT)
    Q_PROPERTY(Fact *cameraTriggerInTurnAround READ cameraTriggerInTurnAround CONSTANT)
    Q_PROPERTY(Fact *hoverAndCapture READ hoverAndCapture CONSTANT)
    Q_PROPERTY(Fact *refly90Degrees READ refly90Degrees CONSTANT)
    Q_PROPERTY(int cameraShots READ cameraShots NOTIFY cameraShotsChanged)
    Q_PROPERTY(double timeBetweenShots READ timeBetweenShots NOTIFY timeBetweenShotsChanged)
    Q_PROPERTY(double coveredArea READ coveredArea NOTIFY coveredAreaChanged)
    Q_PROPERTY(bool hoverAndCaptureAllowed READ hoverAndCaptureAllowed CONSTANT)
    Q_PROPERTY(QVariantList visualTransectPoints READ visualTransectPoints NOTIFY visualTransectPointsChanged)
    Q_PROPERTY(Fact *terrainAdjustTolerance READ terrainAdjustTolerance CONSTANT)
    Q_PROPERTY(Fact *terrainAdjustMaxDescentRate READ terrainAdjustMaxDescentRate CONSTANT)
    Q_PROPERTY(Fact *terrainAdjustMaxClimbRate READ terrainAdjustMaxClimbRate CONSTANT)

public:
    enum TransectPointKind {
        PointInterior = 0,
        PointHoverCapture = 1,
        PointTerrainAdjust = 2,
        PointTransectEntry = 3,
        PointTransectExit = 4,
        PointTurnaround = 5,
    };
    Q_ENUM(TransectPointKind)

    struct TransectPoint
    {
        QGeoCoordinate coordinate;
        TransectPointKind kind = PointInterior;
    };
    using Transect = QList<TransectPoint>;

    TransectStyleComplexItem(PlanMasterController *masterController, bool flyView, const QString &settingsGroup);
    ~TransectStyleComplexItem() override;

    OBKMapPolygon *surveyAreaPolygon() { return &_surveyAreaPolygon; }
    CameraCalc *cameraCalc() { return &_cameraCalc; }
    Fact *turnAroundDistance() const;
    Fact *cameraTriggerInTurnAround() const;
    Fact *hoverAndCapture() const;
    Fact *refly90Degrees() const;
    Fact *terrainAdjustTolerance() const;
    Fact *terrainAdjustMaxDescentRate() const;
    Fact *terrainAdjustMaxClimbRate() const;
    int cameraShots() const { return _cameraShots; }
    double coveredArea() const { return _surveyAreaPolygon.area(); }
    bool hoverAndCaptureAllowed() const;
    QVariantList visualTransectPoints() const { return _visualTransectPoints; }
    // The transects as laid out, and the points flown with their altitudes.
    const QList<Transect> &transects() const { return _transects; }
    const QList<TransectPoint> &flightPathPoints() const { return _rgFlightPathCoordInfo; }
    // Raises points so that no leg climbs faster than `climb` or descends faster than `descent`
    // (m/s, 0 for no limit) at `speed` m/s: climbs start earlier, descents end later.
    static void adjustForMaxRates(QList<TransectPoint> &points, double climb, double descent, double speed);
    bool hasLoadedMissionItems() const { return !_loadedMissionItems.isEmpty(); }
    // The pictures are taken this far apart along a transect.
    double triggerDistance() const;

    QString commandDescription() const override { return tr("Transect"); }
    QString commandName() const override { return tr("Transect"); }
    QString abbreviation() const override { return tr("T"); }
    QGeoCoordinate coordinate() const override { return _entryCoordinate; }
    QGeoCoordinate entryCoordinate() const override { return _entryCoordinate; }
    QGeoCoordinate exitCoordinate() const override { return _exitCoordinate; }
    double adjustableAltitude() const override;
    double amslEntryAlt() const override;
    double amslExitAlt() const override;
    void setMissionFlightStatus(const MissionFlightStatusRecord &status) override;
    bool exitCoordinateSameAsEntry() const override { return false; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    ReadyForSaveState readyForSaveState() const override;
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    double minAMSLAltitude() const override;
    double maxAMSLAltitude() const override;
    double complexDistance() const override { return _complexDistance; }
    bool isSingleItem() const override { return false; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;
    void appendKmlVisuals(KMLPlanDocument &document) override;

    virtual double timeBetweenShots() const { return 0; }

signals:
    void cameraShotsChanged();
    void timeBetweenShotsChanged();
    void visualTransectPointsChanged();
    void coveredAreaChanged();
    void _updateFlightPathSegmentsSignal();

protected slots:
    void _setDirty();
    void _setIfDirty(bool dirty);
    void _updateCoordinateAltitudes();
    void _rebuildTransects();
    void _handleHoverAndCaptureEnabled(const QVariant &enabled);
    void _updateFlightPathSegmentsDontCallDirectly();
    void _segmentTerrainCollisionChanged(bool terrainCollision) override;
    void _distanceModeChanged(int distanceMode);
    void _reallyQueryTransectsPathHeightInfo();
    void _polyPathTerrainData(bool success, const QList<TerrainPathHeightInfo> &rgPathHeightInfo);
    void _missionItemCoordTerrainData(bool success, const QList<double> &heights);

protected:
    virtual void _rebuildTransectsPhase1() = 0;
    virtual void _recalcCameraShots() = 0;

    void _saveTransectStyle(QJsonObject &complexObject);
    bool _loadTransectStyle(const QJsonObject &complexObject, bool forPresets, QString &errorString);
    // Drops the items a plan file brought; the pattern is computed afresh from then on.
    void _clearLoadedMissionItems();
    void _recalcComplexDistance();
    void _setCameraShots(int cameraShots);

    OBKMapPolygon _surveyAreaPolygon;
    CameraCalc _cameraCalc;
    QList<Transect> _transects;
    QList<MissionItem *> _loadedMissionItems;
    QObject *_loadedMissionItemsParent = nullptr;
    QVariantList _visualTransectPoints;
    QGeoCoordinate _entryCoordinate;
    QGeoCoordinate _exitCoordinate;
    bool _ignoreRecalc = false;
    double _complexDistance = std::numeric_limits<double>::quiet_NaN();
    int _cameraShots = 0;
    double _vehicleSpeed = 5.0;
    // Terrain under the loaded terrain-frame items, in their order.
    QList<double> _rgFlyThroughMissionItemCoordsTerrainHeights;

private:
    struct BuildFlags
    {
        bool triggerInTurnAround = false;
        bool hasTurnarounds = false;
        bool triggerAtOverallEnds = false;
        bool useConditionGate = false;
    };
    BuildFlags _buildFlags() const;
    void _detachTerrainQueries();
    void _queryMissionItemCoordHeights();
    void _adjustForAvailableTerrainData();
    void _buildFlightPathCoordInfoFromPathHeightInfoForCalcAboveTerrain();
    void _buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame();
    // The transects' points at the distance above the terrain records; with `withTerrainPoints`
    // also the records' inner samples, connecting legs included. `caller` names the warnings.
    void _placeTransectsOnPathHeights(bool withTerrainPoints, const char *caller);
    void _buildFlightPathCoordInfoFromMissionItems();
    void _adjustForMaxRates();
    void _dropPointsWithinTolerance();
    // One record per leg of the current transects, connecting legs included.
    bool _pathHeightInfoMatchesTransects() const;
    int _positionalFrame() const;
    double _homeAltitude() const;
    bool _isCoordinateItem(const MissionItem *item) const;
    QString _distanceModeName() const;
    double _amslEndAlt(bool entry) const;

    double _minAMSLAltitude = std::numeric_limits<double>::quiet_NaN();
    double _maxAMSLAltitude = std::numeric_limits<double>::quiet_NaN();
    QList<TransectPoint> _rgFlightPathCoordInfo;
    QList<TerrainPathHeightInfo> _rgPathHeightInfo;
    QList<QGeoCoordinate> _rgFlyThroughMissionItemCoords;
    OBKTimer *_terrainQueryTimer = nullptr;
    TerrainPolyPathQuery *_currentPolyPathQuery = nullptr;
    TerrainAtCoordinateQuery *_currentCoordinateQuery = nullptr;
    QMap<QString, FactMetaData *> _metaDataMap;
    SettingsFact *_turnAroundDistance = nullptr;
    SettingsFact *_cameraTriggerInTurnAround = nullptr;
    SettingsFact *_hoverAndCapture = nullptr;
    SettingsFact *_refly90Degrees = nullptr;
    SettingsFact *_terrainAdjustTolerance = nullptr;
    SettingsFact *_terrainAdjustMaxClimbRate = nullptr;
    SettingsFact *_terrainAdjustMaxDescentRate = nullptr;
};
