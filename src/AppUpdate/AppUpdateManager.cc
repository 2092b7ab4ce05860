#include "AppUpdateManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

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

AppUpdateManager *AppUpdateManager::create(QQmlEngine *, QJSEngine *)
{
    AppUpdateManager *manager = instance();
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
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

static void obkRegisterAppUpdateManagerQmlType()
{
    qmlRegisterSingletonType<AppUpdateManager>("OBK", 1, 0, "AppUpdateManager", &AppUpdateManager::create);
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAppUpdateManagerQmlType)
