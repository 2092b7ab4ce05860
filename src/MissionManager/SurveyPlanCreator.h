#pragma once

#include "MissionManager/PatternPlanCreator.h"

// The "Survey" template.
class SurveyPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    explicit SurveyPlanCreator(PlanMasterController *planMasterController);
    ~SurveyPlanCreator() override;
};
