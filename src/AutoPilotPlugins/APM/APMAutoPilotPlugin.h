#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

#include <QtCore/QPointer>

class APMAirframeComponent;
class APMESCComponent;
class APMFlightModesComponent;
class APMPowerComponent;
class APMRadioComponent;
class JoystickComponent;

// The setup plug-in of ArduPilot vehicles: its pages, built once after the first complete
// parameter load and sorted by name, and which page needs another finished first.
class APMAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

public slots:
    // Runs when the vehicle's parameters become ready; the hardware check comes with the sensors page.
    void _checkForBadCubeBlack(bool parametersReady);

private:
    void _append(VehicleComponent *component);

    QPointer<APMAirframeComponent> _airframeComponent;
    QPointer<APMRadioComponent> _radioComponent;
    QPointer<APMFlightModesComponent> _flightModesComponent;
    QPointer<APMPowerComponent> _powerComponent;
    QPointer<APMESCComponent> _escComponent;
    QPointer<JoystickComponent> _joystickComponent;
    QVariantList _components;
};
