/*
 * Creates a corridor plan by passing the pattern's name and the map centre to PatternPlanCreator;
 * the name is taken from CorridorScanComplexItem's own constant, so that both sides keep using the
 * same text.
 */
#include "CorridorScanPlanCreator.h"

#include "MissionManager/CorridorScanComplexItem.h"

CorridorScanPlanCreator::CorridorScanPlanCreator(PlanMasterController *planMasterController, const QString &name,
                                                 const QString &imageResource, const QList<int> &supportedVehicleClasses,
                                                 bool blankPlan)
    : PatternPlanCreator(planMasterController, name, imageResource, supportedVehicleClasses, blankPlan)
{
}

CorridorScanPlanCreator::~CorridorScanPlanCreator() = default;

void CorridorScanPlanCreator::createPlan(const QGeoCoordinate &mapCenterCoord)
{
    _createPatternPlan(QString::fromLatin1(CorridorScanComplexItem::name), mapCenterCoord);
}
