// Gives the panel controllers and MAVLink actions of the QML support layer what they need of the
// vehicle layer; installed when the application object is made.
#include "FactSystem/FactPanelController.h"
#include "QmlControls/MavlinkAction.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>

// The callbacks capture nothing and look the manager up at each call, so they can be installed
// before it exists. Apart from currentVehicle, those that take a vehicle use it unchecked, so
// callers must not pass null.
static void obkInstallPanelVehicleHooks()
{
    FactPanelController::setVehicleSide({
        .currentVehicle =
            [] {
                MultiVehicleManager *manager = MultiVehicleManager::instance();
                if (!manager) {
                    // The cast gives both return statements the type Vehicle *, which the lambda's
                    // deduced return type requires.
                    return static_cast<Vehicle *>(nullptr);
                }
                Vehicle *active = manager->activeVehicle();
                // With no vehicle connected, panels work on the offline editing vehicle instead.
                return active ? active : manager->offlineEditingVehicle();
            },
        .asObject = [](Vehicle *vehicle) { return static_cast<QObject *>(vehicle); },
        .parameterExists =
            [](Vehicle *vehicle, int componentId, const QString &name) {
                // A vehicle without a parameter manager counts as having no parameters: false
                // here, null from the getter below, and no action on refresh.
                return vehicle->parameterManager() && vehicle->parameterManager()->parameterExists(componentId, name);
            },
        .parameter =
            [](Vehicle *vehicle, int componentId, const QString &name) {
                return vehicle->parameterManager() ? vehicle->parameterManager()->getParameter(componentId, name)
                                                   : nullptr;
            },
        .refreshParameter =
            [](Vehicle *vehicle, int componentId, const QString &name) {
                if (vehicle->parameterManager()) {
                    vehicle->parameterManager()->refreshParameter(componentId, name);
                }
            },
        .defaultComponentId = [](Vehicle *vehicle) { return vehicle->defaultComponentId(); },
        .noteMissingParameter = &ParameterManager::reportMissingParameter,
    });
    MavlinkAction::setSender([](Vehicle *vehicle, int compId, int command, const MavlinkAction::Params &params) {
        // Params must hold at least seven values, passed on in order.
        vehicle->sendCommand(compId, command, true, params[0], params[1], params[2], params[3], params[4], params[5],
                             params[6]);
    });
}
// Nothing calls the function by name; Qt runs it from the QCoreApplication constructor.
Q_COREAPP_STARTUP_FUNCTION(obkInstallPanelVehicleHooks)
