/*
 * Drives updates from policy fetch to hand-over and shows the progress to QML as properties. A
 * check takes the policy in as a file, then uses the backend for the feed check and the download,
 * whose results arrive through two future watchers. Most getters only return stored fields, so a
 * change reaches QML bindings only when the matching signal is emitted. Policy data and feed data
 * stay in separate fields, each with a flag for its presence.
 */
#pragma once

#include "AppUpdate/UpdatePolicy.h"
#include "AppUpdate/IUpdaterBackend.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

class OBKFileDownload;
class QJSEngine;
class QQmlEngine;

// The application's update service: fetches the channel's signed policy,
// trusts the release feed only where the policy confirms its version and
// package digest, downloads when asked (or by itself for a critical release),
// and hands the package to the updater at exit only while no vehicle is
// connected. Whatever it cannot vouch for leaves it notify-only.
class AppUpdateManager : public QObject
{
    Q_OBJECT

    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(bool notifyOnly READ notifyOnly NOTIFY notifyOnlyChanged)
    Q_PROPERTY(bool installActionsAvailable READ installActionsAvailable NOTIFY installActionsAvailableChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY updateInfoChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY updateInfoChanged)
    Q_PROPERTY(bool criticalUpdate READ criticalUpdate NOTIFY updateInfoChanged)
    Q_PROPERTY(bool minVersionSatisfied READ minVersionSatisfied NOTIFY updateInfoChanged)
    // The minimum that minVersionSatisfied was measured against.
    Q_PROPERTY(QString minimumVersion READ minimumVersion NOTIFY updateInfoChanged)
    Q_PROPERTY(bool policyStale READ policyStale NOTIFY policyStaleChanged)
    Q_PROPERTY(bool safetyGateOpen READ safetyGateOpen NOTIFY safetyGateOpenChanged)
    Q_PROPERTY(bool criticalBannerRequired READ criticalBannerRequired NOTIFY criticalBannerRequiredChanged)
    Q_PROPERTY(QString applyFailedVersion READ applyFailedVersion NOTIFY applyFailedVersionChanged)
    Q_PROPERTY(bool downgradeConfirmationRequired READ downgradeConfirmationRequired NOTIFY
                   downgradeConfirmationRequiredChanged)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString downloadPageUrl READ downloadPageUrl CONSTANT)

public:
    enum State { Idle, Checking, UpToDate, UpdateAvailable, Downloading, ReadyToApply, DeferredBySafetyGate, Error };
    Q_ENUM(State)

    // The core plug-in's addresses, installed by the application layer.
    struct UrlSource
    {
        std::function<QString()> updateFeedUrl;
        std::function<QString()> downloadPageUrl;
    };
    // Call this before QML first reads downloadPageUrl. That property is CONSTANT, so a binding
    // that has read it gets no signal when the source changes later.
    static void setUrlSource(UrlSource source);

    // Made on first use from any thread; goes with the application object.
    static AppUpdateManager *instance();
    // The QML singleton is this same instance.
    static AppUpdateManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    ~AppUpdateManager() override;

    void init();
    bool isUpdaterAvailable() const;
    bool applyPendingUpdateAtShutdown();
    bool applyPendingUpdateOnExit(bool silent, bool restart);

    State state() const { return _state; }
    QString channel() const { return _channel; }
    bool notifyOnly() const { return _notifyOnly; }
    bool installActionsAvailable() const { return _installActionsAvailable; }
    // Comes from the feed's target, not from the policy, and does not look at _hasTarget. An
    // outdated target must therefore be emptied as well as flagged absent.
    QString availableVersion() const { return _target.version; }
    // The notes shown are the policy's signed text, not the Markdown or HTML notes that came with
    // the feed.
    QString releaseNotes() const { return _policy.notes; }
    bool criticalUpdate() const { return _hasPolicy && _policy.critical; }
    bool minVersionSatisfied() const { return _minVersionSatisfied; }
    QString minimumVersion() const { return _minimumVersion; }
    bool policyStale() const { return _policyStale; }
    bool safetyGateOpen() const { return _safetyGateOpen; }
    bool criticalBannerRequired() const { return _criticalBannerRequired; }
    QString applyFailedVersion() const { return _applyFailedVersion; }
    bool downgradeConfirmationRequired() const { return _downgradeConfirmationRequired; }
    int downloadProgress() const { return _downloadProgress; }
    QString errorString() const { return _errorString; }
    QString downloadPageUrl() const;

    // The version this build reports, without a leading "v".
    static QString applicationVersion();

public slots:
    void checkForUpdates();
    void requestChannelSwitch(const QString &channel);
    void confirmDowngrade();
    void cancelDowngrade();
    void downloadUpdate();

