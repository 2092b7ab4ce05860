/*
 * Moves one plan, of the kind given by `_planType`, to or from a vehicle with MAVLink's mission
 * protocol, as a read, a write or a clear. A step that needs an answer sends its message, notes
 * the awaited answer in `_expectedAck` and starts the one timer; the handlers behind
 * _mavlinkMessageReceived take the answer and start the next step, while _ackTimeout repeats a
 * step or gives up. In a read this side asks for each item, in a write the vehicle does.
 * Transactions end in _endTransaction, which resets the shared state before it announces the
 * result. `_missionItems` holds the current plan and `_writeMissionItems` the one being sent, and
 * both lists own their items.
 */
#include "PlanManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionItem.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/LinkRoundTrip.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(PlanManagerLog, "PlanManager.PlanManager")

namespace {

// MAVLink's "unset" value of MISSION_ITEM_INT x and y.
constexpr qint32 kUnsetCoordinate = std::numeric_limits<qint32>::max();

// Packs with this station's ids on the primary link's channel and sends there; without a link
// nothing goes out and the caller's time-out runs as if it had.
template <typename Pack>
void sendOnPrimaryLink(Vehicle *vehicle, Pack &&pack)
{
    // The shared pointer keeps the link alive until the message has been handed over, even if the
    // vehicle changes its primary link meanwhile.
    const std::shared_ptr<LinkInterface> link = vehicle->primaryLink();
    if (!link) {
        return;
    }
    mavlink_message_t message{};
    pack(uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
         &message);
    (void) vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

// The shortest wait for the answer to a read request once the link's round trip is known.
constexpr int kMinReadWaitMsecs = 50;

// How long a read request (the list's count, an item) waits for its answer. A read only asks
// again for what the vehicle sends anyway, so once the link's round trip is known an answer
// that late is taken for lost: the fixed waits cost the connect sequence a second and a half
// per lost list request on a link that loses datagrams. Each retry waits twice as long, up to
// the fixed wait, for a vehicle slower than its link.
int readWaitMsecs(Vehicle *vehicle, int fixedMsecs, int retries)
{
    const LinkRoundTrip *roundTrip = vehicle->linkRoundTrip();
    if (!roundTrip->known()) {
        return fixedMsecs;
    }
    const int sized = roundTrip->timeoutMsecs(kMinReadWaitMsecs, fixedMsecs, fixedMsecs);
    // With a sized wait of 100 ms and a fixed one of 1000, the retries wait 100, 200, 400, 800 and
    // then 1000 ms. The shift is done in 64 bits and held to 16 places, so a high retry count
    // cannot overflow before the minimum is taken.
    return int(qMin<qint64>(qint64(sized) << qBound(0, retries, 16), fixedMsecs));
}

} // namespace

// The vehicle is the QObject parent, so the manager goes when the vehicle does. The timer is
// single shot: each wait times out once, and whoever repeats the step must arm it again.
PlanManager::PlanManager(Vehicle *vehicle, int planType)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _planType(planType)
    , _ackTimeoutTimer(new OBKTimer(this))
{
    _ackTimeoutTimer->setSingleShot(true);
    (void) connect(_ackTimeoutTimer, &OBKTimer::timeout, this, &PlanManager::_ackTimeout);
}

PlanManager::~PlanManager() = default;

// Turns a parameter into the 32-bit integer of MISSION_ITEM_INT: degrees times 1e7, or the plain
// number in MAV_FRAME_MISSION, where the parameter is no coordinate. False means that it does not
// fit, and `*wire` is then left as it was. The test is about 32 bits and not about geography: in
// the scaled frames roughly ±214.7 is the limit.
bool PlanManager::coordinateToWire(double value, int frame, qint32 *wire)
{
    if (std::isnan(value)) {
        *wire = kUnsetCoordinate;
        return true;
    }
    // Rounded, not truncated: 47.3977419 * 1e7 is 473977418.99999994 in doubles.
    const double scaled = std::round(frame == MAV_FRAME_MISSION ? value : value * 1e7);
    // INT32_MAX itself means "unset" and is no coordinate.
    if (!(scaled >= double(std::numeric_limits<qint32>::min()) && scaled < double(kUnsetCoordinate))) {
        return false;
    }
    *wire = qint32(scaled);
    return true;
}

// The reverse of coordinateToWire: 473977419 becomes 47.3977419, or stays that number in
// MAV_FRAME_MISSION. The unset value must be caught before scaling, or it would turn into a
// coordinate of about 214.7 degrees.
double PlanManager::coordinateFromWire(qint32 wire, int frame)
{
    if (wire == kUnsetCoordinate) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return frame == MAV_FRAME_MISSION ? double(wire) : double(wire) * 1e-7;
}

// Both ids must match: another component of the same vehicle, such as a camera, may speak the
// mission protocol too, and its messages must not drive this transaction.
bool PlanManager::_fromVehicleComponent(const mavlink_message_t &message) const
{
    return message.sysid == _vehicle->id() && message.compid == _vehicle->defaultComponentId();
}

// A target of 0 is MAVLink's broadcast and counts as addressed to this station. System and
// component are tested separately, so either may be 0 alone.
bool PlanManager::_fromVehicleToUs(const mavlink_message_t &message, int targetSystem, int targetComponent) const
{
    return _fromVehicleComponent(message) && (targetSystem == MAVLinkProtocol::getSystemId() || targetSystem == 0) &&
           (targetComponent == MAVLinkProtocol::componentId() || targetComponent == 0);
}

// Takes over the items, drops home where the firmware wants it left out, checks the coordinates
// and starts the write. The two early returns come before anything is taken, so the items then
// still belong to the caller and no sendComplete follows.
void PlanManager::writeMissionItems(const QList<MissionItem *> &missionItems)
{
    if (_vehicle->isOfflineEditingVehicle()) {
        return;
    }
    if (inProgress()) {
        qCDebug(PlanManagerLog) << QStringLiteral("writeMissionItems %1 called while transaction in progress").arg(_planTypeString());
        return;
    }

    // Must come before the new items are appended, so that nothing left from an earlier write is
    // sent along with them.
    _deleteWriteItems();

    // PX4 keeps home out of the mission: its first item (always home) stays here, and every
    // later item moves down by one. An empty list has no home to drop.
    const bool skipFirstItem = _planType == MAV_MISSION_TYPE_MISSION && !missionItems.isEmpty() &&
                               !_vehicle->firmwarePlugin()->sendHomePositionToVehicle();
    // The caller's list still holds this pointer after the delete, which is why the loop below
    // starts at 1 and why the caller must not use its list afterwards.
    if (skipFirstItem) {
        delete missionItems.first();
    }
    for (qsizetype i = skipFirstItem ? 1 : 0; i < missionItems.count(); ++i) {
        MissionItem *item = missionItems.at(i);
        // Ours from here: a caller that goes away must not take them along.
        item->setParent(this);
        // Only the first item kept is marked current; with home dropped, that is the second one of
        // the caller's list.
        item->setIsCurrentItem(_writeMissionItems.isEmpty());
        if (skipFirstItem) {
            // Items 0 (home), 1, 2, 3 go out as 0, 1, 2. A jump's target is also a sequence
            // number, so a DO_JUMP to 3 has to become 2 or it would land one item too far.
            item->setSequenceNumber(item->sequenceNumber() - 1);
            if (item->command() == MAV_CMD_DO_JUMP) {
                item->setParam1(double(int(item->param1()) - 1));
            }
        }
        _writeMissionItems.append(item);
    }

    // Refused before anything goes out: the vehicle would store a wrong position.
    for (qsizetype i = 0; i < _writeMissionItems.count(); ++i) {
        const MissionItem *item = _writeMissionItems.at(i);
        qint32 wire = 0;
        if (!coordinateToWire(item->param5(), item->frame(), &wire) || !coordinateToWire(item->param6(), item->frame(), &wire)) {
            const QString reason = tr("Item #%1 has a coordinate out of range (%2, %3). Send to Vehicle failed.")
                                       .arg(i)
                                       .arg(item->param5())
                                       .arg(item->param6());
            // The message is already built, because it reads from the item deleted here. No
            // transaction has started yet, so the failure is announced directly and not through
            // _endTransaction.
            _deleteWriteItems();
            _sendError(ItemNotSendable, reason);
            _emitSendComplete(true);
            return;
        }
    }

    _writeMissionItemsWorker();
}

// Starts the transaction for the items in `_writeMissionItems`. The connection is made before the
// count goes out, so that the vehicle's first request finds a listener.
void PlanManager::_writeMissionItemsWorker()
{
    // No item has been asked for yet. Without this an early refusal would be blamed on an item
    // number from the previous write.
    _lastMissionRequest = -1;
    _reportProgress(0);
    qCDebug(PlanManagerLog) << QStringLiteral("writeMissionItems %1 count:").arg(_planTypeString()) << _writeMissionItems.count();

    // Holds the indices the vehicle has not asked for yet. An empty list means that every item
    // went out at least once; _ackTimeout and _handleMissionAck both judge the write by it.
    _itemIndicesToWrite.clear();
    for (int i = 0; i < _writeMissionItems.count(); ++i) {
        _itemIndicesToWrite.append(i);
    }
    _retryCount = 0;
    _setTransactionInProgress(TransactionWrite);
    _connectToMavlink();
    _writeMissionCount();
}

// Announces how many items follow; from then on the vehicle asks for them one by one. A count of 0
// has nothing to ask for, so the vehicle answers with the final MISSION_ACK, which
// _handleMissionAck accepts because `_itemIndicesToWrite` is empty.
void PlanManager::_writeMissionCount()
{
    const int count = int(_writeMissionItems.count());
    sendOnPrimaryLink(_vehicle, [this, count](uint8_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_count_pack_chan(systemId, componentId, channel, message, uint8_t(_vehicle->id()),
                                                   MAV_COMP_ID_AUTOPILOT1, uint16_t(count), uint8_t(_planType), 0);
    });
    // Writes use the fixed wait and not readWaitMsecs: the vehicle may need time of its own, for
    // instance to store items, which the link's round trip does not show.
    _armAckTimer(AckMissionRequest, kAckTimeoutMsecs);
}

// Starts a read: list request, count, one request per item, closing acknowledgement. The result
// comes with newMissionItemsAvailable; the two early returns start nothing and emit nothing.
void PlanManager::loadFromVehicle()
{
    if (_vehicle->isOfflineEditingVehicle()) {
        return;
    }
    qCDebug(PlanManagerLog) << QStringLiteral("loadFromVehicle %1 read sequence").arg(_planTypeString());
    if (inProgress()) {
        qCDebug(PlanManagerLog) << QStringLiteral("loadFromVehicle %1 called while transaction in progress").arg(_planTypeString());
        return;
    }
    _retryCount = 0;
    _setTransactionInProgress(TransactionRead);
    _connectToMavlink();
    _requestList();
}

// Also used for the retry, so it first drops whatever an earlier attempt or plan left. The local
// plan is therefore gone as soon as a read starts, not when it succeeds.
void PlanManager::_requestList()
{
    _itemIndicesToRead.clear();
    _deletePlanItems();
    sendOnPrimaryLink(_vehicle, [this](uint8_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_request_list_pack_chan(systemId, componentId, channel, message, uint8_t(_vehicle->id()),
                                                          MAV_COMP_ID_AUTOPILOT1, uint8_t(_planType));
    });
    _armAckTimer(AckMissionCount, readWaitMsecs(_vehicle, kAckTimeoutMsecs, _retryCount));
}

// Sets the awaited answer and its deadline together. Each sending step ends with this call:
// without it a lost message would leave the transaction hanging.
void PlanManager::_armAckTimer(AckType_t ack, int msecs)
{
    _expectedAck = ack;
    _ackTimeoutTimer->start(msecs);
}

void PlanManager::_ackTimeout()
{
    // Copied because some branches clear `_expectedAck` before the text that names the missing
    // answer is built.
    const AckType_t expected = _expectedAck;
    switch (expected) {
    case AckNone:
        return;
    case AckMissionCount:
        // The count starts at 0 and goes up with each repeat. The handlers set it back to 0 on
        // progress, so the limit applies to a single stuck step and not to the whole transfer.
        if (_retryCount <= kMaxRetries) {
            ++_retryCount;
            qCDebug(PlanManagerLog) << QStringLiteral("Retrying %1 REQUEST_LIST retry Count").arg(_planTypeString()) << _retryCount;
            _requestList();
        } else {
            _sendError(RetriesExhausted, tr("Mission request list failed, maximum retries exceeded."));
            _endTransaction(false);
        }
        return;
    case AckMissionItem:
        if (_retryCount <= kMaxRetries) {
            ++_retryCount;
            qCDebug(PlanManagerLog) << QStringLiteral("Retrying %1 MISSION_REQUEST retry Count").arg(_planTypeString()) << _retryCount;
            // The index is removed only when its item arrives, so this asks for the same item
            // again.
            _requestNextMissionItem();
        } else {
            _sendError(RetriesExhausted, tr("Mission read failed, maximum retries exceeded."));
            _endTransaction(false);
        }
        return;
    case AckMissionRequest:
        if (_itemIndicesToWrite.isEmpty()) {
            // Every item went out, so only the final MISSION_ACK is missing: it may have been lost.
            // The last item again makes the vehicle repeat it.
            if (_retryCount <= kMaxRetries) {
                ++_retryCount;
                qCDebug(PlanManagerLog) << QStringLiteral("Retrying %1 final ack retry Count").arg(_planTypeString()) << _retryCount;
                // An empty plan has no last item to repeat; the count is what the vehicle
                // acknowledges then.
                if (_writeMissionItems.isEmpty()) {
                    _writeMissionCount();
                } else {
                    _sendMissionItem(int(_writeMissionItems.count()) - 1);
                }
            } else {
                _sendError(SequenceBroken, tr("Mission write failed, vehicle failed to send final ack."));
                _endTransaction(false);
            }
        } else if (_itemIndicesToWrite.first() != 0) {
            // Some items were asked for and then the requests stopped. With five items of which 0
            // and 1 were requested, the list is 2, 3, 4. Its first entry is no longer 0, so the
            // count did arrive, and the write ends without a retry.
            _expectedAck = AckNone;
            _sendError(SequenceBroken, tr("Vehicle did not request all items from ground station: %1").arg(_ackTypeToString(expected)));
            _endTransaction(false);
        } else if (_retryCount <= kMaxRetries) {
            // Index 0 is still waiting, so the vehicle has not asked for the first item and the
            // count may have been lost; it is sent again.
            ++_retryCount;
            qCDebug(PlanManagerLog) << QStringLiteral("Retrying %1 MISSION_COUNT retry Count").arg(_planTypeString()) << _retryCount;
            _writeMissionCount();
        } else {
            _sendError(RetriesExhausted, tr("Mission write mission count failed, maximum retries exceeded."));
            _endTransaction(false);
        }
        return;
    case AckMissionClearAll:
        if (_retryCount <= kMaxRetries) {
            ++_retryCount;
            qCDebug(PlanManagerLog) << QStringLiteral("Retrying %1 MISSION_CLEAR_ALL retry Count").arg(_planTypeString()) << _retryCount;
            _removeAllWorker();
        } else {
            _sendError(RetriesExhausted, tr("Mission remove all, maximum retries exceeded."));
            _endTransaction(false);
        }
        return;
    case AckGuidedItem:
        break;
    }
    _expectedAck = AckNone;
    _sendError(AckTimedOut, tr("Vehicle did not respond to mission item communication: %1").arg(_ackTypeToString(expected)));
    _endTransaction(false, false);
}

// Uses up the expectation when it matches: a second copy of the same message then finds AckNone
// and gets false. After true the caller has to arm the timer for the next step or end the
// transaction. A mismatch leaves the timer running for the answer still due.
bool PlanManager::_checkForExpectedAck(AckType_t receivedAck)
{
    if (receivedAck == _expectedAck) {
        _expectedAck = AckNone;
        _ackTimeoutTimer->stop();
        return true;
    }
    if (_expectedAck != AckNone) {
        qCDebug(PlanManagerLog) << QStringLiteral("Out of sequence ack %1 expected:received %2:%3")
                                       .arg(_planTypeString(), _ackTypeToString(_expectedAck), _ackTypeToString(receivedAck));
    }
    return false;
}

// The acknowledgement tells the vehicle that the read is finished. No answer to it is awaited, so
// the transaction ends at once.
void PlanManager::_readTransactionComplete()
{
    qCDebug(PlanManagerLog) << "_readTransactionComplete read sequence complete";
    sendOnPrimaryLink(_vehicle, [this](uint8_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_ack_pack_chan(systemId, componentId, channel, message, uint8_t(_vehicle->id()),
                                                 MAV_COMP_ID_AUTOPILOT1, MAV_MISSION_ACCEPTED, uint8_t(_planType), 0);
    });
    _endTransaction(true);
}

void PlanManager::_handleMissionCount(const mavlink_message_t &message)
{
    mavlink_mission_count_t missionCount{};
    mavlink_msg_mission_count_decode(&message, &missionCount);
    if (!_fromVehicleToUs(message, missionCount.target_system, missionCount.target_component)) {
        return;
    }
    // Tested before the expectation is used up: a count for another kind of plan must not stop the
    // timer of this one.
    if (missionCount.mission_type != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionCount" << _planTypeString() << "Incorrect mission_type received expected:actual"
                                << _planType << missionCount.mission_type;
        return;
    }
    if (!_checkForExpectedAck(AckMissionCount)) {
        return;
    }
    _retryCount = 0;
    qCDebug(PlanManagerLog) << "_handleMissionCount" << _planTypeString() << "count:" << missionCount.count;
    // An empty plan is a successful read. It has to end here, since _requestNextMissionItem needs
    // at least one index.
    if (missionCount.count == 0) {
        _readTransactionComplete();
        return;
    }
    _missionItemCountToRead = missionCount.count;
    // The indices still missing, in order. Items are removed as they arrive, and the read is
    // complete when the list is empty.
    for (int i = 0; i < missionCount.count; ++i) {
        _itemIndicesToRead.append(i);
    }
    _requestNextMissionItem();
}

// Asks for the lowest index still missing and leaves it in the list, so calling this again repeats
// the request. One request is out at a time.
void PlanManager::_requestNextMissionItem()
{
    if (_itemIndicesToRead.isEmpty()) {
        _sendError(InternalFault, tr("Internal Error: Call to Vehicle _requestNextMissionItem with no more indices to read"));
        return;
    }
    const int seq = _itemIndicesToRead.first();
    qCDebug(PlanManagerLog) << "_requestNextMissionItem" << _planTypeString() << "sequenceNumber:retry" << seq << _retryCount;
    sendOnPrimaryLink(_vehicle, [this, seq](uint8_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_request_int_pack_chan(systemId, componentId, channel, message, uint8_t(_vehicle->id()),
                                                         MAV_COMP_ID_AUTOPILOT1, uint16_t(seq), uint8_t(_planType));
    });
    _armAckTimer(AckMissionItem, readWaitMsecs(_vehicle, kItemRequestTimeoutMsecs, _retryCount));
}

void PlanManager::_handleMissionItem(const mavlink_message_t &message)
{
    mavlink_mission_item_int_t wire{};
    mavlink_msg_mission_item_int_decode(&message, &wire);
    if (!_fromVehicleToUs(message, wire.target_system, wire.target_component)) {
        return;
    }
    if (wire.mission_type != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionItem" << _planTypeString() << "dropping spurious item seq:command:missionType"
                                << wire.seq << wire.command << wire.mission_type;
        return;
    }

    // The _INT frames differ only in how the coordinates are encoded, which is undone here, so the
    // item gets the plain frame. The conversion below may use the original frame, because only
    // MAV_FRAME_MISSION changes its result.
    int frame = wire.frame;
    if (frame == MAV_FRAME_GLOBAL_INT) {
        frame = MAV_FRAME_GLOBAL;
    } else if (frame == MAV_FRAME_GLOBAL_RELATIVE_ALT_INT) {
        frame = MAV_FRAME_GLOBAL_RELATIVE_ALT;
    }
    const double param5 = coordinateFromWire(wire.x, wire.frame);
    const double param6 = coordinateFromWire(wire.y, wire.frame);

    // Does the work of _checkForExpectedAck, but an item that was not awaited still has a use on
    // ArduPilot, handled below.
    if (_expectedAck == AckMissionItem) {
        _expectedAck = AckNone;
        _ackTimeoutTimer->stop();
    } else {
        if (_expectedAck != AckNone) {
            qCDebug(PlanManagerLog) << QStringLiteral("Out of sequence ack %1 expected:received %2:%3")
                                           .arg(_planTypeString(), _ackTypeToString(_expectedAck), _ackTypeToString(AckMissionItem));
        }
        if (_vehicle->apmFirmware() && wire.seq == 0 && _planType == MAV_MISSION_TYPE_MISSION) {
            // ArduPilot sends its home position as item 0 without being asked.
            _vehicle->_setHomePosition(QGeoCoordinate(param5, param6, double(wire.z)));
        } else {
            qCDebug(PlanManagerLog) << "_handleMissionItem" << _planTypeString() << "dropping spurious item seq:command:current"
                                    << wire.seq << wire.command << wire.current;
        }
        return;
    }

    if (!_itemIndicesToRead.contains(wire.seq)) {
        qCDebug(PlanManagerLog) << "_handleMissionItem" << _planTypeString()
                                << "mission item received item index which was not requested, disregrarding:" << wire.seq;
        // A late copy of an item already stored. The expectation was used up above, so it is set
        // again for the item still due; the retry count stays as it is, as nothing was gained.
        _armAckTimer(AckMissionItem, readWaitMsecs(_vehicle, kItemRequestTimeoutMsecs, _retryCount));
        return;
    }
    _itemIndicesToRead.removeOne(wire.seq);

    auto *item = new MissionItem(wire.seq, MAV_CMD(wire.command), MAV_FRAME(frame), double(wire.param1), double(wire.param2),
                                 double(wire.param3), double(wire.param4), param5, param6, double(wire.z),
                                 wire.autocontinue != 0, wire.current != 0, this);
    // Undoes the shift made in writeMissionItems: a jump the vehicle stores with target 2 becomes
    // 3 here.
    if (item->command() == MAV_CMD_DO_JUMP && !_vehicle->firmwarePlugin()->sendHomePositionToVehicle()) {
        // PX4 numbers items without home; ours start with it.
        item->setParam1(double(int(item->param1()) + 1));
    }
    _missionItems.append(item);

    // Stays below 1 while items arrive: the last of 10 has number 9 and gives 0.9. The final 1
    // comes from _endTransaction.
    _reportProgress(double(wire.seq) / double(_missionItemCountToRead));
    // Every item gets its full number of retries.
    _retryCount = 0;
    if (_itemIndicesToRead.isEmpty()) {
        _readTransactionComplete();
    } else {
        _requestNextMissionItem();
    }
}

// Serves both the older MISSION_REQUEST and MISSION_REQUEST_INT, which are decoded into the same
// four values. Either is answered with a MISSION_ITEM_INT.
void PlanManager::_handleMissionRequest(const mavlink_message_t &message, bool missionItemInt)
{
    int seq = 0;
    int missionType = 0;
    int targetSystem = 0;
    int targetComponent = 0;
    if (missionItemInt) {
        mavlink_mission_request_int_t request{};
        mavlink_msg_mission_request_int_decode(&message, &request);
        seq = request.seq;
        missionType = request.mission_type;
        targetSystem = request.target_system;
        targetComponent = request.target_component;
    } else {
        mavlink_mission_request_t request{};
        mavlink_msg_mission_request_decode(&message, &request);
        seq = request.seq;
        missionType = request.mission_type;
        targetSystem = request.target_system;
        targetComponent = request.target_component;
    }
    if (!_fromVehicleToUs(message, targetSystem, targetComponent)) {
        return;
    }
    if (missionType != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionRequest" << _planTypeString() << "Incorrect mission_type received expected:actual"
                                << _planType << missionType;
        return;
    }
    if (!_checkForExpectedAck(AckMissionRequest)) {
        return;
    }

    qCDebug(PlanManagerLog) << "_handleMissionRequest" << _planTypeString() << "sequenceNumber" << seq;
    if (seq >= _writeMissionItems.count()) {
        // The error is sent before the transaction ends, because ending it deletes the items whose
        // count the text gives.
        _sendError(RequestOutOfRange, tr("Vehicle requested item outside range, count:request %1:%2. Send to Vehicle failed.")
                                          .arg(_writeMissionItems.count())
                                          .arg(seq));
        _endTransaction(false);
        return;
    }

    _reportProgress(double(seq) / double(_writeMissionItems.count()));
    // Remembered so that a later refusal can name the item it most likely concerns.
    _lastMissionRequest = seq;
    if (_itemIndicesToWrite.removeOne(seq)) {
        // Each new request is progress: the retries count again from here.
        _retryCount = 0;
    } else {
        qCDebug(PlanManagerLog) << "_handleMissionRequest" << _planTypeString()
                                << "sequence number requested which has already been sent, sending again:" << seq;
    }
    // Sent even when it went out before: the vehicle asks twice when the first copy was lost. Such
    // a repeat does not reset the retry count.
    _sendMissionItem(seq);
}

// `seq` must be a valid index into `_writeMissionItems`. Called for a request and, with the last
// index, by _ackTimeout to draw out a lost final acknowledgement.
void PlanManager::_sendMissionItem(int seq)
{
    const MissionItem *item = _writeMissionItems.at(seq);
    qint32 x = 0;
    qint32 y = 0;
    // Checked in writeMissionItems: both fit.
    (void) coordinateToWire(item->param5(), item->frame(), &x);
    (void) coordinateToWire(item->param6(), item->frame(), &y);
    sendOnPrimaryLink(_vehicle, [&](uint8_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_item_int_pack_chan(systemId, componentId, channel, message, uint8_t(_vehicle->id()),
                                                      MAV_COMP_ID_AUTOPILOT1, uint16_t(seq), uint8_t(item->frame()),
                                                      uint16_t(item->command()), seq == 0 ? 1 : 0, uint8_t(item->autoContinue()),
                                                      float(item->param1()), float(item->param2()), float(item->param3()),
                                                      float(item->param4()), x, y, float(item->param7()), uint8_t(_planType));
    });
    // The same expectation covers both things that can follow: a request for another item, or the
    // final MISSION_ACK after the last one.
    _armAckTimer(AckMissionRequest, kAckTimeoutMsecs);
}

// An acknowledgement ends a write or a clear and refuses a read. What it means depends on the step
// that was waiting, so the expectation is saved before it is cleared. Messages that must not end
// anything are sorted out first, while the timer is still running.
void PlanManager::_handleMissionAck(const mavlink_message_t &message)
{
    mavlink_mission_ack_t missionAck{};
    mavlink_msg_mission_ack_decode(&message, &missionAck);
    if (!_fromVehicleToUs(message, missionAck.target_system, missionAck.target_component)) {
        return;
    }
    if (missionAck.mission_type != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionAck" << _planTypeString() << "Incorrect mission_type received expected:actual"
                                << _planType << missionAck.mission_type;
        return;
    }
    if (_vehicle->apmFirmware() && missionAck.type == MAV_MISSION_INVALID_SEQUENCE) {
        qCDebug(PlanManagerLog) << "_handleMissionAck ArduPilot sending possibly bogus MAV_MISSION_INVALID_SEQUENCE" << _planTypeString();
        // The timer is left running, so a transfer that is really stuck still ends through
        // _ackTimeout.
        return;
    }

    if (missionAck.type == MAV_MISSION_ACCEPTED && (_expectedAck == AckMissionCount || _expectedAck == AckMissionItem)) {
        // A vehicle acknowledges a read only to refuse it: an accepted one is a late copy from the
        // transaction before (a link that repeats frames), and must not end this one.
        qCDebug(PlanManagerLog) << "_handleMissionAck" << _planTypeString() << "ignoring accepted MISSION_ACK during a read";
        return;
    }

    const AckType_t savedExpectedAck = _expectedAck;
    _expectedAck = AckNone;
    _ackTimeoutTimer->stop();

    switch (savedExpectedAck) {
    case AckNone:
        qCDebug(PlanManagerLog) << QStringLiteral("Vehicle sent unexpected MISSION_ACK message, error: %1")
                                       .arg(_missionResultToString(missionAck.type));
        break;
    case AckMissionCount:
    case AckMissionItem:
        _sendError(VehicleRejected, _missionResultToString(missionAck.type));
        _endTransaction(false);
        break;
    case AckMissionRequest:
        // Accepted counts as success only when the vehicle has asked for every item; with indices
        // left over the write is reported as failed.
        if (missionAck.type == MAV_MISSION_ACCEPTED && _itemIndicesToWrite.isEmpty()) {
            qCDebug(PlanManagerLog) << "_handleMissionAck write sequence complete" << _planTypeString();
            _endTransaction(true);
        } else {
            // The text is made before _endTransaction, since _missionResultToString looks up the
            // refused item in the list that _endTransaction deletes.
            _sendError(VehicleRejected, _missionResultToString(missionAck.type));
            _endTransaction(false);
        }
        break;
    case AckMissionClearAll:
        if (missionAck.type == MAV_MISSION_ACCEPTED) {
            _endTransaction(true);
        } else {
            _sendError(VehicleRejected, tr("Vehicle remove all failed. Error: %1").arg(_missionResultToString(missionAck.type)));
            _endTransaction(false);
        }
        break;
    case AckGuidedItem:
        if (missionAck.type == MAV_MISSION_ACCEPTED) {
            qCDebug(PlanManagerLog) << "_handleMissionAck" << _planTypeString() << "guided mode item accepted";
            // The second argument marks a guided item, so that _endTransaction leaves the stored
            // plan alone.
            _endTransaction(true, true);
        } else {
            _sendError(VehicleRejected,
                       tr("Vehicle did not accept guided item: %1").arg(_missionResultToString(missionAck.type)));
            _endTransaction(false, true);
        }
        break;
    }
}

// Connected only from _connectToMavlink to _endTransaction, so outside a transaction none of these
// messages is looked at.
void PlanManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_MISSION_COUNT:
        _handleMissionCount(message);
        break;
    case MAVLINK_MSG_ID_MISSION_ITEM_INT:
        _handleMissionItem(message);
        break;
    case MAVLINK_MSG_ID_MISSION_REQUEST:
        _handleMissionRequest(message, false);
        break;
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
        _handleMissionRequest(message, true);
        break;
    case MAVLINK_MSG_ID_MISSION_ACK:
        _handleMissionAck(message);
        break;
    default:
        break;
    }
}

