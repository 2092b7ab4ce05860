#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: the update service's set-up, the start
// check and the hand-off of a downloaded update at shut-down.
class AppUpdateManager : public QObject
{
    Q_OBJECT

public:
    static AppUpdateManager *instance();

    void init();
    bool isUpdaterAvailable() const { return false; }
    void checkForUpdates();
    bool applyPendingUpdateAtShutdown();

private:
    explicit AppUpdateManager(QObject *parent);
};
