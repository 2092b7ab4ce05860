#pragma once

#include "FactSystem/FactGroup.h"

// Stand-in until the vehicle core lands: a vehicle is itself a fact group that
// holds its telemetry groups.
class Vehicle : public FactGroup
{
    Q_OBJECT

public:
    explicit Vehicle(QObject *parent = nullptr);
    ~Vehicle() override;
};
