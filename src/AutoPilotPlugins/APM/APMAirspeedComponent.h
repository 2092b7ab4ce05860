#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's airspeed page: one or two airspeed sensors, their limits and health checks.
class APMAirspeedComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMAirspeedComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SensorsComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
