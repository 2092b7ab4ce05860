/*
 * Declares the ESC setup page through overrides of VehicleComponent.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's ESC page: motor output type and ESC calibration.
class APMESCComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMESCComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/EscIndicator.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    // Covers the armed state only; allowSetupWhileFlying() is not overridden here, so the base
    // class decides for flight.
    bool allowSetupWhileArmed() const override { return true; }

private:
    // Translated once, in the constructor.
    const QString _name;
};
