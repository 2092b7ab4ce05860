/*
 * Identifies motors by spinning them in function order and matching each spin to a click.
 * initAssignment() collects the function facts of the outputs, decides whether the motors must
 * first be placed on the selected output, and prepares the question for the user. start() then
 * applies that decision and arms a timer, whose timeout sends one actuator test command. Each
 * selectMotor() call records a click and arms the timer again, until the last click rewrites the
 * functions. abort() ends the run from any state, and a rejected test command also leads there.
 */
#include "MotorAssignment.h"

#include "ActuatorOutput.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QBitArray>

OBK_LOGGING_CATEGORY(MotorAssignmentLog, "Vehicle.Actuators.MotorAssignment")

namespace {
constexpr int kAutopilotComponent = 1;
constexpr int kFunctionOffset = 1000;
// The longer delay below applies to the first spin when start() has just rewritten the output
// functions.
constexpr int kSpinAfterClickMsecs = 1000;
constexpr int kSpinAfterAssignMsecs = 3000;
} // namespace

MotorAssignment::MotorAssignment(QObject *parent, Vehicle *vehicle, QmlObjectListModel *actuatorOutputs)
    : QObject(parent)
    , _vehicle(vehicle)
    , _actuatorOutputs(actuatorOutputs)
    , _spinTimer(new OBKTimer(this))
{
    // One timeout gives one spin; the next needs a click, so the sequence waits for the user.
    _spinTimer->setSingleShot(true);
    _spinTimer->setInterval(kSpinAfterClickMsecs);
    (void)connect(_spinTimer, &OBKTimer::timeout, this, &MotorAssignment::spinTimeout);
}

// Returns true once the run is ready for start(), with the question in message(). On refusal it
// returns false and message() holds the reason. No output function is changed here.
bool MotorAssignment::initAssignment(int selectedOutputIndex, int firstMotorFunction, int numMotors)
{
    if (_state != State::Idle) {
        qCWarning(MotorAssignmentLog) << "Already init/running";
    }
    _functionFacts.clear();
    // The outer index of _functionFacts equals the output's index in the model, which the
    // comparison with selectedOutputIndex below relies on.
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        QList<Fact *> facts;
        _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i)->getAllChannelFunctions(facts);
        _functionFacts.append(facts);
    }
    // A negative count becomes zero, which keeps the bit array sizes valid and ends in the refusal
    // below.
    numMotors = qMax(0, numMotors);
    // One bit per motor, so a function set on two channels still counts as one motor. With a first
    // function of 101 and 4 motors, the value 103 sets bit 2 and the value 105 is ignored.
    QBitArray onSelected(numMotors);
    QBitArray onOther(numMotors);
    for (int i = 0; i < _functionFacts.size(); ++i) {
        for (const Fact *fact : std::as_const(_functionFacts[i])) {
            const int value = fact->rawValue().toInt();
            if (value >= firstMotorFunction && value < firstMotorFunction + numMotors) {
                (i == selectedOutputIndex ? onSelected : onOther).setBit(value - firstMotorFunction);
            }
        }
    }
    int assigned = 0;
    int assignedOnSelected = 0;
    for (int j = 0; j < numMotors; ++j) {
        assigned += (onSelected.testBit(j) || onOther.testBit(j)) ? 1 : 0;
        assignedOnSelected += onSelected.testBit(j) ? 1 : 0;
    }
    const bool selectedValid = selectedOutputIndex >= 0 && selectedOutputIndex < _functionFacts.size();
    const int selectedChannels = selectedValid ? int(_functionFacts.at(selectedOutputIndex).size()) : 0;
    const QString selectedLabel =
        selectedValid ? _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(selectedOutputIndex)->label() : QString();
    _assignMotors = false;
    QString extra;
    if (numMotors == 0 || !selectedValid) {
        // Nothing to identify, or no output to assign to: starting would write to no channel.
        _message = tr("Not all motors are assigned yet. Either clear all existing assignments or assign all motors to "
                      "an output.");
        emit messageChanged();
        return false;
    }
    // With 4 motors and none assigned, an output of 8 channels is filled automatically, while one
    // of 3 channels falls through to the refusal. Four motors already spread over two outputs, two
    // of them on the selected one, match no branch and keep their channels.
    if (assigned == 0 && selectedChannels >= numMotors) {
        _assignMotors = true;
        extra = tr("<br />No motors are assigned yet.\nBy saying yes, all motors will be assigned to the first %1 "
                   "channels of the selected output (%2)\n (you can also first assign all motors, then start the "
                   "identification).<br />")
                    .arg(numMotors)
                    .arg(selectedLabel);
    } else if (assigned > 0 && assignedOnSelected == 0 && selectedChannels >= numMotors) {
        _assignMotors = true;
        extra = tr("<br />Motors are currently assigned to a different output.\nBy saying yes, all motors will be "
                   "reassigned to the first %1 channels of the selected output (%2).<br />")
                    .arg(numMotors)
                    .arg(selectedLabel);
    } else if (assigned < numMotors) {
        _message = tr("Not all motors are assigned yet. Either clear all existing assignments or assign all motors to "
                      "an output.");
        emit messageChanged();
        return false;
    }
    // An empty extra means that the existing assignment is used as it is.
    _message = tr("This will automatically spin individual motors at 15% thrust.<br /><br />\n<b>Warning: Only proceed "
                  "if you removed all propellers</b>.<br />\n%1\n<br />\nThe procedure is as following:<br />\n- After "
                  "confirming, the first motor starts to spin for 0.5 seconds.<br />\n- Then click on the motor that "
                  "was spinning.<br />\n- The above steps are repeated for all motors.<br />\n- The motor output "
                  "functions will automatically be reassigned by the selected order.<br />\n<br />\nDo you wish to "
                  "proceed?")
                   .arg(extra);
    emit messageChanged();
    _selectedOutputIndex = selectedOutputIndex;
    _firstMotorFunction = firstMotorFunction;
    _numMotors = numMotors;
    _selectedMotors.clear();
    // Init means prepared but not confirmed: active() stays false until start() moves on to
    // Running.
    _state = State::Init;
    emit activeChanged();
    return true;
}

