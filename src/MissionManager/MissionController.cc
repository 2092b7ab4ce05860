#include "MissionController.h"

#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"

MissionController::MissionController(QObject *parent)
    : QObject(parent)
{
}

MissionController::~MissionController() = default;

void MissionController::setVisualItems(QmlObjectListModel *visualItems)
{
    _visualItems = visualItems;
    emit visualItemsChanged();
    emit visualItemsReset();
}

void MissionController::setMissionTotalDistance(double distance)
{
    if (distance != _missionTotalDistance) {
        _missionTotalDistance = distance;
        emit missionTotalDistanceChanged();
    }
}

void MissionController::setAMSLAltitudeRange(double minAltitude, double maxAltitude)
{
    if (minAltitude != _minAMSLAltitude) {
        _minAMSLAltitude = minAltitude;
        emit minAMSLAltitudeChanged();
    }
    if (maxAltitude != _maxAMSLAltitude) {
        _maxAMSLAltitude = maxAltitude;
        emit maxAMSLAltitudeChanged();
    }
}

void MissionController::setPlannedHomePosition(const QGeoCoordinate &plannedHomePosition)
{
    if (plannedHomePosition != _plannedHomePosition) {
        _plannedHomePosition = plannedHomePosition;
        emit plannedHomePositionChanged(plannedHomePosition);
    }
}

void MissionController::setGlobalAltitudeFrame(int altitudeFrame)
{
    if (altitudeFrame != _globalAltitudeFrame) {
        _globalAltitudeFrame = altitudeFrame;
        emit globalAltitudeFrameChanged();
    }
}

TakeoffMissionItem *MissionController::takeoffMissionItem() const
{
    return _takeoffMissionItem;
}

void MissionController::setTakeoffMissionItem(TakeoffMissionItem *takeoffMissionItem)
{
    if (takeoffMissionItem == _takeoffMissionItem) {
        return;
    }
    if (_takeoffMissionItem) {
        (void) disconnect(_takeoffMissionItem, &QObject::destroyed, this, nullptr);
    }
    _takeoffMissionItem = takeoffMissionItem;
    if (takeoffMissionItem) {
        (void) connect(takeoffMissionItem, &QObject::destroyed, this, [this] {
            _takeoffMissionItem = nullptr;
            emit takeoffMissionItemChanged();
        });
    }
    emit takeoffMissionItemChanged();
}
