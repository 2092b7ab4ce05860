/*
 * Checks for, downloads and hands over program updates, with a verified policy file deciding what
 * may be installed. A check fetches and accepts the policy, then has the backend read the release
 * feed on a worker thread; the feed's digest must match the policy before an update is offered.
 * The downloaded package is hashed and compared too, then waits as ReadyToApply or, while a
 * vehicle is connected, DeferredBySafetyGate. Handlers drop results that no longer fit _state.
 * Install actions and the critical banner derive from shared flags and are recomputed after those
 * change.
 */
#include "AppUpdateManager.h"

#include "AppUpdate/UpdateVersion.h"
#include "AppUpdate/UpdaterBackend.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Settings/UpdateSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/Platform/ShutdownWatchdog.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(AppUpdateManagerLog, "AppUpdate.AppUpdateManager")

using namespace AppUpdate;

namespace {

constexpr const char *kSettingsGroup = "AppUpdate";
// Written after a successful hand-off to the updater, then read and removed by the next run's
// init() to tell whether the new version is really running.
constexpr const char *kPendingApplyVersion = "pendingApplyVersion";
// Overrides the core plug-in's update address, so a local feed can be tried.
constexpr const char *kFeedUrlVariable = "OBK_UPDATE_FEED_URL";

// Returned by reference so that setUrlSource() can replace it. Its functions may be unset, so
// users test them before the call.
AppUpdateManager::UrlSource &urlSource()
{
    static AppUpdateManager::UrlSource source;
    return source;
}

// Returns the digest as lower-case hex, or an empty string if the file can't be opened or read.
// _downloadFinished() takes the empty string as a mismatch.
QString sha256OfFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

UpdateSettings *updateSettings()
{
    return SettingsManager::instance()->updateSettings();
}

} // namespace

void AppUpdateManager::setUrlSource(UrlSource source)
{
    urlSource() = std::move(source);
}

AppUpdateManager::AppUpdateManager(std::unique_ptr<IUpdaterBackend> backend, QObject *parent)
    : QObject(parent)
    , _backend(std::move(backend))
    , _runningVersion(applicationVersion())
    , _progress(std::make_shared<ProgressCallback>())
{
    (void) connect(&_checkWatcher, &QFutureWatcherBase::finished, this, &AppUpdateManager::_feedCheckFinished);
    (void) connect(&_downloadWatcher, &QFutureWatcherBase::finished, this, &AppUpdateManager::_downloadFinished);
    // Called on the download's thread: the value reaches the manager by a queued call.
    *_progress = [this](int percent) {
        QMetaObject::invokeMethod(this, [this, percent] { _setDownloadProgress(percent); }, Qt::QueuedConnection);
    };
    // Assigned directly, without channelChanged. init() needs it to find the minimum version
    // stored for this channel.
    _channel = _resolveChannel();
    qCDebug(AppUpdateManagerLog) << "channel" << _channel;
}

AppUpdateManager::~AppUpdateManager()
{
    // A download can take minutes: at the program's end it is given up after a bound.
    if (!ShutdownWatchdog::waitForFuture(_checkWatcher, "The update check")
        || !ShutdownWatchdog::waitForFuture(_downloadWatcher, "The update download")) {
        return;
    }
    if (_policyDownload) {
        _policyDownload->disconnect(this);
    }
}

// May be called from any thread: the mutex keeps two callers from making two managers. Returns
// null if there is no application object yet and no manager was made.
AppUpdateManager *AppUpdateManager::instance()
{
    static QMutex mutex;
    static QPointer<AppUpdateManager> manager;
    const QMutexLocker lock(&mutex);
    QCoreApplication *app = QCoreApplication::instance();
    if (!manager && app) {
        manager = new AppUpdateManager(std::make_unique<UpdaterBackend>(), nullptr);
        // The first caller may be on a worker thread, but the manager's queued calls and watchers
        // need the main event loop. Qt moves only objects without a parent, hence the nullptr
        // above; the connection below takes care of deletion instead.
        manager->moveToThread(app->thread());
        AppUpdateManager *made = manager;
        (void) connect(app, &QObject::destroyed, made, [made] { delete made; }, Qt::DirectConnection);
    }
    return manager;
}

