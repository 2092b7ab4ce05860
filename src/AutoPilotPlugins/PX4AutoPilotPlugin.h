#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

#include <QtCore/QPointer>

#include <functional>

class ActuatorComponent;
class AirframeComponent;
class FlightModesComponent;
class ESP8266Component;
class JoystickComponent;
class MotorComponent;
class PX4AirframeLoader;
class PX4FlightBehavior;
class PX4RadioComponent;
class PX4TuningComponent;
class PowerComponent;
class QQuickImageProvider;
class SafetyComponent;
class SensorsComponent;
class SyslinkComponent;

OBK_DECLARE_LOGGING_CATEGORY(PX4AutoPilotPluginLog)

// The setup plug-in of PX4 vehicles: its pages, chosen from the parameters, the heartbeat's
// hardware-in-the-loop bit and the actuator metadata once the parameters are ready, sorted by
// name; which page waits for another; and the warning while hardware-in-the-loop is on.
class PX4AutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    PX4AutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);
    ~PX4AutoPilotPlugin() override;

    void parametersReadyPreChecks() override;
    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

    // Registers an image provider with the application's QML engine, which this layer cannot
    // reach; installed by the core plug-in. The registrar keeps one provider per name and engine.
    using ImageProviderRegistrar = std::function<void(const QString &name, QQuickImageProvider *provider)>;
    static void setImageProviderRegistrar(ImageProviderRegistrar registrar);

private:
    void _append(VehicleComponent *component);
    void _appendMotorOrActuatorPage();
    bool _defaultParamExists(const QString &name) const;

    PX4AirframeLoader *_airframeLoader = nullptr;
    QPointer<AirframeComponent> _airframeComponent;
    QPointer<PX4RadioComponent> _radioComponent;
    QPointer<FlightModesComponent> _flightModesComponent;
    QPointer<SensorsComponent> _sensorsComponent;
    QPointer<SafetyComponent> _safetyComponent;
    QPointer<PowerComponent> _powerComponent;
    QPointer<MotorComponent> _motorComponent;
    QPointer<ActuatorComponent> _actuatorComponent;
    QPointer<PX4TuningComponent> _tuningComponent;
    QPointer<PX4FlightBehavior> _flightBehavior;
    QPointer<ESP8266Component> _esp8266Component;
    QPointer<JoystickComponent> _joystickComponent;
    QPointer<SyslinkComponent> _syslinkComponent;
    QVariantList _components;
};
