#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantList>

class FirmwarePlugin;
class Vehicle;
class VehicleComponent;

OBK_DECLARE_LOGGING_CATEGORY(AutoPilotPluginLog)

// A vehicle's setup plug-in: its ordered setup pages, which page must be finished before another
// may be opened, and whether every page is finished.
class AutoPilotPlugin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList vehicleComponents READ vehicleComponents NOTIFY vehicleComponentsChanged)
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)

public:
    enum KnownVehicleComponent {
        KnownRadioVehicleComponent = 0,
        KnownFlightModesVehicleComponent,
        KnownSensorsVehicleComponent,
        KnownSafetyVehicleComponent,
        KnownPowerVehicleComponent,
        KnownJoystickVehicleComponent,
        KnownESCVehicleComponent,
        UnknownVehicleComponent,
    };
    Q_ENUM(KnownVehicleComponent)

    AutoPilotPlugin(Vehicle *vehicle, QObject *parent);
    ~AutoPilotPlugin() override;

    Vehicle *vehicle() const { return _vehicle; }
    FirmwarePlugin *firmwarePlugin() const { return _firmwarePlugin; }
    // False until the first complete parameter load has been checked.
    bool setupComplete() const { return _setupComplete; }

    // Runs each time the vehicle's parameters have become ready, before that is announced.
    virtual void parametersReadyPreChecks();
    // Each element holds a VehicleComponent*; the order of the sidebar and the summary.
    virtual const QVariantList &vehicleComponents() = 0;
    // The name of the page to finish before `component` may be opened, or empty.
    Q_INVOKABLE virtual QString prerequisiteSetup(VehicleComponent *component) const = 0;

    Q_INVOKABLE bool knownVehicleComponentAvailable(AutoPilotPlugin::KnownVehicleComponent kind);
    Q_INVOKABLE VehicleComponent *findKnownVehicleComponent(AutoPilotPlugin::KnownVehicleComponent kind);

signals:
    void setupCompleteChanged();
    void vehicleComponentsChanged();

public slots:
    void _recalcSetupComplete();

private:
    Vehicle *_vehicle = nullptr;
    FirmwarePlugin *_firmwarePlugin = nullptr;
    bool _setupComplete = false;
    // Pages already hooked to the recalculation: a refresh must not connect them again.
    QSet<VehicleComponent *> _connectedComponents;
};