signals:
    void stateChanged(AppUpdateManager::State state);
    void channelChanged(const QString &channel);
    void notifyOnlyChanged(bool notifyOnly);
    void installActionsAvailableChanged(bool available);
    // Notifies for five properties fed by different fields: _target, _policy with _hasPolicy,
    // _minVersionSatisfied and _minimumVersion. Emit it once they agree with each other, because
    // bindings re-read them.
    void updateInfoChanged();
    void policyStaleChanged(bool stale);
    void safetyGateOpenChanged(bool open);
    void criticalBannerRequiredChanged(bool required);
    void applyFailedVersionChanged(const QString &version);
    void downgradeConfirmationRequiredChanged(bool required);
    void downloadProgressChanged(int percent);
    void errorStringChanged(const QString &errorString);
    void applyFailed(const QString &expectedVersion, const QString &actualVersion);

private slots:
    // The policy arrives as a file at localPath. Its bytes count for nothing until verifyPolicy
    // and then acceptPolicy have passed them; a successful download alone says nothing about who
    // signed them.
    void _policyDownloadFinished(bool success, const QString &localPath, const QString &errorMessage);
    // Carries no arguments, so the outcome has to be read from _checkWatcher. QFutureWatcher
    // signals in its own thread, which keeps the pool thread away from the members.
    void _feedCheckFinished();
    void _downloadFinished();
    void _vehicleCountChanged();

private:
    friend class AppUpdateManagerTestAccess;

    struct Target
    {
        QString version;
        // The key into the policy: artifactSha256 looks this name up, and the digest found there
        // is what sha256 below is measured against.
        QString fileName;
        QString sha256;
        quint64 size = 0;
        QString notesMarkdown;
        QString notesHtml;
        bool isDowngrade = false;
    };

    // Private, so ordinary code goes through instance(). The backend is passed in and owned here,
    // which lets the friend class build a manager around a substitute.
    AppUpdateManager(std::unique_ptr<AppUpdate::IUpdaterBackend> backend, QObject *parent);

    // Both arguments must outlive the call, hence _checkChannel and _checkAllowDowngrade: the
    // policy download finishes later and _startFeedCheck takes no arguments.
    void _startCheck(const QString &channel, bool allowDowngrade);
    void _startFeedCheck();
    void _degradeToNotifyOnly(const QString &reason);
    void _fail(const QString &reason);
    void _reportPendingApplyOutcome();
    QString _resolveChannel() const;
    QString _updateBaseUrl() const;
    QString _policyUrl() const;
    QString _feedUrl() const;
    void _clearUpdateInfo();
    void _restoreMinVersionSatisfied();
    void _updateInstallActionsAvailable();
    void _updateCriticalBannerRequired();

    bool _computeSafetyGate() const;
    bool _allowSilentCritical() const;
    bool _digestMatchesPolicy(QString *policyDigest) const;
    void _setState(State state);
    void _setErrorString(const QString &errorString);
    void _setNotifyOnly(bool notifyOnly);
    void _setPolicyStale(bool stale);
    void _setSafetyGateOpen(bool open);
    void _setDowngradeConfirmationRequired(bool required);
    void _setDownloadProgress(int percent);
    void _setChannel(const QString &channel);

    std::unique_ptr<AppUpdate::IUpdaterBackend> _backend;
    QString _runningVersion;

    State _state = Idle;
    QString _channel;
    bool _notifyOnly = true;
    bool _installActionsAvailable = false;
    bool _minVersionSatisfied = true;
    QString _minimumVersion;
    bool _policyStale = false;
    bool _safetyGateOpen = true;
    bool _criticalBannerRequired = false;
    QString _applyFailedVersion;
    bool _downgradeConfirmationRequired = false;
    int _downloadProgress = 0;
    QString _errorString;

    AppUpdate::UpdatePolicy _policy;
    // Needed because a default UpdatePolicy is a valid object: its critical is false, which would
    // otherwise look like a policy saying so.
    bool _hasPolicy = false;
    Target _target;
    bool _hasTarget = false;
    QString _channelOverride;
    QString _checkChannel;
    bool _checkAllowDowngrade = false;
    // Does not own the download; it turns null by itself once that object is deleted, so check it
    // before use.
    QPointer<OBKFileDownload> _policyDownload;
    QFutureWatcher<AppUpdate::CheckResult> _checkWatcher;
    QFutureWatcher<AppUpdate::DownloadResult> _downloadWatcher;
    // Shared ownership lets a running download hold the callback while the manager drops or
    // replaces its own reference.
    std::shared_ptr<AppUpdate::ProgressCallback> _progress;
    bool _silentCriticalDownload = false;
    bool _initialised = false;
};
