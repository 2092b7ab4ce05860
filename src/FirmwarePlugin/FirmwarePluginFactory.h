#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class FirmwarePlugin;

// One firmware family's source of plug-ins. Constructing a factory registers it
// in FirmwarePluginFactoryRegister; factories live until the process ends.
class FirmwarePluginFactory : public QObject
{
    Q_OBJECT

public:
    FirmwarePluginFactory();

    // The plug-in for that MAV_AUTOPILOT and MAV_TYPE, or null when this factory has none.
    virtual FirmwarePlugin *firmwarePluginForAutopilot(int autopilotType, int vehicleType) = 0;
    // The firmware classes (MAV_AUTOPILOT values) this factory serves.
    virtual QList<int> supportedFirmwareClasses() const = 0;
    // The vehicle classes of its firmware: all of them, generic included.
    virtual QList<int> supportedVehicleClasses() const;
};

// The process-wide list of factories, in registration order.
class FirmwarePluginFactoryRegister : public QObject
{
    Q_OBJECT

public:
    // Null once the register has been destroyed at process exit.
    static FirmwarePluginFactoryRegister *instance();

    void registerPluginFactory(FirmwarePluginFactory *pluginFactory) { _factoryList.append(pluginFactory); }
    QList<FirmwarePluginFactory *> pluginFactories() const { return _factoryList; }

    FirmwarePluginFactoryRegister();
    ~FirmwarePluginFactoryRegister() override;

private:
    QList<FirmwarePluginFactory *> _factoryList;
};
