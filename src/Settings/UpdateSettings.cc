/*
 * Connects the three update settings to the metadata of the Update group; each getter passes its
 * own null-initialised member by reference, so the fact is kept there for later calls.
 */
#include "UpdateSettings.h"

#include "FactSystem/SettingsFact.h"

UpdateSettings::UpdateSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Update"), QStringLiteral("Update"), parent)
{
}

UpdateSettings::~UpdateSettings() = default;

Fact *UpdateSettings::updateCheckEnabled()
{
    return _settingsFact(_updateCheckEnabledFact, QStringLiteral("updateCheckEnabled"));
}

Fact *UpdateSettings::updateChannel()
{
    return _settingsFact(_updateChannelFact, QStringLiteral("updateChannel"));
}

Fact *UpdateSettings::allowSilentCritical()
{
    return _settingsFact(_allowSilentCriticalFact, QStringLiteral("allowSilentCritical"));
}
