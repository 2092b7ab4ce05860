#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

#include <QtCore/QPointer>

class APMAirframeComponent;
class APMAirspeedComponent;
class APMESCComponent;
class APMFlightModesComponent;
class APMFlightSafetyComponent;
class APMPowerComponent;
class APMRadioComponent;
class APMSensorsComponent;
class APMTuningComponent;
class JoystickComponent;
class ParameterManager;

// The setup plug-in of ArduPilot vehicles: its pages, built once after the first complete
// parameter load and sorted by name, and which page needs another finished first.
class APMAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

    // The parameters of a board under the critical service bulletin: its third IMU enabled
    // (INS_ENABLE_MASK 7 or more) while INS_ACC3_ID and INS_GYR3_ID are 0. All three must exist.
    static bool badCubeBlackParameters(ParameterManager *manager);

public slots:
    // Runs when the vehicle's parameters become ready: warns of that board on a serial link.
    void _checkForBadCubeBlack(bool parametersReady);

private:
    void _append(VehicleComponent *component);

    QPointer<APMAirframeComponent> _airframeComponent;
    QPointer<APMRadioComponent> _radioComponent;
    QPointer<APMFlightModesComponent> _flightModesComponent;
    QPointer<APMSensorsComponent> _sensorsComponent;
    QPointer<APMAirspeedComponent> _airspeedComponent;
    QPointer<APMPowerComponent> _powerComponent;
    QPointer<APMFlightSafetyComponent> _flightSafetyComponent;
    QPointer<APMESCComponent> _escComponent;
    QPointer<APMTuningComponent> _tuningComponent;
    QPointer<JoystickComponent> _joystickComponent;
    QVariantList _components;
};
