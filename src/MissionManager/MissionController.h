#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>

class QmlObjectListModel;
class TakeoffMissionItem;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("MissionManager/TakeoffMissionItem.h")

// Thin stand-in until plan editing is built: what the terrain profile reads of
// the plan (its items, length and altitude range) and the signals it follows, and what the
// items ask of their mission (planned home, default altitude frame, its takeoff item).
class MissionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *visualItems READ visualItems NOTIFY visualItemsChanged)
    Q_PROPERTY(double missionTotalDistance READ missionTotalDistance NOTIFY missionTotalDistanceChanged)
    Q_PROPERTY(double minAMSLAltitude READ minAMSLAltitude NOTIFY minAMSLAltitudeChanged)
    Q_PROPERTY(double maxAMSLAltitude READ maxAMSLAltitude NOTIFY maxAMSLAltitudeChanged)
    Q_PROPERTY(QGeoCoordinate plannedHomePosition READ plannedHomePosition NOTIFY plannedHomePositionChanged)
    Q_PROPERTY(int globalAltitudeFrameDefault READ globalAltitudeFrameDefault NOTIFY globalAltitudeFrameChanged)
    Q_PROPERTY(TakeoffMissionItem *takeoffMissionItem READ takeoffMissionItem NOTIFY takeoffMissionItemChanged)

public:
    // The altitude frames of a mission (the values of the QML global's AltitudeFrame).
    static constexpr int AltitudeFrameMixed = 0;
    static constexpr int AltitudeFrameRelative = 1;
    static constexpr int AltitudeFrameAbsolute = 2;
    static constexpr int AltitudeFrameCalcAboveTerrain = 3;
    static constexpr int AltitudeFrameTerrain = 4;
    static constexpr int AltitudeFrameNone = 5;

    explicit MissionController(QObject *parent = nullptr);
    ~MissionController() override;

    // VisualMissionItem entries in plan order; replaced as a whole (visualItemsReset).
    QmlObjectListModel *visualItems() const { return _visualItems; }
    void setVisualItems(QmlObjectListModel *visualItems);
    double missionTotalDistance() const { return _missionTotalDistance; }
    void setMissionTotalDistance(double distance);
    // The lowest and highest planned altitudes, metres above mean sea level.
    double minAMSLAltitude() const { return _minAMSLAltitude; }
    double maxAMSLAltitude() const { return _maxAMSLAltitude; }
    void setAMSLAltitudeRange(double minAltitude, double maxAltitude);
    // The settings item's coordinate; invalid while the plan has none.
    QGeoCoordinate plannedHomePosition() const { return _plannedHomePosition; }
    void setPlannedHomePosition(const QGeoCoordinate &plannedHomePosition);
    // The frame new items take: the mission's frame, Relative while the mission mixes frames.
    int globalAltitudeFrameDefault() const
    {
        return _globalAltitudeFrame == AltitudeFrameMixed ? AltitudeFrameRelative : _globalAltitudeFrame;
    }
    void setGlobalAltitudeFrame(int altitudeFrame);
    // The mission's takeoff item, if any; null again once that item is destroyed.
    TakeoffMissionItem *takeoffMissionItem() const;
    void setTakeoffMissionItem(TakeoffMissionItem *takeoffMissionItem);

signals:
    void visualItemsChanged();
    void visualItemsReset();
    void recalcTerrainProfile();
    void missionTotalDistanceChanged();
    void minAMSLAltitudeChanged();
    void maxAMSLAltitudeChanged();
    void plannedHomePositionChanged(const QGeoCoordinate &plannedHomePosition);
    void globalAltitudeFrameChanged();
    void takeoffMissionItemChanged();

private:
    QmlObjectListModel *_visualItems = nullptr;
    double _missionTotalDistance = 0;
    double _minAMSLAltitude = 0;
    double _maxAMSLAltitude = 0;
    QGeoCoordinate _plannedHomePosition;
    int _globalAltitudeFrame = AltitudeFrameRelative;
    QPointer<TakeoffMissionItem> _takeoffMissionItem;
};
