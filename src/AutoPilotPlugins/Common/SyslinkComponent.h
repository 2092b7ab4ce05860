#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The Syslink radio page of small quads: channel, address and data rate.
class SyslinkComponent : public VehicleComponent
{
    Q_OBJECT

public:
    SyslinkComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/wifi.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    const QString _name;
};
