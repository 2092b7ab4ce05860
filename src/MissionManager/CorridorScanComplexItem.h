#pragma once

#include "MissionManager/PatternComplexItem.h"

// The corridor scan pattern; a thin stand-in until the pattern is built.
class CorridorScanComplexItem : public PatternComplexItem
{
    Q_OBJECT

public:
    static constexpr const char *name = "Corridor Scan";
    static constexpr const char *jsonComplexItemTypeValue = "CorridorScan";

    CorridorScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile = QString());
    ~CorridorScanComplexItem() override;

    QString patternName() const override { return tr(name); }
    QString jsonComplexItemType() const override { return QString::fromLatin1(jsonComplexItemTypeValue); }
};
