#pragma once

#include "MissionManager/SimpleMissionItem.h"

class MissionSettingsItem;

// The simple item of a takeoff command. It also manages the launch point, which is the planned
// home held by the mission's settings item: launch and takeoff move together while they are one
// place; fixed wings and VTOLs take off some way north of the launch. A new item without a known
// home (or for a fixed wing) starts in wizard mode, waiting for the user to click the launch.
class TakeoffMissionItem : public SimpleMissionItem
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate launchCoordinate READ launchCoordinate WRITE updateLaunchCoordinate NOTIFY launchCoordinateChanged)
    Q_PROPERTY(bool launchTakeoffAtSameLocation READ launchTakeoffAtSameLocation WRITE updateLaunchTakeoffAtSameLocation NOTIFY launchTakeoffAtSameLocationChanged)

public:
    TakeoffMissionItem(PlanMasterController *masterController, bool flyView, MissionSettingsItem *settingsItem,
                       bool forLoad);
    // As above, for the given takeoff command (the controller inserts takeoff items this way).
    TakeoffMissionItem(int takeoffCommand, PlanMasterController *masterController, bool flyView,
                       MissionSettingsItem *settingsItem, bool forLoad);
    // For a raw item received from a vehicle.
    TakeoffMissionItem(const MissionItem &missionItem, PlanMasterController *masterController, bool flyView,
                       MissionSettingsItem *settingsItem, bool forLoad);
    ~TakeoffMissionItem() override;

    // The command tree's takeoff flag of the command; false for a command it does not list.
    static bool isTakeoffCommand(int command);

    QGeoCoordinate launchCoordinate() const;
    void updateLaunchCoordinate(const QGeoCoordinate &launch);
    bool launchTakeoffAtSameLocation() const { return _launchTakeoffAtSameLocation; }
    void updateLaunchTakeoffAtSameLocation(bool launchTakeoffAtSameLocation);

    bool isTakeoffItem() const override { return true; }
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    QString mapVisualQML() const override { return QStringLiteral("TakeoffItemMapVisual.qml"); }
    bool load(const QJsonObject &json, int sequenceNumber, QString &errorString) override;
    bool load(QTextStream &stream) override;

signals:
    void launchCoordinateChanged(const QGeoCoordinate &launchCoordinate);
    void launchTakeoffAtSameLocationChanged(bool launchTakeoffAtSameLocation);

private:
    void _initTakeoff(bool forLoad);
    void _deriveLaunchTakeoffAtSameLocation();
    int _vehicleClass() const;

    MissionSettingsItem *_settingsItem = nullptr;
    bool _launchTakeoffAtSameLocation = true;
};
