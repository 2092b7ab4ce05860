#pragma once

#include "MissionManager/PlanCreator.h"

// A template of a takeoff, one pattern and a landing, with the takeoff selected.
class PatternPlanCreator : public PlanCreator
{
    Q_OBJECT

public:
    PatternPlanCreator(PlanMasterController *planMasterController, const QString &patternName, const QString &name,
                       const QString &imageResource, const QList<int> &supportedVehicleClasses);
    ~PatternPlanCreator() override;

    void createPlan(const QGeoCoordinate &mapCenterCoord) override;

private:
    QString _patternName;
};
