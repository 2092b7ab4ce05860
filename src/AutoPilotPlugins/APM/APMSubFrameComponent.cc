/*
 * Describes the submarine frame page: its name, description, page QML and summary QML. The answers
 * are constants that do not depend on the vehicle.
 */
#include "APMSubFrameComponent.h"

APMSubFrameComponent::APMSubFrameComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Frame"))
{
}

QString APMSubFrameComponent::description() const
{
    return tr("Configure the submarine motor layout and load default parameters.");
}

QUrl APMSubFrameComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMSubFrameComponent.qml"));
}

QUrl APMSubFrameComponent::summaryQmlSource() const
{
    // Unlike the servo and tuning pages, this one has a summary QML of its own.
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMSubFrameComponentSummary.qml"));
}
