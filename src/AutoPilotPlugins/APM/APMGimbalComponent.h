#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's gimbal page: mount type, positions, limits, RC targeting and servo outputs.
class APMGimbalComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMGimbalComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Gimbal.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    const QString _name;
};
