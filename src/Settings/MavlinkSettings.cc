#include "MavlinkSettings.h"

#include "FactSystem/SettingsFact.h"

MavlinkSettings::MavlinkSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Mavlink"), QString(), parent)
{
}

MavlinkSettings::~MavlinkSettings() = default;

Fact *MavlinkSettings::gcsMavlinkSystemID() const
{
    if (!_gcsMavlinkSystemIDFact) {
        _gcsMavlinkSystemIDFact = const_cast<MavlinkSettings *>(this)->_createSettingsFact(QStringLiteral("gcsMavlinkSystemID"));
    }
    return _gcsMavlinkSystemIDFact;
}
