/*
 * Declares the group of joystick choices that are shared by all devices, as two facts that QML
 * reads through constant properties.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// Which joystick is active and which vehicles take joystick input.
class JoystickManagerSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *activeJoystickName READ activeJoystickName CONSTANT)
    Q_PROPERTY(Fact *joystickEnabledVehiclesIds READ joystickEnabledVehiclesIds CONSTANT)

public:
    explicit JoystickManagerSettings(QObject *parent = nullptr);
    ~JoystickManagerSettings() override;

    Fact *activeJoystickName();
    Fact *joystickEnabledVehiclesIds();

private:
    // Null until the matching accessor passes it to _settingsFact, so code in this class should go
    // through the accessor.
    SettingsFact *_activeJoystickNameFact = nullptr;
    SettingsFact *_joystickEnabledVehiclesIdsFact = nullptr;
};
