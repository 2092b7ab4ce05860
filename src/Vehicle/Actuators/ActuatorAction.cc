#include "ActuatorAction.h"

#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(ActuatorActionsLog, "Vehicle.Actuators.ActuatorActions")

namespace ActuatorActions {

namespace {
constexpr int kAutopilotComponent = 1;
constexpr int kFunctionOffset = 1000;
} // namespace

Action::Action(QObject *parent, const QString &label, int outputFunction, ActionType type, Vehicle *vehicle)
    : QObject(parent)
    , _label(label)
    , _outputFunction(outputFunction)
    , _type(type)
    , _vehicle(vehicle)
{
}

void Action::trigger()
{
    if (_commandInProgress) {
        return;
    }
    _sendMavlinkRequest();
}

void Action::_sendMavlinkRequest()
{
    qCDebug(ActuatorActionsLog) << "Sending actuator action, function:" << _outputFunction << "type:" << int(_type);
    _commandInProgress = true;
    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &Action::_ackHandler;
    info.resultHandlerData = this;
    _vehicle->mavCommandQueue()->sendWorker(false, false, &info, kAutopilotComponent, MAV_CMD_CONFIGURE_ACTUATOR,
                                            MAV_FRAME(0), float(_type), 0, 0, 0, kFunctionOffset + _outputFunction, 0,
                                            0);
}

void Action::_ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                         MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    auto *self = static_cast<Action *>(resultHandlerData);
    self->_commandInProgress = false;
    if (failureCode != NoResponseToCommand && ack.result != MAV_RESULT_ACCEPTED) {
        showAppMessage(tr("Actuator action command failed"));
    }
}

} // namespace ActuatorActions
