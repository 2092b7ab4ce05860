/*
 * Offers a single joystick component, built on the first request and kept for later ones, and
 * names no prerequisite for any component.
 */
#include "GenericAutoPilotPlugin.h"

#include "Common/JoystickComponent.h"

OBK_LOGGING_CATEGORY(GenericAutoPilotPluginLog, "AutoPilotPlugins.GenericAutoPilotPlugin")

GenericAutoPilotPlugin::GenericAutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
}

const QVariantList &GenericAutoPilotPlugin::vehicleComponents()
{
    if (_components.isEmpty()) {
        auto *joystick = new JoystickComponent(vehicle(), this, this);
        joystick->connectSetupTriggers();
        // QVariant records the static pointer type, so the cast stores a VehicleComponent pointer,
        // the type that generic readers ask for.
        _components.append(QVariant::fromValue(static_cast<VehicleComponent *>(joystick)));
    }
    return _components;
}

QString GenericAutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    Q_UNUSED(component)
    return QString();
}
