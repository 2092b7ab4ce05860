#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's flight-mode and switch assignments: nothing to finish, but it waits for airframe and radio.
class FlightModesComponent : public VehicleComponent
{
    Q_OBJECT

public:
    FlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    void setName(const QString &name) { _name = name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/FlightModesComponentIcon.png"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList sections() const override;

private:
    QString _name;
};
