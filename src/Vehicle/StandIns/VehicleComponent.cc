/*
 * Copies the texts and the two permissions once, at construction; the fields are const, which fits
 * the CONSTANT properties that announce no changes.
 */
#include "VehicleComponent.h"

VehicleComponent::VehicleComponent(const QString &name, const QString &description, bool allowSetupWhileArmed,
                                   bool allowSetupWhileFlying, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _description(description)
    , _allowSetupWhileArmed(allowSetupWhileArmed)
    , _allowSetupWhileFlying(allowSetupWhileFlying)
{
}

VehicleComponent::~VehicleComponent() = default;
