#pragma once

#include "FactSystem/FactGroup.h"

// Thin stand-in for the vehicle's own telemetry facts until they are built: the base of
// Vehicle, with the vehicle's metadata and the 100 ms update rate.
class VehicleFactGroup : public FactGroup
{
    Q_OBJECT

public:
    explicit VehicleFactGroup(QObject *parent = nullptr);

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
};
