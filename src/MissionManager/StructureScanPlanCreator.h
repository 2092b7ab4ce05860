#pragma once

#include "MissionManager/PatternPlanCreator.h"

// The "Structure Scan" template: a takeoff, a structure scan waiting for its outline, and a landing.
class StructureScanPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    StructureScanPlanCreator(PlanMasterController *planMasterController, const QString &name, const QString &imageResource,
                             const QList<int> &supportedVehicleClasses, bool blankPlan);
    ~StructureScanPlanCreator() override;

    void createPlan(const QGeoCoordinate &mapCenterCoord) override;
};
