/*
 * Sends RTCM bytes to the connected vehicles as MAVLink GPS_RTCM_DATA messages. RTCMDataUpdate()
 * meters the input, groupSizes() splits it into groups along frame borders where it can,
 * _sendGroup() cuts each group into fragments under one sequence number, and
 * _sendMessageToVehicles() packs each fragment for each vehicle's primary link.
 */
#include "RTCMMavlink.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "mavlink_enums.h"
#include "mavlink_msg_gps_rtcm_data.h"

#include <cstring>

OBK_LOGGING_CATEGORY(RTCMMavlinkLog, "GPS.RTCMMavlink")

RTCMMavlink::RTCMMavlink(QObject *parent)
    : QObject(parent)
{
    qCDebug(RTCMMavlinkLog) << this;
}

RTCMMavlink::~RTCMMavlink()
{
    qCDebug(RTCMMavlinkLog) << this;
}

// The sizes add up to data.size(), which RTCMDataUpdate() relies on when it slices. Empty input
// gives one group of size 0.
QList<int> RTCMMavlink::groupSizes(QByteArrayView data)
{
    QList<int> sizes;
    if (data.size() <= kMaxGroupSize) {
        sizes.append(int(data.size()));
        return sizes;
    }
    qsizetype offset = 0;
    qsizetype groupSize = 0;
    // The test keeps empty groups out of the list, for instance when an oversized unit comes
    // first.
    const auto closeGroup = [&] {
        if (groupSize > 0) {
            sizes.append(int(groupSize));
            groupSize = 0;
        }
    };
    while (offset < data.size()) {
        // One unit: a whole frame where the bytes read as one, otherwise a single byte.
        qsizetype unit = 1;
        if (uint8_t(data[offset]) == 0xD3 && offset + 3 <= data.size()) {
            const int payload = ((uint8_t(data[offset + 1]) & 0x03) << 8) | uint8_t(data[offset + 2]);
            // A frame cut off by the end of the data counts only the bytes present, so no size
            // reaches past the end.
            unit = qMin<qsizetype>(data.size() - offset, 3 + payload + 3);
        }
        // A unit that no longer fits starts a new group, so a frame is not split just because
        // others came before it.
        if (groupSize + unit > kMaxGroupSize) {
            closeGroup();
        }
        // A unit longer than a group goes out in successive groups of its own.
        while (unit > kMaxGroupSize) {
            sizes.append(kMaxGroupSize);
            unit -= kMaxGroupSize;
            offset += kMaxGroupSize;
        }
        // What is left of an oversized unit opens a group that later units may still join.
        groupSize += unit;
        offset += unit;
    }
    closeGroup();
    return sizes;
}

void RTCMMavlink::RTCMDataUpdate(QByteArrayView data)
{
    _meter.addBytes(data.size());
    // True only on the call that closes a window, so the signal does not fire for every block.
    if (_meter.updated()) {
        qCDebug(RTCMMavlinkLog) << QStringLiteral("RTCM bandwidth: %1 kB/s").arg(bandwidthKBps(), 0, 'f', 3);
        emit bandwidthChanged();
    }
    qsizetype offset = 0;
    for (const int size : groupSizes(data)) {
        _sendGroup(data.sliced(offset, size));
        offset += size;
    }
}

void RTCMMavlink::_sendGroup(QByteArrayView data)
{
    if (data.size() < kFragmentSize) {
        _sendMessageToVehicles(uint8_t(_sequence << 3), data);
    } else {
        int fragment = 0;
        for (qsizetype offset = 0; offset < data.size(); offset += kFragmentSize, ++fragment) {
            const qsizetype length = qMin<qsizetype>(kFragmentSize, data.size() - offset);
            // Bit 0 marks a fragment, bits 1 and 2 hold its index and the upper five the sequence:
            // fragment 2 of sequence 5 gives 1 + 4 + 40 = 45. The cast drops higher bits, so
            // sequence 33 goes out as 1.
            _sendMessageToVehicles(uint8_t(1 | (fragment << 1) | (_sequence << 3)), data.sliced(offset, length));
        }
        // A receiver completes a group on its fourth fragment or on a short one: a group of one,
        // two or three full fragments needs an empty fragment to close it, or it is never used.
        if (fragment < kMaxGroupSize / kFragmentSize && data.size() % kFragmentSize == 0) {
            // After the loop, fragment equals the number sent and so is the next free index.
            _sendMessageToVehicles(uint8_t(1 | (fragment << 1) | (_sequence << 3)), {});
        }
    }
    // Advances once per group, after its last message, because the fragments of a group must share
    // one number.
    ++_sequence;
}

// The copy has no length check, so data must not exceed kFragmentSize; _sendGroup() keeps to that.
void RTCMMavlink::_sendMessageToVehicles(uint8_t flags, QByteArrayView data)
{
    // Zeroed because packing copies the whole fixed-size array, whatever length is given.
    uint8_t payload[kFragmentSize] = {};
    // An empty chunk has no data pointer to copy from.
    if (!data.isEmpty()) {
        std::memcpy(payload, data.data(), size_t(data.size()));
    }
    QmlObjectListModel *vehicles = MultiVehicleManager::instance()->vehicles();
    for (int i = 0; i < vehicles->count(); ++i) {
        auto *vehicle = qobject_cast<Vehicle *>(vehicles->get(i));
        if (!vehicle) {
            continue;
        }
        // The shared pointer keeps the link alive until the send call returns.
        const std::shared_ptr<LinkInterface> link = vehicle->vehicleLinkManager()->primaryLink();
        if (!link) {
            continue;
        }
        // Packed anew for each vehicle because the channel, and with it the MAVLink packet
        // sequence, belongs to the link.
        mavlink_message_t message{};
        (void) mavlink_msg_gps_rtcm_data_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), MAV_COMP_ID_MISSIONPLANNER,
                                                   link->mavlinkChannel(), &message, flags, uint8_t(data.size()),
                                                   payload);
        (void) vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    }
}
