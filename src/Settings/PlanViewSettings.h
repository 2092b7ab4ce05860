/*
 * Declares the group of Plan View options that C++ and QML reach through the same getters. Each
 * property hands out a Fact pointer that stays constant, while the value behind it can change and
 * is reported by the Fact.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The Plan View and the rules of mission editing.
class PlanViewSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *displayPresetsTabFirst READ displayPresetsTabFirst CONSTANT)
    Q_PROPERTY(Fact *showMissionItemStatus READ showMissionItemStatus CONSTANT)
    Q_PROPERTY(Fact *useConditionGate READ useConditionGate CONSTANT)
    Q_PROPERTY(Fact *takeoffItemNotRequired READ takeoffItemNotRequired CONSTANT)
    Q_PROPERTY(Fact *allowMultipleLandingPatterns READ allowMultipleLandingPatterns CONSTANT)
    Q_PROPERTY(Fact *showGimbalOnlyWhenSet READ showGimbalOnlyWhenSet CONSTANT)
    Q_PROPERTY(Fact *vtolTransitionDistance READ vtolTransitionDistance CONSTANT)

public:
    explicit PlanViewSettings(QObject *parent = nullptr);
    ~PlanViewSettings() override;

    // A new option needs three matching parts in this class: the property, the getter and the
    // pointer field.
    Fact *displayPresetsTabFirst();
    Fact *showMissionItemStatus();
    Fact *useConditionGate();
    Fact *takeoffItemNotRequired();
    Fact *allowMultipleLandingPatterns();
    Fact *showGimbalOnlyWhenSet();
    Fact *vtolTransitionDistance();

private:
    // The null start value marks a fact that has not been fetched yet; without it the getter would
    // pass an undefined pointer to the base class.
    SettingsFact *_displayPresetsTabFirstFact = nullptr;
    SettingsFact *_showMissionItemStatusFact = nullptr;
    SettingsFact *_useConditionGateFact = nullptr;
    SettingsFact *_takeoffItemNotRequiredFact = nullptr;
    SettingsFact *_allowMultipleLandingPatternsFact = nullptr;
    SettingsFact *_showGimbalOnlyWhenSetFact = nullptr;
    SettingsFact *_vtolTransitionDistanceFact = nullptr;
};
