/*
 * Completes each request with a queued requestCompleted, without modesUpdated before it, and
 * ignores the monitor's sequence number.
 */
#include "StandardModes.h"

#include <QtCore/QMetaObject>

StandardModes::StandardModes(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void StandardModes::availableModesMonitorReceived(uint8_t seq)
{
    Q_UNUSED(seq)
}

void StandardModes::request()
{
    QMetaObject::invokeMethod(this, &StandardModes::requestCompleted, Qt::QueuedConnection);
}
