/*
 * Claims no message, leaving ids untouched, and returns null for any id, so no battery group is
 * ever created here.
 */
#include "BatteryFactGroupListModel.h"

BatteryFactGroupListModel::BatteryFactGroupListModel(QObject *parent)
    : FactGroupListModel("battery", parent)
{
}

bool BatteryFactGroupListModel::_shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const
{
    Q_UNUSED(message)
    Q_UNUSED(ids)
    return false;
}

FactGroupWithId *BatteryFactGroupListModel::_createFactGroupWithId(uint32_t id)
{
    Q_UNUSED(id)
    return nullptr;
}
