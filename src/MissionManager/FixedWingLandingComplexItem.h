#pragma once

#include "MissionManager/LandingComplexItem.h"

// The fixed-wing landing pattern; a thin stand-in until the pattern is built.
class FixedWingLandingComplexItem : public LandingComplexItem
{
    Q_OBJECT

public:
    static constexpr const char *name = "Fixed Wing Landing";
    static constexpr const char *jsonComplexItemTypeValue = "fwLandingPattern";

    FixedWingLandingComplexItem(PlanMasterController *masterController, bool flyView);
    ~FixedWingLandingComplexItem() override;

    QString patternName() const override { return tr(name); }
    QString jsonComplexItemType() const override { return QString::fromLatin1(jsonComplexItemTypeValue); }
    // Folds a fixed-wing landing sequence of a loaded list into one pattern; the stand-in finds none.
    static bool scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController);
};
