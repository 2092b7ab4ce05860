#pragma once

#include "MissionManager/PatternPlanCreator.h"

// The "Structure Scan" template.
class StructureScanPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    explicit StructureScanPlanCreator(PlanMasterController *planMasterController);
    ~StructureScanPlanCreator() override;
};
