#include "FirmwareUpgradeSettings.h"

#include "FactSystem/SettingsFact.h"

FirmwareUpgradeSettings::FirmwareUpgradeSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FirmwareUpgrade"), QStringLiteral("FirmwareUpgrade"), parent)
{
}

FirmwareUpgradeSettings::~FirmwareUpgradeSettings() = default;

Fact *FirmwareUpgradeSettings::defaultFirmwareType()
{
    return _settingsFact(_defaultFirmwareTypeFact, QStringLiteral("defaultFirmwareType"));
}

Fact *FirmwareUpgradeSettings::apmChibiOS()
{
    return _settingsFact(_apmChibiOSFact, QStringLiteral("apmChibiOS"));
}

Fact *FirmwareUpgradeSettings::apmVehicleType()
{
    return _settingsFact(_apmVehicleTypeFact, QStringLiteral("apmVehicleType"));
}
