/*
 * Decides once, at construction, whether the vehicle has a frame to choose, and derives the page,
 * its summary and the trigger parameter from that decision. Completion is instead read from the
 * live parameter each time.
 */
#include "APMAirframeComponent.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMAirframeComponentLog, "AutoPilotPlugins.APM.APMAirframeComponent")

namespace {
const QString kFrameClass = QStringLiteral("FRAME_CLASS");
}

APMAirframeComponent::APMAirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Frame"))
{
    ParameterManager *manager = vehicle ? vehicle->parameterManager() : nullptr;
    // The parameters must be loaded by now: if FRAME_CLASS is not found here, the component asks
    // for no setup for the rest of its life.
    if (manager && manager->parameterExists(-1, kFrameClass)) {
        _frameClassFact = manager->getParameter(-1, kFrameClass);
        // Helicopters have no frame class to choose.
        _requiresFrameSetup = vehicle->vehicleType() != MAV_TYPE_HELICOPTER;
    }
    qCDebug(APMAirframeComponentLog) << "frame setup needed" << _requiresFrameSetup;
}

QString APMAirframeComponent::description() const
{
    return tr("Configure the airframe type that matches your vehicle.");
}

bool APMAirframeComponent::setupComplete() const
{
    // FRAME_CLASS 0 gives false and 1 gives true. If setup is needed but the fact has been
    // destroyed, the result is false as well.
    return !_requiresFrameSetup || (_frameClassFact && _frameClassFact->rawValue().toInt() != 0);
}

QUrl APMAirframeComponent::setupSource() const
{
    return _requiresFrameSetup ? QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMAirframeComponent.qml")) : QUrl();
}

QUrl APMAirframeComponent::summaryQmlSource() const
{
    return _requiresFrameSetup ? QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMAirframeComponentSummary.qml"))
                               : QUrl();
}

QStringList APMAirframeComponent::setupCompleteTriggerParams() const
{
    return _requiresFrameSetup ? QStringList{kFrameClass} : QStringList();
}
