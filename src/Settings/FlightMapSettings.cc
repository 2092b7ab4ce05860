#include "FlightMapSettings.h"

#include "FactSystem/SettingsFact.h"

FlightMapSettings::FlightMapSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FlightMap"), QStringLiteral("FlightMap"), parent)
{
}

FlightMapSettings::~FlightMapSettings() = default;

Fact *FlightMapSettings::mapProvider()
{
    return _settingsFact(_mapProviderFact, QStringLiteral("mapProvider"));
}

Fact *FlightMapSettings::mapType()
{
    return _settingsFact(_mapTypeFact, QStringLiteral("mapType"));
}

Fact *FlightMapSettings::elevationMapProvider()
{
    return _settingsFact(_elevationMapProviderFact, QStringLiteral("elevationMapProvider"));
}
