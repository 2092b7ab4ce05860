/*
 * Sends MAVLink messages for a vehicle, counts them, and publishes the RC channel values it
 * receives. Outgoing messages pass through sendMessageOnLinkThreadSafe, which lets the firmware
 * plugin adjust them, writes them to the link and then reports the new count through _notifySent.
 * Data stream requests take a detour: they are queued and sent several times by a timer, one
 * message per tick. Off the vehicle's thread the count is reported by a single prepared event that
 * event() replaces on arrival, so the atomic spare pointer is the state the threads share.
 */
#include "VehicleMessageSender.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/MAVLinkCodec.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKRecycledEvent.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QThread>

#include <algorithm>
#include <limits>

OBK_LOGGING_CATEGORY(VehicleMessageSenderLog, "Vehicle.VehicleMessageSender")

namespace {

constexpr int rcChannelCount = 18;
// RC_CHANNELS marks an unused channel with 65535, the largest 16-bit value.
constexpr uint16_t rcChannelAbsent = std::numeric_limits<uint16_t>::max();
constexpr int rcClampMin = 1000;
constexpr int rcClampMax = 2000;

// Registered at run time so that the number cannot clash with another event type; event()
// recognises the notification by it.
const QEvent::Type notifySentEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

VehicleMessageSender::VehicleMessageSender(Vehicle *vehicle, bool startTimer)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _spareNotifyEvent(new OBKRecycledEvent(notifySentEvent))
{
    // Without the timer, queued requests go out only when sendMessageMultipleNext is called
    // directly.
    if (startTimer) {
        _sendMultipleTimer = new OBKTimer(this);
        _sendMultipleTimer->setSingleShot(false);
        (void) connect(_sendMultipleTimer, &OBKTimer::timeout, this, &VehicleMessageSender::sendMessageMultipleNext);
        _sendMultipleTimer->start(kSendMultipleIntervalMsecs);
    }
}

// The message is taken by value because the plugin may rewrite it in place; a queued message sent
// several times therefore starts from the same original each time. True means the message was
// handed to the link, not that the vehicle received it.
bool VehicleMessageSender::sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message)
{
    if (!link || !link->isConnected()) {
        qCDebug(VehicleMessageSenderLog) << "sendMessageOnLinkThreadSafe" << link << "not connected!";
        return false;
    }
    if (FirmwarePlugin *plugin = _vehicle->firmwarePlugin()) {
        plugin->adjustOutgoingMavlinkMessageThreadSafe(_vehicle, link, &message);
    }
    link->writeMessage(message);
    (void) _messagesSent.fetch_add(1, std::memory_order_relaxed);
    // Must follow the increment, so that whoever reacts to the signal reads a count that includes
    // this message.
    _notifySent();
    return true;
}

VehicleMessageSender::~VehicleMessageSender()
{
    // The spare is null while a notification is under way, and deleting null does nothing. A
    // posted event belongs to Qt and is not freed here.
    delete _spareNotifyEvent.exchange(nullptr);
}

// Receivers of messagesSentChanged live on the vehicle's thread: a sender on another thread
// only posts one notification at a time, so a joystick at full rate neither races the
// vehicle's receivers nor floods its event queue; and it posts an event made ahead, so it
// allocates nothing. With no receiver (QML bindings count as one) it posts nothing: each post
// wakes the vehicle's thread, a cost paid per joystick message. A receiver connected later
// reads the count when it connects and hears of the next send.
void VehicleMessageSender::_notifySent()
{
    if (QThread::currentThread() == _vehicle->thread()) {
        emit _vehicle->messagesSentChanged();
        return;
    }
    if (!_vehicle->messagesSentObserved()) {
        return;
    }
    // The exchange gives the spare to exactly one thread. Finding null means a notification is
    // already pending and will cover this send too: three quick sends before it is handled add 3
    // to the count but post one event.
    if (QEvent *notify = _spareNotifyEvent.exchange(nullptr, std::memory_order_acq_rel)) {
        QCoreApplication::postEvent(this, notify);
    }
}

bool VehicleMessageSender::event(QEvent *event)
{
    if (event->type() != notifySentEvent) {
        return QObject::event(event);
    }
    // The new spare goes in before the signal is emitted. The other way round, a message sent
    // after the receivers had read the count but before the spare was back would go unreported.
    delete _spareNotifyEvent.exchange(new OBKRecycledEvent(notifySentEvent), std::memory_order_acq_rel);
    emit _vehicle->messagesSentChanged();
    return true;
}

// Only queues the request; sending starts with a later call of sendMessageMultipleNext. Without a
// primary link the request is dropped, since encoding needs the link's MAVLink channel.
void VehicleMessageSender::requestDataStream(int stream, quint16 rateHz)
{
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(VehicleMessageSenderLog) << "requestDataStream: primary link gone!";
        return;
    }
    mavlink_request_data_stream_t request{};
    request.req_message_rate = rateHz;
    request.target_system = uint8_t(_vehicle->id());
    request.target_component = uint8_t(_vehicle->defaultComponentId());
    request.req_stream_id = uint8_t(stream);
    request.start_stop = 1;
    SendMultipleEntry entry;
    (void) mavlink_msg_request_data_stream_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                       uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                       &entry.message, &request);
    _sendMultiple.append(entry);
}

