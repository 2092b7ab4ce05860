/*
 * Stores the vehicle pointer and hands the parent to QObject.
 */
#include "VehicleSigningController.h"

VehicleSigningController::VehicleSigningController(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
