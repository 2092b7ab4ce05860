#pragma once

#include <QtCore/QObject>

class QJSEngine;
class QQmlEngine;

// Minimal stand-in for start-up order: the update service's set-up, the start
// check and the hand-off of a downloaded update at shut-down. Without an updater
// it reports itself up to date and offers no install actions.
class AppUpdateManager : public QObject
{
    Q_OBJECT

    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY stateChanged)
    Q_PROPERTY(QString channel READ channel NOTIFY stateChanged)
    Q_PROPERTY(bool criticalUpdate READ criticalUpdate NOTIFY stateChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY stateChanged)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY stateChanged)
    Q_PROPERTY(bool installActionsAvailable READ installActionsAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool downgradeConfirmationRequired READ downgradeConfirmationRequired NOTIFY stateChanged)
    Q_PROPERTY(bool notifyOnly READ notifyOnly NOTIFY stateChanged)
    Q_PROPERTY(QString downloadPageUrl READ downloadPageUrl NOTIFY stateChanged)
    Q_PROPERTY(bool minVersionSatisfied READ minVersionSatisfied NOTIFY stateChanged)

public:
    enum State { Checking, UpToDate, UpdateAvailable, Downloading, ReadyToApply, DeferredBySafetyGate, Error };
    Q_ENUM(State)

    static AppUpdateManager *instance();
    static AppUpdateManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    void init();
    bool isUpdaterAvailable() const { return false; }
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void downloadUpdate() {}
    Q_INVOKABLE void confirmDowngrade() {}
    Q_INVOKABLE void cancelDowngrade() {}
    bool applyPendingUpdateAtShutdown();

    State state() const { return UpToDate; }
    QString errorString() const { return {}; }
    QString availableVersion() const { return {}; }
    QString channel() const { return {}; }
    bool criticalUpdate() const { return false; }
    QString releaseNotes() const { return {}; }
    int downloadProgress() const { return 0; }
    bool installActionsAvailable() const { return false; }
    bool downgradeConfirmationRequired() const { return false; }
    bool notifyOnly() const { return false; }
    QString downloadPageUrl() const { return {}; }
    bool minVersionSatisfied() const { return true; }

signals:
    void stateChanged();
    void errorStringChanged();

private:
    explicit AppUpdateManager(QObject *parent);
};
