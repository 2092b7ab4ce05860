/*
 * Matches an autopilot type to the PX4 plug-in, creating it on the first match and returning the
 * same object afterwards.
 */
#include "PX4FirmwarePluginFactory.h"

#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"

PX4FirmwarePluginFactory::PX4FirmwarePluginFactory() = default;

PX4FirmwarePluginFactory *PX4FirmwarePluginFactory::instance()
{
    // Initialised once, even with concurrent first calls, and never deleted, so the pointer stays
    // valid until the program ends.
    static PX4FirmwarePluginFactory *const factory = new PX4FirmwarePluginFactory();
    return factory;
}

QList<int> PX4FirmwarePluginFactory::supportedFirmwareClasses() const
{
    return {MAV_AUTOPILOT_PX4};
}

FirmwarePlugin *PX4FirmwarePluginFactory::firmwarePluginForAutopilot(int autopilotType, int vehicleType)
{
    Q_UNUSED(vehicleType)
    if (autopilotType != MAV_AUTOPILOT_PX4) {
        return nullptr;
    }
    if (!_plugin) {
        _plugin = new PX4FirmwarePlugin(this);
    }
    return _plugin;
}
