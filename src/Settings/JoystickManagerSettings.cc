/*
 * Hands out the facts for the active joystick's name and for the vehicles with joystick input,
 * both stored in the "JoystickManager" section and obtained through the base class on request.
 */
#include "JoystickManagerSettings.h"

#include "FactSystem/SettingsFact.h"

JoystickManagerSettings::JoystickManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("JoystickManager"), QStringLiteral("JoystickManager"), parent)
{
}

JoystickManagerSettings::~JoystickManagerSettings() = default;

Fact *JoystickManagerSettings::activeJoystickName()
{
    return _settingsFact(_activeJoystickNameFact, QStringLiteral("activeJoystickName"));
}

Fact *JoystickManagerSettings::joystickEnabledVehiclesIds()
{
    return _settingsFact(_joystickEnabledVehiclesIdsFact, QStringLiteral("joystickEnabledVehiclesIds"));
}