AppUpdateManager *AppUpdateManager::create(QQmlEngine *, QJSEngine *)
{
    AppUpdateManager *manager = instance();
    // Without this the QML engine would take ownership of the singleton and delete it along with
    // itself, while C++ code still uses it.
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

// Strips one leading "v", so a build tagged v5.1.0 compares as 5.1.0 with the versions in the
// policy and the feed.
QString AppUpdateManager::applicationVersion()
{
    QString version = QStringLiteral(OBK_APP_VERSION);
    if (version.startsWith(QLatin1Char('v'))) {
        version.remove(0, 1);
    }
    return version;
}

// An address without a scheme gets https in front; an empty one stays empty instead of turning
// into a bare scheme.
QString AppUpdateManager::downloadPageUrl() const
{
    QString url = urlSource().downloadPageUrl ? urlSource().downloadPageUrl() : QString();
    if (!url.isEmpty() && !url.contains(QLatin1String("://"))) {
        url.prepend(QLatin1String("https://"));
    }
    return url;
}

// Later calls do nothing. The outcome of the last apply is signalled from within the first call,
// so whoever wants applyFailed must be connected before it.
void AppUpdateManager::init()
{
    if (_initialised) {
        return;
    }
    _initialised = true;
    _reportPendingApplyOutcome();
    _restoreMinVersionSatisfied();
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // Without a vehicle list nothing is connected, and _computeSafetyGate() then keeps the gate
    // closed.
    if (vehicles && vehicles->vehicles()) {
        (void) connect(vehicles->vehicles(), &QAbstractItemModel::rowsInserted, this,
                       &AppUpdateManager::_vehicleCountChanged);
        (void) connect(vehicles->vehicles(), &QAbstractItemModel::rowsRemoved, this,
                       &AppUpdateManager::_vehicleCountChanged);
    }
    if (UpdateSettings *settings = updateSettings(); settings && settings->allowSilentCritical()) {
        (void) connect(settings->allowSilentCritical(), &Fact::rawValueChanged, this,
                       &AppUpdateManager::_updateCriticalBannerRequired);
    }
    _setSafetyGateOpen(_computeSafetyGate());
    _updateCriticalBannerRequired();
}

bool AppUpdateManager::isUpdaterAvailable() const
{
    return _backend && _backend->isAvailable();
}

// The empty channel leaves the choice to _resolveChannel(), and an older version is not accepted
// as a target.
void AppUpdateManager::checkForUpdates()
{
    _startCheck(QString(), false);
}

void AppUpdateManager::requestChannelSwitch(const QString &channel)
{
    if (channel.isEmpty()) {
        qCWarning(AppUpdateManagerLog) << "Ignoring channel switch to an empty channel";
        return;
    }
    // The override outlives this check: later plain checks resolve to the same channel until
    // cancelDowngrade() clears it.
    _channelOverride = channel;
    _startCheck(channel, true);
}

// Lifts the block but starts nothing: the state stays as it is, and downloadUpdate() has to be
// called afterwards.
void AppUpdateManager::confirmDowngrade()
{
    _setDowngradeConfirmationRequired(false);
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
}

// Forgets the channel switch together with the policy and target it found. Going to Idle also
// makes a policy or feed result still under way be dropped, since those handlers expect Checking.
void AppUpdateManager::cancelDowngrade()
{
    _channelOverride.clear();
    _clearUpdateInfo();
    _setDowngradeConfirmationRequired(false);
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
    _setState(Idle);
}

void AppUpdateManager::_startCheck(const QString &channel, bool allowDowngrade)
{
    // A second check would replace the policy and target that the running operation is compared
    // against at its end. A finished download doesn't block a check: its target is cleared below
    // and must be found again.
    if (_state == Checking || _state == Downloading) {
        qCDebug(AppUpdateManagerLog) << "Update operation already in progress; ignoring request";
        return;
    }
    _clearUpdateInfo();
    _setErrorString(QString());
    _setDowngradeConfirmationRequired(false);
    _setPolicyStale(false);

    _checkChannel = channel;
    _checkAllowDowngrade = allowDowngrade;
    _setChannel(channel.isEmpty() ? _resolveChannel() : channel);
    // Set afresh on each check, so one that was degraded by a failed policy fetch doesn't keep
    // later ones in notify-only mode.
    _setNotifyOnly(!isUpdaterAvailable());
    _setState(Checking);
    _updateInstallActionsAvailable();

    // A fetch still held here belongs to an abandoned check. deleteLater() acts only once control
    // returns to the event loop, so it is disconnected first; otherwise its result could be taken
    // for the new check's.
    if (_policyDownload) {
        _policyDownload->disconnect(this);
        _policyDownload->deleteLater();
        _policyDownload.clear();
    }
    auto *download = new OBKFileDownload(this);
    _policyDownload = download;
    (void) connect(download, &OBKFileDownload::finished, this, &AppUpdateManager::_policyDownloadFinished);
    (void) connect(download, &OBKFileDownload::finished, download, &QObject::deleteLater);
    const QString url = _policyUrl();
    qCDebug(AppUpdateManagerLog) << "Fetching update policy" << url;
    // A fetch that can't start is cleaned up here and ends the check at once, so the state doesn't
    // stay at Checking.
    if (!download->start(url)) {
        const QString error = download->errorString();
        download->deleteLater();
        _policyDownload.clear();
        _degradeToNotifyOnly(QStringLiteral("policy fetch could not start: %1").arg(error));
    }
}

// Second stage of a check. The bytes pass verifyPolicy() and then acceptPolicy() before any field
// is kept; a failure on the way ends in notify-only mode, and the feed is not asked.
void AppUpdateManager::_policyDownloadFinished(bool success, const QString &localPath, const QString &errorMessage)
{
    _policyDownload.clear();
    if (_state != Checking) {
        return;
    }
    if (!success) {
        _degradeToNotifyOnly(QStringLiteral("policy download failed: %1").arg(errorMessage));
        return;
    }
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        _degradeToNotifyOnly(QStringLiteral("policy file could not be read: %1").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Verified against the channel being checked, so the policy is judged for the channel it was
    // fetched from.
    const PolicyVerification verification = verifyPolicy(bytes, _channel);
    if (verification.result != PolicyOk) {
        _degradeToNotifyOnly(QStringLiteral("policy rejected: %1").arg(policyResultName(verification.result)));
        return;
    }
    const PolicyAcceptance acceptance = acceptPolicy(verification.policy, _channel, OBKClock::nowUtc(), _runningVersion);
    if (!acceptance.accepted) {
        // Staleness gets its own flag besides the reason text, so it can be told apart from other
        // refusals. The next check resets it.
        if (acceptance.stale) {
            _setPolicyStale(true);
        }
        _degradeToNotifyOnly(acceptance.reason);
        return;
    }
    // Stored only now that both tests have passed: _hasPolicy is what the download and the
    // hand-off rely on.
    _policy = verification.policy;
    _hasPolicy = true;
    _minVersionSatisfied = acceptance.minVersionSatisfied;
    _minimumVersion = _policy.minVersion;
    emit updateInfoChanged();
    _startFeedCheck();
}

void AppUpdateManager::_startFeedCheck()
{
    if (!_backend) {
        _fail(QStringLiteral("no update backend available"));
        return;
    }
    const QString feedUrl = _feedUrl();
    qCDebug(AppUpdateManagerLog) << "Checking release feed" << feedUrl;
    // The job works on copies of the members it needs, so the main thread may change them
    // meanwhile. The backend itself is not copied; the manager owns it.
    IUpdaterBackend *backend = _backend.get();
    const QString channel = _checkChannel;
    const bool allowDowngrade = _checkAllowDowngrade;
    _checkWatcher.setFuture(QtConcurrent::run(
        [backend, feedUrl, channel, allowDowngrade] { return backend->checkForUpdates(feedUrl, channel, allowDowngrade); }));
}

// Last stage of a check: the feed's answer is held against the policy, and a target is stored only
// if version, file name and digest all agree.
void AppUpdateManager::_feedCheckFinished()
{
    // A result that arrives after the check was abandoned (a downgrade cancelled) is stale.
    if (_state != Checking) {
        return;
    }
    const CheckResult result = _checkWatcher.result();
    switch (result.status) {
    case CheckStatus::NoUpdate:
        qCDebug(AppUpdateManagerLog) << "No update available on" << _channel;
        _setState(UpToDate);
        _updateInstallActionsAvailable();
        _updateCriticalBannerRequired();
        return;
    case CheckStatus::NotInstalled:
        // Not an error state: without a managed install the user can still be told of updates, so
        // this ends in notify-only mode, while a failed feed check ends in Error.
        _degradeToNotifyOnly(QStringLiteral("not an updater-managed install: %1").arg(result.errorString));
        return;
    case CheckStatus::Failed:
        _fail(QStringLiteral("release feed check failed: %1").arg(result.errorString));
        return;
    case CheckStatus::Available:
        break;
    }
    // Policy and feed are separate files and may be seen at different moments. With 5.1.0 in the
    // policy and 5.0.9 in the feed nothing is offered and no error is shown; a later check
    // compares them again.
    if (compareVersions(_policy.version, result.targetVersion) != 0) {
        qCDebug(AppUpdateManagerLog) << "Policy version" << _policy.version << "does not match feed target"
                                     << result.targetVersion << "- treating as CDN propagation lag";
        _setState(UpToDate);
        _updateInstallActionsAvailable();
        _updateCriticalBannerRequired();
        return;
    }
    const QString policyDigest = artifactSha256(_policy, result.fileName);
    // An empty digest means the policy doesn't name this file, which gets its own message instead
    // of a mismatch against nothing.
    if (policyDigest.isEmpty()) {
        _fail(QStringLiteral("signed policy does not list the feed artifact %1").arg(result.fileName));
        return;
    }
    // Hex digests may come in either case, so the case is ignored.
    if (policyDigest.compare(result.sha256, Qt::CaseInsensitive) != 0) {
        _fail(QStringLiteral("SHA-256 mismatch for %1: policy %2, feed %3").arg(result.fileName, policyDigest, result.sha256));
        return;
    }
    _target = Target{result.targetVersion, result.fileName,      result.sha256,      result.size,
                     result.notesMarkdown, result.notesHtml, result.isDowngrade};
    _hasTarget = true;
    // Must be set before the state changes: a listener that reacts to UpdateAvailable by calling
    // downloadUpdate() is then refused until the downgrade is confirmed.
    if (_target.isDowngrade) {
        _setDowngradeConfirmationRequired(true);
    }
    qCDebug(AppUpdateManagerLog) << "Update available:" << _target.version << "critical" << _policy.critical;
    emit updateInfoChanged();
    _setState(UpdateAvailable);
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
    _silentCriticalDownload = false;

    if (_hasPolicy && _policy.critical && _hasTarget && !_notifyOnly && !_downgradeConfirmationRequired
        && _allowSilentCritical()) {
        // Kept until shutdown, where it is passed on as the silent argument of the hand-off. The
        // call below needs the state UpdateAvailable, so this block stands after _setState().
        _silentCriticalDownload = true;
        downloadUpdate();
    }
}

// Callable from outside as well as from the silent path, so it tests everything itself. A call at
// the wrong moment is logged and leaves the state alone; a missing policy, target or backend, or a
// digest mismatch, ends in Error.
void AppUpdateManager::downloadUpdate()
{
    if (_state != UpdateAvailable) {
        qCWarning(AppUpdateManagerLog) << "Download requested with no update available";
        return;
    }
    if (!_hasPolicy || !_hasTarget) {
        _fail(QStringLiteral("refusing to download without a signature-verified policy"));
        return;
    }
    if (_notifyOnly) {
        qCWarning(AppUpdateManagerLog) << "Download requested while in notify-only mode";
        return;
    }
    if (_downgradeConfirmationRequired) {
        qCWarning(AppUpdateManagerLog) << "Download requested before the downgrade was confirmed";
        return;
    }
    if (!_backend) {
        _fail(QStringLiteral("no update backend available"));
        return;
    }
    // Compared again right before the download, against the policy and target held now.
    const QString policyDigest = artifactSha256(_policy, _target.fileName);
    if (policyDigest.compare(_target.sha256, Qt::CaseInsensitive) != 0) {
        _fail(QStringLiteral("SHA-256 mismatch for %1: policy %2, feed %3").arg(_target.fileName, policyDigest, _target.sha256));
        return;
    }
    _setErrorString(QString());
    _setDownloadProgress(0);
    _setState(Downloading);
    _updateInstallActionsAvailable();

    IUpdaterBackend *backend = _backend.get();
    const QString version = _target.version;
    // The job shares ownership of the callback, so the callable exists for as long as the job may
    // report progress.
    const std::shared_ptr<ProgressCallback> progress = _progress;
    _downloadWatcher.setFuture(QtConcurrent::run([backend, version, progress] {
        DownloadResult result = backend->downloadUpdates(version, *progress);
        // The package handed over is hashed here, off the main thread, and checked on return.
        if (result.success) {
            result.packageSha256 = sha256OfFile(result.packagePath);
        }
        return result;
    }));
}

// Accepts the package only if its own digest is the one in the policy. A failure goes through
// _fail(), which drops the target, so a new check is needed before another download.
void AppUpdateManager::_downloadFinished()
{
    if (_state != Downloading) {
        return;
    }
    const DownloadResult result = _downloadWatcher.result();
    if (!result.success) {
        _fail(QStringLiteral("update download failed: %1").arg(result.errorString));
        return;
    }
    // The feed's digest was checked against the policy; the package itself must match too,
    // or a file changed after the feed was written would be installed.
    const QString policyDigest = artifactSha256(_policy, _target.fileName);
    // The empty digest is tested by itself because compare() finds two empty strings equal, and an
    // unreadable package must not pass that way.
    if (result.packageSha256.isEmpty() || policyDigest.compare(result.packageSha256, Qt::CaseInsensitive) != 0) {
        _fail(QStringLiteral("SHA-256 mismatch for %1: policy %2, feed %3")
                  .arg(_target.fileName, policyDigest, result.packageSha256));
        return;
    }
    // Set after the digest matched, whatever the last report from the backend was.
    _setDownloadProgress(100);
    _setState(_safetyGateOpen ? ReadyToApply : DeferredBySafetyGate);
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
}

// Moves a finished download between its two waiting states. If a vehicle connects, ReadyToApply
// becomes DeferredBySafetyGate; when the last one is gone it turns back. Other states are left
// alone, but the banner also depends on the gate and is always recomputed.
void AppUpdateManager::_vehicleCountChanged()
{
    _setSafetyGateOpen(_computeSafetyGate());
    if (_safetyGateOpen && _state == DeferredBySafetyGate) {
        _setState(ReadyToApply);
        _updateInstallActionsAvailable();
    } else if (!_safetyGateOpen && _state == ReadyToApply) {
        _setState(DeferredBySafetyGate);
        _updateInstallActionsAvailable();
    }
    _updateCriticalBannerRequired();
}

// Returns true only if the updater took over the update. With nothing downloaded it returns false
// at once.
bool AppUpdateManager::applyPendingUpdateAtShutdown()
{
    if (_state != ReadyToApply && _state != DeferredBySafetyGate) {
        return false;
    }
    // Computed anew instead of relying on the last row signal, as vehicles may have gone during
    // shutdown. The state may still say deferred here, which applyPendingUpdateOnExit() accepts.
    _setSafetyGateOpen(_computeSafetyGate());
    if (_safetyGateOpen) {
        return applyPendingUpdateOnExit(_silentCriticalDownload, false);
    }
    qCDebug(AppUpdateManagerLog) << "Update apply deferred: vehicle still connected at shutdown";
    _setState(DeferredBySafetyGate);
    _updateInstallActionsAvailable();
    return false;
}

// Asks the backend to install the target after this process has exited. It doesn't consult the
// safety gate; the shutdown path above does so before calling.
bool AppUpdateManager::applyPendingUpdateOnExit(bool silent, bool restart)
{
    if (_state != ReadyToApply && _state != DeferredBySafetyGate) {
        qCWarning(AppUpdateManagerLog) << "Apply requested with no downloaded update";
        return false;
    }
    if (!_hasPolicy || !_hasTarget || !_backend) {
        qCWarning(AppUpdateManagerLog) << "Apply requested without a verified target";
        return false;
    }
    QString error;
    if (!_backend->waitExitThenApplyUpdates(_target.version, silent, restart, &error)) {
        qCWarning(AppUpdateManagerLog) << "Update hand-off failed:" << error;
        return false;
    }
    // Recorded after the hand-off succeeded. Written earlier, a refused hand-off would be reported
    // as a failed installation at the next start.
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QLatin1String(kPendingApplyVersion), _target.version);
    return true;
}

void AppUpdateManager::_reportPendingApplyOutcome()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    const QString pending = settings.value(QLatin1String(kPendingApplyVersion)).toString();
    // Removed before the comparison, so an outcome is reported once and not at each start.
    settings.remove(QLatin1String(kPendingApplyVersion));
    if (pending.isEmpty()) {
        return;
    }
    // With 5.1.0 pending and 5.1.0 running, a log line is enough. With 5.0.4 running, the
    // installation didn't take effect: the failed version is kept for display and applyFailed
    // carries both versions.
    if (compareVersions(pending, _runningVersion) == 0) {
        qCDebug(AppUpdateManagerLog) << "Update to" << pending << "applied successfully";
        return;
    }
    qCWarning(AppUpdateManagerLog) << "Update apply failed: expected version" << pending << "but running"
                                   << _runningVersion;
    if (_applyFailedVersion != pending) {
        _applyFailedVersion = pending;
        emit applyFailedVersionChanged(pending);
    }
    emit applyFailed(pending, _runningVersion);
}

