#include "BlankPlanCreator.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/PlanMasterController.h"

#include <QtCore/QCoreApplication>

BlankPlanCreator::BlankPlanCreator(PlanMasterController *planMasterController)
    : PlanCreator(planMasterController, tr("No Template"), QStringLiteral("/qmlimages/PlanCreator/BlankPlanCreator.png"),
                  OBKMAVLink::allVehicleClasses(), true)
{
}

BlankPlanCreator::~BlankPlanCreator() = default;

void BlankPlanCreator::createPlan(const QGeoCoordinate &)
{
    _masterController->removeAll();
}
