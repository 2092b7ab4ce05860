#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's power page: the batteries, one section per BATn_SOURCE; finished once the first battery's
// voltages and cells are set (or it is not used).
class PowerComponent : public VehicleComponent
{
    Q_OBJECT

public:
    PowerComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    void setName(const QString &name) { _name = name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Battery.svg"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }
    QStringList setupCompleteTriggerParams() const override { return {QStringLiteral("BAT1_SOURCE"), QStringLiteral("BAT1_V_CHARGED"), QStringLiteral("BAT1_V_EMPTY"), QStringLiteral("BAT1_N_CELLS")}; }

private:
    QString _name;
};
