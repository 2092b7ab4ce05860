#include "SurveyComplexItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(SurveyComplexItemLog, "Plan.SurveyComplexItem")

SurveyComplexItem::SurveyComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : PatternComplexItem(masterController, flyView)
{
    qCDebug(SurveyComplexItemLog) << "shape file" << kmlOrShpFile;
}

SurveyComplexItem::~SurveyComplexItem() = default;
