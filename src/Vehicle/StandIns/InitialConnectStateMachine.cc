/*
 * Stores the vehicle pointer; the running flag stays false until start() is called.
 */
#include "InitialConnectStateMachine.h"

InitialConnectStateMachine::InitialConnectStateMachine(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
