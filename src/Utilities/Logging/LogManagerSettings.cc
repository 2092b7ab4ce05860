/*
 * Hands out the log settings as Fact pointers: each accessor passes its own member and the key's
 * name to _settingsFact. The names are plain strings, so the compiler does not notice one that
 * differs from the settings group's key.
 */
#include "LogManagerSettings.h"

#include "FactSystem/SettingsFact.h"

LogManagerSettings::LogManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("LogManager"), QStringLiteral("LogManager"), parent)
{
}

LogManagerSettings::~LogManagerSettings() = default;

Fact *LogManagerSettings::diskLoggingEnabled()
{
    return _settingsFact(_diskLoggingEnabledFact, QStringLiteral("diskLoggingEnabled"));
}

Fact *LogManagerSettings::diskLoggingMaxFileSizeMB()
{
    return _settingsFact(_diskLoggingMaxFileSizeMBFact, QStringLiteral("diskLoggingMaxFileSizeMB"));
}

Fact *LogManagerSettings::diskLoggingMaxBackupFiles()
{
    return _settingsFact(_diskLoggingMaxBackupFilesFact, QStringLiteral("diskLoggingMaxBackupFiles"));
}

Fact *LogManagerSettings::saveFormat()
{
    return _settingsFact(_saveFormatFact, QStringLiteral("saveFormat"));
}