// Only reports. The transaction goes on until the caller ends it, which it should do after this
// call, as the texts may refer to items still held.
void PlanManager::_sendError(ErrorCode_t errorCode, const QString &errorMsg)
{
    qCDebug(PlanManagerLog) << QStringLiteral("Sending error - _planTypeString(%1) errorCode(%2) errorMsg(%4)")
                                   .arg(_planTypeString())
                                   .arg(int(errorCode))
                                   .arg(errorMsg);
    emit error(errorCode, errorMsg);
}

QString PlanManager::_ackTypeToString(AckType_t ackType) const
{
    switch (ackType) {
    case AckNone:
        return QStringLiteral("No Ack");
    case AckMissionCount:
        return QStringLiteral("MISSION_COUNT");
    case AckMissionItem:
        return QStringLiteral("MISSION_ITEM");
    case AckMissionRequest:
        return QStringLiteral("MISSION_REQUEST");
    case AckGuidedItem:
        return QStringLiteral("Guided Mode Item");
    case AckMissionClearAll:
        break;
    }
    qCWarning(PlanManagerLog) << "Fell off end of switch statement" << _planTypeString();
    return QStringLiteral("OBK Internal Error");
}

// Describes the item last requested in a write and, for a refused parameter or frame, the value
// sent: with item 3 and a bad parameter 1 of 5 it ends in "Value: 5".
QString PlanManager::_lastMissionRequestString(int result) const
{
    // Outside a write the list is empty, so a number left over from an earlier one gives no text
    // here.
    if (_lastMissionRequest < 0 || _lastMissionRequest >= _writeMissionItems.count()) {
        return QString();
    }
    const MissionItem *item = _writeMissionItems.at(_lastMissionRequest);
    QString itemPart = tr("Item #%1 Command: %2")
                           .arg(_lastMissionRequest)
                           .arg(MissionCommandTree::instance()->friendlyName(MAV_CMD(item->command())));
    QString valuePart;
    switch (result) {
    case MAV_MISSION_UNSUPPORTED_FRAME:
        valuePart = tr("Frame: %1").arg(item->frame());
        break;
    case MAV_MISSION_INVALID_PARAM1:
        valuePart = tr("Value: %1").arg(item->param1());
        break;
    case MAV_MISSION_INVALID_PARAM2:
        valuePart = tr("Value: %1").arg(item->param2());
        break;
    case MAV_MISSION_INVALID_PARAM3:
        valuePart = tr("Value: %1").arg(item->param3());
        break;
    case MAV_MISSION_INVALID_PARAM4:
        valuePart = tr("Value: %1").arg(item->param4());
        break;
    case MAV_MISSION_INVALID_PARAM5_X:
        valuePart = tr("Value: %1").arg(item->param5());
        break;
    case MAV_MISSION_INVALID_PARAM6_Y:
        valuePart = tr("Value: %1").arg(item->param6());
        break;
    case MAV_MISSION_INVALID_PARAM7:
        valuePart = tr("Value: %1").arg(item->param7());
        break;
    default:
        break;
    }
    return valuePart.isEmpty() ? itemPart : itemPart + QLatin1Char(' ') + valuePart;
}

