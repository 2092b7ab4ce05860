#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The files of custom MAVLink actions for the Fly View and for joysticks, named
// relative to the save directory's "MavlinkActions" folder. Construction cleans
// up the settings of the older custom-actions scheme and tells the user.
class MavlinkActionsSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *flyViewActionsFile READ flyViewActionsFile CONSTANT)
    Q_PROPERTY(Fact *joystickActionsFile READ joystickActionsFile CONSTANT)

public:
    explicit MavlinkActionsSettings(QObject *parent = nullptr);
    ~MavlinkActionsSettings() override;

    Fact *flyViewActionsFile();
    Fact *joystickActionsFile();

private:
    void _retireOldCustomActions();

    SettingsFact *_flyViewActionsFileFact = nullptr;
    SettingsFact *_joystickActionsFileFact = nullptr;
};
