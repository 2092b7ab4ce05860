/*
 * Sends one actuator configuration command at a time per action and reports a refusal to the user.
 * trigger() marks the action busy and queues the command with the action's number as handler data;
 * the static handler looks that number up again and clears the mark if the action still exists.
 */
#include "ActuatorAction.h"

#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QHash>

OBK_LOGGING_CATEGORY(ActuatorActionsLog, "Vehicle.Actuators.ActuatorActions")

namespace ActuatorActions {

namespace {
constexpr int kAutopilotComponent = 1;
constexpr int kFunctionOffset = 1000;

// Live actions by number (main thread only).
QHash<quintptr, Action *> &liveActions()
{
    static QHash<quintptr, Action *> actions;
    return actions;
}
// Numbers count up from 1 and are not reused as addresses can be, so a late answer cannot reach a
// newer action by mistake.
quintptr lastActionId = 0;
} // namespace

Action::Action(QObject *parent, const QString &label, int outputFunction, ActionType type, Vehicle *vehicle)
    : QObject(parent)
    , _label(label)
    , _outputFunction(outputFunction)
    , _type(type)
    , _vehicle(vehicle)
    , _id(++lastActionId)
{
    liveActions().insert(_id, this);
}

Action::~Action()
{
    liveActions().remove(_id);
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
    // Set before sending, so that an answer delivered during the call would still leave the action
    // free.
    _commandInProgress = true;
    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &Action::_ackHandler;
    info.resultHandlerData = reinterpret_cast<void *>(_id);
    _vehicle->mavCommandQueue()->sendWorker(false, false, &info, kAutopilotComponent, MAV_CMD_CONFIGURE_ACTUATOR,
                                            MAV_FRAME(0), float(_type), 0, 0, 0, kFunctionOffset + _outputFunction, 0,
                                            0);
}

void Action::_ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                         MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    if (Action *self = liveActions().value(reinterpret_cast<quintptr>(resultHandlerData))) {
        self->_commandInProgress = false;
    }
    // The message does not depend on the action still being there. A missing response frees the
    // action above but shows nothing here, as there is then no answer whose result could be
    // judged.
    if (failureCode != NoResponseToCommand && ack.result != MAV_RESULT_ACCEPTED) {
        showAppMessage(tr("Actuator action command failed"));
    }
}

} // namespace ActuatorActions
