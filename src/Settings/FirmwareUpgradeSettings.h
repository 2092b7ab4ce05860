#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The choices the firmware upgrade page remembers between runs.
class FirmwareUpgradeSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *defaultFirmwareType READ defaultFirmwareType CONSTANT)
    Q_PROPERTY(Fact *apmChibiOS READ apmChibiOS CONSTANT)
    Q_PROPERTY(Fact *apmVehicleType READ apmVehicleType CONSTANT)

public:
    explicit FirmwareUpgradeSettings(QObject *parent = nullptr);
    ~FirmwareUpgradeSettings() override;

    Fact *defaultFirmwareType();
    Fact *apmChibiOS();
    Fact *apmVehicleType();

private:
    SettingsFact *_defaultFirmwareTypeFact = nullptr;
    SettingsFact *_apmChibiOSFact = nullptr;
    SettingsFact *_apmVehicleTypeFact = nullptr;
};
