#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The traditional helicopter's page: servos, swashplate, rotor speed and governor.
class APMHeliComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMHeliComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/HeliComponentIcon.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return false; }
    QStringList setupCompleteTriggerParams() const override { return {}; }

private:
    const QString _name;
};