// Ends a check whose policy can't be used. The state becomes UpToDate, not Error, with the reason
// in the error string; clearing _hasPolicy and _hasTarget turns off installing and the critical
// banner.
void AppUpdateManager::_degradeToNotifyOnly(const QString &reason)
{
    qCWarning(AppUpdateManagerLog) << "Update check degraded to notify-only:" << reason;
    _hasPolicy = false;
    _hasTarget = false;
    _setNotifyOnly(true);
    // Recomputed before the signals below, so their listeners don't see install actions for a
    // policy that was just dropped.
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
    _setErrorString(reason);
    emit updateInfoChanged();
    _setState(UpToDate);
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
}

// Ends an operation in Error. Unlike the degraded case it keeps the policy and the notify-only
// flag; dropping the target is enough to block installing. Error doesn't hinder a new check.
void AppUpdateManager::_fail(const QString &reason)
{
    qCWarning(AppUpdateManagerLog) << "Update check failed:" << reason;
    _hasTarget = false;
    _setErrorString(reason);
    emit updateInfoChanged();
    _setState(Error);
    _updateInstallActionsAvailable();
    _updateCriticalBannerRequired();
}

// A requested switch comes first, then the setting, then stable; the result is linux-stable or
// linux-dev unless an override is set.
QString AppUpdateManager::_resolveChannel() const
{
    if (!_channelOverride.isEmpty()) {
        return _channelOverride;
    }
    QString suffix = QStringLiteral("-stable");
    if (UpdateSettings *settings = updateSettings(); settings && settings->updateChannel()) {
        const Fact *fact = settings->updateChannel();
        // The setting counts only if it differs from its default, so an untouched setting gives
        // stable whatever the default is.
        if (fact->rawValue() != fact->rawDefaultValue() && fact->rawValue().toInt() == UpdateSettings::Dev) {
            suffix = QStringLiteral("-dev");
        }
    }
    // Packages are per platform: a Linux build must never fetch another platform's.
    return QStringLiteral("linux") + suffix;
}

