#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The submarine's lights page: which outputs drive the lights and in how many brightness steps.
class APMLightsComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMLightsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/LightsComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    const QString _name;
};
