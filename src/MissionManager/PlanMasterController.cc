#include "PlanMasterController.h"

#include "MissionManager/GeoFenceController.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/RallyPointManager.h"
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
    _geoFenceController = new GeoFenceController(this, this);
    _rallyPointController = new RallyPointController(this, this);
}

PlanMasterController::~PlanMasterController()
{
    qDeleteAll(_missionItems);
}

Vehicle *PlanMasterController::managerVehicle() const
{
    return _managerVehicle;
}

void PlanMasterController::start(Vehicle *activeVehicle, bool flyView)
{
    _flyView = flyView;
    _geoFenceController->start(flyView);
    _rallyPointController->start(flyView);
    _activeVehicleChanged(activeVehicle);
}

void PlanMasterController::_activeVehicleChanged(Vehicle *activeVehicle)
{
    _offline = !activeVehicle;
    _managerVehicle = activeVehicle ? activeVehicle : _controllerVehicle;
    emit offlineChanged(_offline);
    emit managerVehicleChanged(_managerVehicle);
    // Fly view always shows what the vehicle holds; Plan view keeps the editor's plan.
    if (_flyView && !_offline && _managerVehicle->initialPlanRequestComplete()) {
        if (!_geoFenceController->showPlanFromManagerVehicle()) {
            (void) _rallyPointController->showPlanFromManagerVehicle();
        }
    }
}

void PlanMasterController::startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted)
{
    _deleteWhenSendCompleted = deleteWhenSendCompleted;
    start(vehicle, true);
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
    if (!_loadFenceAndRallyPoints(document.object(), reason)) {
        qCWarning(PlanMasterControllerLog) << "cannot load" << filename << reason;
        showAppMessage(tr("Plan file could not be loaded: %1").arg(reason));
        return false;
    }
    return true;
}

bool PlanMasterController::_loadFenceAndRallyPoints(const QJsonObject &plan, QString &reason)
{
    const QString fenceKey = QStringLiteral("geoFence");
    const QString rallyKey = QStringLiteral("rallyPoints");
    if (plan.contains(fenceKey) && !_geoFenceController->load(plan.value(fenceKey).toObject(), reason)) {
        return false;
    }
    return !plan.contains(rallyKey) || _rallyPointController->load(plan.value(rallyKey).toObject(), reason);
}

void PlanMasterController::sendToVehicle()
{
    if (offline() || !_managerVehicle) {
        return;
    }
    MissionManager *missions = _managerVehicle->missionManager();
    // The fence and the rally points follow the mission, one after the other.
    (void) connect(missions, &MissionManager::sendComplete, this, &PlanMasterController::_sendMissionComplete,
                   Qt::SingleShotConnection);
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

void PlanMasterController::_sendMissionComplete()
{
    if (_managerVehicle && !offline() && _geoFenceController->supported() && !_geoFenceController->syncInProgress()) {
        (void) connect(_managerVehicle->geoFenceManager(), &GeoFenceManager::sendComplete, this,
                       &PlanMasterController::_sendGeoFenceComplete, Qt::SingleShotConnection);
        _geoFenceController->sendToVehicle();
    } else {
        _sendGeoFenceComplete();
    }
}

void PlanMasterController::_sendGeoFenceComplete()
{
    if (_managerVehicle && !offline() && _rallyPointController->supported() && !_rallyPointController->syncInProgress()) {
        (void) connect(_managerVehicle->rallyPointManager(), &RallyPointManager::sendComplete, this,
                       &PlanMasterController::_sendRallyPointsComplete, Qt::SingleShotConnection);
        _rallyPointController->sendToVehicle();
    } else {
        _sendRallyPointsComplete();
    }
}

void PlanMasterController::_sendRallyPointsComplete()
{
    if (_deleteWhenSendCompleted) {
        deleteLater();
    }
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