// The environment variable wins over the registered source, which is asked only if the variable is
// empty or unset.
QString AppUpdateManager::_updateBaseUrl() const
{
    QString base = qEnvironmentVariable(kFeedUrlVariable);
    if (base.isEmpty() && urlSource().updateFeedUrl) {
        base = urlSource().updateFeedUrl();
    }
    // The callers add their own slash, so a base ending in one or more slashes would otherwise
    // give a doubled slash in the path.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base;
}

QString AppUpdateManager::_policyUrl() const
{
    // For linux-stable the path after the base is /linux-stable/policy.linux-stable.json.
    return _updateBaseUrl() + QLatin1Char('/') + _channel + QStringLiteral("/policy.") + _channel
           + QStringLiteral(".json");
}

QString AppUpdateManager::_feedUrl() const
{
    return _updateBaseUrl() + QLatin1Char('/') + _channel;
}

// Forgets the policy, the target and the silent mark. The minimum version and whether it is met
// stay, as they hold until another policy is accepted. Install actions are not recomputed here, so
// callers do that themselves.
void AppUpdateManager::_clearUpdateInfo()
{
    _policy = UpdatePolicy();
    _hasPolicy = false;
    _target = Target();
    _hasTarget = false;
    _silentCriticalDownload = false;
    _setDownloadProgress(0);
    emit updateInfoChanged();
    _updateCriticalBannerRequired();
}

