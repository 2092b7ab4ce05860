/*
 * Declares the logging page's entry in the setup list. It has no summary, so that address is
 * empty, and it permits setup both while armed and while flying, with each permission answered by
 * its own override.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's logging page, generated from its VehicleConfig file.
class APMLoggingComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMLoggingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/OnboardLogIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    const QString _name;
};
