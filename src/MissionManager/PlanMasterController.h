#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class GeoFenceController;
class MissionController;
class MissionItem;
class QJsonObject;
class RallyPointController;
class Vehicle;

Q_MOC_INCLUDE("MissionManager/GeoFenceController.h")
Q_MOC_INCLUDE("MissionManager/RallyPointController.h")
Q_MOC_INCLUDE("Vehicle/Vehicle.h")

OBK_DECLARE_LOGGING_CATEGORY(PlanMasterControllerLog)

// Thin plan controller, until plan editing is built: loads the simple mission items, the fence
// and the rally points of a plan file and uploads them to one fixed vehicle, in that order. It
// holds the plan's fence and rally point controllers with the vehicles they edit for and
// exchange with.
class PlanMasterController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool flyView READ flyView CONSTANT)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(Vehicle *controllerVehicle READ controllerVehicle CONSTANT)
    Q_PROPERTY(Vehicle *managerVehicle READ managerVehicle NOTIFY managerVehicleChanged)
    Q_PROPERTY(GeoFenceController *geoFenceController READ geoFenceController CONSTANT)
    Q_PROPERTY(RallyPointController *rallyPointController READ rallyPointController CONSTANT)

public:
    explicit PlanMasterController(QObject *parent = nullptr);
    // The same with an offline-editing vehicle of the given firmware and type.
    PlanMasterController(int firmwareType, int vehicleType, QObject *parent = nullptr);
    ~PlanMasterController() override;

    // Starts the fence and rally controllers for Plan view (false) or Fly view (true), then
    // exchanges with `activeVehicle`, or edits offline when it is null.
    void start(Vehicle *activeVehicle, bool flyView);

    bool flyView() const { return _flyView; }
    bool offline() const { return _offline; }
    // The vehicle the plan is edited for: an offline-editing vehicle of the plan's own.
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    // The vehicle the plan is exchanged with: the active vehicle, or the controller vehicle offline.
    Vehicle *managerVehicle() const;
    GeoFenceController *geoFenceController() const { return _geoFenceController; }
    RallyPointController *rallyPointController() const { return _rallyPointController; }
    MissionController *missionController() const { return _missionController; }

    // The fly view's use: bound to `vehicle`; with deleteWhenSendCompleted it goes once its
    // upload has completed.
    void startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted);
    // False, with the reason logged and shown, when the file cannot be read as a plan.
    bool loadFromFile(const QString &filename);
    void sendToVehicle();

    // The items loaded and not yet sent; the controller owns them until it hands them to the
    // vehicle's mission manager.
    const QList<MissionItem *> &missionItems() const { return _missionItems; }

    // Loads `planFile` into a controller of its own and uploads it to `vehicle`; returns at once.
    static void sendPlanToVehicle(Vehicle *vehicle, const QString &planFile);

signals:
    void offlineChanged(bool offline);
    void managerVehicleChanged(Vehicle *managerVehicle);

private slots:
    void _sendMissionComplete();
    void _sendGeoFenceComplete();
    void _sendRallyPointsComplete();

private:
    void _activeVehicleChanged(Vehicle *activeVehicle);
    bool _loadFenceAndRallyPoints(const QJsonObject &plan, QString &reason);

    bool _flyView = true;
    bool _offline = true;
    Vehicle *_controllerVehicle = nullptr;
    QPointer<Vehicle> _managerVehicle;
    MissionController *_missionController = nullptr;
    GeoFenceController *_geoFenceController = nullptr;
    RallyPointController *_rallyPointController = nullptr;
    bool _deleteWhenSendCompleted = false;
    QList<MissionItem *> _missionItems;
};
