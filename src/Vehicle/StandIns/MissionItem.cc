/*
 * Holds one command with its parameters and reads a position out of them.
 */
#include "MissionItem.h"

MissionItem::MissionItem(int command, int frame, const std::array<double, 7> &params)
    : _command(command)
    , _frame(frame)
    , _params(params)
{
}

QGeoCoordinate MissionItem::coordinate() const
{
    // Params count from 1 but slots from 0, so slots 4, 5 and 6 are params 5, 6 and 7.
    return QGeoCoordinate(_params[4], _params[5], _params[6]);
}
