/*
 * Forwards its construction arguments to the pattern base class and, when a plan is requested,
 * gives that base the structure scan's own name constant and the map centre, so it contributes
 * only the choice of pattern.
 */
#include "StructureScanPlanCreator.h"

#include "MissionManager/StructureScanComplexItem.h"

StructureScanPlanCreator::StructureScanPlanCreator(PlanMasterController *planMasterController, const QString &name,
                                                   const QString &imageResource, const QList<int> &supportedVehicleClasses,
                                                   bool blankPlan)
    : PatternPlanCreator(planMasterController, name, imageResource, supportedVehicleClasses, blankPlan)
{
}

StructureScanPlanCreator::~StructureScanPlanCreator() = default;

void StructureScanPlanCreator::createPlan(const QGeoCoordinate &mapCenterCoord)
{
    _createPatternPlan(QString::fromLatin1(StructureScanComplexItem::name), mapCenterCoord);
}
