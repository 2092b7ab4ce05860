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
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
