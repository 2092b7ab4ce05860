#pragma once

#include "MissionManager/PatternPlanCreator.h"

// The "Survey" template: a takeoff, a survey and a landing.
class SurveyPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    SurveyPlanCreator(PlanMasterController *planMasterController, const QString &name, const QString &imageResource,
                      const QList<int> &supportedVehicleClasses, bool blankPlan);
    ~SurveyPlanCreator() override;

    void createPlan(const QGeoCoordinate &mapCenterCoord) override;
};
