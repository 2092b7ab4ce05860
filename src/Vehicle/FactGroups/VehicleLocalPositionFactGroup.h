#pragma once

#include "VehicleLocalNedFactGroup.h"

// Position and velocity estimate in the local NED frame.
class VehicleLocalPositionFactGroup : public VehicleLocalNedFactGroup
{
    Q_OBJECT

public:
    explicit VehicleLocalPositionFactGroup(QObject *parent = nullptr);

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
};
