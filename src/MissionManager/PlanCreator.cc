/*
 * Stores a template's description and fetches the mission controller from the plan master
 * controller. That controller must not be null, and as QObject parent it deletes the creator when
 * it is destroyed itself.
 */
#include "PlanCreator.h"

#include "MissionManager/PlanMasterController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(PlanCreatorLog, "Plan.PlanCreator")

PlanCreator::PlanCreator(PlanMasterController *planMasterController, const QString &name,
                         const QString &imageResource, const QList<int> &supportedVehicleClasses, bool blankPlan)
    : QObject(planMasterController)
    , _masterController(planMasterController)
    , _missionController(planMasterController->missionController())
    , _name(name)
    , _imageResource(imageResource)
    , _blankPlan(blankPlan)
    , _supportedVehicleClasses(supportedVehicleClasses)
{
}

PlanCreator::~PlanCreator() = default;
