#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class MissionController;
class MissionItem;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(PlanMasterControllerLog)

// Thin plan controller, until plan editing is built: loads the simple mission items of a plan
// file and uploads them to one fixed vehicle (mission, then fence, then rally points; the fence
// and rally transfers are not there yet, so only the mission goes).
class PlanMasterController : public QObject
{
    Q_OBJECT

public:
    // The controller vehicle is an offline-editing vehicle of its own that follows the
    // offline-editing settings; it is also the manager vehicle until a vehicle is given.
    explicit PlanMasterController(QObject *parent = nullptr);
    // The same with an offline-editing vehicle of the given firmware and type.
    PlanMasterController(int firmwareType, int vehicleType, QObject *parent = nullptr);
    ~PlanMasterController() override;

    bool flyView() const { return _flyView; }
    void setFlyView(bool flyView) { _flyView = flyView; }
    // The vehicle whose firmware, type and speeds shape the plan.
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    // The vehicle whose managers load and send the plan.
    Vehicle *managerVehicle() const;
    bool offline() const;
    MissionController *missionController() const { return _missionController; }

    // The fly view's use: bound to `vehicle` as the manager vehicle; with deleteWhenSendCompleted it goes once its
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
    void managerVehicleChanged(Vehicle *managerVehicle);

private:
    Vehicle *_controllerVehicle = nullptr;
    QPointer<Vehicle> _managerVehicle;
    bool _flyView = true;
    MissionController *_missionController = nullptr;
    bool _deleteWhenSendCompleted = false;
    QList<MissionItem *> _missionItems;
};
