/*
 * Stores the vehicle pointer and hands the parent to QObject.
 */
#include "GimbalController.h"

GimbalController::GimbalController(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
