/*
 * Declares a setup page that always requires setup and takes its completeness from a shared
 * Actuators object.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

class Actuators;

// The actuator configuration page of vehicles that describe their actuators in metadata.
class ActuatorComponent : public VehicleComponent
{
    Q_OBJECT

public:
    // The actuators pointer must not be null and has to outlive the component, as setupComplete()
    // uses it unchecked.
    ActuatorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, Actuators *actuators, QObject *parent = nullptr);

    QString name() const override { return _name; }
    // The name is empty until this is called, and no signal announces the change.
    void setName(const QString &name) { _name = name; }
    QString description() const override { return QString(); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/MotorComponentIcon.svg"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }

private:
    Actuators *_actuators = nullptr;
    QString _name;
};
