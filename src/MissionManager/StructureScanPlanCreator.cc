#include "StructureScanPlanCreator.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/StructureScanComplexItem.h"

#include <QtCore/QCoreApplication>

StructureScanPlanCreator::StructureScanPlanCreator(PlanMasterController *planMasterController)
    : PatternPlanCreator(planMasterController, QString::fromLatin1(StructureScanComplexItem::name),
                         QCoreApplication::translate("StructureScanComplexItem", StructureScanComplexItem::name),
                         QStringLiteral("/qmlimages/PlanCreator/StructureScanPlanCreator.png"), QList<int>{OBKMAVLink::VehicleClassMultiRotor, OBKMAVLink::VehicleClassVTOL})
{
}

StructureScanPlanCreator::~StructureScanPlanCreator() = default;
