/*
 * Declares a component with a setup page and an empty summary address; its name is translated
 * once, at construction.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The manual motor test page.
class MotorComponent : public VehicleComponent
{
    Q_OBJECT

public:
    MotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent kind,
                   QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/MotorComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }

private:
    // Being const, it keeps its first translation even if the language changes later.
    const QString _name;
};
