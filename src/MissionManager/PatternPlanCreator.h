#pragma once

#include "MissionManager/PlanCreator.h"

// The templates of a takeoff, one pattern and a landing, with the takeoff selected (a rover's: the
// pattern and its return, with the pattern selected).
class PatternPlanCreator : public PlanCreator
{
    Q_OBJECT

public:
    PatternPlanCreator(PlanMasterController *planMasterController, const QString &name, const QString &imageResource,
                       const QList<int> &supportedVehicleClasses, bool blankPlan);
    ~PatternPlanCreator() override;

protected:
    // patternName is the pattern's untranslated name, as the mission controller knows it.
    void _createPatternPlan(const QString &patternName, const QGeoCoordinate &mapCenterCoord);
};
