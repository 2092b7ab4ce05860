#pragma once

#include "AppUpdate/AppUpdateManager.h"

#include <memory>

// For tests only: a manager over a substitute back end, and the state the
// update banner and dialog show, set without running a check.
class AppUpdateManagerTestAccess
{
public:
    static std::unique_ptr<AppUpdateManager> make(std::unique_ptr<AppUpdate::IUpdaterBackend> backend,
                                                  const QString &runningVersion)
    {
        std::unique_ptr<AppUpdateManager> manager(new AppUpdateManager(std::move(backend), nullptr));
        manager->_runningVersion = runningVersion;
        return manager;
    }

    // Puts a substitute in place of the back end of a manager that has nothing running.
    static void setBackend(AppUpdateManager *manager, std::unique_ptr<AppUpdate::IUpdaterBackend> backend)
    {
        manager->_backend = std::move(backend);
    }

    struct Shown
    {
        AppUpdateManager::State state = AppUpdateManager::UpToDate;
        bool criticalUpdate = false;
        bool criticalBannerRequired = false;
        bool minVersionSatisfied = true;
        QString minimumVersion = {};
        QString errorString = {};
    };

    static void show(AppUpdateManager *manager, const Shown &shown)
    {
        manager->_setState(shown.state);
        manager->_hasPolicy = shown.criticalUpdate;
        manager->_policy.critical = shown.criticalUpdate;
        manager->_minVersionSatisfied = shown.minVersionSatisfied;
        manager->_minimumVersion = shown.minimumVersion;
        emit manager->updateInfoChanged();
        if (manager->_criticalBannerRequired != shown.criticalBannerRequired) {
            manager->_criticalBannerRequired = shown.criticalBannerRequired;
            emit manager->criticalBannerRequiredChanged(shown.criticalBannerRequired);
        }
        manager->_setErrorString(shown.errorString);
    }
};
