/*
 * Keeps the vehicle's latest servo output list and passes it on to QML, by signal for each servo
 * and by index on request.
 */
#include "ServoOutputMonitorController.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(ServoOutputMonitorControllerLog, "QMLControls.ServoOutputMonitorController")

ServoOutputMonitorController::ServoOutputMonitorController(QObject *parent)
    : FactPanelController(parent)
{
    if (QObject *vehicle = vehicleObject()) {
        (void)connect(vehicle, SIGNAL(servoOutputsChanged(QList<int>)), this, SLOT(servoValuesChanged(QList<int>)));
    }
}

int ServoOutputMonitorController::servoValue(int servoIndex) const
{
    // With a stored list of 8 values, indexes 0 to 7 return a value, while 8 or a negative index
    // gives -1.
    return servoIndex >= 0 && servoIndex < _servoValues.size() ? _servoValues[servoIndex] : -1;
}

void ServoOutputMonitorController::servoValuesChanged(QList<int> pwmValues)
{
    // Stored before any signal goes out, so a handler that calls servoValue() reads the new list.
    _servoValues = pwmValues;
    if (pwmValues.size() != _servoCount) {
        _servoCount = int(pwmValues.size());
        emit servoCountChanged(_servoCount);
    }
    for (int servo = 0; servo < pwmValues.size(); ++servo) {
        emit servoValueChanged(servo, pwmValues[servo]);
    }
}
