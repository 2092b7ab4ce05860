#pragma once

#include "MissionManager/PatternPlanCreator.h"

// The "Corridor Scan" template.
class CorridorScanPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    explicit CorridorScanPlanCreator(PlanMasterController *planMasterController);
    ~CorridorScanPlanCreator() override;
};