void MotorAssignment::start()
{
    if (_state != State::Init) {
        qCWarning(MotorAssignmentLog) << "Invalid state";
        return;
    }
    // Motor functions are cleared on all outputs before the new ones are written, so no motor
    // stays on its old channel as well. For 4 motors from function 101, the first four channels of
    // the selected output get 101 to 104, replacing whatever they held.
    if (_assignMotors) {
        for (const QList<Fact *> &facts : std::as_const(_functionFacts)) {
            for (Fact *fact : facts) {
                const int value = fact->rawValue().toInt();
                if (value >= _firstMotorFunction && value < _firstMotorFunction + _numMotors) {
                    fact->setRawValue(0);
                }
            }
        }
        const QList<Fact *> &selected = _functionFacts.at(_selectedOutputIndex);
        for (int i = 0; i < _numMotors && i < selected.size(); ++i) {
            selected.at(i)->setRawValue(_firstMotorFunction + i);
        }
    }
    _state = State::Running;
    emit activeChanged();
    _spinTimer->start(_assignMotors ? kSpinAfterAssignMsecs : kSpinAfterClickMsecs);
}

void MotorAssignment::spinCurrentMotor()
{
    // Only one test command may be outstanding; a request made meanwhile is dropped, not queued.
    if (_commandInProgress) {
        return;
    }
    // A direct call replaces the pending timed spin, so the timer does not spin the same motor
    // again.
    _spinTimer->stop();
    // The number of clicks so far picks the motor. Calling this again before the next click
    // therefore repeats the same motor: after two clicks with a first function of 101 it is 103
    // each time.
    const int function = _firstMotorFunction + int(_selectedMotors.size());
    qCDebug(MotorAssignmentLog) << "Sending actuator test function:" << function << "value:" << kSpinValue;
    _sendMavlinkRequest(function, kSpinValue);
}

void MotorAssignment::_sendMavlinkRequest(int function, float value)
{
    // Set before sending, so that a result delivered during the call is not overwritten
    // afterwards.
    _commandInProgress = true;
    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &MotorAssignment::_ackHandler;
    // The handler is static and gets its object back through this pointer.
    info.resultHandlerData = this;
    _vehicle->mavCommandQueue()->sendWorker(false, false, &info, kAutopilotComponent, MAV_CMD_ACTUATOR_TEST,
                                            MAV_FRAME(0), value, kSpinSeconds, 0, 0, kFunctionOffset + function, 0, 0);
}

void MotorAssignment::_ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                  MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    auto *self = static_cast<MotorAssignment *>(resultHandlerData);
    // Cleared for every outcome, including no response, because spinCurrentMotor() would otherwise
    // refuse all later spins.
    self->_commandInProgress = false;
    // A missing response does not end the run; an answer other than accepted does.
    if (failureCode != NoResponseToCommand && ack.result != MAV_RESULT_ACCEPTED) {
        self->abort();
        showAppMessage(tr("Actuator test command failed"));
    }
}

void MotorAssignment::selectMotor(int motorNumber)
{
    if (_state != State::Running) {
        qCDebug(MotorAssignmentLog) << "Not running";
        return;
    }
    // The motor number counts from zero, and its place in the list is the place of the motor that
    // was spinning.
    _selectedMotors.append(motorNumber);
    if (_selectedMotors.size() < _numMotors) {
        _spinTimer->start(kSpinAfterClickMsecs);
        return;
    }
    // Each function value is replaced by the motor clicked when that function was spun. With a
    // first function of 101 and the clicks 2, 0, 1, the channel holding 101 gets 103, 102 gets 101
    // and 103 gets 102. Each fact is read just before its own write, so the swaps need no
    // temporary copy.
    for (const QList<Fact *> &facts : std::as_const(_functionFacts)) {
        for (Fact *fact : facts) {
            const int value = fact->rawValue().toInt();
            if (value >= _firstMotorFunction && value < _firstMotorFunction + _numMotors) {
                fact->setRawValue(_selectedMotors.at(value - _firstMotorFunction) + _firstMotorFunction);
            }
        }
    }
    _state = State::Idle;
    emit activeChanged();
}

// Stops the pending spin and leaves the output functions as they are, including those written by
// start().
void MotorAssignment::abort()
{
    _spinTimer->stop();
    _state = State::Idle;
    emit activeChanged();
    emit onAbort();
}
