/*
 * Describes the WiFi bridge's setup page and its summary by fixed texts and QML locations. The
 * settings themselves are handled by ESP8266ComponentController.
 */
#include "ESP8266Component.h"

OBK_LOGGING_CATEGORY(ESP8266ComponentLog, "AutoPilotPlugins.ESP8266Component")

ESP8266Component::ESP8266Component(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("WiFi Bridge"))
{
}

QString ESP8266Component::description() const
{
    return tr("The ESP8266 WiFi Bridge Component is used to setup the WiFi link.");
}

QUrl ESP8266Component::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/ESP8266Component.qml"));
}

QUrl ESP8266Component::summaryQmlSource() const
{
    // Returned whether or not a bridge answers, since no vehicle state is consulted here.
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/ESP8266ComponentSummary.qml"));
}
