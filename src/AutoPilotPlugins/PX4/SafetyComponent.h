/*
 * Declares the safety settings page, which may be opened while the vehicle is armed or flying. Its
 * texts and resource paths are fixed; the name is the one value that can change.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's failsafe, geofence, return and landing settings.
class SafetyComponent : public VehicleComponent
{
    Q_OBJECT

public:
    SafetyComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    // The constructor leaves the name empty, so name() returns whatever was set here last.
    void setName(const QString &name) { _name = name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SafetyComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    QString _name;
};
