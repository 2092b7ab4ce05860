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
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    bool allowSetupWhileArmed() const override { return false; }
    bool allowSetupWhileFlying() const override { return false; }
    QStringList setupCompleteTriggerParams() const override { return {}; }

private:
    const QString _name;
};
