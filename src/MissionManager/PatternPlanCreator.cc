#include "PatternPlanCreator.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/VisualMissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(PatternPlanCreatorLog, "Plan.PatternPlanCreator")

PatternPlanCreator::PatternPlanCreator(PlanMasterController *planMasterController, const QString &name,
                                       const QString &imageResource, const QList<int> &supportedVehicleClasses,
                                       bool blankPlan)
    : PlanCreator(planMasterController, name, imageResource, supportedVehicleClasses, blankPlan)
{
}

PatternPlanCreator::~PatternPlanCreator() = default;

void PatternPlanCreator::_createPatternPlan(const QString &patternName, const QGeoCoordinate &mapCenterCoord)
{
    _masterController->removeAll();
    VisualMissionItem *takeoff = _missionController->insertTakeoffItem(mapCenterCoord, -1, false);
    VisualMissionItem *pattern = _missionController->insertComplexMissionItem(patternName, mapCenterCoord, -1, false);
    if (pattern && patternName == QLatin1String(StructureScanComplexItem::name)) {
        pattern->setWizardMode(true);
    }
    (void) _missionController->insertLandItem(mapCenterCoord, -1, false);
    _missionController->setCurrentPlanViewSeqNum(takeoff->sequenceNumber(), true);
}
