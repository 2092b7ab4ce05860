#pragma once

#include "FactSystem/FactGroupListModel.h"

// The escStatus groups of a vehicle, created as messages name them.
class EscStatusFactGroupListModel : public FactGroupListModel
{
    Q_OBJECT

public:
    explicit EscStatusFactGroupListModel(QObject *parent = nullptr);

protected:
    bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const override;
    FactGroupWithId *_createFactGroupWithId(uint32_t id) override;
};
