#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The flight modes the mode menus leave out, per firmware and vehicle class, and
// whether a mode change asks for confirmation.
class FlightModeSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *px4HiddenFlightModesMultiRotor READ px4HiddenFlightModesMultiRotor CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesFixedWing READ px4HiddenFlightModesFixedWing CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesVTOL READ px4HiddenFlightModesVTOL CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesRoverBoat READ px4HiddenFlightModesRoverBoat CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesSub READ px4HiddenFlightModesSub CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesAirship READ px4HiddenFlightModesAirship CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesMultiRotor READ apmHiddenFlightModesMultiRotor CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesFixedWing READ apmHiddenFlightModesFixedWing CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesVTOL READ apmHiddenFlightModesVTOL CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesRoverBoat READ apmHiddenFlightModesRoverBoat CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesSub READ apmHiddenFlightModesSub CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesAirship READ apmHiddenFlightModesAirship CONSTANT)
    Q_PROPERTY(Fact *requireModeChangeConfirmation READ requireModeChangeConfirmation CONSTANT)

public:
    explicit FlightModeSettings(QObject *parent = nullptr);
    ~FlightModeSettings() override;

    Fact *px4HiddenFlightModesMultiRotor();
    Fact *px4HiddenFlightModesFixedWing();
    Fact *px4HiddenFlightModesVTOL();
    Fact *px4HiddenFlightModesRoverBoat();
    Fact *px4HiddenFlightModesSub();
    Fact *px4HiddenFlightModesAirship();
    Fact *apmHiddenFlightModesMultiRotor();
    Fact *apmHiddenFlightModesFixedWing();
    Fact *apmHiddenFlightModesVTOL();
    Fact *apmHiddenFlightModesRoverBoat();
    Fact *apmHiddenFlightModesSub();
    Fact *apmHiddenFlightModesAirship();
    Fact *requireModeChangeConfirmation();

private:
    SettingsFact *_px4HiddenFlightModesMultiRotorFact = nullptr;
    SettingsFact *_px4HiddenFlightModesFixedWingFact = nullptr;
    SettingsFact *_px4HiddenFlightModesVTOLFact = nullptr;
    SettingsFact *_px4HiddenFlightModesRoverBoatFact = nullptr;
    SettingsFact *_px4HiddenFlightModesSubFact = nullptr;
    SettingsFact *_px4HiddenFlightModesAirshipFact = nullptr;
    SettingsFact *_apmHiddenFlightModesMultiRotorFact = nullptr;
    SettingsFact *_apmHiddenFlightModesFixedWingFact = nullptr;
    SettingsFact *_apmHiddenFlightModesVTOLFact = nullptr;
    SettingsFact *_apmHiddenFlightModesRoverBoatFact = nullptr;
    SettingsFact *_apmHiddenFlightModesSubFact = nullptr;
    SettingsFact *_apmHiddenFlightModesAirshipFact = nullptr;
    SettingsFact *_requireModeChangeConfirmationFact = nullptr;
};
