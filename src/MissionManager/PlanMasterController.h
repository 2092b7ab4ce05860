#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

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
    explicit PlanMasterController(QObject *parent = nullptr);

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

private:
    QPointer<Vehicle> _vehicle;
    bool _deleteWhenSendCompleted = false;
    QList<MissionItem *> _missionItems;
};
