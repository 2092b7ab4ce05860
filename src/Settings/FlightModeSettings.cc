#include "FlightModeSettings.h"

#include "FactSystem/SettingsFact.h"

FlightModeSettings::FlightModeSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FlightMode"), QStringLiteral("FlightMode"), parent)
{
}

FlightModeSettings::~FlightModeSettings() = default;

Fact *FlightModeSettings::px4HiddenFlightModesMultiRotor()
{
    return _settingsFact(_px4HiddenFlightModesMultiRotorFact, QStringLiteral("px4HiddenFlightModesMultiRotor"));
}

Fact *FlightModeSettings::px4HiddenFlightModesFixedWing()
{
    return _settingsFact(_px4HiddenFlightModesFixedWingFact, QStringLiteral("px4HiddenFlightModesFixedWing"));
}

Fact *FlightModeSettings::px4HiddenFlightModesVTOL()
{
    return _settingsFact(_px4HiddenFlightModesVTOLFact, QStringLiteral("px4HiddenFlightModesVTOL"));
}

Fact *FlightModeSettings::px4HiddenFlightModesRoverBoat()
{
    return _settingsFact(_px4HiddenFlightModesRoverBoatFact, QStringLiteral("px4HiddenFlightModesRoverBoat"));
}

Fact *FlightModeSettings::px4HiddenFlightModesSub()
{
    return _settingsFact(_px4HiddenFlightModesSubFact, QStringLiteral("px4HiddenFlightModesSub"));
}

Fact *FlightModeSettings::px4HiddenFlightModesAirship()
{
    return _settingsFact(_px4HiddenFlightModesAirshipFact, QStringLiteral("px4HiddenFlightModesAirship"));
}

Fact *FlightModeSettings::apmHiddenFlightModesMultiRotor()
{
    return _settingsFact(_apmHiddenFlightModesMultiRotorFact, QStringLiteral("apmHiddenFlightModesMultiRotor"));
}

Fact *FlightModeSettings::apmHiddenFlightModesFixedWing()
{
    return _settingsFact(_apmHiddenFlightModesFixedWingFact, QStringLiteral("apmHiddenFlightModesFixedWing"));
}

Fact *FlightModeSettings::apmHiddenFlightModesVTOL()
{
    return _settingsFact(_apmHiddenFlightModesVTOLFact, QStringLiteral("apmHiddenFlightModesVTOL"));
}

Fact *FlightModeSettings::apmHiddenFlightModesRoverBoat()
{
    return _settingsFact(_apmHiddenFlightModesRoverBoatFact, QStringLiteral("apmHiddenFlightModesRoverBoat"));
}

Fact *FlightModeSettings::apmHiddenFlightModesSub()
{
    return _settingsFact(_apmHiddenFlightModesSubFact, QStringLiteral("apmHiddenFlightModesSub"));
}

Fact *FlightModeSettings::apmHiddenFlightModesAirship()
{
    return _settingsFact(_apmHiddenFlightModesAirshipFact, QStringLiteral("apmHiddenFlightModesAirship"));
}

Fact *FlightModeSettings::requireModeChangeConfirmation()
{
    return _settingsFact(_requireModeChangeConfirmationFact, QStringLiteral("requireModeChangeConfirmation"));
}
