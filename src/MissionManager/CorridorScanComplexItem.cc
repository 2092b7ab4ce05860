#include "CorridorScanComplexItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(CorridorScanComplexItemLog, "Plan.CorridorScanComplexItem")

CorridorScanComplexItem::CorridorScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : PatternComplexItem(masterController, flyView)
{
    qCDebug(CorridorScanComplexItemLog) << "shape file" << kmlOrShpFile;
}

CorridorScanComplexItem::~CorridorScanComplexItem() = default;
