/*
 * Hands out the one fact of the log viewer's charts, stored in the "LogViewer" section under the
 * key "xAxisShowLocalTime".
 */
#include "LogViewerSettings.h"

#include "FactSystem/SettingsFact.h"

LogViewerSettings::LogViewerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("LogViewer"), QStringLiteral("LogViewer"), parent)
{
}

LogViewerSettings::~LogViewerSettings() = default;

Fact *LogViewerSettings::xAxisShowLocalTime()
{
    return _settingsFact(_xAxisShowLocalTimeFact, QStringLiteral("xAxisShowLocalTime"));
}
