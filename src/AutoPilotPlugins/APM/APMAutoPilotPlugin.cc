#include "APMAutoPilotPlugin.h"

#include "APMAirframeComponent.h"
#include "APMESCComponent.h"
#include "APMFlightModesComponent.h"
#include "APMLoggingComponent.h"
#include "APMMotorComponent.h"
#include "APMPowerComponent.h"
#include "APMRadioComponent.h"
#include "AutoPilotPlugins/Common/JoystickComponent.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSupports.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(APMAutoPilotPluginLog, "AutoPilotPlugins.APM.apmautopilotplugin")

APMAutoPilotPlugin::APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
}

void APMAutoPilotPlugin::_append(VehicleComponent *component)
{
    component->connectSetupTriggers();
    _components.append(QVariant::fromValue(component));
}

const QVariantList &APMAutoPilotPlugin::vehicleComponents()
{
    if (!_components.isEmpty()) {
        return _components;
    }
    Vehicle *v = vehicle();
    if (!v || !v->parameterManager() || !v->parameterManager()->parametersReady()) {
        qCWarning(APMAutoPilotPluginLog) << "Call to vehicleComponents prior to parametersReady";
        return _components;
    }

    _airframeComponent = new APMAirframeComponent(v, this, this);
    _append(_airframeComponent);
    if (v->supports() && v->supports()->radio()) {
        _radioComponent = new APMRadioComponent(v, this, this);
        _append(_radioComponent);
    }
    // Subs from 3.5 on set their modes elsewhere.
    const bool sub = OBKMAVLink::vehicleClass(v->vehicleType()) == OBKMAVLink::VehicleClassSub;
    if (!sub || v->versionCompare(3, 5, 0) < 0) {
        _flightModesComponent = new APMFlightModesComponent(v, this, this);
        _append(_flightModesComponent);
    }
    _powerComponent = new APMPowerComponent(v, this, this);
    _append(_powerComponent);
    _escComponent = new APMESCComponent(v, this, this);
    _append(_escComponent);
    // The submarine's own motor page is not here yet: subs get none.
    if (!sub) {
        _append(new APMMotorComponent(v, this, this));
    }
    _append(new APMLoggingComponent(v, this, this));
    _joystickComponent = new JoystickComponent(v, this, this);
    _append(_joystickComponent);

    std::sort(_components.begin(), _components.end(), [](const QVariant &a, const QVariant &b) {
        const auto *first = qobject_cast<VehicleComponent *>(a.value<QObject *>());
        const auto *second = qobject_cast<VehicleComponent *>(b.value<QObject *>());
        return first->name().toLower() < second->name().toLower();
    });
    return _components;
}

QString APMAutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    const bool airframeUnfinished = _airframeComponent && !_airframeComponent->setupComplete();
    if (component && component == _flightModesComponent) {
        if (airframeUnfinished) {
            return _airframeComponent->name();
        }
        if (_radioComponent && !_radioComponent->setupComplete()) {
            return _radioComponent->name();
        }
        return QString();
    }
    // Pages built on the frame's outputs wait for the frame.
    const bool needsFrame =
        component && (component == _radioComponent || component == _powerComponent || component == _escComponent);
    if (needsFrame && airframeUnfinished) {
        return _airframeComponent->name();
    }
    return QString();
}

void APMAutoPilotPlugin::_checkForBadCubeBlack(bool parametersReady)
{
    Q_UNUSED(parametersReady)
}
