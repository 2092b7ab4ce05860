#pragma once

#include "MissionManager/PatternComplexItem.h"

// The survey pattern; a thin stand-in until the pattern is built.
class SurveyComplexItem : public PatternComplexItem
{
    Q_OBJECT

public:
    static constexpr const char *name = "Survey";
    static constexpr const char *jsonComplexItemTypeValue = "survey";

    SurveyComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile = QString());
    ~SurveyComplexItem() override;

    QString patternName() const override { return tr(name); }
    QString jsonComplexItemType() const override { return QString::fromLatin1(jsonComplexItemTypeValue); }
    bool isSurveyItem() const override { return true; }
};