// Sends one queued message per call and takes the entries in turn. With A and B each due twice,
// the calls send A, B, A, B: the index goes to 1, wraps to 0, stays at 0 as A is removed, and then
// points at B.
void VehicleMessageSender::sendMessageMultipleNext()
{
    if (_nextSendMultiple < _sendMultiple.size()) {
        SendMultipleEntry &entry = _sendMultiple[_nextSendMultiple];
        // Looking up the message name is worth doing only if it will be logged.
        if (VehicleMessageSenderLog().isDebugEnabled()) {
            const mavlink_message_info_t *info = mavlink_get_message_info_by_id(entry.message.msgid);
            qCDebug(VehicleMessageSenderLog).noquote()
                << "_sendMessageMultipleNext:"
                << (info ? QString::fromLatin1(info->name) : QString::number(entry.message.msgid));
        }
        if (const SharedLinkInterfacePtr link = _vehicle->primaryLink()) {
            (void) sendMessageOnLinkThreadSafe(link.get(), entry.message);
        }
        // Counts down even when there was no link to send on, so an entry does not stay queued for
        // as long as the vehicle is unreachable.
        if (--entry.remainingSends > 0) {
            ++_nextSendMultiple;
        } else {
            // Removal moves the next entry into this index, so advancing as well would skip it.
            _sendMultiple.removeAt(_nextSendMultiple);
        }
    }
    // Covers both the end of a round and a list that has just become empty.
    if (_nextSendMultiple >= _sendMultiple.size()) {
        _nextSendMultiple = 0;
    }
}

void VehicleMessageSender::stopSendMultiple()
{
    // The timer is null if the constructor was told not to start it. Entries still queued are
    // kept, not sent.
    if (_sendMultipleTimer) {
        _sendMultipleTimer->stop();
    }
}

void VehicleMessageSender::sendTimeToVehicle()
{
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(VehicleMessageSenderLog) << "_sendOBKTimeToVehicle: primary link gone!";
        return;
    }
    mavlink_system_time_t systemTime{};
    // Whole milliseconds: the vehicle must not read more precision into it than we have.
    systemTime.time_unix_usec = quint64(OBKClock::nowUtc().toMSecsSinceEpoch()) * 1000;
    systemTime.time_boot_ms = 0;
    mavlink_message_t message;
    (void) mavlink_msg_system_time_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                               uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                               &message, &systemTime);
    (void) sendMessageOnLinkThreadSafe(link.get(), message);
}

// MAVLink carries the position as integers, in 1e-7 degrees and millimetres: latitude 47.5 becomes
// 475000000 and altitude 488.25 m becomes 488250. The largest longitude, 180, gives 1800000000 and
// still fits in 32 bits.
void VehicleMessageSender::sendGpsGlobalOrigin(double latitude, double longitude, double altitudeMeters)
{
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(VehicleMessageSenderLog) << "setEstimatorOrigin: primary link gone!";
        return;
    }
    mavlink_message_t message;
    // time_usec 0 is MAVLink's "unknown": we have no time of fix to give.
    (void) mavlink_msg_set_gps_global_origin_pack_chan(
        uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
        &message, uint8_t(_vehicle->id()), int32_t(latitude * 1e7), int32_t(longitude * 1e7),
        int32_t(altitudeMeters * 1000), 0);
    (void) sendMessageOnLinkThreadSafe(link.get(), message);
}

void VehicleMessageSender::handleRCChannels(const mavlink_message_t &message)
{
    mavlink_rc_channels_t channels;
    mavlink_msg_rc_channels_decode(&message, &channels);
    const uint16_t values[rcChannelCount] = {
        channels.chan1_raw,  channels.chan2_raw,  channels.chan3_raw,  channels.chan4_raw,  channels.chan5_raw,
        channels.chan6_raw,  channels.chan7_raw,  channels.chan8_raw,  channels.chan9_raw,  channels.chan10_raw,
        channels.chan11_raw, channels.chan12_raw, channels.chan13_raw, channels.chan14_raw, channels.chan15_raw,
        channels.chan16_raw, channels.chan17_raw, channels.chan18_raw,
    };
    // The present channels are contiguous exactly when the first absent index equals their number.
    // With channels 1 to 8 present both are 8. If channel 5 is missing among them, the index is 4
    // but the count 7, and the message is dropped, signal strength included. With all 18 present
    // there is no absent one to compare.
    const auto firstAbsent = std::find(std::begin(values), std::end(values), rcChannelAbsent);
    const auto presentCount = std::count_if(std::begin(values), std::end(values),
                                            [](uint16_t value) { return value != rcChannelAbsent; });
    if (firstAbsent != std::end(values) && (firstAbsent - std::begin(values)) != presentCount) {
        qCWarning(VehicleMessageSenderLog) << "Non-contiguous RC channels detected. Not publishing data from RC_CHANNELS.";
        return;
    }

    QList<int> raw;
    QList<int> clamped;
    raw.reserve(presentCount);
    clamped.reserve(presentCount);
    // The check above guarantees that the first presentCount values are the present ones. If none
    // is present, both lists are published empty.
    for (qsizetype i = 0; i < presentCount; ++i) {
        raw.append(values[i]);
        // A raw value of 900 is published as 900 in one list and as 1000 in the other; 2100
        // becomes 2000.
        clamped.append(std::clamp<int>(values[i], rcClampMin, rcClampMax));
    }
    // rcRSSIChanged is emitted only for a new value, whereas the vehicle's own update and the
    // channel lists below follow every accepted message.
    if (_rcRSSI != channels.rssi) {
        _rcRSSI = channels.rssi;
        emit rcRSSIChanged(_rcRSSI);
    }
    _vehicle->updateRcRssi(channels.rssi);
    emit _vehicle->rcChannelsRawChanged(raw);
    emit _vehicle->rcChannelsClampedChanged(clamped);
}
