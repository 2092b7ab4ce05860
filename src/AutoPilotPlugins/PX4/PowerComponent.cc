/*
 * Describes the power page and decides whether battery setup counts as finished. That decision
 * reads the first battery's parameters from the vehicle's ParameterManager on each call and keeps
 * no result.
 */
#include "PowerComponent.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(PowerComponentLog, "AutoPilotPlugins.PowerComponent")

PowerComponent::PowerComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownPowerVehicleComponent, parent)
{
}

QString PowerComponent::description() const
{
    return tr("Configure battery parameters, ESC calibration, and UAVCAN bus settings.");
}

QUrl PowerComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4PowerComponent.qml"));
}

QUrl PowerComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4PowerComponentSummary.qml"));
}

QString PowerComponent::vehicleConfigJson() const
{
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/PX4Power.VehicleConfig.json");
}

bool PowerComponent::setupComplete() const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    // Without a vehicle or its parameters there is nothing to ask the user for, so setup counts as
    // complete.
    if (!manager) {
        return true;
    }
    const QStringList names = setupCompleteTriggerParams();
    // Each parameter read below must be in this list: the lambda dereferences what getParameter()
    // returns without a check of its own.
    for (const QString &name : names) {
        if (!manager->parameterExists(-1, name)) {
            return true;
        }
    }
    auto value = [manager](const char *name) { return manager->getParameter(-1, QString::fromLatin1(name))->rawValue(); };
    if (value("BAT1_SOURCE").toInt() == -1) {
        return true;
    }
    // Only an exact zero counts as unset; not-a-number does not.
    if (value("BAT1_V_CHARGED").toDouble() == 0.0 || value("BAT1_V_EMPTY").toDouble() == 0.0) {
        return false;
    }
    // Charged 4.05 and empty 3.6 with 0 cells still gives false; 4 cells gives true.
    return value("BAT1_N_CELLS").toInt() != 0;
}
