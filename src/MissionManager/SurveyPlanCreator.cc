#include "SurveyPlanCreator.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/SurveyComplexItem.h"

#include <QtCore/QCoreApplication>

SurveyPlanCreator::SurveyPlanCreator(PlanMasterController *planMasterController)
    : PatternPlanCreator(planMasterController, QString::fromLatin1(SurveyComplexItem::name),
                         QCoreApplication::translate("SurveyComplexItem", SurveyComplexItem::name),
                         QStringLiteral("/qmlimages/PlanCreator/SurveyPlanCreator.png"), OBKMAVLink::allVehicleClasses())
{
}

SurveyPlanCreator::~SurveyPlanCreator() = default;
