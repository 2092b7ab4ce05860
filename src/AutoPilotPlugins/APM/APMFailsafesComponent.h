/*
 * Declares the failsafe setup page, whose description and QML sources depend on the vehicle and
 * are therefore worked out on each call.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's failsafe page: battery, ground station, radio, EKF and other failsafes, by vehicle type.
class APMFailsafesComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFailsafesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SafetyComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }
    // Together with the armed override above, this keeps setup permitted in flight, which the
    // airspeed and ESC pages do not declare.
    bool allowSetupWhileFlying() const override { return true; }

private:
    const QString _name;
};
