/*
 * Works out whether a vehicle's setup is finished by asking the pages that a subclass lists in
 * vehicleComponents(). The first check runs from parametersReadyPreChecks(), which also connects
 * the pages, so that later changes of their state repeat the calculation. The result is cached in
 * _setupComplete and announced only when it flips. Lookups by known kind walk the same list.
 */
#include "AutoPilotPlugin.h"

#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "VehicleComponent.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(AutoPilotPluginLog, "AutoPilotPlugins.AutoPilotPlugin")

AutoPilotPlugin::AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _firmwarePlugin(vehicle ? vehicle->firmwarePlugin() : nullptr)
{
    qCDebug(AutoPilotPluginLog) << this;
}

AutoPilotPlugin::~AutoPilotPlugin() = default;

void AutoPilotPlugin::_recalcSetupComplete()
{
    // Starts from true, so an empty list counts as complete; one unfinished page is enough to end
    // the search.
    bool complete = true;
    for (const QVariant &element : vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (!component) {
            qCWarning(AutoPilotPluginLog) << "Incorrectly typed VehicleComponent";
            continue;
        }
        if (!component->setupComplete()) {
            complete = false;
            break;
        }
    }
    if (complete != _setupComplete) {
        // Stored before the signal, so that a listener calling setupComplete() reads the new
        // value.
        _setupComplete = complete;
        emit setupCompleteChanged();
    }
}

void AutoPilotPlugin::parametersReadyPreChecks()
{
    // Must run before the reminder below, which reads the cached result.
    _recalcSetupComplete();
    for (const QVariant &element : vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (!component) {
            qCWarning(AutoPilotPluginLog) << "Incorrectly typed VehicleComponent";
            continue;
        }
        if (!_connectedComponents.contains(component)) {
            // The pointer serves only as a key. It is removed when the page is destroyed,
            // otherwise a new page at the same address would be taken as already connected.
            _connectedComponents.insert(component);
            (void)connect(component, &VehicleComponent::setupCompleteChanged, this, &AutoPilotPlugin::_recalcSetupComplete);
            (void)connect(component, &QObject::destroyed, this,
                          [this, component] { _connectedComponents.remove(component); });
        }
    }
    // Among several vehicles only the one the operator works with reminds: a crowd would raise
    // one box per vehicle, and the setup view shows each vehicle's state when it is chosen.
    const MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    const Vehicle *active = vehicles ? vehicles->activeVehicle() : nullptr;
    // With no active vehicle the reminder is still shown.
    if (!_setupComplete && (!active || active == vehicle())) {
        showAppMessage(tr("Configuration tasks remain before this vehicle is ready to fly. See Vehicle Configuration for details."));
    }
}

bool AutoPilotPlugin::knownVehicleComponentAvailable(KnownVehicleComponent kind)
{
    return findKnownVehicleComponent(kind) != nullptr;
}

VehicleComponent *AutoPilotPlugin::findKnownVehicleComponent(KnownVehicleComponent kind)
{
    // Many pages share this kind, so a search for it could not single one out.
    if (kind == UnknownVehicleComponent) {
        return nullptr;
    }
    for (const QVariant &element : vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (!component) {
            qCWarning(AutoPilotPluginLog) << "Incorrectly typed VehicleComponent";
            continue;
        }
        if (component->KnownVehicleComponent() == kind) {
            return component;
        }
    }
    return nullptr;
}

static void obkRegisterAutoPilotPluginQmlType()
{
    // QML gets the type and its enum values but cannot create an instance.
    qmlRegisterUncreatableType<AutoPilotPlugin>("OBK", 1, 0, "AutoPilotPlugin", QStringLiteral("Made by the firmware plug-in"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAutoPilotPluginQmlType)
