#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class FirmwarePlugin;
class FirmwarePluginFactory;

// Answers which firmware and vehicle classes are supported and which plug-in
// serves an (autopilot, vehicle type) pair; any firmware without a factory gets
// the one shared generic plug-in.
class FirmwarePluginManager : public QObject
{
    Q_OBJECT

public:
    // Null once the manager has been destroyed at process exit.
    static FirmwarePluginManager *instance();

    QList<int> supportedFirmwareClasses();
    QList<int> supportedVehicleClasses(int firmwareClass);
    // Never null.
    FirmwarePlugin *firmwarePluginForAutopilot(int autopilotType, int vehicleType);

    FirmwarePluginManager();
    ~FirmwarePluginManager() override;

private:
    FirmwarePluginFactory *_findPluginFactory(int firmwareClass);

    FirmwarePlugin *_genericFirmwarePlugin = nullptr;
    QList<int> _supportedFirmwareClasses;
};
