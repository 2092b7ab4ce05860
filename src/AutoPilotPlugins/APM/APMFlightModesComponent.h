/*
 * Supplies the flight-mode page's entry in the vehicle setup list. Name and icon come from short
 * inline getters, the description and page addresses from overridden methods, and requiresSetup
 * marks the page as one that needs setup.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's flight-mode page: the six switch positions' modes and the channel options.
class APMFlightModesComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/FlightModesComponentIcon.png"); }
    bool requiresSetup() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    const QString _name;
};
