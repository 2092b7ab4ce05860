#pragma once

#include "MissionManager/PatternComplexItem.h"

// The structure scan pattern; a thin stand-in until the pattern is built.
class StructureScanComplexItem : public PatternComplexItem
{
    Q_OBJECT

public:
    static constexpr const char *name = "Structure Scan";
    static constexpr const char *jsonComplexItemTypeValue = "StructureScan";

    StructureScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile = QString());
    ~StructureScanComplexItem() override;

    QString patternName() const override { return tr(name); }
    QString jsonComplexItemType() const override { return QString::fromLatin1(jsonComplexItemTypeValue); }
};
