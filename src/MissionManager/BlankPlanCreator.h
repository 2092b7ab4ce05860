#pragma once

#include "MissionManager/PlanCreator.h"

// "No Template": the user builds the plan by hand; choosing it only empties the plan.
class BlankPlanCreator : public PlanCreator
{
    Q_OBJECT

public:
    BlankPlanCreator(PlanMasterController *planMasterController, const QString &name, const QString &imageResource,
                     const QList<int> &supportedVehicleClasses, bool blankPlan);
    ~BlankPlanCreator() override;

    void createPlan(const QGeoCoordinate &mapCenterCoord) override;
};