// Brings back the minimum version stored for the current channel, so it is known before the first
// check has finished. Nothing stored leaves the members as they are.
void AppUpdateManager::_restoreMinVersionSatisfied()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    const QString minimum = settings.value(_channel + QStringLiteral("/lastAcceptedMinVersion")).toString();
    if (minimum.isEmpty()) {
        return;
    }
    const bool satisfied = satisfiesMinVersion(minimum, _runningVersion);
    const bool changed = satisfied != _minVersionSatisfied || minimum != _minimumVersion;
    _minVersionSatisfied = satisfied;
    _minimumVersion = minimum;
    if (changed) {
        emit updateInfoChanged();
    }
}

// Installing needs a policy and a target, and neither notify-only mode nor an unconfirmed
// downgrade. Call it after changing any of these four flags, since nothing else keeps the result
// current.
void AppUpdateManager::_updateInstallActionsAvailable()
{
    const bool available = _hasPolicy && _hasTarget && !_notifyOnly && !_downgradeConfirmationRequired;
    if (available != _installActionsAvailable) {
        _installActionsAvailable = available;
        emit installActionsAvailableChanged(available);
    }
}

void AppUpdateManager::_updateCriticalBannerRequired()
{
    // The banner is for a critical update that can't go in unattended. With silent updates
    // allowed, no vehicle and no other block it stays hidden; once a vehicle connects the gate
    // closes and it appears.
    const bool required = _hasPolicy && _policy.critical && _hasTarget
                          && (_notifyOnly || _downgradeConfirmationRequired || !_allowSilentCritical()
                              || !_safetyGateOpen);
    if (required != _criticalBannerRequired) {
        _criticalBannerRequired = required;
        emit criticalBannerRequiredChanged(required);
    }
}

