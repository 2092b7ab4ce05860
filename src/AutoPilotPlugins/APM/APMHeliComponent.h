/*
 * Declares the helicopter page's entry in the setup list. Identity and permissions are answered
 * inline, the page addresses in the source file, and setup stays allowed while the vehicle is
 * armed.
 */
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
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
