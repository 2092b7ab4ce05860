#include "MavlinkSettings.h"

#include "FactSystem/SettingsFact.h"

MavlinkSettings::MavlinkSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Mavlink"), QString(), parent)
{
}

MavlinkSettings::~MavlinkSettings() = default;

SettingsFact *MavlinkSettings::_fact(SettingsFact *&cache, const char *name) const
{
    // Facts are made on first use; the getters stay callable on a const group.
    if (!cache) {
        cache = const_cast<MavlinkSettings *>(this)->_createSettingsFact(QString::fromLatin1(name));
    }
    return cache;
}

Fact *MavlinkSettings::gcsMavlinkSystemID() const
{
    return _fact(_gcsMavlinkSystemIDFact, "gcsMavlinkSystemID");
}

Fact *MavlinkSettings::telemetrySave() const
{
    return _fact(_telemetrySaveFact, "telemetrySave");
}

Fact *MavlinkSettings::telemetrySaveNotArmed() const
{
    return _fact(_telemetrySaveNotArmedFact, "telemetrySaveNotArmed");
}

Fact *MavlinkSettings::forwardMavlink() const
{
    return _fact(_forwardMavlinkFact, "forwardMavlink");
}

Fact *MavlinkSettings::forwardMavlinkHostName() const
{
    return _fact(_forwardMavlinkHostNameFact, "forwardMavlinkHostName");
}

Fact *MavlinkSettings::forwardMavlinkAPMSupportHostName() const
{
    return _fact(_forwardMavlinkAPMSupportHostNameFact, "forwardMavlinkAPMSupportHostName");
}
