/*
 * Supplies the two action file settings and, on construction, deals with what the earlier scheme
 * left behind. Old Fly View keys are removed and reported, while an old joystick file is only
 * reported.
 */
#include "MavlinkActionsSettings.h"

#include "FactSystem/SettingsFact.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>

MavlinkActionsSettings::MavlinkActionsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("MavlinkActions"), QStringLiteral("MavlinkActions"), parent)
{
    _retireOldCustomActions();
}

void MavlinkActionsSettings::_retireOldCustomActions()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("FlyView"));
    const QString enabledKey = QStringLiteral("enableCustomActions");
    const QString definitionsKey = QStringLiteral("customActionsDefinitions");
    // One key is enough to trigger this, and removing an absent key does nothing. As both are gone
    // afterwards, this message appears once, unlike the one for the joystick file.
    if (settings.contains(enabledKey) || settings.contains(definitionsKey)) {
        settings.remove(enabledKey);
        settings.remove(definitionsKey);
        showAppMessage(tr("Support for Fly View custom actions has changed. The location of the files has changed. "
                          "You will need to setup up your settings again from Fly View Settings."));
    }
    // Closes the "FlyView" group, which prefixes the key names used above.
    settings.endGroup();

    // The old file is left in place: the message repeats until the user deletes it.
    const QString oldJoystickFile = QStringLiteral("JoystickMavCommands.json");
    // The name has no folder, so it is looked up in the process's current working directory. The
    // file's contents are not read.
    if (QFile::exists(oldJoystickFile)) {
        showAppMessage(tr("Support for Joystick custom actions has changed. The format and location of the files has "
                          "changed. New setting is available from Fly View Settings. File format is documented in "
                          "user guide. Delete the %1 file to disable this warning")
                           .arg(oldJoystickFile));
    }
}

MavlinkActionsSettings::~MavlinkActionsSettings() = default;

Fact *MavlinkActionsSettings::flyViewActionsFile()
{
    return _settingsFact(_flyViewActionsFileFact, QStringLiteral("flyViewActionsFile"));
}

Fact *MavlinkActionsSettings::joystickActionsFile()
{
    return _settingsFact(_joystickActionsFileFact, QStringLiteral("joystickActionsFile"));
}
