#include "AppUpdateManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(AppUpdateManagerLog, "AppUpdate.AppUpdateManager")

AppUpdateManager::AppUpdateManager(QObject *parent)
    : QObject(parent)
{
}

AppUpdateManager *AppUpdateManager::instance()
{
    static QPointer<AppUpdateManager> manager;
    if (!manager) {
        manager = new AppUpdateManager(QCoreApplication::instance());
    }
    return manager;
}

void AppUpdateManager::init()
{
}

void AppUpdateManager::checkForUpdates()
{
}

bool AppUpdateManager::applyPendingUpdateAtShutdown()
{
    return false;
}
