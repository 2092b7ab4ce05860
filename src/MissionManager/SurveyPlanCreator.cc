/*
 * Passes the survey's name and the map centre to the base class, which makes the plan; no state is
 * kept here.
 */
#include "SurveyPlanCreator.h"

#include "MissionManager/SurveyComplexItem.h"

SurveyPlanCreator::SurveyPlanCreator(PlanMasterController *planMasterController, const QString &name,
                                     const QString &imageResource, const QList<int> &supportedVehicleClasses,
                                     bool blankPlan)
    : PatternPlanCreator(planMasterController, name, imageResource, supportedVehicleClasses, blankPlan)
{
}

SurveyPlanCreator::~SurveyPlanCreator() = default;

void SurveyPlanCreator::createPlan(const QGeoCoordinate &mapCenterCoord)
{
    // Uses the raw constant and not patternName(), whose text changes with the language.
    _createPatternPlan(QString::fromLatin1(SurveyComplexItem::name), mapCenterCoord);
}
