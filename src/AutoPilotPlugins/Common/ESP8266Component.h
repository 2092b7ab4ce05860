#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The ESP8266 WiFi bridge's page: its access point, station, serial link and traffic counters.
class ESP8266Component : public VehicleComponent
{
    Q_OBJECT

public:
    ESP8266Component(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/wifi.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    const QString _name;
};
