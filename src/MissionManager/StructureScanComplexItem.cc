#include "StructureScanComplexItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(StructureScanComplexItemLog, "Plan.StructureScanComplexItem")

StructureScanComplexItem::StructureScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : PatternComplexItem(masterController, flyView)
{
    qCDebug(StructureScanComplexItemLog) << "shape file" << kmlOrShpFile;
}

StructureScanComplexItem::~StructureScanComplexItem() = default;
