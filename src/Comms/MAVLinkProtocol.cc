/*
 * Turns a link's raw bytes into handled MAVLink frames. receiveBytes parses a buffer on the link's
 * channel and passes each good frame first to the link's signing controller, then to _handleFrame,
 * which filters, counts, forwards, logs and finally emits it. All of this runs inside the
 * receiveBytes call, so a directly connected receiver can drop the link halfway through a buffer.
 * The loss statistics are kept per channel and have no lock of their own; the mutex here guards
 * only the pointer behind instance().
 */
#include "MAVLinkProtocol.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkRegistry.h"
#include "Comms/TelemetryLog.h"
#include "FactSystem/Fact.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "MAVLink/Signing/SigningController.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_high_latency.h"
#include "mavlink_msg_high_latency2.h"
#include "mavlink_msg_radio_status.h"
#include "mavlink_msg_setup_signing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QPointer>

#include <bitset>

OBK_LOGGING_CATEGORY(MAVLinkProtocolLog, "Comms.MAVLinkProtocol")

// Sequence tracking is a direct index per (channel, system, component); the bit set only
// tells whether a pair was heard on the channel before.
struct MAVLinkProtocol::Statistics {
    // Last sequence number heard, meaningful only once the matching bit in firstMessageSeen is
    // set. The table takes 256 * 256 = 65536 bytes per channel, so the struct belongs on the heap,
    // not on a stack.
    uint8_t lastIndex[MAVLINK_COMM_NUM_BUFFERS][256][256];
    std::bitset<256 * 256> firstMessageSeen[MAVLINK_COMM_NUM_BUFFERS];
    uint64_t totalReceived[MAVLINK_COMM_NUM_BUFFERS];
    uint64_t totalLoss[MAVLINK_COMM_NUM_BUFFERS];
    float runningLossPercent[MAVLINK_COMM_NUM_BUFFERS];
};

namespace MAVLinkProtocolInstance {
// Recursive because instance() constructs the object while holding it and the constructor locks it
// again; a plain mutex would deadlock there.
QRecursiveMutex mutex;
// Becomes null by itself when the object is destroyed, so a later instance() call makes a new
// object instead of returning a dangling pointer.
QPointer<MAVLinkProtocol> current;
// _forward passes these texts to udpLinkNamed() as lookup keys, so the forwarding links must carry
// exactly these names.
const QString forwardingLinkName = QStringLiteral("MAVLink Forwarding Link");
const QString supportForwardingLinkName = QStringLiteral("MAVLink Support Forwarding Link");
} // namespace MAVLinkProtocolInstance

// make_unique value-initialises the statistics, so the counts, percentages and seen bits start at
// zero.
MAVLinkProtocol::MAVLinkProtocol(QObject *parent)
    : QObject(parent)
    , _telemetryLog(new TelemetryLog(this))
    , _statistics(std::make_unique<Statistics>())
{
    QMutexLocker locker(&MAVLinkProtocolInstance::mutex);
    // The newest object becomes the current one, replacing an earlier one for later instance()
    // calls.
    MAVLinkProtocolInstance::current = this;
}

// Defined here and not in the header because unique_ptr needs the complete Statistics type to
// delete it.
MAVLinkProtocol::~MAVLinkProtocol() = default;

MAVLinkProtocol *MAVLinkProtocol::instance()
{
    QMutexLocker locker(&MAVLinkProtocolInstance::mutex);
    if (!MAVLinkProtocolInstance::current) {
        (void) new MAVLinkProtocol(QCoreApplication::instance());
    }
    return MAVLinkProtocolInstance::current;
}

int MAVLinkProtocol::getSystemId()
{
    const SettingsManager *manager = SettingsManager::instance();
    MavlinkSettings *settings = manager ? manager->mavlinkSettings() : nullptr;
    // 255 stands in while the settings are not available.
    return settings ? settings->gcsSystemId() : 255;
}

void MAVLinkProtocol::resetMetadataForLink(const LinkInterface *link)
{
    const uint8_t channel = link->mavlinkChannel();
    if (channel >= MAVLINK_COMM_NUM_BUFFERS) {
        return;
    }
    // Clearing the bits is what makes the next frame of a pair a first frame; without it, a new
    // stream's arbitrary starting number would be counted as a gap.
    _statistics->firstMessageSeen[channel].reset();
    memset(_statistics->lastIndex[channel], 0, sizeof(_statistics->lastIndex[channel]));
}

