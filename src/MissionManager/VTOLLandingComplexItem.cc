#include "VTOLLandingComplexItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(VTOLLandingComplexItemLog, "Plan.VTOLLandingComplexItem")

VTOLLandingComplexItem::VTOLLandingComplexItem(PlanMasterController *masterController, bool flyView)
    : LandingComplexItem(masterController, flyView)
{
}

VTOLLandingComplexItem::~VTOLLandingComplexItem() = default;

bool VTOLLandingComplexItem::scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController)
{
    return _scanForItems(visualItems, flyView, masterController);
}
