/*
 * Sends MAVLink commands to one vehicle over its primary link and keeps those accepted for sending
 * in a pending list until something settles them. Both timers lead to one timeout check, which
 * hands an overdue entry back to the sending step; that step repeats it, settles it or gives up.
 * Incoming acks and messages reach the same list, and the first clear round trip they time can
 * shorten the waits of commands that may be repeated. An outcome goes to the entry's result
 * handler if it has one, otherwise out as a signal. Handlers may queue or stop, so entries leave
 * the list before their handler runs.
 */
#include "MavCommandQueue.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MissionManager/MissionCommandTree.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "mavlink_msg_available_modes.h"
#include "mavlink_msg_command_int.h"
#include "mavlink_msg_command_long.h"
#include "mavlink_msg_message_interval.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

OBK_LOGGING_CATEGORY(MavCommandQueueLog, "Vehicle.MavCommandQueue")

namespace {

// The name the operator reads: friendly name with the raw name, or the raw name alone.
QString userFacingName(MAV_CMD command)
{
    const MissionCommandTree *tree = MissionCommandTree::instance();
    const QString friendly = tree->friendlyName(command);
    const QString raw = tree->rawName(command);
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // friendly name is not taken for a placeholder.
    return friendly.isEmpty() ? raw : QStringLiteral("%1 (%2)").arg(friendly, raw);
}

QString rawName(MAV_CMD command)
{
    return MissionCommandTree::instance()->rawName(command);
}

// A MAV_CMD_REQUEST_MESSAGE names the message it asks for; its number when the codec lacks it.
QString requestedMessageName(float param1)
{
    const int id = int(param1);
    // A negative id must not reach the look-up, where the unsigned cast would turn it into a huge
    // one; it is shown as its number instead.
    const mavlink_message_info_t *info = id >= 0 ? mavlink_get_message_info_by_id(uint32_t(id)) : nullptr;
    return info ? QString::fromLatin1(info->name) : QString::number(id);
}

// Stands in for an ack when the vehicle gave none, so handlers read one structure in both cases.
// The failure code passed beside it tells a missing response or a duplicate from a plain result.
mavlink_command_ack_t failedAck(MAV_CMD command)
{
    mavlink_command_ack_t ack{};
    ack.command = uint16_t(command);
    ack.result = MAV_RESULT_FAILED;
    return ack;
}

// Truncation toward zero into 32 bits; values outside the range are clamped instead of
// invoking undefined behaviour.
int32_t toInt32(double value)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it, so it is caught first.
    if (std::isnan(value)) {
        return 0;
    }
    const double truncated = std::trunc(value);
    // A double holds both 32-bit limits exactly, so these comparisons are exact. For example
    // 2148000000.0 gives 2147483647, while 2.9 gives 2 and -2.9 gives -2.
    if (truncated >= double(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (truncated <= double(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(truncated);
}


} // namespace

MavCommandQueue::MavCommandQueue(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _responseCheckTimer(new OBKTimer(this))
    , _retryCheckTimer(new OBKTimer(this))
{
    // This timer repeats for as long as the queue runs, even with nothing pending. The other is
    // single-shot and is started only by _armRetryCheck.
    _responseCheckTimer->setInterval(kTimeoutCheckIntervalMSecs);
    _responseCheckTimer->setSingleShot(false);
    (void)connect(_responseCheckTimer, &OBKTimer::timeout, this, &MavCommandQueue::_responseTimeoutCheck);
    _responseCheckTimer->start();
    _retryCheckTimer->setSingleShot(true);
    (void)connect(_retryCheckTimer, &OBKTimer::timeout, this, &MavCommandQueue::_responseTimeoutCheck);
}

MavCommandQueue::~MavCommandQueue()
{
    // Pending commands are dropped without a report here. The timers are children and outlive this
    // body, so they are stopped and disconnected before the fallback records go.
    _responseCheckTimer->stop();
    (void)_responseCheckTimer->disconnect();
    _retryCheckTimer->stop();
    (void)_retryCheckTimer->disconnect();
    _freeFallbackRecords();
}

// May return null, and callers must check. The shared pointer keeps the link alive while the
// caller uses it, even if the primary link changes meanwhile.
SharedLinkInterfacePtr MavCommandQueue::_primaryLink() const
{
    const VehicleLinkManager *linkManager = _vehicle->vehicleLinkManager();
    return linkManager ? linkManager->primaryLink() : SharedLinkInterfacePtr();
}

// Counts sendings, not repeats: with 3, the fourth pass through _sendFromList gives up; with 1,
// the second does. On a link whose round trip is known, a command with more than one try may go
// out more often than this, as _sendFromList explains.
int MavCommandQueue::_maxTries(MAV_CMD command)
{
    switch (command) {
    case MAV_CMD_PREFLIGHT_STORAGE:
    case MAV_CMD_RUN_PREARM_CHECKS:
    case MAV_CMD_REQUEST_MESSAGE:
    case MAV_CMD_REQUEST_AUTOPILOT_CAPABILITIES:
        return 3;
    default:
        return 1;
    }
}

QString MavCommandQueue::failureCodeText(int failureCode)
{
    switch (failureCode) {
    case CommandResultOnly:
        return QStringLiteral("Command Result Only");
    case NoResponseToCommand:
        return QStringLiteral("No Response To Command");
    case DuplicateCommand:
        return QStringLiteral("Duplicate Command");
    default:
        return QStringLiteral("Unknown (%1)").arg(failureCode);
    }
}

// Returns the oldest match. Motor tests and interval settings may be pending several times for one
// component, and an ack is matched by component and command alone, so their acks settle them in
// the order they were queued.
int MavCommandQueue::findEntryIndex(int targetCompId, MAV_CMD command) const
{
    for (int i = 0; i < _mavCommandList.count(); i++) {
        const MavCommandEntry_t &entry = _mavCommandList[i];
        if (entry.targetCompId == targetCompId && entry.command == command) {
            return i;
        }
    }
    return -1;
}

// The frame passed on here is only a filler: COMMAND_LONG carries none. Parameters 5 and 6 widen
// to double and are narrowed again when packed, which loses nothing.
void MavCommandQueue::sendCommand(int targetCompId, MAV_CMD command, bool showError, float param1, float param2,
                                  float param3, float param4, float param5, float param6, float param7)
{
    sendWorker(false, showError, nullptr, targetCompId, command, MAV_FRAME_GLOBAL, param1, param2, param3, param4,
               double(param5), double(param6), param7);
}

// Call this after sending, while the command is still pending; otherwise it does nothing. It
// silences only the message shown for a refusing ack: the result signal still goes out, and a
// command without any response is still reported to the operator.
void MavCommandQueue::setRefusalToldBySender(int targetCompId, MAV_CMD command)
{
    const int index = findEntryIndex(targetCompId, command);
    if (index >= 0) {
        _mavCommandList[index].refusalToldBySender = true;
    }
}

void MavCommandQueue::sendCommandInt(int targetCompId, MAV_CMD command, MAV_FRAME frame, bool showError,
                                     float param1, float param2, float param3, float param4, double param5,
                                     double param6, float param7)
{
    sendWorker(true, showError, nullptr, targetCompId, command, frame, param1, param2, param3, param4, param5, param6,
               param7);
}

QString MavCommandQueue::_formatCommand(MAV_CMD command, float param1) const
{
    QString text = rawName(command);
    if (command == MAV_CMD_REQUEST_MESSAGE) {
        text += QStringLiteral(" [%1]").arg(requestedMessageName(param1));
    }
    return text;
}

// Uses the handler or the signal, never both. A handler may send the same command again at once,
// so a pending entry has to be off the list before this is called.
void MavCommandQueue::_reportFailure(const MavCmdAckHandlerInfo_t &info, int targetCompId, MAV_CMD command,
                                     MavCmdResultFailureCode_t failureCode)
{
    if (info.resultHandler) {
        info.resultHandler(info.resultHandlerData, targetCompId, failedAck(command), failureCode);
    } else {
        emit commandResult(_vehicle->id(), targetCompId, command, MAV_RESULT_FAILED, failureCode);
    }
}

void MavCommandQueue::sendWorker(bool commandInt, bool showError, const MavCmdAckHandlerInfo_t *ackHandlerInfo,
                                 int targetCompId, MAV_CMD command, MAV_FRAME frame, float param1, float param2,
                                 float param3, float param4, double param5, double param6, float param7)
{
    // After stop() a command is dropped without a word: neither handler nor signal reports it, so
    // a caller must not wait for a result.
    if (_stopped) {
        return;
    }

    const MavCmdAckHandlerInfo_t handlerInfo = ackHandlerInfo ? *ackHandlerInfo : MavCmdAckHandlerInfo_t{};

    const bool compIdAll = targetCompId == MAV_COMP_ID_ALL;
    // Parameters play no part in the match, so one component can have a single
    // MAV_CMD_REQUEST_MESSAGE pending at a time, whichever message it asks for. The two exempt
    // commands may overlap with themselves.
    const bool duplicate = !compIdAll && command != MAV_CMD_DO_MOTOR_TEST &&
                           command != MAV_CMD_SET_MESSAGE_INTERVAL && findEntryIndex(targetCompId, command) != -1;
    if (compIdAll || duplicate) {
        const QString reason =
            compIdAll ? QStringLiteral("MAV_COMP_ID_ALL not supported") : QStringLiteral("duplicate command");
        qCDebug(MavCommandQueueLog) << "sendWorker failing" << reason << _formatCommand(command, param1) << param1
                                    << param2 << param3 << param4 << param5 << param6 << param7;
        _reportFailure(handlerInfo, targetCompId, command, compIdAll ? CommandResultOnly : DuplicateCommand);
        if (showError) {
            const QString detail = compIdAll ? tr("Internal error - MAV_COMP_ID_ALL not supported")
                                             : tr("Waiting on previous response to same command.");
            showAppMessage(tr("Unable to send command: %1.").arg(detail));
        }
        return;
    }

    const SharedLinkInterfacePtr link = _primaryLink();
    // Without a link nothing is queued, so the failure is reported before this call returns.
    // Callers must be ready for their handler to run inside it.
    if (!link) {
        qCDebug(MavCommandQueueLog) << "sendWorker: primary link gone!";
        _reportFailure(handlerInfo, targetCompId, command, NoResponseToCommand);
        if (showError) {
            showAppMessage(tr("Unable to send command: Vehicle is not connected."));
        }
        return;
    }

    MavCommandEntry_t entry;
    entry.targetCompId = targetCompId;
    entry.useCommandInt = commandInt;
    entry.command = command;
    entry.frame = frame;
    entry.rgParam1 = param1;
    entry.rgParam2 = param2;
    entry.rgParam3 = param3;
    entry.rgParam4 = param4;
    entry.rgParam5 = param5;
    entry.rgParam6 = param6;
    entry.rgParam7 = param7;
    entry.showError = showError;
    entry.ackHandlerInfo = handlerInfo;
    entry.maxTries = _maxTries(command);
    entry.tryCount = 0;
    // Two start times are kept because an in-progress ack restarts the first. The second stays
    // fixed and limits how long tries on a timed link may go on.
    entry.elapsedStartMsecs = OBKClock::nowMsecs();
    entry.queuedMsecs = entry.elapsedStartMsecs;
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    // The wait is chosen once, from the link in use now; a later change of primary link does not
    // alter it for this entry.
    entry.ackTimeoutMSecs = (config && config->highLatency()) ? kHighLatencyAckTimeoutMSecs : kAckTimeoutMSecs;

    qCDebug(MavCommandQueueLog) << "Sending" << _formatCommand(command, param1) << "param1-7:" << int(command)
                                << param1 << param2 << param3 << param4 << param5 << param6 << param7;

    _mavCommandList.append(entry);
    // The first try goes out within this call. The entry must be in the list already, since
    // _sendFromList counts the try and notes its time there.
    _sendFromList(int(_mavCommandList.count()) - 1);
    _armRetryCheck();
}

bool MavCommandQueue::_sizedByLink(const MavCommandEntry_t &entry) const
{
    // A command sent once only gains nothing from a shorter wait; one the vehicle is working on
    // keeps the whole wait; a high-latency link keeps its own.
    return entry.maxTries > 1 && !entry.inProgressSeen && entry.ackTimeoutMSecs == kAckTimeoutMSecs
           && _vehicle->linkRoundTrip()->known();
}

// On an untimed link the first try, or a command in progress, waits the full ack timeout, and
// later tries wait one check interval. On a timed link the round trip sets the wait, and for later
// tries the check interval is its upper limit.
int MavCommandQueue::_tryTimeoutMSecs(const MavCommandEntry_t &entry) const
{
    if (!_sizedByLink(entry)) {
        return entry.tryCount <= 1 || entry.inProgressSeen ? entry.ackTimeoutMSecs : kTimeoutCheckIntervalMSecs;
    }
    const int sized = _vehicle->linkRoundTrip()->timeoutMsecs(kAckTimeoutFloorMSecs, kAckTimeoutMSecs, kAckTimeoutMSecs);
    return entry.tryCount <= 1 ? sized : qMin(sized, kTimeoutCheckIntervalMSecs);
}

// The first wait runs from elapsedStartMsecs, which an in-progress ack moves forward; later ones
// run from the last sending. Reaching the wait is enough for later tries, so one sent at a regular
// check is due at the next, exactly one interval on.
bool MavCommandQueue::_tryTimedOut(const MavCommandEntry_t &entry, qint64 now) const
{
    if (entry.tryCount <= 1 || entry.inProgressSeen) {
        return now - entry.elapsedStartMsecs > _tryTimeoutMSecs(entry);
    }
    return now - entry.lastSentMsecs >= _tryTimeoutMSecs(entry);
}

void MavCommandQueue::_armRetryCheck()
{
    // The regular check keeps the waits of an untimed link; a wait the link's round trip made
    // shorter gets a check of its own at its end.
    qint64 earliest = -1;
    for (const MavCommandEntry_t &entry : std::as_const(_mavCommandList)) {
        if (!_sizedByLink(entry)) {
            continue;
        }
        // The first try's wait must be exceeded, a later one's reached (as _tryTimedOut).
        const bool first = entry.tryCount <= 1;
        // The extra millisecond matches the strict comparison for a first try: started at 1000
        // with a wait of 200, it is not yet overdue at 1200 but is at 1201. Without it the timer
        // could fire just too early.
        const qint64 due = (first ? entry.elapsedStartMsecs + 1 : entry.lastSentMsecs) + _tryTimeoutMSecs(entry);
        earliest = earliest < 0 ? due : qMin(earliest, due);
    }
    if (earliest < 0 || _stopped) {
        _retryCheckTimer->stop();
        return;
    }
    // Restarting replaces any earlier due time, so one timer serves the whole list. A time already
    // past becomes 0 and fires on the next turn of the event loop.
    _retryCheckTimer->start(int(qMax<qint64>(0, earliest - OBKClock::nowMsecs())));
}

// Takes the arrival of the requested message as proof that the vehicle obeyed. After a repeat the
// entry is settled at once; on the first try it is only marked, which leaves the ack time to
// arrive. If none does, the next timeout settles it as accepted instead of sending again. A
// command in progress still waits for its final ack.
void MavCommandQueue::requestAnswered(int targetCompId, int messageId)
{
    for (int index = 0; index < _mavCommandList.count(); ++index) {
        MavCommandEntry_t &entry = _mavCommandList[index];
        if (entry.command != MAV_CMD_REQUEST_MESSAGE || entry.targetCompId != targetCompId
            || int(entry.rgParam1) != messageId || entry.inProgressSeen) {
            continue;
        }
        entry.answered = true;
        if (entry.tryCount > 1) {
            _settleAnswered(index);
        }
        return;
    }
}

void MavCommandQueue::_settleAnswered(int index)
{
    // Removes the entry before its handler runs, so the index is void afterwards and callers must
    // return or look the list up again.
    const MavCommandEntry_t entry = _mavCommandList.takeAt(index);
    qCDebug(MavCommandQueueLog) << "ack lost, the message came:" << _formatCommand(entry.command, entry.rgParam1);
    mavlink_command_ack_t ack{};
    ack.command = uint16_t(entry.command);
    ack.result = MAV_RESULT_ACCEPTED;
    if (entry.ackHandlerInfo.resultHandler) {
        entry.ackHandlerInfo.resultHandler(entry.ackHandlerInfo.resultHandlerData, entry.targetCompId, ack,
                                           CommandResultOnly);
    } else {
        emit commandResult(_vehicle->id(), entry.targetCompId, ack.command, ack.result, CommandResultOnly);
    }
}

void MavCommandQueue::_sendFromList(int index)
{
    if (_mavCommandList[index].answered) {
        _settleAnswered(index);
        return;
    }
    // The copy outlives the entry's removal and keeps the try count from before this sending,
    // which the confirmation number below relies on.
    const MavCommandEntry_t entry = _mavCommandList[index];
    const qint64 now = OBKClock::nowMsecs();
    const int tryCount = ++_mavCommandList[index].tryCount;
    _mavCommandList[index].lastSentMsecs = now;
    // Tries sized to the link's round trip come sooner: while the longest wait that the tries
    // of an untimed link could take has not passed, the command is sent again, not given up.
    const qint64 wholeWait = entry.ackTimeoutMSecs + qint64(entry.maxTries) * kTimeoutCheckIntervalMSecs;
    // Giving up needs both the tries used up and this limit passed. With three tries the limit is
    // the ack timeout plus three check intervals from queueing, so a fourth or later sending can
    // still go out on a fast link.
    const bool moreTries = _sizedByLink(entry) && now - entry.queuedMsecs < wholeWait;

    if (tryCount > entry.maxTries && !moreTries) {
        QString text = rawName(entry.command);
        if (entry.command == MAV_CMD_REQUEST_MESSAGE) {
            text += QStringLiteral(" requesting: %1").arg(requestedMessageName(entry.rgParam1));
        }
        qCWarning(MavCommandQueueLog).noquote() << "Giving up sending command after max retries:" << text;
        _mavCommandList.removeAt(index);
        _reportFailure(entry.ackHandlerInfo, entry.targetCompId, entry.command, NoResponseToCommand);
        if (entry.showError) {
            showAppMessage(tr("Vehicle did not respond to command: %1")
                               .arg(MissionCommandTree::instance()->friendlyName(entry.command)));
        }
        return;
    }

    qCDebug(MavCommandQueueLog) << "Sending" << _formatCommand(entry.command, entry.rgParam1)
                                << "tryCount:param1-7" << entry.tryCount << entry.rgParam1 << entry.rgParam2
                                << entry.rgParam3 << entry.rgParam4 << entry.rgParam5 << entry.rgParam6
                                << entry.rgParam7;

    // The link is looked up for each sending, so a repeat follows a change of primary link. With
    // no link the try has still been counted and its time noted, so the entry stays and runs into
    // its timeout like one that was sent.
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        qCDebug(MavCommandQueueLog) << "_sendFromList: primary link gone!";
        return;
    }

    const uint8_t systemId = uint8_t(MAVLinkProtocol::getSystemId());
    const uint8_t componentId = uint8_t(MAVLinkProtocol::componentId());
    mavlink_message_t message{};
    if (entry.useCommandInt) {
        // COMMAND_INT carries x and y as integers. Any frame but MAV_FRAME_MISSION has them
        // multiplied by 1e7, so 47.5 becomes 475000000; mission-frame values go out as they are,
        // without their fraction. A NaN goes out as 0.
        const bool scaled = entry.frame != MAV_FRAME_MISSION;
        const double x = scaled ? entry.rgParam5 * 1e7 : entry.rgParam5;
        const double y = scaled ? entry.rgParam6 * 1e7 : entry.rgParam6;
        (void)mavlink_msg_command_int_pack_chan(systemId, componentId, link->mavlinkChannel(), &message,
                                                uint8_t(_vehicle->id()), uint8_t(entry.targetCompId),
                                                uint8_t(entry.frame), uint16_t(entry.command), 0, 0, entry.rgParam1,
                                                entry.rgParam2, entry.rgParam3, entry.rgParam4, toInt32(x),
                                                toInt32(y), entry.rgParam7);
    } else {
        // Taken from the copy, so the first sending carries 0, the first repeat 1, and so on. The
        // cap at 255 keeps the byte from wrapping back to 0, which would look like a first
        // sending.
        const uint8_t confirmation = uint8_t(qMin(entry.tryCount, 255));
        (void)mavlink_msg_command_long_pack_chan(systemId, componentId, link->mavlinkChannel(), &message,
                                                 uint8_t(_vehicle->id()), uint8_t(entry.targetCompId),
                                                 uint16_t(entry.command), confirmation, entry.rgParam1,
                                                 entry.rgParam2, entry.rgParam3, entry.rgParam4,
                                                 float(entry.rgParam5), float(entry.rgParam6), entry.rgParam7);
    }
    (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void MavCommandQueue::_responseTimeoutCheck()
{
    if (_mavCommandList.isEmpty()) {
        return;
    }
    // One time serves the whole pass. A command queued by a handler during it starts at or after
    // this moment and so is not found overdue.
    const qint64 now = OBKClock::nowMsecs();
    // Going backwards keeps the lower indexes valid when an entry is removed, and commands that
    // handlers append are left for a later pass.
    for (int i = int(_mavCommandList.count()) - 1; i >= 0; i--) {
        // A handler run by the previous step may have called stop(), which empties the list.
        if (_stopped) {
            break;
        }
        if (i >= _mavCommandList.count()) {
            // Handlers run by a give-up may have removed further entries.
            i = int(_mavCommandList.count());
            continue;
        }
        if (_tryTimedOut(_mavCommandList[i], now)) {
            _sendFromList(i);
        }
    }
    _armRetryCheck();
}

// The sender's component and the command must both match a pending entry. An ack that comes after
// its entry was settled or given up is only logged.
void MavCommandQueue::handleCommandAck(const mavlink_message_t &message, const mavlink_command_ack_t &ack)
{
    const MAV_CMD command = MAV_CMD(ack.command);
    const int index = findEntryIndex(message.compid, command);
    if (index == -1) {
        qCDebug(MavCommandQueueLog) << "handleCommandAck Ack not in list" << rawName(command);
        return;
    }

    if (ack.result == MAV_RESULT_IN_PROGRESS) {
        const MavCmdAckHandlerInfo_t info = _mavCommandList[index].ackHandlerInfo;
        // Here the first progress ack ends the tracking: the handler below still hears of it, but
        // later acks find no entry and no timeout is reported.
        if (_vehicle->px4Firmware() && command == MAV_CMD_DO_AUTOTUNE_ENABLE) {
            _mavCommandList.removeAt(index);
        } else {
            MavCommandEntry_t &entry = _mavCommandList[index];
            // From now on the command is not sent again: its count is at least 1, so the next
            // timeout takes it past this limit and gives up. Each further progress ack restarts
            // the full wait.
            entry.maxTries = 1;
            entry.elapsedStartMsecs = OBKClock::nowMsecs();
            entry.inProgressSeen = true;
        }
        if (info.progressHandler) {
            info.progressHandler(info.progressHandlerData, message.compid, ack);
        }
        return;
    }

    MavCommandEntry_t entry = _mavCommandList.takeAt(index);
    _noteRoundTrip(entry, ack);
    // The ack came ahead of the message it promises. Noting the debt lets handleMessage recognise
    // that message as an answer, not as one the vehicle sends by itself.
    if (entry.command == MAV_CMD_REQUEST_MESSAGE && !entry.messageSeen && ack.result == MAV_RESULT_ACCEPTED) {
        _owedMessages.insert(_messageKey(message.compid, int(entry.rgParam1)));
    }
    if (entry.ackHandlerInfo.resultHandler) {
        entry.ackHandlerInfo.resultHandler(entry.ackHandlerInfo.resultHandlerData, message.compid, ack,
                                           CommandResultOnly);
    } else {
        if (entry.showError && !entry.refusalToldBySender) {
            _showCommandAckError(ack);
        }
        emit commandResult(_vehicle->id(), message.compid, ack.command, ack.result, CommandResultOnly);
    }
}

void MavCommandQueue::_noteRoundTrip(MavCommandEntry_t &entry, const mavlink_command_ack_t &ack)
{
    // Once a command has been repeated, nothing tells which sending an ack answers, so only a
    // first try is timed. The noted flag keeps one command from giving two samples, one from its
    // message and one from its ack.
    if (entry.tryCount != 1 || entry.inProgressSeen || entry.roundTripNoted || ack.result == MAV_RESULT_IN_PROGRESS) {
        return;
    }
    if (entry.command == MAV_CMD_REQUEST_MESSAGE || entry.command == MAV_CMD_SET_MESSAGE_INTERVAL) {
        entry.roundTripNoted = true;
        _addRoundTripSample(OBKClock::nowMsecs() - entry.elapsedStartMsecs);
    }
}

void MavCommandQueue::_addRoundTripSample(qint64 msecs)
{
    // Must be read before the sample is added. Until the round trip is known no entry is sized by
    // the link, so the retry timer has nothing to wait for.
    const bool first = !_vehicle->linkRoundTrip()->known();
    _vehicle->linkRoundTrip()->addSample(msecs);
    if (first) {
        // The pending commands' tries now come at the link's pace, not at the next regular check.
        _armRetryCheck();
    }
}

// The first parameter narrows the request: an interval read for message 33 is not answered by a
// report on message 30, and a request for mode 3 only by mode 3. For other messages the id alone
// is enough.
bool MavCommandQueue::answersRequest(const mavlink_message_t &message, float firstParam)
{
    // Every interval read asks for the same message id, and the vehicle also reports intervals
    // unasked; the modes are read one index at a time (0 asks for any).
    if (message.msgid == MAVLINK_MSG_ID_MESSAGE_INTERVAL) {
        return mavlink_msg_message_interval_get_message_id(&message) == uint16_t(firstParam);
    }
    if (message.msgid == MAVLINK_MSG_ID_AVAILABLE_MODES && firstParam > 0.0f) {
        return mavlink_msg_available_modes_get_mode_index(&message) == uint8_t(firstParam);
    }
    return true;
}

void MavCommandQueue::handleMessage(const mavlink_message_t &message)
{
    // Acks go through handleCommandAck. Counting them here would mark them as a message sent
    // unasked.
    if (message.msgid == MAVLINK_MSG_ID_COMMAND_ACK) {
        return;
    }
    const quint64 key = _messageKey(message.compid, int(message.msgid));
    for (MavCommandEntry_t &entry : _mavCommandList) {
        if (entry.command != MAV_CMD_REQUEST_MESSAGE || int(entry.rgParam1) != int(message.msgid)
            || (entry.targetCompId != message.compid && entry.targetCompId != MAV_COMP_ID_ALL)) {
            continue;
        }
        // Another interval or mode than the one asked is no answer, and no sign of a message
        // sent unasked either.
        if (!answersRequest(message, entry.rgParam2)) {
            return;
        }
        // On a lossy link the ack of the connect's few requests is often the frame lost: the
        // message it asked for, when the vehicle never sends it unasked, times the link as well.
        if (!std::exchange(entry.messageSeen, true) && entry.tryCount == 1 && !entry.inProgressSeen
            && !entry.roundTripNoted && !_unaskedMessages.contains(key)) {
            entry.roundTripNoted = true;
            _addRoundTripSample(OBKClock::nowMsecs() - entry.elapsedStartMsecs);
        }
        return;
    }
    // Every message of the vehicle passes here: one look-up for those already known unasked.
    if (!_unaskedMessages.contains(key) && !_owedMessages.remove(key)) {
        _unaskedMessages.insert(key);
    }
}

// Shows only the four refusals listed; an accepted command or any other result passes silently.
void MavCommandQueue::_showCommandAckError(const mavlink_command_ack_t &ack)
{
    const QString name = userFacingName(MAV_CMD(ack.command));
    switch (ack.result) {
    case MAV_RESULT_TEMPORARILY_REJECTED:
        showAppMessage(tr("%1 command temporarily rejected").arg(name));
        break;
    case MAV_RESULT_DENIED:
        showAppMessage(tr("%1 command denied").arg(name));
        break;
    case MAV_RESULT_UNSUPPORTED:
        showAppMessage(tr("%1 command not supported").arg(name));
        break;
    case MAV_RESULT_FAILED:
        showAppMessage(tr("%1 command failed").arg(name));
        break;
    default:
        break;
    }
}

// Final: nothing here starts the queue again. Pending commands vanish without a report, and the
// list is emptied before the fallback records are freed because its entries point to them.
void MavCommandQueue::stop()
{
    qCDebug(MavCommandQueueLog) << "stop - clearing pending commands and halting response timer";
    _stopped = true;
    _responseCheckTimer->stop();
    (void)_responseCheckTimer->disconnect();
    _retryCheckTimer->stop();
    (void)_retryCheckTimer->disconnect();
    _mavCommandList.clear();
    _freeFallbackRecords();
}

// Travels through the queue as the untyped handler data. The list of records owns it until the
// result handler takes it over; stop() and the destructor free those whose result never came,
// without running their fallback.
struct MavCommandQueue::FallbackRecord
{
    MavCommandQueue *queue = nullptr;
    bool showError = false;
    std::function<void()> fallback;
};

void MavCommandQueue::sendWithFallback(std::function<void()> fallback, bool commandInt, int targetCompId,
                                       MAV_CMD command, bool showError, float param1, float param2, float param3,
                                       float param4, double param5, double param6, float param7, MAV_FRAME frame)
{
    // A known answer saves the trial: a supported command is sent the normal way, with its result
    // given by signal, and an unsupported one runs the fallback before this call returns.
    switch (_commandSupport(command)) {
    case CommandSupported:
        if (commandInt) {
            sendCommandInt(targetCompId, command, frame, showError, param1, param2, param3, param4, param5,
                           param6, param7);
        } else {
            sendCommand(targetCompId, command, showError, param1, param2, param3, param4, float(param5),
                        float(param6), param7);
        }
        return;
    case CommandUnsupported:
        fallback();
        return;
    case CommandSupportUnknown:
        break;
    }

    auto *record = new FallbackRecord{this, showError, std::move(fallback)};
    // The record must be listed before sending, because sendWorker can fail at once and run the
    // handler, which frees it. Do not touch the record after that call.
    _fallbackRecords.append(record);
    MavCmdAckHandlerInfo_t handlerInfo;
    handlerInfo.resultHandler = _fallbackResultHandler;
    handlerInfo.resultHandlerData = record;
    // Errors are turned off for the queue itself because the result handler shows them, using the
    // caller's choice kept in the record. This way an unsupported command leads to the fallback
    // without a message.
    sendWorker(commandInt, false, &handlerInfo, targetCompId, command, frame, param1, param2, param3, param4, param5,
               param6, param7);
}

void MavCommandQueue::_fallbackResultHandler(void *resultHandlerData, int, const mavlink_command_ack_t &ack,
                                             MavCmdResultFailureCode_t)
{
    auto *record = static_cast<FallbackRecord *>(resultHandlerData);
    MavCommandQueue *queue = record->queue;
    // Taken out first: the fallback may queue commands of its own.
    (void)queue->_fallbackRecords.removeOne(record);
    // Holds the record until the function ends. As it is no longer in the list, a fallback that
    // calls stop() cannot free it while it runs.
    const std::unique_ptr<FallbackRecord> owned(record);

    switch (ack.result) {
    case MAV_RESULT_ACCEPTED:
        queue->_setCommandSupport(MAV_CMD(ack.command), CommandSupported);
        break;
    case MAV_RESULT_UNSUPPORTED:
        queue->_setCommandSupport(MAV_CMD(ack.command), CommandUnsupported);
        owned->fallback();
        break;
    // Other results, among them the made-up failure for a missing response or a duplicate, say
    // nothing about support. Nothing is learned, the fallback does not run, and the next call
    // tries the command again.
    default:
        if (owned->showError) {
            queue->_showCommandAckError(ack);
        }
        break;
    }
}

void MavCommandQueue::_freeFallbackRecords()
{
    qDeleteAll(_fallbackRecords);
    _fallbackRecords.clear();
}

MavCommandQueue::CommandSupport MavCommandQueue::_commandSupport(MAV_CMD command) const
{
    // The firmware's own rule comes first: some commands a firmware is never sent at all.
    const FirmwarePluginInstanceData *firmwareData = _vehicle ? _vehicle->firmwarePluginInstanceData() : nullptr;
    if (firmwareData && firmwareData->commandSupport(command) == FirmwarePluginInstanceData::Unsupported) {
        return CommandUnsupported;
    }
    // What was learned is kept per command, not per component, and survives stop(). A command not
    // yet tried gives CommandSupportUnknown, which makes sendWithFallback try it.
    return _learnedCommandSupport.value(int(command), CommandSupportUnknown);
}

void MavCommandQueue::_setCommandSupport(MAV_CMD command, CommandSupport support)
{
    _learnedCommandSupport.insert(int(command), support);
}