void MAVLinkProtocol::resetChannelTotals(uint8_t channel)
{
    if (channel >= MAVLINK_COMM_NUM_BUFFERS) {
        return;
    }
    _statistics->totalReceived[channel] = 0;
    _statistics->totalLoss[channel] = 0;
    _statistics->runningLossPercent[channel] = 0;
}

uint64_t MAVLinkProtocol::totalReceived(uint8_t channel) const
{
    return channel < MAVLINK_COMM_NUM_BUFFERS ? _statistics->totalReceived[channel] : 0;
}

uint64_t MAVLinkProtocol::totalLoss(uint8_t channel) const
{
    return channel < MAVLINK_COMM_NUM_BUFFERS ? _statistics->totalLoss[channel] : 0;
}

float MAVLinkProtocol::runningLossPercent(uint8_t channel) const
{
    return channel < MAVLINK_COMM_NUM_BUFFERS ? _statistics->runningLossPercent[channel] : 0;
}

void MAVLinkProtocol::receiveBytes(LinkInterface *link, const QByteArray &data)
{
    // Held for the whole call: a handler that drops the link must not delete it under us.
    LinkRegistry *registry = LinkRegistry::instance();
    // The lookup also proves that the link still exists, so the raw pointer must not be
    // dereferenced before it succeeds.
    const SharedLinkInterfacePtr sharedLink = registry ? registry->sharedLinkInterfacePointerForLink(link) : nullptr;
    if (!sharedLink) {
        qCDebug(MAVLinkProtocolLog) << "receiveBytes: link gone!" << data.size() << "bytes arrived too late";
        return;
    }

    const uint8_t channel = link->mavlinkChannel();
    mavlink_parse_buffer(channel, reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()),
                         [&](uint8_t result, const mavlink_message_t &message) {
                             // A bad CRC or signature was counted and the parser reset already.
                             if (result != MAVLINK_FRAMING_OK) {
                                 return;
                             }
                             // A handler that dropped the link gave its channel back: the rest
                             // of the buffer is no longer this link's.
                             if (!link->mavlinkChannelIsSet() || link->mavlinkChannel() != channel) {
                                 return;
                             }
                             // Signing sees the frame before the MAVLink 1 filter in _handleFrame
                             // does. It also has to come first because the handlers reached from
                             // _handleFrame may drop the link.
                             if (SigningController *signing = link->signingController()) {
                                 signing->handleReceivedFrame(message);
                             }
                             _handleFrame(link, channel, message);
                         });
}

void MAVLinkProtocol::_handleFrame(LinkInterface *link, uint8_t channel, const mavlink_message_t &message)
{
    // MAVLink 1 frames that pass this filter are forwarded, logged and emitted like the others,
    // but they do not enter the loss statistics.
    if (message.magic == MAVLINK_STX_MAVLINK1) {
        if (message.msgid != MAVLINK_MSG_ID_HEARTBEAT && message.msgid != MAVLINK_MSG_ID_RADIO_STATUS) {
            link->reportMavlinkV1Traffic();
            return;
        }
    } else {
        link->setMavlink2Seen();
        _updateLossStatistics(channel, message);
    }

    // SETUP_SIGNING carries the signing key: it never leaves through forwarding.
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    // Frames that came in on a forwarding link are not sent out again, which would echo them to
    // their sender. A link without a configuration counts as an ordinary link.
    if ((!config || !config->forwardingLink()) && message.msgid != MAVLINK_MSG_ID_SETUP_SIGNING) {
        _forward(message);
    }

    _telemetryLog->logReceivedMessage(message);

    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _telemetryLog->startLogging();
        emit vehicleHeartbeatInfo(link, message.sysid, message.compid, mavlink_msg_heartbeat_get_autopilot(&message),
                                  mavlink_msg_heartbeat_get_type(&message));
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY:
        _telemetryLog->startLogging();
        // HIGH_LATENCY has no autopilot or type field, unlike HIGH_LATENCY2, so both are reported
        // as 0, the generic values.
        emit vehicleHeartbeatInfo(link, message.sysid, message.compid, 0, 0);
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        _telemetryLog->startLogging();
        emit vehicleHeartbeatInfo(link, message.sysid, message.compid, mavlink_msg_high_latency2_get_autopilot(&message),
                                  mavlink_msg_high_latency2_get_type(&message));
        break;
    default:
        break;
    }

    const Statistics &statistics = *_statistics;
    // Limits the status signal to one in 31 counted frames, at counts 31, 62 and so on. MAVLink 1
    // frames do not advance the count, so they repeat the signal while it rests on a multiple of
    // 31, zero included.
    if (statistics.totalReceived[channel] % 31 == 0) {
        emit mavlinkMessageStatus(message.sysid, statistics.totalReceived[channel] + statistics.totalLoss[channel],
                                  statistics.totalReceived[channel], statistics.totalLoss[channel],
                                  statistics.runningLossPercent[channel]);
    }

    // Comes after the heartbeat signal, so a receiver that begins tracking a vehicle on its
    // heartbeat can still take this same frame as a message.
    emit messageReceived(link, message);
}

