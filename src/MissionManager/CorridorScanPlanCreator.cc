#include "CorridorScanPlanCreator.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/CorridorScanComplexItem.h"

#include <QtCore/QCoreApplication>

CorridorScanPlanCreator::CorridorScanPlanCreator(PlanMasterController *planMasterController)
    : PatternPlanCreator(planMasterController, QString::fromLatin1(CorridorScanComplexItem::name),
                         QCoreApplication::translate("CorridorScanComplexItem", CorridorScanComplexItem::name),
                         QStringLiteral("/qmlimages/PlanCreator/CorridorScanPlanCreator.png"), OBKMAVLink::allVehicleClasses())
{
}

CorridorScanPlanCreator::~CorridorScanPlanCreator() = default;
