/*
 * Registers with its base as "escStatus" and declines each message, leaving the id list untouched;
 * the factory method correspondingly returns null.
 */
#include "EscStatusFactGroupListModel.h"

EscStatusFactGroupListModel::EscStatusFactGroupListModel(QObject *parent)
    : FactGroupListModel("escStatus", parent)
{
}

bool EscStatusFactGroupListModel::_shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const
{
    Q_UNUSED(message)
    Q_UNUSED(ids)
    return false;
}

FactGroupWithId *EscStatusFactGroupListModel::_createFactGroupWithId(uint32_t id)
{
    Q_UNUSED(id)
    return nullptr;
}
