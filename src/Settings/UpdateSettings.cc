#include "UpdateSettings.h"

#include "FactSystem/SettingsFact.h"

UpdateSettings::UpdateSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Update"), QStringLiteral("Update"), parent)
{
}

UpdateSettings::~UpdateSettings() = default;

Fact *UpdateSettings::updateCheckEnabled() const
{
    if (!_updateCheckEnabledFact) {
        _updateCheckEnabledFact = const_cast<UpdateSettings *>(this)->_createSettingsFact(QStringLiteral("updateCheckEnabled"));
    }
    return _updateCheckEnabledFact;
}
