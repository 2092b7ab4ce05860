#pragma once

#include "MissionManager/PatternComplexItem.h"

// The common part of the landing patterns; a thin stand-in until the patterns are built. A
// landing pattern ends in a land command.
class LandingComplexItem : public PatternComplexItem
{
    Q_OBJECT

public:
    LandingComplexItem(PlanMasterController *masterController, bool flyView);
    ~LandingComplexItem() override;

    bool isLandCommand() const override { return true; }

protected:
    int _command() const override;
    // Replaces a landing sequence of simple items by one pattern; the stand-in recognises none.
    static bool _scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController);
};
