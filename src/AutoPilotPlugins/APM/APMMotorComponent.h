#pragma once

#include "AutoPilotPlugins/Common/MotorComponent.h"

// ArduPilot's motors page: the common motor test with motors lettered from "A".
class APMMotorComponent : public MotorComponent
{
    Q_OBJECT

public:
    APMMotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QUrl setupSource() const override;
    bool allowSetupWhileArmed() const override { return true; }
};
