#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's tuning page, generated from its VehicleConfig file; only multi-rotors have a page to show.
class APMTuningComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMTuningComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/TuningComponentIcon.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return false; }
    QStringList setupCompleteTriggerParams() const override { return {}; }

private:
    const QString _name;
};
