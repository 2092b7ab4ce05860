/*
 * Declares the power page's entry in the setup list. It overrides the permission for armed
 * vehicles but not the one for flight, which keeps whatever the base class answers. The name
 * cannot change after construction.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's power page: the battery monitors, one section per enabled battery.
class APMPowerComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMPowerComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Battery.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
