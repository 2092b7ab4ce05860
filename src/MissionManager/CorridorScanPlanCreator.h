#pragma once

#include "MissionManager/PatternPlanCreator.h"

// The "Corridor Scan" template: a takeoff, a corridor scan and a landing.
class CorridorScanPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    CorridorScanPlanCreator(PlanMasterController *planMasterController, const QString &name, const QString &imageResource,
                            const QList<int> &supportedVehicleClasses, bool blankPlan);
    ~CorridorScanPlanCreator() override;

    void createPlan(const QGeoCoordinate &mapCenterCoord) override;
};
