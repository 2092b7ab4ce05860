#pragma once

#include "VehicleLocalNedFactGroup.h"

// Position and velocity setpoint in the local NED frame.
class VehicleLocalPositionSetpointFactGroup : public VehicleLocalNedFactGroup
{
    Q_OBJECT

public:
    explicit VehicleLocalPositionSetpointFactGroup(QObject *parent = nullptr);

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
};
