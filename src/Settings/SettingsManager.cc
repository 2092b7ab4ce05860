#include "SettingsManager.h"

#include "AppSettings.h"
#include "MavlinkSettings.h"
#include "UpdateSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(SettingsManagerLog, "Utilities.SettingsManager")

SettingsManager::SettingsManager(QObject *parent)
    : QObject(parent)
{
}

SettingsManager *SettingsManager::instance()
{
    static QPointer<SettingsManager> manager;
    if (!manager) {
        manager = new SettingsManager(QCoreApplication::instance());
    }
    return manager;
}

void SettingsManager::init()
{
    if (_appSettings) {
        return;
    }
    _appSettings = new AppSettings(this);
    _mavlinkSettings = new MavlinkSettings(this);
    _updateSettings = new UpdateSettings(this);
    qCDebug(SettingsManagerLog) << "Settings groups created";
}
