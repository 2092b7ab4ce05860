/*
 * Maps an autopilot type to the first registered factory that serves it and asks that factory for
 * the plug-in, falling back to one generic plug-in. Constructing the manager brings the built-in
 * factories into the register, so lookups made through it find them in place.
 */
#include "FirmwarePluginManager.h"

#include "FirmwarePlugin/APM/APMFirmwarePluginFactory.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginFactory.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePluginFactory.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QGlobalStatic>

OBK_LOGGING_CATEGORY(FirmwarePluginManagerLog, "FirmwarePlugin.FirmwarePluginManager")

Q_GLOBAL_STATIC(FirmwarePluginManager, s_firmwarePluginManager)

FirmwarePluginManager::FirmwarePluginManager()
    : QObject(nullptr)
{
    // The built-in factories are registered here, by name, rather than by
    // static instances alone: a linker drops a static instance that nothing
    // references. ArduPilot first, then PX4.
    (void)APMFirmwarePluginFactory::instance();
    (void)PX4FirmwarePluginFactory::instance();
}

FirmwarePluginManager::~FirmwarePluginManager() = default;

FirmwarePluginManager *FirmwarePluginManager::instance()
{
    return s_firmwarePluginManager.isDestroyed() ? nullptr : s_firmwarePluginManager();
}

// A linear search in registration order: if two factories list the same class, the earlier one
// wins. Null means no factory or no register.
FirmwarePluginFactory *FirmwarePluginManager::_findPluginFactory(int firmwareClass)
{
    const FirmwarePluginFactoryRegister *factoryRegister = FirmwarePluginFactoryRegister::instance();
    if (!factoryRegister) {
        return nullptr;
    }
    for (FirmwarePluginFactory *factory : factoryRegister->pluginFactories()) {
        if (factory->supportedFirmwareClasses().contains(firmwareClass)) {
            return factory;
        }
    }
    return nullptr;
}

FirmwarePlugin *FirmwarePluginManager::firmwarePluginForAutopilot(int autopilotType, int vehicleType)
{
    // A null from the factory falls through to the generic plug-in, just as a missing factory
    // does.
    if (FirmwarePluginFactory *factory = _findPluginFactory(autopilotType)) {
        if (FirmwarePlugin *plugin = factory->firmwarePluginForAutopilot(autopilotType, vehicleType)) {
            return plugin;
        }
    }
    // Created on first need and owned by the manager, so callers must not delete it.
    if (!_genericFirmwarePlugin) {
        _genericFirmwarePlugin = new FirmwarePlugin(this);
    }
    return _genericFirmwarePlugin;
}

QList<int> FirmwarePluginManager::supportedFirmwareClasses()
{
    // An empty list means not built yet. That works because the generic class is appended on the
    // first call, even without a register. Factories registered after that call don't appear.
    if (_supportedFirmwareClasses.isEmpty()) {
        if (const FirmwarePluginFactoryRegister *factoryRegister = FirmwarePluginFactoryRegister::instance()) {
            for (const FirmwarePluginFactory *factory : factoryRegister->pluginFactories()) {
                _supportedFirmwareClasses.append(factory->supportedFirmwareClasses());
            }
        }
        _supportedFirmwareClasses.append(MAV_AUTOPILOT_GENERIC);
    }
    return _supportedFirmwareClasses;
}

QList<int> FirmwarePluginManager::supportedVehicleClasses(int firmwareClass)
{
    if (const FirmwarePluginFactory *factory = _findPluginFactory(firmwareClass)) {
        return factory->supportedVehicleClasses();
    }
    // The generic class has no factory of its own here and is answered below without a warning; an
    // unknown class gets an empty list.
    if (firmwareClass != MAV_AUTOPILOT_GENERIC) {
        qCWarning(FirmwarePluginManagerLog) << "Request for unknown firmware plugin factory" << firmwareClass;
        return QList<int>();
    }
    QList<int> vehicleClasses = OBKMAVLink::allVehicleClasses();
    vehicleClasses.removeOne(OBKMAVLink::VehicleClassGeneric);
    return vehicleClasses;
}
