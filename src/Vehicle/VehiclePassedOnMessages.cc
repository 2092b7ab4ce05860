/*
 * Decodes log, serial and logging messages and emits them again as signals of the vehicle, keeping
 * no state of its own. Where a message states how much of its fixed buffer is filled, that number
 * is checked before the bytes are passed on, because it comes from the wire and may exceed the
 * buffer. Acknowledged logging blocks are also answered over the vehicle's primary link, before
 * that check.
 */
#include "VehiclePassedOnMessages.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle.h"
#include "mavlink_msg_log_data.h"
#include "mavlink_msg_log_entry.h"
#include "mavlink_msg_logging_ack.h"
#include "mavlink_msg_logging_data.h"
#include "mavlink_msg_logging_data_acked.h"
#include "mavlink_msg_serial_control.h"

OBK_LOGGING_CATEGORY(VehiclePassedOnMessagesLog, "Vehicle.VehiclePassedOnMessages")

VehiclePassedOnMessages::VehiclePassedOnMessages(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

// Needs no length check: an entry holds plain numbers and no buffer.
void VehiclePassedOnMessages::handleLogEntry(const mavlink_message_t &message)
{
    mavlink_log_entry_t entry;
    mavlink_msg_log_entry_decode(&message, &entry);
    emit _vehicle->logEntry(entry.time_utc, entry.size, entry.id, entry.num_logs, entry.last_log_num);
}

void VehiclePassedOnMessages::handleLogData(const mavlink_message_t &message)
{
    mavlink_log_data_t data;
    mavlink_msg_log_data_decode(&message, &data);
    // A count equal to the buffer size is a full block and passes; one more is refused. Without
    // this a receiver would read past the array.
    if (data.count > sizeof(data.data)) {
        qCWarning(VehiclePassedOnMessagesLog) << "Invalid count for LOG_DATA, discarding." << data.count;
        return;
    }
    // The last argument points into the local struct above, so it is valid only while the signal
    // is being delivered. A receiver that needs the bytes later must copy them.
    emit _vehicle->logData(data.ofs, data.id, data.count, data.data);
}

void VehiclePassedOnMessages::handleSerialControl(const mavlink_message_t &message)
{
    mavlink_serial_control_t serialControl;
    mavlink_msg_serial_control_decode(&message, &serialControl);
    if (serialControl.count > sizeof(serialControl.data)) {
        qCWarning(VehiclePassedOnMessagesLog) << "Invalid count for SERIAL_CONTROL, discarding." << serialControl.count;
        return;
    }
    // QByteArray copies the bytes, so receivers may keep them after this function returns. Just
    // the filled part is copied, not the whole buffer.
    emit _vehicle->mavlinkSerialControl(
        serialControl.device, serialControl.flags, serialControl.timeout, serialControl.baudrate,
        QByteArray(reinterpret_cast<const char *>(serialControl.data), serialControl.count));
}

void VehiclePassedOnMessages::handleLoggingData(const mavlink_message_t &message)
{
    mavlink_logging_data_t log;
    mavlink_msg_logging_data_decode(&message, &log);
    // The length is one byte on the wire and can say up to 255, more than the buffer holds.
    if (log.length > sizeof(log.data)) {
        qCWarning(VehiclePassedOnMessagesLog) << "Invalid length for LOGGING_DATA, discarding." << log.length;
        return;
    }
    emit _vehicle->mavlinkLogData(_vehicle, log.target_system, log.target_component, log.sequence,
                                  log.first_message_offset,
                                  QByteArray(reinterpret_cast<const char *>(log.data), log.length), false);
}

void VehiclePassedOnMessages::handleLoggingDataAcked(const mavlink_message_t &message)
{
    mavlink_logging_data_acked_t log;
    mavlink_msg_logging_data_acked_decode(&message, &log);
    // The vehicle resends a block until it is acked, even one we cannot use.
    _ackLoggingData(log.sequence);
    if (log.length > sizeof(log.data)) {
        qCWarning(VehiclePassedOnMessagesLog) << "Invalid length for LOGGING_DATA_ACKED, discarding." << log.length;
        return;
    }
    emit _vehicle->mavlinkLogData(_vehicle, log.target_system, log.target_component, log.sequence,
                                  log.first_message_offset,
                                  QByteArray(reinterpret_cast<const char *>(log.data), log.length), false);
}

void VehiclePassedOnMessages::_ackLoggingData(uint16_t sequence)
{
    // Holding the shared pointer keeps the link alive until the send below is done.
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    // Without a link no ack goes out, but the caller still passes the block on.
    if (!link) {
        qCDebug(VehiclePassedOnMessagesLog) << "_ackMavlinkLogData: primary link gone!";
        return;
    }
    mavlink_logging_ack_t ack{};
    // Addressed to the vehicle's default component, whichever component sent the block.
    ack.target_system = static_cast<uint8_t>(_vehicle->id());
    ack.target_component = static_cast<uint8_t>(_vehicle->defaultComponentId());
    // The sequence tells the vehicle which block has arrived, so it must be the received one
    // unchanged.
    ack.sequence = sequence;
    mavlink_message_t message;
    (void) mavlink_msg_logging_ack_encode_chan(static_cast<uint8_t>(MAVLinkProtocol::getSystemId()),
                                               MAVLinkProtocol::componentId(), link->mavlinkChannel(), &message, &ack);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}
