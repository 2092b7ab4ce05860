#pragma once

#include "FactSystem/FactGroup.h"

// Thin stand-in for a telemetry group until its facts are built: registered in the vehicle
// under its name, it is handed every accepted message and keeps nothing yet.
class RadioStatusFactGroup : public FactGroup
{
    Q_OBJECT

public:
    explicit RadioStatusFactGroup(QObject *parent = nullptr);
};
