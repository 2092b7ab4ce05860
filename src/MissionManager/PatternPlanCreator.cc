/*
 * Replaces the current plan with a template: it clears the plan, then inserts the takeoff, the
 * pattern and the landing in flight order, and last selects the item to edit first.
 */
#include "PatternPlanCreator.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/VisualMissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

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
    // A rover or boat does not take off (ArduPilot's rover lacks the command, and the plan's tools
    // offer no takeoff for it): its plan starts with the pattern.
    const bool rover = _masterController->controllerVehicle() && _masterController->controllerVehicle()->rover();
    // With no controller vehicle, rover is false and a takeoff is inserted. The null pointer for a
    // rover also steers the selection below.
    VisualMissionItem *takeoff = rover ? nullptr : _missionController->insertTakeoffItem(mapCenterCoord, -1, false);
    VisualMissionItem *pattern = _missionController->insertComplexMissionItem(patternName, mapCenterCoord, -1, false);
    // Only the structure scan is put into wizard mode; the pointer is tested because the insertion
    // may yield no item.
    if (pattern && patternName == QLatin1String(StructureScanComplexItem::name)) {
        pattern->setWizardMode(true);
    }
    (void) _missionController->insertLandItem(mapCenterCoord, -1, false);
    // Selected after all insertions, so the sequence number is read from the finished plan. With
    // neither takeoff nor pattern, the selection is left alone.
    if (VisualMissionItem *first = takeoff ? takeoff : pattern) {
        _missionController->setCurrentPlanViewSeqNum(first->sequenceNumber(), true);
    }
}
