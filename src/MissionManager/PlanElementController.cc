/*
 * Ties a plan element's controller to the manager vehicle and to the plan manager that does its
 * transfers. start() follows the master controller's vehicle, and each change of vehicle drops the
 * old connections and the plan manager, so _bindPlanManager must be called again afterwards.
 * Transfers pass _canTransfer first, and their completion signals decide whether the vehicle's
 * plan is shown.
 */
#include "PlanElementController.h"

#include "MissionManager/PlanManager.h"
#include "MissionManager/PlanMasterController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QLoggingCategory>

OBK_LOGGING_CATEGORY(PlanElementControllerLog, "PlanManager.PlanElementController")

PlanElementController::PlanElementController(PlanMasterController *masterController, QObject *parent)
    : QObject(parent)
    , _masterController(masterController)
    , _managerVehicle(masterController ? masterController->managerVehicle() : nullptr)
{
}

PlanElementController::~PlanElementController() = default;

const QLoggingCategory &PlanElementController::_log() const
{
    return PlanElementControllerLog();
}

void PlanElementController::_logCalledWhile(const char *operation, const char *state) const
{
    // metaObject() gives the run-time class, so the message names the derived controller that was
    // called, under the category that _log() returns.
    QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, _log().categoryName()).critical(_log()).noquote()
        << QStringLiteral("%1::%2 called while %3")
               .arg(QLatin1String(metaObject()->className()), QLatin1String(operation), QLatin1String(state));
}

void PlanElementController::start(bool flyView)
{
    QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, _log().categoryName()).debug(_log()) << "start flyView" << flyView;
    // Called directly because the signal reports only later changes. The unique connection below
    // keeps a second start() from running the slot twice per change.
    _managerVehicleChanged(_masterController->managerVehicle());
    (void) connect(_masterController, &PlanMasterController::managerVehicleChanged, this,
                   &PlanElementController::_managerVehicleChanged, Qt::UniqueConnection);
    _flyView = flyView;
}

void PlanElementController::_managerVehicleChanged(Vehicle *managerVehicle)
{
    // Without this, signals from the previous vehicle and its plan manager would still reach this
    // controller.
    for (const QMetaObject::Connection &connection : std::as_const(_managerVehicleConnections)) {
        (void) disconnect(connection);
    }
    _managerVehicleConnections.clear();
    _planManager = nullptr;

    _managerVehicle = managerVehicle;
    if (!_managerVehicle) {
        return;
    }
    _managerVehicleConnections.append(
        connect(_managerVehicle, &Vehicle::capabilityBitsChanged, this, [this] { emit supportedChanged(supported()); }));
}

bool PlanElementController::_offline() const
{
    // Having no master controller counts as offline.
    return !_masterController || _masterController->offline();
}

void PlanElementController::_bindPlanManager(PlanManager *planManager)
{
    _planManager = planManager;
    // Added to the same list as the vehicle's connections, so the next change of vehicle removes
    // them too. The plan manager must not be null.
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
        _logCalledWhile(operation, "offline");
        return false;
    }
    if (syncInProgress()) {
        _logCalledWhile(operation, "syncInProgress");
        return false;
    }
    // Online but with no plan manager bound, the transfer is refused without a log message.
    return _planManager != nullptr;
}

void PlanElementController::loadFromVehicle()
{
    if (_canTransfer("loadFromVehicle")) {
        // Set before the call, so that it already holds if the manager signals while the request
        // is starting.
        _itemsRequested = true;
        _planManager->loadFromVehicle();
    }
}

void PlanElementController::_managerSendComplete(bool error)
{
    // A successful upload refreshes the fly view only; a failed one changes nothing shown.
    if (!error && _flyView) {
        showPlanFromManagerVehicle();
    }
}

void PlanElementController::_managerRemoveAllComplete(bool error)
{
    // Unlike after an upload, both views are refreshed, since the plan they show has just been
    // removed from the vehicle.
    if (!error) {
        showPlanFromManagerVehicle();
    }
}
