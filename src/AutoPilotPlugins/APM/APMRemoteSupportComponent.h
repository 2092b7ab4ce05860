#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's remote support page: forwards the vehicle's MAVLink traffic to a support engineer.
class APMRemoteSupportComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMRemoteSupportComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/ForwardingSupportIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }

private:
    const QString _name;
};
