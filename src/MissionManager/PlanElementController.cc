#include "PlanElementController.h"

#include "MissionManager/PlanMasterController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(PlanElementControllerLog, "PlanManager.PlanElementController")

PlanElementController::PlanElementController(PlanMasterController *masterController, QObject *parent)
    : QObject(parent)
    , _masterController(masterController)
{
}

PlanElementController::~PlanElementController() = default;

void PlanElementController::start(bool flyView)
{
    _flyView = flyView;
}
