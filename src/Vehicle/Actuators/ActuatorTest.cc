/*
 * Sends actuator test commands to the vehicle one at a time and tracks the state of each slider.
 * Setting, stopping and the watchdog just change entries in _states and then call _sendNext, which
 * does nothing while a command is outstanding. The acknowledgement handler clears that flag,
 * updates the current entry and calls _sendNext again, so active actuators keep being resent in
 * turn. _states and _actuators share their indexes and must be replaced together.
 */
#include "ActuatorTest.h"

#include "ActuatorTestActuator.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include <limits>

OBK_LOGGING_CATEGORY(ActuatorTestingLog, "Vehicle.Actuators.ActuatorTesting")

namespace ActuatorTesting {

namespace {
constexpr int kAutopilotComponent = 1;
constexpr int kFunctionOffset = 1000;
} // namespace

ActuatorTest::ActuatorTest(Vehicle *vehicle)
    : _actuators(new QmlObjectListModel(this))
    , _vehicle(vehicle)
    , _watchdogTimer(new OBKTimer(this))
{
    _watchdogTimer->setInterval(kWatchdogMsecs);
    (void)connect(_watchdogTimer, &OBKTimer::timeout, this, &ActuatorTest::_watchdogTimeout);
    _watchdogTimer->start();
}

ActuatorTest::~ActuatorTest()
{
    // The combined motor actuator is not in this list and has no parent, so it is deleted
    // separately.
    _actuators->clearAndDeleteContents();
    delete _allMotorsActuator;
}

void ActuatorTest::replaceActuators(const QList<Actuator *> &actuators)
{
    _actuators->clearAndDeleteContents();
    delete _allMotorsActuator;
    _allMotorsActuator = nullptr;
    const Actuator *lastMotor = nullptr;
    for (Actuator *actuator : actuators) {
        _actuators->append(actuator);
        if (actuator->isMotor()) {
            lastMotor = actuator;
        }
    }
    // The combined slider takes its range, default and function number from the last motor in the
    // list; without a motor it stays null.
    if (lastMotor) {
        _allMotorsActuator = new Actuator(nullptr, tr("All Motors"), lastMotor->min(), lastMotor->max(),
                                          lastMotor->defaultValue(), lastMotor->function(), true);
    }
    // One fresh, inactive entry per actuator, in the same order as the model.
    _states = QList<State>(actuators.size());
    // An acknowledgement still on its way for the old list now finds no valid current entry, so it
    // cannot alter the new states. It also makes the next search start at index 0.
    _current = -1;
    emit actuatorsChanged();
}

void ActuatorTest::setActive(bool active)
{
    qCDebug(ActuatorTestingLog) << "setting active: " << active;
    if (!active) {
        stopControl(-1);
    }
    _active = active;
}

void ActuatorTest::setChannelTo(int index, float value)
{
    if (!_active || index < 0 || index >= _states.size()) {
        return;
    }
    qCDebug(ActuatorTestingLog) << "setting actuator: index:" << index << "value:" << value;
    State &state = _states[index];
    state.value = value;
    state.state = ActuatorState::Active;
    // The watchdog measures from here, so a held slider must keep calling this method even if its
    // value stays the same.
    state.lastUpdateMsecs = OBKClock::nowMsecs();
    _sendNext();
}

void ActuatorTest::stopControl(int index)
{
    if (index < -1 || index >= _states.size()) {
        return;
    }
    qCDebug(ActuatorTestingLog) << "stop actuator control: index:" << index;
    for (int i = 0; i < _states.size(); ++i) {
        // Entries already stopping or inactive are left alone, so repeated calls do not queue a
        // second stop.
        if ((index == -1 || index == i) && _states[i].state == ActuatorState::Active) {
            _states[i].state = ActuatorState::StopRequest;
        }
    }
    _sendNext();
}

void ActuatorTest::_watchdogTimeout()
{
    const qint64 now = OBKClock::nowMsecs();
    for (int i = 0; i < _states.size(); ++i) {
        // An age of exactly 100 ms still counts as fresh; at 101 ms the actuator is released on
        // this tick.
        if (_states[i].state == ActuatorState::Active && now - _states[i].lastUpdateMsecs > kWatchdogMsecs) {
            _states[i].state = ActuatorState::StopRequest;
            qCWarning(ActuatorTestingLog) << "Stopping actuator due to timeout:" << i;
        }
    }
    _sendNext();
}

void ActuatorTest::_sendNext()
{
    if (_commandInProgress) {
        return;
    }
    const int count = _states.size();
    for (int i = 0; i < count; ++i) {
        // Starts after the entry served last and wraps around, so one actuator cannot starve the
        // others: with three entries and _current at 1, the order is 2, 0, 1.
        _current = (_current + 1) % count;
        State &state = _states[_current];
        const int function = _actuators->value<Actuator *>(_current)->function();
        if (state.state == ActuatorState::Active) {
            _sendMavlinkRequest(function, state.value, 1.f);
            return;
        }
        if (state.state == ActuatorState::StopRequest) {
            // Set before sending, so that the acknowledgement can tell a stop from an ordinary
            // value and this entry is not picked again.
            state.state = ActuatorState::Stopping;
            // A stop is sent as NaN with a zero timeout, whereas an active value carries a timeout
            // of 1.
            _sendMavlinkRequest(function, std::numeric_limits<float>::quiet_NaN(), 0.f);
            return;
        }
    }
}

void ActuatorTest::_sendMavlinkRequest(int function, float value, float timeout)
{
    qCDebug(ActuatorTestingLog) << "Sending actuator test function:" << function << "value:" << value;
    _commandInProgress = true;
    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &ActuatorTest::_ackHandler;
    info.resultHandlerData = this;
    // The function number is shifted by the offset on the wire, so function 101 goes out as 1101.
    _vehicle->mavCommandQueue()->sendWorker(false, false, &info, kAutopilotComponent, MAV_CMD_ACTUATOR_TEST,
                                            MAV_FRAME(0), value, timeout, 0, 0, kFunctionOffset + function, 0, 0);
}

void ActuatorTest::_ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                               MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    auto *self = static_cast<ActuatorTest *>(resultHandlerData);
    self->_commandInProgress = false;
    // Nothing is sent from here in this case, and the flag is already clear; the next call that
    // reaches _sendNext resumes the sending.
    if (failureCode == NoResponseToCommand) {
        return;
    }
    const bool currentValid = self->_current >= 0 && self->_current < self->_states.size();
    if (ack.result != MAV_RESULT_ACCEPTED) {
        if (currentValid) {
            self->_states[self->_current].state = ActuatorState::NotActive;
        }
        // The message is shown for the first rejection only; later ones still deactivate their
        // actuator, but silently.
        if (!self->_hadFailure) {
            switch (ack.result) {
            case MAV_RESULT_TEMPORARILY_REJECTED:
                showAppMessage(tr("Actuator test command temporarily rejected"));
                break;
            case MAV_RESULT_DENIED:
                showAppMessage(tr("Actuator test command denied"));
                break;
            case MAV_RESULT_UNSUPPORTED:
                showAppMessage(tr("Actuator test command not supported"));
                break;
            default:
                showAppMessage(tr("Actuator test command failed"));
                break;
            }
            self->_hadFailure = true;
            emit self->hadFailureChanged();
        }
    } else if (currentValid && self->_states[self->_current].state == ActuatorState::Stopping) {
        self->_states[self->_current].state = ActuatorState::NotActive;
    }
    self->_sendNext();
}

} // namespace ActuatorTesting
