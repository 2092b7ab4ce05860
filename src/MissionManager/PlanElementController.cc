#include "PlanElementController.h"

#include "MissionManager/PlanManager.h"
#include "MissionManager/PlanMasterController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(PlanElementControllerLog, "PlanManager.PlanElementController")

PlanElementController::PlanElementController(PlanMasterController *masterController, QObject *parent)
    : QObject(parent)
    , _masterController(masterController)
    , _managerVehicle(masterController ? masterController->managerVehicle() : nullptr)
{
}

PlanElementController::~PlanElementController() = default;

void PlanElementController::start(bool flyView)
{
    qCDebug(PlanElementControllerLog) << metaObject()->className() << "start flyView" << flyView;
    _managerVehicleChanged(_masterController->managerVehicle());
    (void) connect(_masterController, &PlanMasterController::managerVehicleChanged, this,
                   &PlanElementController::_managerVehicleChanged, Qt::UniqueConnection);
    _flyView = flyView;
}

void PlanElementController::_managerVehicleChanged(Vehicle *managerVehicle)
{
    for (const QMetaObject::Connection &connection : std::as_const(_managerVehicleConnections)) {
        (void) disconnect(connection);
    }
    _managerVehicleConnections.clear();
    _planManager = nullptr;

    _managerVehicle = managerVehicle;
    if (!_managerVehicle) {
        qCWarning(PlanElementControllerLog) << metaObject()->className() << "managerVehicleChanged managerVehicle=nullptr";
        return;
    }
    _managerVehicleConnections.append(
        connect(_managerVehicle, &Vehicle::capabilityBitsChanged, this, [this] { emit supportedChanged(supported()); }));
}

bool PlanElementController::_offline() const
{
    return !_masterController || _masterController->offline();
}

void PlanElementController::_bindPlanManager(PlanManager *planManager)
{
    _planManager = planManager;
    _managerVehicleConnections += {
        connect(planManager, &PlanManager::sendComplete, this, &PlanElementController::_managerSendComplete),
        connect(planManager, &PlanManager::removeAllComplete, this, &PlanElementController::_managerRemoveAllComplete),
        connect(planManager, &PlanManager::inProgressChanged, this, &PlanElementController::syncInProgressChanged),
    };
}

bool PlanElementController::syncInProgress() const
{
    return _planManager && _planManager->inProgress();
}

bool PlanElementController::_canTransfer(const char *operation) const
{
    if (_offline()) {
        qCCritical(PlanElementControllerLog) << metaObject()->className() << operation << "called while offline";
        return false;
    }
    if (syncInProgress()) {
        qCCritical(PlanElementControllerLog) << metaObject()->className() << operation << "called while syncInProgress";
        return false;
    }
    return _planManager != nullptr;
}

void PlanElementController::loadFromVehicle()
{
    if (_canTransfer("loadFromVehicle")) {
        _itemsRequested = true;
        _planManager->loadFromVehicle();
    }
}

void PlanElementController::_managerSendComplete(bool error)
{
    const bool sent = _sendPending && !error;
    _sendPending = false;
    if (sent) {
        setDirty(false);
    }
    if (!error && _flyView) {
        showPlanFromManagerVehicle();
    }
}

void PlanElementController::_managerRemoveAllComplete(bool error)
{
    if (!error) {
        showPlanFromManagerVehicle();
    }
}
