#pragma once

#include "FactSystem/FactGroupListModel.h"

// The battery groups of a vehicle, created as messages name them.
class BatteryFactGroupListModel : public FactGroupListModel
{
    Q_OBJECT

public:
    explicit BatteryFactGroupListModel(QObject *parent = nullptr);

protected:
    bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const override;
    FactGroupWithId *_createFactGroupWithId(uint32_t id) override;
};
