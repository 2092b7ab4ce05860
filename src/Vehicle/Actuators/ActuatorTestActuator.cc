/*
 * Stores the label, range, default and function number of one test slider as given, without
 * checking or clamping them.
 */
#include "ActuatorTestActuator.h"

namespace ActuatorTesting {

Actuator::Actuator(QObject *parent, const QString &label, float min, float max, float defaultValue, int function,
                   bool isMotor)
    : QObject(parent)
    , _label(label)
    , _min(min)
    , _max(max)
    , _defaultValue(defaultValue)
    , _function(function)
    , _isMotor(isMotor)
{
}

} // namespace ActuatorTesting