// Turns a MAV_MISSION_RESULT into a sentence, followed by the item concerned when there is one. A
// code not listed keeps its number in the text.
QString PlanManager::_missionResultToString(int result) const
{
    QString text;
    switch (result) {
    case MAV_MISSION_ACCEPTED:
        text = tr("Mission accepted.");
        break;
    case MAV_MISSION_ERROR:
        text = tr("Unspecified error.");
        break;
    case MAV_MISSION_UNSUPPORTED_FRAME:
        text = tr("Coordinate frame is not supported.");
        break;
    case MAV_MISSION_UNSUPPORTED:
        text = tr("Command is not supported.");
        break;
    case MAV_MISSION_NO_SPACE:
        text = tr("Mission item exceeds storage space.");
        break;
    case MAV_MISSION_INVALID:
        text = tr("One of the parameters has an invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM1:
        text = tr("Param 1 invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM2:
        text = tr("Param 2 invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM3:
        text = tr("Param 3 invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM4:
        text = tr("Param 4 invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM5_X:
        text = tr("Param 5 invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM6_Y:
        text = tr("Param 6 invalid value.");
        break;
    case MAV_MISSION_INVALID_PARAM7:
        text = tr("Param 7 invalid value.");
        break;
    case MAV_MISSION_INVALID_SEQUENCE:
        text = tr("Received mission item out of sequence.");
        break;
    case MAV_MISSION_DENIED:
        text = tr("Not accepting any mission commands.");
        break;
    default:
        qCWarning(PlanManagerLog) << "Fell off end of switch statement" << _planTypeString() << result;
        text = tr("Unknown error: %1.").arg(result);
        break;
    }
    const QString suffix = _lastMissionRequestString(result);
    return suffix.isEmpty() ? text : text + QLatin1Char(' ') + suffix;
}

// The common end of all transactions. Connection, timer, index lists and type are reset before the
// result signals go out, so a receiver finds no transaction running. `guidedItemWrite` ends a
// write without touching the plan and without sendComplete.
void PlanManager::_endTransaction(bool success, bool guidedItemWrite)
{
    _reportProgress(1);
    _disconnectFromMavlink();
    _itemIndicesToRead.clear();
    _itemIndicesToWrite.clear();
    _ackTimeoutTimer->stop();
    _expectedAck = AckNone;

    // Kept for the switch below, since the next line clears the member.
    const TransactionType_t ended = _transactionInProgress;
    _setTransactionInProgress(TransactionNone);

    switch (ended) {
    case TransactionRead:
        // A read that broke off leaves only part of a plan, which must not pass for the whole. The
        // signal goes out all the same, with an empty list.
        if (!success) {
            _deletePlanItems();
        }
        emit newMissionItemsAvailable(false);
        break;
    case TransactionWrite:
        if (guidedItemWrite) {
            break;
        }
        if (success) {
            if (_planType == MAV_MISSION_TYPE_MISSION) {
                // The vehicle holds a new mission, so an index into the old one no longer means
                // anything.
                _currentMissionIndex = -1;
                _lastCurrentIndex = -1;
                emit currentIndexChanged(-1);
                emit lastCurrentIndexChanged(-1);
            }
            // The written items become the current plan. The old ones are deleted first; the write
            // list is then only cleared, not deleted, because both lists hold the same pointers at
            // that moment.
            _deletePlanItems();
            _missionItems = _writeMissionItems;
            _writeMissionItems.clear();
        } else {
            _deleteWriteItems();
        }
        _emitSendComplete(!success);
        break;
    case TransactionRemoveAll:
        emit removeAllComplete(!success);
        break;
    case TransactionNone:
        break;
    }

    if (_resumeMission) {
        // Reset before the signal, so that it is announced once and not again at the end of the
        // next transaction.
        _resumeMission = false;
        if (success) {
            emit resumeMissionReady();
        } else {
            emit resumeMissionUploadFail();
        }
    }
}

// Drops the local plan at once, without waiting for the vehicle; a clear that fails later does not
// bring it back. removeAllComplete tells how it went.
void PlanManager::removeAll()
{
    if (inProgress()) {
        return;
    }
    qCDebug(PlanManagerLog) << "removeAll" << _planTypeString();
    _deletePlanItems();
    if (_planType == MAV_MISSION_TYPE_MISSION) {
        _currentMissionIndex = -1;
        _lastCurrentIndex = -1;
        emit currentIndexChanged(-1);
        emit lastCurrentIndexChanged(-1);
    }
    _retryCount = 0;
    _setTransactionInProgress(TransactionRemoveAll);
    _removeAllWorker();
}

// Also the retry of a clear, so everything in it must bear repeating; _connectToMavlink keeps an
// existing connection.
void PlanManager::_removeAllWorker()
{
    qCDebug(PlanManagerLog) << "_removeAllWorker" << _planTypeString();
    _reportProgress(0);
    _connectToMavlink();
    sendOnPrimaryLink(_vehicle, [this](uint8_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_clear_all_pack_chan(systemId, componentId, channel, message, uint8_t(_vehicle->id()),
                                                       MAV_COMP_ID_AUTOPILOT1, uint8_t(_planType));
    });
    _armAckTimer(AckMissionClearAll, kAckTimeoutMsecs);
}

void PlanManager::_connectToMavlink()
{
    // One connection however often a step is resent.
    if (!_mavlinkConnection) {
        _mavlinkConnection = connect(_vehicle, &Vehicle::mavlinkMessageReceived, this, &PlanManager::_mavlinkMessageReceived);
    }
}

void PlanManager::_disconnectFromMavlink()
{
    (void) disconnect(_mavlinkConnection);
    // Emptied so that the test in _connectToMavlink connects again for the next transaction.
    _mavlinkConnection = {};
}

QString PlanManager::_planTypeString() const
{
    switch (_planType) {
    case MAV_MISSION_TYPE_MISSION:
        return QStringLiteral("T:Mission");
    case MAV_MISSION_TYPE_FENCE:
        return QStringLiteral("T:GeoFence");
    case MAV_MISSION_TYPE_RALLY:
        return QStringLiteral("T:Rally");
    default:
        qCWarning(PlanManagerLog) << "Unknown plan type" << _planType;
        return QStringLiteral("T:Unknown");
    }
}

void PlanManager::_setTransactionInProgress(TransactionType_t type)
{
    // Setting the same type again emits nothing, so listeners hear of real changes only.
    if (_transactionInProgress == type) {
        return;
    }
    qCDebug(PlanManagerLog) << "_setTransactionInProgress" << _planTypeString() << type;
    _transactionInProgress = type;
    emit inProgressChanged(inProgress());
}

void PlanManager::_deletePlanItems()
{
    // Deletes the items themselves; the clear that follows removes the dangling pointers. Any
    // pointer taken from the list earlier is invalid afterwards.
    qDeleteAll(_missionItems);
    _missionItems.clear();
}

void PlanManager::_deleteWriteItems()
{
    qDeleteAll(_writeMissionItems);
    _writeMissionItems.clear();
}

void PlanManager::_writeDone(bool error)
{
    // Does nothing here; it is the step _emitSendComplete takes just before the signal.
    Q_UNUSED(error)
}

void PlanManager::_reportProgress(double fraction)
{
    // Whole percents only: every step repaints the window, and with thousands of items a repaint
    // per item holds the main thread long enough for the vehicle to give up waiting for the next.
    const int step = int(fraction * 100);
    // With 2000 items, numbers 20 to 39 all give step 1 and only the first of them is reported. 0
    // and 1 always go out, so the start and the end are never swallowed.
    if (fraction > 0 && fraction < 1 && step == _progressStep) {
        return;
    }
    // After the end no step counts as shown, so the next transfer's first percent is not taken for
    // a repeat.
    _progressStep = fraction >= 1 ? -1 : step;
    emit progressPctChanged(fraction);
}

void PlanManager::_emitSendComplete(bool error)
{
    // Runs before the signal, so whatever it does is finished when receivers of sendComplete look
    // at the plan.
    _writeDone(error);
    emit sendComplete(error);
}
