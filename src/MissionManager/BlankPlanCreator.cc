/*
 * Hands its constructor arguments to PlanCreator and implements createPlan() by emptying the plan
 * through the master controller; the map centre is ignored because nothing is placed.
 */
#include "BlankPlanCreator.h"

#include "MissionManager/PlanMasterController.h"

BlankPlanCreator::BlankPlanCreator(PlanMasterController *planMasterController, const QString &name,
                                   const QString &imageResource, const QList<int> &supportedVehicleClasses,
                                   bool blankPlan)
    : PlanCreator(planMasterController, name, imageResource, supportedVehicleClasses, blankPlan)
{
}

BlankPlanCreator::~BlankPlanCreator() = default;

void BlankPlanCreator::createPlan(const QGeoCoordinate &)
{
    _masterController->removeAll();
}
