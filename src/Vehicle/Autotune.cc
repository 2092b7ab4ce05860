/*
 * Runs one tuning session around the _inProgress flag: a request sends the command and starts a
 * timer, the timer sends it again, and the answers come back through two static handlers that turn
 * the reported percentage into status text. _applyProgress decides whether the session goes on or
 * ends; a failed delivery or a refusal ends it too. Each ending goes through _stop, after which
 * further answers are dropped. The helpers leave the signal to the handlers, which emit
 * autotuneChanged once the fields are set.
 */
#include "Autotune.h"

#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

OBK_LOGGING_CATEGORY(AutotuneLog, "Vehicle.Autotune")

namespace {

// Used both to send the command and to look it up in the queue; if the two differed, _poll would
// miss a command that still waits.
constexpr int kAutotuneComponent = 1;

} // namespace

Autotune::Autotune(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _pollTimer(new OBKTimer(this))
    , _status(tr("Autotune: Not performed"))
{
    _pollTimer->setInterval(kPollIntervalMsecs);
    (void) connect(_pollTimer, &OBKTimer::timeout, this, &Autotune::_poll);
}

Autotune::~Autotune() = default;

void Autotune::autotuneRequest()
{
    sendMavlinkRequest();
    // The first timeout comes a whole interval later, which is why the command is first sent
    // directly.
    _pollTimer->start();
    _inProgress = true;
    _status = tr("Autotune: In progress");
    emit autotuneChanged();
}

void Autotune::_poll()
{
    // A second command while the first still waits would be refused by the queue as a duplicate
    // and end tuning, though the vehicle is only slow to answer.
    MavCommandQueue *queue = _vehicle->mavCommandQueue();
    if (queue->findEntryIndex(kAutotuneComponent, MAV_CMD_DO_AUTOTUNE_ENABLE) != -1) {
        qCDebug(AutotuneLog) << "previous request still pending, skipping this poll";
        return;
    }
    sendMavlinkRequest();
}

void Autotune::sendMavlinkRequest()
{
    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &Autotune::ackHandler;
    // The handlers cast this back to Autotune, so it must be an Autotune pointer, and the object
    // must be alive whenever an answer arrives.
    info.resultHandlerData = this;
    info.progressHandler = &Autotune::progressHandler;
    info.progressHandlerData = this;
    _vehicle->mavCommandQueue()->sendWorker(false, false, &info, kAutotuneComponent, MAV_CMD_DO_AUTOTUNE_ENABLE,
                                            MAV_FRAME_GLOBAL, 1.0f, 0, 0, 0, 0, 0, 0);
}

void Autotune::ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                          MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    auto *self = static_cast<Autotune *>(resultHandlerData);
    // A late answer after _stop must not overwrite the final status.
    if (!self->_inProgress) {
        qCWarning(AutotuneLog) << "Ack received for a command different from MAV_CMD_DO_AUTOTUNE_ENABLE ot wrong UI state.";
        return;
    }
    // Only with CommandResultOnly does ack.result hold the vehicle's verdict; any other code ends
    // the session. ACCEPTED is not yet the end, since the percentage decides that.
    if (failureCode != CommandResultOnly) {
        self->_fail();
    } else if (ack.result == MAV_RESULT_ACCEPTED || ack.result == MAV_RESULT_IN_PROGRESS) {
        self->_applyProgress(ack.progress);
    } else if (ack.result == MAV_RESULT_FAILED) {
        self->_fail();
    } else {
        self->_stop();
        self->_disarmMessageShown = false;
        self->_status = tr("Autotune: Ack error %1").arg(ack.result);
    }
    emit self->autotuneChanged();
}

void Autotune::progressHandler(void *progressHandlerData, int compId, const mavlink_command_ack_t &ack)
{
    Q_UNUSED(compId)
    auto *self = static_cast<Autotune *>(progressHandlerData);
    if (!self->_inProgress) {
        qCWarning(AutotuneLog) << "Ack received for a command different from MAV_CMD_DO_AUTOTUNE_ENABLE ot wrong UI state.";
        return;
    }
    self->_applyProgress(ack.progress);
    emit self->autotuneChanged();
}

void Autotune::_applyProgress(uint8_t progress)
{
    _progress = float(progress) / 100.0f;
    // The order of the tests matters: 95 has to be caught before the general "below 100" case,
    // which then covers 80 to 94 and 96 to 99. For example, 45 is below 60 and reads as pitch.
    if (progress < 20) {
        _status = tr("Autotune: initializing");
    } else if (progress < 40) {
        _status = tr("Autotune: roll");
    } else if (progress < 60) {
        _status = tr("Autotune: pitch");
    } else if (progress < 80) {
        _status = tr("Autotune: yaw");
    } else if (progress == 95) {
        _status = tr("Wait for disarm");
        // The vehicle may report 95 on many polls in a row; the flag lets the message appear once.
        if (!_disarmMessageShown) {
            _disarmMessageShown = true;
            showAppMessage(tr("Land and disarm the vehicle in order to apply the parameters."));
        }
    } else if (progress < 100) {
        _status = tr("Autotune: in progress");
    } else if (progress == 100) {
        _status = tr("Autotune: Success");
        _stop();
        showAppMessage(tr("Autotune successful."));
    } else {
        // Reached for 101 to 255, which are no percentages; the session ends here as well.
        _status = tr("Autotune: Unknown error");
        _stop();
    }
}

void Autotune::_fail()
{
    _stop();
    _disarmMessageShown = false;
    _status = tr("Autotune: Failed");
}

// Touches neither _status nor _progress and emits nothing; the callers set the text and the
// handlers signal the change.
void Autotune::_stop()
{
    _pollTimer->stop();
    _inProgress = false;
}