bool AppUpdateManager::_computeSafetyGate() const
{
    const MultiVehicleManager *manager = MultiVehicleManager::instance();
    const QmlObjectListModel *vehicles = manager ? manager->vehicles() : nullptr;
    // A missing manager or list counts as closed: the gate opens only when the vehicle count is
    // known to be zero.
    return vehicles && vehicles->count() == 0;
}

bool AppUpdateManager::_allowSilentCritical() const
{
    UpdateSettings *settings = updateSettings();
    // Without the settings object or the setting, silent critical updates are allowed; only an
    // existing setting can turn them off.
    return !settings || !settings->allowSilentCritical() || settings->allowSilentCritical()->rawValue().toBool();
}

// Stores the state before signalling, so a slot that reads it back or calls into the manager sees
// the new one. The setters below work alike, and an unchanged value gives no signal.
void AppUpdateManager::_setState(State state)
{
    if (state != _state) {
        _state = state;
        emit stateChanged(state);
    }
}

void AppUpdateManager::_setErrorString(const QString &errorString)
{
    if (errorString != _errorString) {
        _errorString = errorString;
        emit errorStringChanged(errorString);
    }
}

void AppUpdateManager::_setNotifyOnly(bool notifyOnly)
{
    if (notifyOnly != _notifyOnly) {
        _notifyOnly = notifyOnly;
        emit notifyOnlyChanged(notifyOnly);
    }
}