void MAVLinkProtocol::_updateLossStatistics(uint8_t channel, const mavlink_message_t &message)
{
    Statistics &statistics = *_statistics;
    // Counted before the check for a repeat, so a repeated frame still adds to the received total.
    statistics.totalReceived[channel]++;

    uint8_t &lastIndex = statistics.lastIndex[channel][message.sysid][message.compid];
    // System id in the high byte, component id in the low one: system 1, component 190 gives 256 +
    // 190 = 446.
    const size_t pair = (size_t(message.sysid) << 8) | message.compid;
    int expected;
    if (statistics.firstMessageSeen[channel].test(pair)) {
        // A repeated frame: no loss, and the statistics stay as they are.
        if (message.seq == lastIndex) {
            return;
        }
        expected = (lastIndex + 1) & 0xFF;
    } else {
        statistics.firstMessageSeen[channel].set(pair);
        // A first frame sets its own expectation, so the loss comes out as 0 whatever number it
        // starts with.
        expected = message.seq;
    }
    // Sequence numbers wrap at 256. With 250 heard last and 3 arriving, 251 was expected; 3 - 251
    // = -248, plus 256 gives 8 lost frames: 251 to 255 and 0 to 2.
    int lost = int(message.seq) - expected;
    if (lost < 0) {
        lost += 256;
    }
    statistics.totalLoss[channel] += uint64_t(lost);
    lastIndex = message.seq;

    const uint64_t loss = statistics.totalLoss[channel];
    // The divisor cannot be zero, since this frame has been counted as received.
    const double percent = double(loss) / double(loss + statistics.totalReceived[channel]) * 100.0;
    // Averages the channel's overall loss with the previous value. With 1 lost, 3 received and a
    // previous value of 0, the overall loss is 25 percent and the result 12.5.
    statistics.runningLossPercent[channel] = (float(percent) + statistics.runningLossPercent[channel]) * 0.5f;
}

void MAVLinkProtocol::_forward(const mavlink_message_t &message)
{
    const LinkRegistry *registry = LinkRegistry::instance();
    const SettingsManager *manager = SettingsManager::instance();
    MavlinkSettings *settings = manager ? manager->mavlinkSettings() : nullptr;
    if (!registry || !settings) {
        return;
    }
    // Filled by the first target that exists and reused for the second, so the frame is serialised
    // at most once, and not at all when there is no target.
    QByteArray frame;
    const auto forwardTo = [&](const QString &name) {
        const SharedLinkInterfacePtr target = registry->udpLinkNamed(name);
        if (!target) {
            return;
        }
        // The receivers do not share our key: what they get is unsigned.
        if (frame.isEmpty()) {
            frame = SigningChannel::unsignedFrameBytes(message);
        }
        target->writeRawBytesThreadSafe(frame.constData(), int(frame.size()));
    };
    if (settings->forwardMavlink()->rawValue().toBool()) {
        forwardTo(MAVLinkProtocolInstance::forwardingLinkName);
    }
    if (registry->mavlinkSupportForwardingEnabled()) {
        forwardTo(MAVLinkProtocolInstance::supportForwardingLinkName);
    }
}

void MAVLinkProtocol::logSentBytes(const LinkInterface *link, const QByteArray &data)
{
    Q_UNUSED(link)
    _telemetryLog->logSentBytes(data);
}

void MAVLinkProtocol::deleteTempLogFiles()
{
    _telemetryLog->deleteTempLogFiles();
}

void MAVLinkProtocol::checkForLostLogFiles()
{
    _telemetryLog->checkForLostLogFiles();
}

void MAVLinkProtocol::setLoggingSuspendedForReplay(bool suspended)
{
    _telemetryLog->setSuspendedForReplay(suspended);
}

void MAVLinkProtocol::lastVehicleRemoved()
{
    _telemetryLog->stopLogging();
}
