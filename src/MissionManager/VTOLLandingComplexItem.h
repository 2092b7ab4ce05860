#pragma once

#include "MissionManager/LandingComplexItem.h"

// The VTOL landing pattern; a thin stand-in until the pattern is built.
class VTOLLandingComplexItem : public LandingComplexItem
{
    Q_OBJECT

public:
    static constexpr const char *name = "VTOL Landing";
    static constexpr const char *jsonComplexItemTypeValue = "vtolLandingPattern";

    VTOLLandingComplexItem(PlanMasterController *masterController, bool flyView);
    ~VTOLLandingComplexItem() override;

    QString patternName() const override { return tr(name); }
    QString jsonComplexItemType() const override { return QString::fromLatin1(jsonComplexItemTypeValue); }
    // Folds a VTOL landing sequence of a loaded list into one pattern; the stand-in finds none.
    static bool scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController);
};
