#pragma once

#include "VehicleGPSFactGroup.h"

// The second satellite receiver: the same facts, fed by GPS2_RAW and integrity reports for receiver 1.
class VehicleGPS2FactGroup : public VehicleGPSFactGroup
{
    Q_OBJECT

public:
    explicit VehicleGPS2FactGroup(QObject *parent = nullptr);

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
};
