/*
 * Stores one command with its seven parameters and passes it to a vehicle on request; sending
 * leaves the object unchanged, so it can be repeated.
 */
#include "MavlinkAction.h"

#include "Vehicle/Vehicle.h"

MavlinkAction::MavlinkAction(QObject *parent)
    : QObject(parent)
{
}

MavlinkAction::MavlinkAction(const QString &label, const QString &description, int command, int compId,
                             const std::array<float, 7> &params, QObject *parent)
    : QObject(parent)
    , _label(label)
    , _description(description)
    , _command(command)
    , _compId(compId)
    , _params(params)
{
}

void MavlinkAction::sendTo(Vehicle *vehicle) const
{
    if (!vehicle) {
        return;
    }
    // Elements 0 to 6 are MAVLink's param1 to param7.
    vehicle->sendCommand(_compId, _command, true, _params[0], _params[1], _params[2], _params[3], _params[4],
                         _params[5], _params[6]);
}
