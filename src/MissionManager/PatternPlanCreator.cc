#include "PatternPlanCreator.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/VisualMissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(PatternPlanCreatorLog, "Plan.PatternPlanCreator")

PatternPlanCreator::PatternPlanCreator(PlanMasterController *planMasterController, const QString &patternName,
                                       const QString &name, const QString &imageResource,
                                       const QList<int> &supportedVehicleClasses)
    : PlanCreator(planMasterController, name, imageResource, supportedVehicleClasses, false)
    , _patternName(patternName)
{
}

PatternPlanCreator::~PatternPlanCreator() = default;

void PatternPlanCreator::createPlan(const QGeoCoordinate &mapCenterCoord)
{
    _masterController->removeAll();
    VisualMissionItem *takeoff = _missionController->insertTakeoffItem(mapCenterCoord, -1, false);
    VisualMissionItem *pattern = _missionController->insertComplexMissionItem(_patternName, mapCenterCoord, -1, false);
    if (pattern && _patternName == QLatin1String(StructureScanComplexItem::name)) {
        pattern->setWizardMode(true);
    }
    (void) _missionController->insertLandItem(mapCenterCoord, -1, false);
    _missionController->setCurrentPlanViewSeqNum(takeoff->sequenceNumber(), true);
}
