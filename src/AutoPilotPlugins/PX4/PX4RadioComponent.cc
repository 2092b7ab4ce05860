/*
 * Judges from the vehicle's parameters whether the radio needs setup and whether it is done. Both
 * answers read COM_RC_IN_MODE through _intParam, where 1 means that no radio is needed.
 */
#include "PX4RadioComponent.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(PX4RadioComponentLog, "AutoPilotPlugins.PX4RadioComponent")

PX4RadioComponent::PX4RadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownRadioVehicleComponent, parent)
{
}

QString PX4RadioComponent::description() const
{
    return tr("Configure and calibrate your transmitter and assign control channels.");
}

QUrl PX4RadioComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/RadioComponent.qml"));
}

QUrl PX4RadioComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4RadioComponentSummary.qml"));
}

int PX4RadioComponent::_intParam(const QString &name) const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!manager) {
        // With no manager the 0 makes requiresSetup true and setupComplete false, so the step
        // stays open.
        return 0;
    }
    // Read without an existence check: a missing one is reported through the placeholder fact.
    return manager->getParameter(-1, name)->rawValue().toInt();
}

bool PX4RadioComponent::requiresSetup() const
{
    return _intParam(QStringLiteral("COM_RC_IN_MODE")) != 1;
}

bool PX4RadioComponent::setupComplete() const
{
    if (_intParam(QStringLiteral("COM_RC_IN_MODE")) == 1) {
        return true;
    }
    // Channels count from 1 and 0 means unassigned. Roll 1, pitch 2, yaw 4 and throttle 0 is
    // therefore still unfinished.
    for (const char *map : {"RC_MAP_ROLL", "RC_MAP_PITCH", "RC_MAP_YAW", "RC_MAP_THROTTLE"}) {
        if (_intParam(QString::fromLatin1(map)) == 0) {
            return false;
        }
    }
    return true;
}
