#pragma once

#include <QtCore/QObject>

class QJSEngine;
class QQmlEngine;

// Minimal stand-in for start-up order: the update service's set-up, the start
// check and the hand-off of a downloaded update at shut-down. Without an updater
// it reports itself up to date and offers no install actions. The setters feed
// the banner and dialog states until the update service itself arrives.
class AppUpdateManager : public QObject
{
    Q_OBJECT

    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY updateInfoChanged)
    Q_PROPERTY(QString channel READ channel NOTIFY stateChanged)
    Q_PROPERTY(bool criticalUpdate READ criticalUpdate NOTIFY updateInfoChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY updateInfoChanged)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY stateChanged)
    Q_PROPERTY(bool installActionsAvailable READ installActionsAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool downgradeConfirmationRequired READ downgradeConfirmationRequired NOTIFY stateChanged)
    Q_PROPERTY(bool notifyOnly READ notifyOnly NOTIFY stateChanged)
    Q_PROPERTY(QString downloadPageUrl READ downloadPageUrl NOTIFY stateChanged)
    Q_PROPERTY(bool minVersionSatisfied READ minVersionSatisfied NOTIFY updateInfoChanged)
    // The oldest supported version that minVersionSatisfied was measured against.
    Q_PROPERTY(QString minimumVersion READ minimumVersion NOTIFY updateInfoChanged)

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

    State state() const { return _state; }
    QString errorString() const { return _errorString; }
    QString availableVersion() const { return {}; }
    QString channel() const { return {}; }
    bool criticalUpdate() const { return _criticalUpdate; }
    QString releaseNotes() const { return {}; }
    int downloadProgress() const { return 0; }
    bool installActionsAvailable() const { return false; }
    bool downgradeConfirmationRequired() const { return false; }
    bool notifyOnly() const { return false; }
    QString downloadPageUrl() const { return {}; }
    bool minVersionSatisfied() const { return _minVersionSatisfied; }
    QString minimumVersion() const { return _minimumVersion; }

    void setState(State state);
    void setErrorString(const QString &errorString);
    void setCriticalUpdate(bool criticalUpdate);
    void setMinimumVersion(const QString &minimumVersion, bool satisfied);

signals:
    void stateChanged(AppUpdateManager::State state);
    void updateInfoChanged();
    void errorStringChanged(const QString &errorString);

private:
    explicit AppUpdateManager(QObject *parent);

    State _state = UpToDate;
    QString _errorString;
    bool _criticalUpdate = false;
    bool _minVersionSatisfied = true;
    QString _minimumVersion;
};
