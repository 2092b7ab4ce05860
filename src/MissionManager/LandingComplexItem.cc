#include "LandingComplexItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include "MAVLinkLib.h"

OBK_LOGGING_CATEGORY(LandingComplexItemLog, "Plan.LandingComplexItem")

LandingComplexItem::LandingComplexItem(PlanMasterController *masterController, bool flyView)
    : PatternComplexItem(masterController, flyView)
{
}

LandingComplexItem::~LandingComplexItem() = default;

int LandingComplexItem::_command() const
{
    return MAV_CMD_NAV_LAND;
}

bool LandingComplexItem::_scanForItems(QmlObjectListModel *, bool, PlanMasterController *)
{
    return false;
}