void AppUpdateManager::_setPolicyStale(bool stale)
{
    if (stale != _policyStale) {
        _policyStale = stale;
        emit policyStaleChanged(stale);
    }
}

void AppUpdateManager::_setSafetyGateOpen(bool open)
{
    if (open != _safetyGateOpen) {
        _safetyGateOpen = open;
        emit safetyGateOpenChanged(open);
    }
}

void AppUpdateManager::_setDowngradeConfirmationRequired(bool required)
{
    if (required != _downgradeConfirmationRequired) {
        _downgradeConfirmationRequired = required;
        emit downgradeConfirmationRequiredChanged(required);
    }
}

// Runs on the manager's thread; reports from the download job get here by a queued call, so
// repeated percentages end here without a signal.
void AppUpdateManager::_setDownloadProgress(int percent)
{
    if (percent != _downloadProgress) {
        _downloadProgress = percent;
        emit downloadProgressChanged(percent);
    }
}

void AppUpdateManager::_setChannel(const QString &channel)
{
    if (channel != _channel) {
        _channel = channel;
        emit channelChanged(channel);
    }
}

static void obkRegisterAppUpdateManagerQmlType()
{
    qmlRegisterSingletonType<AppUpdateManager>("OBK", 1, 0, "AppUpdateManager", &AppUpdateManager::create);
}
// Runs the registration when the application object is created, before a QML engine made after it
// can import the type. The manager itself is made when create() or instance() is first called.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAppUpdateManagerQmlType)
