#pragma once

#include <QtCore/QObject>

class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// Thin stand-in until plan editing is built: what the terrain profile reads of
// the plan (its items, length and altitude range) and the signals it follows.
class MissionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *visualItems READ visualItems NOTIFY visualItemsChanged)
    Q_PROPERTY(double missionTotalDistance READ missionTotalDistance NOTIFY missionTotalDistanceChanged)
    Q_PROPERTY(double minAMSLAltitude READ minAMSLAltitude NOTIFY minAMSLAltitudeChanged)
    Q_PROPERTY(double maxAMSLAltitude READ maxAMSLAltitude NOTIFY maxAMSLAltitudeChanged)

public:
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

signals:
    void visualItemsChanged();
    void visualItemsReset();
    void recalcTerrainProfile();
    void missionTotalDistanceChanged();
    void minAMSLAltitudeChanged();
    void maxAMSLAltitudeChanged();

private:
    QmlObjectListModel *_visualItems = nullptr;
    double _missionTotalDistance = 0;
    double _minAMSLAltitude = 0;
    double _maxAMSLAltitude = 0;
};
