#include "StandardModes.h"

StandardModes::StandardModes(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void StandardModes::availableModesMonitorReceived(uint8_t seq)
{
    Q_UNUSED(seq)
}
