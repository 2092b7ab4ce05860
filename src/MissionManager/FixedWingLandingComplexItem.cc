#include "FixedWingLandingComplexItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(FixedWingLandingComplexItemLog, "Plan.FixedWingLandingComplexItem")

FixedWingLandingComplexItem::FixedWingLandingComplexItem(PlanMasterController *masterController, bool flyView)
    : LandingComplexItem(masterController, flyView)
{
}

FixedWingLandingComplexItem::~FixedWingLandingComplexItem() = default;

bool FixedWingLandingComplexItem::scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController)
{
    return _scanForItems(visualItems, flyView, masterController);
}
