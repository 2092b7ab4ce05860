#include "EscStatusFactGroupListModel.h"

#include "EscStatusFactGroup.h"
#include "MAVLinkLib.h"

EscStatusFactGroupListModel::EscStatusFactGroupListModel(QObject *parent)
    : FactGroupListModel("escStatus", parent)
{
}

bool EscStatusFactGroupListModel::_shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const
{
    ids.clear();
    uint8_t firstIndex = 0;
    switch (message.msgid) {
    case MAVLINK_MSG_ID_ESC_INFO: {
        mavlink_esc_info_t info;
        mavlink_msg_esc_info_decode(&message, &info);
        firstIndex = info.index;
        break;
    }
    case MAVLINK_MSG_ID_ESC_STATUS: {
        mavlink_esc_status_t status;
        mavlink_msg_esc_status_decode(&message, &status);
        firstIndex = status.index;
        break;
    }
    default:
        return false;
    }
    // Each message covers the group of four ESCs starting at its index.
    for (uint32_t i = 0; i < 4; ++i) {
        ids.append(firstIndex + i);
    }
    return true;
}

FactGroupWithId *EscStatusFactGroupListModel::_createFactGroupWithId(uint32_t id)
{
    return new EscStatusFactGroup(id, this);
}
