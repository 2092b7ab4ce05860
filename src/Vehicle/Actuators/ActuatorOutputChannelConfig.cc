/*
 * Copies the constructor arguments into a config object; the parameter and condition are stored by
 * value, the parent goes to QObject.
 */
#include "ActuatorOutputChannelConfig.h"

namespace ActuatorOutputs {

ChannelConfig::ChannelConfig(QObject *parent, const Parameter &parameter, ChannelFunction function,
                             const Condition &visibleCondition)
    : QObject(parent)
    , _parameter(parameter)
    , _function(function)
    , _visibleCondition(visibleCondition)
{
}

} // namespace ActuatorOutputs
