/*
 * Ties three settings to their keys: each getter passes its own member pointer and key to
 * _settingsFact.
 */
#include "ADSBVehicleManagerSettings.h"

#include "FactSystem/SettingsFact.h"

// No fact is requested here, so the three member pointers are still null when construction ends.
ADSBVehicleManagerSettings::ADSBVehicleManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("ADSBVehicleManager"), QStringLiteral("ADSBVehicleManager"), parent)
{
}

ADSBVehicleManagerSettings::~ADSBVehicleManagerSettings() = default;

Fact *ADSBVehicleManagerSettings::adsbServerConnectEnabled()
{
    return _settingsFact(_adsbServerConnectEnabledFact, QStringLiteral("adsbServerConnectEnabled"));
}

Fact *ADSBVehicleManagerSettings::adsbServerHostAddress()
{
    return _settingsFact(_adsbServerHostAddressFact, QStringLiteral("adsbServerHostAddress"));
}

Fact *ADSBVehicleManagerSettings::adsbServerPort()
{
    return _settingsFact(_adsbServerPortFact, QStringLiteral("adsbServerPort"));
}
