/*
 * Stores a fact pointer with its label and role; the fact itself is not copied.
 */
#include "ActuatorOutputConfigParameter.h"

#include "FactSystem/Fact.h"

namespace ActuatorOutputs {

ConfigParameter::ConfigParameter(QObject *parent, Fact *fact, const QString &label, ConfigParameterRole role)
    : QObject(parent)
    , _fact(fact)
    , _label(label)
    , _role(role)
{
}

} // namespace ActuatorOutputs
