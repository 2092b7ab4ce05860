#pragma once

#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "FactSystem/Fact.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSettings>

// Settings tests run against the real INI file under the test's private HOME.
namespace SettingsTestHelpers {

inline void useIniSettingsFile()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
    QCoreApplication::setApplicationName(QStringLiteral("OBKSettingsTest"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// The manager lives as long as the application object; announcing the
// application's end drops it the way the program's exit does.
inline void dropSettingsManager()
{
    QCoreApplication *app = QCoreApplication::instance();
    emit app->destroyed(app);
}

// A manager that starts from scratch on the same INI file, as a new run would.
inline SettingsManager *restartSettingsManager()
{
    dropSettingsManager();
    SettingsManager *manager = SettingsManager::instance();
    manager->init();
    return manager;
}

inline void clearSettingsFile()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

// Points the save directory at a folder, so the next start reads its "Settings" folder.
inline void setSavePath(const QString &path)
{
    QDir().mkpath(path);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(path);
}

} // namespace SettingsTestHelpers
