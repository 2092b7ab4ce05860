/*
 * Serves the Plan View options as facts. The getters share one pattern: the base class receives
 * the pointer field by reference together with the setting's name, and the filled pointer goes
 * back to the caller as a Fact.
 */
#include "PlanViewSettings.h"

#include "FactSystem/SettingsFact.h"

PlanViewSettings::PlanViewSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("PlanView"), QStringLiteral("PlanView"), parent)
{
}

PlanViewSettings::~PlanViewSettings() = default;

// The field and the name belong together. When a getter is copied for a new setting, both have to
// change, or two settings would get mixed up.
Fact *PlanViewSettings::displayPresetsTabFirst()
{
    return _settingsFact(_displayPresetsTabFirstFact, QStringLiteral("displayPresetsTabFirst"));
}

Fact *PlanViewSettings::showMissionItemStatus()
{
    return _settingsFact(_showMissionItemStatusFact, QStringLiteral("showMissionItemStatus"));
}

Fact *PlanViewSettings::useConditionGate()
{
    return _settingsFact(_useConditionGateFact, QStringLiteral("useConditionGate"));
}

Fact *PlanViewSettings::takeoffItemNotRequired()
{
    return _settingsFact(_takeoffItemNotRequiredFact, QStringLiteral("takeoffItemNotRequired"));
}

Fact *PlanViewSettings::allowMultipleLandingPatterns()
{
    return _settingsFact(_allowMultipleLandingPatternsFact, QStringLiteral("allowMultipleLandingPatterns"));
}

Fact *PlanViewSettings::showGimbalOnlyWhenSet()
{
    return _settingsFact(_showGimbalOnlyWhenSetFact, QStringLiteral("showGimbalOnlyWhenSet"));
}

Fact *PlanViewSettings::vtolTransitionDistance()
{
    return _settingsFact(_vtolTransitionDistanceFact, QStringLiteral("vtolTransitionDistance"));
}
