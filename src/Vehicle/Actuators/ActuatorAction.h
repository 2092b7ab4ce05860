#pragma once

#include "Vehicle/VehicleTypes.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(ActuatorActionsLog)

namespace ActuatorActions {

// Sent as the configure command's first parameter (MAVLink ACTUATOR_CONFIGURATION).
enum class ActionType { Beep = 1, ThreeDModeOn = 2, ThreeDModeOff = 3, SpinDirection1 = 4, SpinDirection2 = 5 };

// One configuration action for the actuator behind one output function: one menu entry.
class Action : public QObject, public VehicleTypes
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)

public:
    Action(QObject *parent, const QString &label, int outputFunction, ActionType type, Vehicle *vehicle);
    ~Action() override;

    // Ignored while the previous command of this action waits for its answer.
    Q_INVOKABLE void trigger();

    QString label() const { return _label; }
    int outputFunction() const { return _outputFunction; }
    ActionType type() const { return _type; }
    bool commandInProgress() const { return _commandInProgress; }

private:
    void _sendMavlinkRequest();
    static void _ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                            MavCmdResultFailureCode_t failureCode);

    QString _label;
    int _outputFunction = 0;
    ActionType _type = ActionType::Beep;
    Vehicle *_vehicle = nullptr;
    bool _commandInProgress = false;
    // The command queue's answer finds the action by this number: the action list is rebuilt at
    // every parameter change, so the action may be gone by the time its answer comes.
    quintptr _id = 0;
};

} // namespace ActuatorActions
