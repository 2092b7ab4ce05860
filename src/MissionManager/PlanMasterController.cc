#include "PlanMasterController.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "Utilities/OBKAppMessages.h"
#include "MissionManager/MissionManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>

OBK_LOGGING_CATEGORY(PlanMasterControllerLog, "MissionManager.PlanMasterController")

PlanMasterController::PlanMasterController(QObject *parent)
    : PlanMasterController(Vehicle::offlineFirmwarePlaceholder, Vehicle::offlineVehicleTypePlaceholder, parent)
{
}

PlanMasterController::PlanMasterController(int firmwareType, int vehicleType, QObject *parent)
    : QObject(parent)
    , _controllerVehicle(new Vehicle(MAV_AUTOPILOT(firmwareType), MAV_TYPE(vehicleType), this))
    , _managerVehicle(_controllerVehicle)
    , _missionController(new MissionController(this))
{
}

PlanMasterController::~PlanMasterController()
{
    qDeleteAll(_missionItems);
}

Vehicle *PlanMasterController::managerVehicle() const
{
    return _managerVehicle;
}

bool PlanMasterController::offline() const
{
    return _managerVehicle == _controllerVehicle;
}

void PlanMasterController::startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted)
{
    _flyView = true;
    _deleteWhenSendCompleted = deleteWhenSendCompleted;
    Vehicle *managerVehicle = vehicle ? vehicle : _controllerVehicle;
    if (managerVehicle != _managerVehicle) {
        _managerVehicle = managerVehicle;
        emit managerVehicleChanged(managerVehicle);
    }
}

bool PlanMasterController::loadFromFile(const QString &filename)
{
    QFile file(filename);
    QString reason;
    QJsonDocument document;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        QJsonParseError parseError;
        document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            reason = tr("not a plan file");
        }
    }
    if (!reason.isEmpty()) {
        qCWarning(PlanMasterControllerLog) << "cannot load" << filename << reason;
        showAppMessage(tr("Plan file could not be loaded: %1").arg(reason));
        return false;
    }

    qDeleteAll(_missionItems);
    _missionItems.clear();
    const QJsonArray items = document.object().value(QStringLiteral("mission")).toObject().value(QStringLiteral("items")).toArray();
    for (const QJsonValue &value : items) {
        auto *item = new MissionItem(this);
        if (!item->load(value.toObject(), int(_missionItems.count()), reason)) {
            delete item;
            qDeleteAll(_missionItems);
            _missionItems.clear();
            qCWarning(PlanMasterControllerLog) << "cannot load" << filename << reason;
            showAppMessage(tr("Plan file could not be loaded: %1").arg(reason));
            return false;
        }
        _missionItems.append(item);
    }
    return true;
}

void PlanMasterController::sendToVehicle()
{
    if (!_managerVehicle || offline()) {
        return;
    }
    MissionManager *missions = _managerVehicle->missionManager();
    if (_deleteWhenSendCompleted) {
        (void) connect(missions, &MissionManager::sendComplete, this, &QObject::deleteLater);
    }
    // A mission starts with the home position; the engine leaves it out for PX4.
    const QGeoCoordinate home = _managerVehicle->homePosition();
    QList<MissionItem *> items{new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(),
                                               home.longitude(), home.altitude(), true, false, nullptr)};
    for (MissionItem *item : std::as_const(_missionItems)) {
        item->setSequenceNumber(int(items.count()));
        items.append(item);
    }
    _missionItems.clear();
    missions->writeMissionItems(items);
}

void PlanMasterController::sendPlanToVehicle(Vehicle *vehicle, const QString &planFile)
{
    auto *controller = new PlanMasterController();
    controller->startStaticActiveVehicle(vehicle, true);
    (void) connect(vehicle, &QObject::destroyed, controller, &QObject::deleteLater);
    if (controller->loadFromFile(planFile)) {
        controller->sendToVehicle();
    } else {
        controller->deleteLater();
    }
}
