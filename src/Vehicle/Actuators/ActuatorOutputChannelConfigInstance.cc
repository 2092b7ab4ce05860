/*
 * Stores the fact and config pointers it is given and hands the parent to QObject.
 */
#include "ActuatorOutputChannelConfigInstance.h"

#include "ActuatorOutputChannelConfig.h"
#include "FactSystem/Fact.h"

namespace ActuatorOutputs {

ChannelConfigInstance::ChannelConfigInstance(QObject *parent, Fact *fact, ChannelConfig *config)
    : QObject(parent)
    , _config(config)
    , _fact(fact)
{
}

} // namespace ActuatorOutputs
