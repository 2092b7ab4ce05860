/*
 * Declares a setup component that has a page but no summary, and whose page address depends on the
 * vehicle's class.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// Live PID tuning of a multi-rotor's rate controllers.
class APMAdvancedTuningCopterComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMAdvancedTuningCopterComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/TuningComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    // Tuning against live telemetry happens in flight, so the page must stay usable while the
    // vehicle is armed.
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
