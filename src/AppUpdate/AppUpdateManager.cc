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

void AppUpdateManager::setState(State state)
{
    if (state != _state) {
        _state = state;
        emit stateChanged(state);
    }
}

void AppUpdateManager::setErrorString(const QString &errorString)
{
    if (errorString != _errorString) {
        _errorString = errorString;
        emit errorStringChanged(errorString);
    }
}

void AppUpdateManager::setCriticalUpdate(bool criticalUpdate)
{
    if (criticalUpdate != _criticalUpdate) {
        _criticalUpdate = criticalUpdate;
        emit updateInfoChanged();
    }
}

void AppUpdateManager::setMinimumVersion(const QString &minimumVersion, bool satisfied)
{
    if (minimumVersion != _minimumVersion || satisfied != _minVersionSatisfied) {
        _minimumVersion = minimumVersion;
        _minVersionSatisfied = satisfied;
        emit updateInfoChanged();
    }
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
