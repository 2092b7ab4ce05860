/*
 * Picks the tuning page from the vehicle's MAVLink type. Each group of types shares one page name,
 * which is put into a common resource path. A type outside the groups, or no vehicle at all, gives
 * an empty URL.
 */
#include "PX4TuningComponent.h"

#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(PX4TuningComponentLog, "AutoPilotPlugins.PX4TuningComponent")

QString PX4TuningComponent::description() const
{
    return tr("Configure rate, attitude, and velocity controller gains.");
}

QUrl PX4TuningComponent::setupSource() const
{
    QString page;
    // With no vehicle, -1 is used; it matches no case and ends in the default branch.
    switch (_vehicle ? _vehicle->vehicleType() : -1) {
    case MAV_TYPE_FIXED_WING:
        page = QStringLiteral("PX4TuningComponentPlane");
        break;
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
        page = QStringLiteral("PX4TuningComponentCopter");
        break;
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
    case MAV_TYPE_VTOL_TILTROTOR:
    case MAV_TYPE_VTOL_FIXEDROTOR:
    case MAV_TYPE_VTOL_TAILSITTER:
    case MAV_TYPE_VTOL_TILTWING:
    case MAV_TYPE_VTOL_RESERVED5:
        page = QStringLiteral("PX4TuningComponentVTOL");
        break;
    case 45: // orbiting spacecraft
        page = QStringLiteral("PX4TuningComponentSpacecraft");
        break;
    default:
        return QUrl();
    }
    // A hexarotor, for example, sets the page to PX4TuningComponentCopter, so the path ends in
    // PX4TuningComponentCopter.qml.
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/%1.qml").arg(page));
}
