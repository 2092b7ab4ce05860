/*
 * Offers the flight behavior page for the rotor types listed and an empty address for other types.
 */
#include "PX4FlightBehavior.h"

#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(PX4FlightBehaviorLog, "AutoPilotPlugins.PX4FlightBehavior")

QString PX4FlightBehavior::description() const
{
    return tr("Configure mission, position hold, and altitude mode settings.");
}

QUrl PX4FlightBehavior::setupSource() const
{
    // MAV_TYPE values start at 0, so -1 for a missing vehicle matches no case and ends in the
    // default.
    switch (_vehicle ? _vehicle->vehicleType() : -1) {
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
        return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4FlightBehaviorCopter.qml"));
    default:
        return QUrl();
    }
}
