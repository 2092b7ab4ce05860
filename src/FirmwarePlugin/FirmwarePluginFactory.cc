/*
 * Each factory that is constructed adds itself to one process-wide register, which the plug-in
 * manager later walks to match firmware classes to factories.
 */
#include "FirmwarePluginFactory.h"

#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QGlobalStatic>

OBK_LOGGING_CATEGORY(FirmwarePluginFactoryLog, "FirmwarePlugin.FirmwarePluginFactory")

Q_GLOBAL_STATIC(FirmwarePluginFactoryRegister, s_firmwarePluginFactoryRegister)

FirmwarePluginFactory::FirmwarePluginFactory()
    : QObject(nullptr)
{
    if (FirmwarePluginFactoryRegister *factoryRegister = FirmwarePluginFactoryRegister::instance()) {
        // Only the pointer is stored: the derived class isn't built yet, so the register must not
        // call the pure virtual methods here.
        factoryRegister->registerPluginFactory(this);
    }
}

QList<int> FirmwarePluginFactory::supportedVehicleClasses() const
{
    return OBKMAVLink::allVehicleClasses();
}

FirmwarePluginFactoryRegister::FirmwarePluginFactoryRegister() = default;

FirmwarePluginFactoryRegister::~FirmwarePluginFactoryRegister() = default;

FirmwarePluginFactoryRegister *FirmwarePluginFactoryRegister::instance()
{
    return s_firmwarePluginFactoryRegister.isDestroyed() ? nullptr : s_firmwarePluginFactoryRegister();
}
