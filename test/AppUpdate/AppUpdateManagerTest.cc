/*
 * Runs AppUpdateManager with a fake back end and checks its states, messages, back end calls and
 * saved settings. Policies are really signed and read from a temporary feed folder, while the
 * feed's answers and the download result come from a script that each test fills in. The order is
 * the same in most tests: init resets settings, feed folder and script, the test writes its policy
 * and script, makeManager builds and initialises the manager, and a check is started. Checks and
 * downloads finish later, so tests wait for a state instead of reading it at once. Settings
 * outlive a manager within one test, which lets a second manager play the next start of the
 * program.
 */
#include "common/OBKTestMain.h"

#include "AppUpdate/AppUpdateManager.h"
#include "FactSystem/Fact.h"
#include "FakeUpdaterBackend.h"
#include "PolicySigner.h"
#include "Settings/SettingsManager.h"
#include "Settings/UpdateSettings.h"
#include "common/AppUpdateManagerTestAccess.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace AppUpdate;

using namespace UpdateTestData;

namespace {

// Must stay equal to the name that payload and offer build for version 1.1.0, since policy, feed
// and error messages refer to the package by name.
const QString kPackage = QStringLiteral("orbisk-1.1.0.tar.gz");
// Stands in for the package of every version: payload lists its digest whatever the version. A
// test makes a mismatch by claiming another digest or by writing other bytes to the package file.
const QByteArray kPackageBytes("the 1.1.0 tree");
// An upper limit only; each wait ends as soon as the state is reached.
constexpr int kWaitMs = 10000;

} // namespace

// The update service over a substitute back end: the policy it fetches from a
// feed folder decides what the feed may offer, download and hand over.
class AppUpdateManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkOutcomes_data();
    void checkOutcomes();
    void downloadThenHandOverAtExit();
    void changedPackageIsNotHandedOver();
    void minimumVersion_data();
    void minimumVersion();
    void criticalRelease_data();
    void criticalRelease();
    void outcomeOfTheLastHandOver_data();
    void outcomeOfTheLastHandOver();
    void downgradeNeedsConfirmation();
    void channelFromTheSetting_data();
    void channelFromTheSetting();
    void downloadPageUrl_data();
    void downloadPageUrl();

private:
    void writePolicy(const QString &channel, const QJsonObject &payload);
    QJsonObject payload(const QString &channel, const QString &version, bool critical = false) const;
    void makeManager(const QString &runningVersion = QStringLiteral("1.0.0"));
    CheckResult offer(const QString &version, const QString &digest) const;
    void writePackage(const QByteArray &bytes);

    std::unique_ptr<PolicySigner> _signer;
    // Replaced for each test row. The URL source registered in initTestCase reads the pointer at
    // each call, so it follows the new folder.
    std::unique_ptr<QTemporaryDir> _feed;
    // Each fake back end is given the address of this object, so init resets it in place, and it
    // must outlive the managers.
    FakeUpdaterBackend::Script _script;
    // Borrowed: the manager owns the back end, and this pointer is valid only as long as that
    // manager lives. It stays null in outcomeOfTheLastHandOver, which builds its managers itself.
    FakeUpdaterBackend *_backend = nullptr;
    std::unique_ptr<AppUpdateManager> _manager;
    // Read by the URL source at call time; empty means that no download page is configured.
    QString _downloadPage;
};

void AppUpdateManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    _signer = std::make_unique<PolicySigner>();
    QVERIFY2(_signer->isValid(), "openssl could not make an Ed25519 key");
    // Registered once for all tests, as both functions read members when called. The doubled slash
    // at the end is there to be removed: checkOutcomes expects the back end to be asked at the
    // folder's path followed by /linux-stable with a single slash.
    AppUpdateManager::setUrlSource({.updateFeedUrl = [this] { return _feed->path() + QStringLiteral("//"); },
                                    .downloadPageUrl = [this] { return _downloadPage; }});
}

void AppUpdateManagerTest::init()
{
    // Drops a pending version and the minimum remembered from an accepted policy; either would
    // change how the next manager starts.
    QSettings().remove(QStringLiteral("AppUpdate"));
    UpdateSettings *settings = SettingsManager::instance()->updateSettings();
    // Settings are shared by the whole process, so tests that change the channel or the silent
    // installs rely on these two lines to put them back. Raw value 0 is the stable channel.
    settings->updateChannel()->setRawValue(0);
    settings->allowSilentCritical()->setRawValue(true);
    _feed = std::make_unique<QTemporaryDir>();
    _script = FakeUpdaterBackend::Script();
    // By default the download succeeds and names a file in the feed folder, but that file exists
    // only after a test calls writePackage.
    _script.download.success = true;
    _script.download.packagePath = _feed->filePath(kPackage);
    _downloadPage.clear();
}

void AppUpdateManagerTest::cleanup()
{
    // The manager goes before the next init replaces the feed folder and resets the script it
    // works with. The borrowed pointer is cleared with it.
    _manager.reset();
    _backend = nullptr;
}

// Builds a manager that believes it is runningVersion and initialises it. Policy, script and
// settings that matter at start must be in place before the call.
void AppUpdateManagerTest::makeManager(const QString &runningVersion)
{
    auto backend = std::make_unique<FakeUpdaterBackend>(&_script);
    // Taken before the move, which leaves the unique_ptr empty.
    _backend = backend.get();
    _manager = AppUpdateManagerTestAccess::make(std::move(backend), runningVersion);
    _manager->init();
}

QJsonObject AppUpdateManagerTest::payload(const QString &channel, const QString &version, bool critical) const
{
    QJsonObject payload = PolicySigner::payload(channel, version, QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate));
    payload["critical"] = critical;
    payload["artifacts"] = QJsonArray{QJsonObject{{"name", "orbisk-" + version + ".tar.gz"}, {"sha256", sha256(kPackageBytes)}}};
    return payload;
}

// Signs the payload and stores it where the channel's policy is looked up, such as
// linux-stable/policy.linux-stable.json. The channel argument decides only the place; the payload
// may name another channel, which the "dev" row of checkOutcomes uses.
void AppUpdateManagerTest::writePolicy(const QString &channel, const QJsonObject &payload)
{
    QDir(_feed->path()).mkpath(channel);
    QFile file(_feed->filePath(QStringLiteral("%1/policy.%1.json").arg(channel)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(_signer->envelope(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
}

// The answer of a feed that has the version. The digest is the feed's claim and may differ from
// the policy's; the size is always that of kPackageBytes, and isDowngrade is left for the test to
// set.
CheckResult AppUpdateManagerTest::offer(const QString &version, const QString &digest) const
{
    CheckResult result;
    result.status = CheckStatus::Available;
    result.targetVersion = version;
    result.fileName = "orbisk-" + version + ".tar.gz";
    result.sha256 = digest;
    result.size = quint64(kPackageBytes.size());
    return result;
}

// Puts the bytes where the script says the download was stored, so they are what the manager finds
// when it verifies the package.
void AppUpdateManagerTest::writePackage(const QByteArray &bytes)
{
    QFile file(_script.download.packagePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void AppUpdateManagerTest::checkOutcomes_data()
{
    // Inputs come first, then what is expected. The feed and state columns hold enum values as
    // int. The error column is the beginning of the message, and an empty one demands an empty
    // message.
    QTest::addColumn<bool>("managed");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<int>("feed");
    QTest::addColumn<QString>("feedVersion");
    QTest::addColumn<QString>("feedDigest");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("notifyOnly");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("availableVersion");

    const QString digest = sha256(kPackageBytes);
    const int available = int(CheckStatus::Available);
    QTest::newRow("offer matches the policy") << true << "good" << available << "1.1.0" << digest
                                              << int(AppUpdateManager::UpdateAvailable) << false << "" << "1.1.0";
    QTest::newRow("digest differs in letter case only")
        << true << "good" << available << "1.1.0" << digest.toUpper() << int(AppUpdateManager::UpdateAvailable) << false
        << "" << "1.1.0";
    // Without a managed installation the result is still UpToDate, with notifyOnly set and the
    // reason in the error text.
    QTest::newRow("not a managed installation")
        << false << "good" << int(CheckStatus::NotInstalled) << "" << "" << int(AppUpdateManager::UpToDate) << true
        << "not an updater-managed install: /tmp/x is not part of a managed installation" << "";
    QTest::newRow("policy one version ahead of the feed")
        << true << "1.2.0" << available << "1.1.0" << digest << int(AppUpdateManager::UpToDate) << false << "" << "";
    QTest::newRow("feed has nothing") << true << "good" << int(CheckStatus::NoUpdate) << "" << ""
                                      << int(AppUpdateManager::UpToDate) << false << "" << "";
    // In this row and the next three the policy itself is refused. That is not an Error state: the
    // manager ends UpToDate with notifyOnly set, even though the feed has a matching offer ready.
    QTest::newRow("policy missing") << true << "missing" << available << "1.1.0" << digest
                                    << int(AppUpdateManager::UpToDate) << true << "policy download failed: " << "";
    QTest::newRow("policy tampered with") << true << "tampered" << available << "1.1.0" << digest
                                          << int(AppUpdateManager::UpToDate) << true
                                          << "policy rejected: bad-signature" << "";
    QTest::newRow("policy of another channel") << true << "dev" << available << "1.1.0" << digest
                                               << int(AppUpdateManager::UpToDate) << true
                                               << "policy rejected: channel-mismatch" << "";
    QTest::newRow("policy too old") << true << "stale" << available << "1.1.0" << digest
                                    << int(AppUpdateManager::UpToDate) << true << "policy published " << "";
    // From here on the policy is accepted and the trouble lies in the feed or its artifact, which
    // ends in Error with notifyOnly unset.
    QTest::newRow("feed check failed") << true << "good" << int(CheckStatus::Failed) << "" << ""
                                       << int(AppUpdateManager::Error) << false << "release feed check failed: offline"
                                       << "";
    QTest::newRow("artifact not in the policy")
        << true << "unlisted" << available << "1.1.0" << digest << int(AppUpdateManager::Error) << false
        << "signed policy does not list the feed artifact orbisk-1.1.0.tar.gz" << "";
    // Both digests are well formed and the file name is listed, so the difference between them is
    // the sole reason to refuse the offer.
    QTest::newRow("feed digest differs from the policy")
        << true << "good" << available << "1.1.0" << sha256("other") << int(AppUpdateManager::Error) << false
        << QStringLiteral("SHA-256 mismatch for orbisk-1.1.0.tar.gz: policy %1, feed %2").arg(digest, sha256("other"))
        << "";
}

void AppUpdateManagerTest::checkOutcomes()
{
    QFETCH(bool, managed);
    QFETCH(QString, policy);
    QFETCH(int, feed);
    QFETCH(QString, feedVersion);
    QFETCH(QString, feedDigest);
    QFETCH(int, state);
    QFETCH(bool, notifyOnly);
    QFETCH(QString, error);
    QFETCH(QString, availableVersion);

    QJsonObject good = payload(kStable, "1.1.0");
    // The "missing" row matches no branch, so no policy file is written and the fetch fails.
    if (policy == "good") {
        writePolicy(kStable, good);
    } else if (policy == "1.2.0") {
        writePolicy(kStable, payload(kStable, "1.2.0"));
    } else if (policy == "dev") {
        // Stored at the stable channel's address and properly signed, but naming the dev channel,
        // so the channel in the payload is what gets it refused.
        writePolicy(kStable, payload(kDev, "1.1.0"));
    } else if (policy == "stale") {
        // 31 days is past the age that the manager accepts; the field is changed before signing,
        // so the signature still holds.
        good["published_at"] = QDateTime::currentDateTimeUtc().addDays(-31).toString(Qt::ISODate);
        writePolicy(kStable, good);
    } else if (policy == "unlisted") {
        good["artifacts"] = QJsonArray();
        writePolicy(kStable, good);
    } else if (policy == "tampered") {
        // Signs a good policy first and then alters the payload inside the envelope, leaving the
        // signature as it was. "Fixes." and "Fixed." have the same length and the JSON stays
        // valid, so only the signature can tell. The row depends on the payload containing
        // "Fixes.".
        writePolicy(kStable, good);
        QFile file(_feed->filePath(QStringLiteral("linux-stable/policy.linux-stable.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject envelope = QJsonDocument::fromJson(file.readAll()).object();
        // The same QFile is opened again for writing below, and opening fails while it is still
        // open.
        file.close();
        QByteArray bytes = QByteArray::fromBase64(envelope["payload"].toString().toLatin1());
        bytes.replace("Fixes.", "Fixed.");
        envelope["payload"] = QString::fromLatin1(bytes.toBase64());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(envelope).toJson());
    }
    _script.available = managed;
    _script.check = offer(feedVersion, feedDigest);
    // offer sets Available; the row's own status replaces it, so rows without an offer go through
    // the same code.
    _script.check.status = CheckStatus(feed);
    if (feed == int(CheckStatus::NotInstalled)) {
        _script.check.errorString = "/tmp/x is not part of a managed installation";
    } else if (feed == int(CheckStatus::Failed)) {
        _script.check.errorString = "offline";
    }
    makeManager();
    // Starting the manager must not begin a check by itself.
    QCOMPARE(_manager->state(), AppUpdateManager::Idle);

    // Attached before the check, so that the count at the end covers the change to Checking and
    // the change to the final state, and nothing else.
    QSignalSpy states(_manager.get(), &AppUpdateManager::stateChanged);
    _manager->checkForUpdates();
    QCOMPARE(_manager->state(), AppUpdateManager::Checking);
    QTRY_COMPARE_WITH_TIMEOUT(int(_manager->state()), state, kWaitMs);
    QCOMPARE(_manager->notifyOnly(), notifyOnly);
    // Compared by prefix, because some messages end in details that vary from run to run.
    QVERIFY2(error.isEmpty() ? _manager->errorString().isEmpty() : _manager->errorString().startsWith(error),
             qPrintable(_manager->errorString()));
    QCOMPARE(_manager->availableVersion(), availableVersion);
    // Installing may be offered in UpdateAvailable and in none of the other outcomes.
    QCOMPARE(_manager->installActionsAvailable(), state == AppUpdateManager::UpdateAvailable);
    QCOMPARE(_manager->policyStale(), policy == "stale");
    QCOMPARE(_manager->channel(), kStable);
    // A verified policy's notes are shown even when the feed lags behind it.
    if (policy == "1.2.0") {
        QCOMPARE(_manager->releaseNotes(), "Fixes.");
    }
    // The feed is asked only after a policy was accepted, and only at the channel's address.
    const bool feedAsked = !_backend->calls().isEmpty();
    // A missing policy in a managed installation gives notifyOnly 1 and managed 1, so no call is
    // expected. The unmanaged row has notifyOnly 1 but managed 0, so there the back end is asked
    // and supplies the reason.
    QCOMPARE(feedAsked, !notifyOnly || !managed);
    if (feedAsked) {
        // The two spaces enclose an empty channel argument: an ordinary check names no channel,
        // while a requested switch does, as downgradeNeedsConfirmation shows.
        QCOMPARE(_backend->calls().constFirst(), QStringLiteral("check %1/linux-stable  0").arg(_feed->path()));
    }
    QCOMPARE(states.count(), 2);
}

// Follows an ordinary update from check to hand-over. Each step has to wait for the one before it,
// as the download needs an offer and the hand-over needs a verified package.
void AppUpdateManagerTest::downloadThenHandOverAtExit()
{
    writePolicy(kStable, payload(kStable, "1.1.0"));
    writePackage(kPackageBytes);
    _script.check = offer("1.1.0", sha256(kPackageBytes));
    makeManager();
    // With nothing downloaded there is nothing to hand over, and the call says so by returning
    // false.
    QVERIFY(!_manager->applyPendingUpdateAtShutdown());
    _manager->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::UpdateAvailable, kWaitMs);
    QVERIFY(!_manager->criticalBannerRequired());

    QSignalSpy progress(_manager.get(), &AppUpdateManager::downloadProgressChanged);
    _manager->downloadUpdate();
    QCOMPARE(_manager->state(), AppUpdateManager::Downloading);
    // A second check while downloading is ignored.
    _manager->checkForUpdates();
    QCOMPARE(_manager->state(), AppUpdateManager::Downloading);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::ReadyToApply, kWaitMs);
    QCOMPARE(_manager->downloadProgress(), 100);
    QVERIFY(progress.count() >= 1);
    // The last progress signal must report 100 as well, so that a listener ends on the same value
    // as the property.
    QCOMPARE(progress.constLast().at(0).toInt(), 100);

    QVERIFY(_manager->applyPendingUpdateAtShutdown());
    // An ordinary update is applied neither silently nor with a restart when the program is
    // shutting down.
    QCOMPARE(_backend->calls().constLast(), "apply 1.1.0 silent=0 restart=0");
    QSettings settings;
    // Remembered for the next start, which compares it with the version then running;
    // outcomeOfTheLastHandOver covers that half.
    QCOMPARE(settings.value("AppUpdate/pendingApplyVersion").toString(), "1.1.0");
}

void AppUpdateManagerTest::changedPackageIsNotHandedOver()
{
    // The feed's claim matches the policy, but the file downloaded is another.
    writePolicy(kStable, payload(kStable, "1.1.0"));
    // The check still succeeds, since it compares only claims; the mismatch appears when the
    // downloaded file is hashed.
    writePackage("a different tree");
    _script.check = offer("1.1.0", sha256(kPackageBytes));
    makeManager();
    _manager->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::UpdateAvailable, kWaitMs);
    _manager->downloadUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::Error, kWaitMs);
    // "feed" here is followed by the digest of the file on disk, not by the claim in the feed,
    // which equals the policy's.
    QCOMPARE(_manager->errorString(), QStringLiteral("SHA-256 mismatch for %1: policy %2, feed %3")
                                          .arg(kPackage, sha256(kPackageBytes), sha256("a different tree")));
    // Both ways of handing over must refuse after the failure, with no apply call and no pending
    // version saved. A saved one would make the next start report a failed update that was never
    // attempted.
    QVERIFY(!_manager->applyPendingUpdateAtShutdown());
    QVERIFY(!_manager->applyPendingUpdateOnExit(false, false));
    QVERIFY(!_backend->calls().constLast().startsWith("apply"));
    QVERIFY(!QSettings().contains("AppUpdate/pendingApplyVersion"));
}

void AppUpdateManagerTest::minimumVersion_data()
{
    // The running version is 1.0.0, so the rows lie just above, on and below the limit; an equal
    // version satisfies it.
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<bool>("satisfied");

    QTest::newRow("above the running version") << "1.0.1" << false;
    QTest::newRow("the running version") << "1.0.0" << true;
    QTest::newRow("below it") << "0.9.9" << true;
}

// The policy's minimum against the running version, on the check and again on the next start,
// before any check, from what the last accepted policy asked.
void AppUpdateManagerTest::minimumVersion()
{
    QFETCH(QString, minimum);
    QFETCH(bool, satisfied);

    QJsonObject policy = payload(kStable, "1.1.0");
    policy["min_version"] = minimum;
    writePolicy(kStable, policy);
    _script.check = offer("1.1.0", sha256(kPackageBytes));
    makeManager();
    // No policy has been accepted yet and init cleared the settings, so there is no minimum to
    // fall short of.
    QVERIFY(_manager->minVersionSatisfied());
    _manager->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::UpdateAvailable, kWaitMs);
    QCOMPARE(_manager->minimumVersion(), minimum);
    QCOMPARE(_manager->minVersionSatisfied(), satisfied);

    // The second manager stands for the next start. It makes no check, so its minimum can come
    // only from what the first one saved.
    _manager.reset();
    makeManager();
    QCOMPARE(_manager->minimumVersion(), minimum);
    QCOMPARE(_manager->minVersionSatisfied(), satisfied);
}

void AppUpdateManagerTest::criticalRelease_data()
{
    QTest::addColumn<bool>("allowSilent");
    QTest::newRow("installed without asking") << true;
    QTest::newRow("waiting for the operator") << false;
}

// With silent installs allowed, a critical release goes from the check to ReadyToApply without a
// call to downloadUpdate. Otherwise it stops at UpdateAvailable and asks for the banner.
void AppUpdateManagerTest::criticalRelease()
{
    QFETCH(bool, allowSilent);

    SettingsManager::instance()->updateSettings()->allowSilentCritical()->setRawValue(allowSilent);
    writePolicy(kStable, payload(kStable, "1.1.0", true));
    // Needed by the silent row, where the manager downloads and verifies the package on its own.
    writePackage(kPackageBytes);
    _script.check = offer("1.1.0", sha256(kPackageBytes));
    makeManager();
    _manager->checkForUpdates();
    if (allowSilent) {
        QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::ReadyToApply, kWaitMs);
        QVERIFY(_manager->criticalUpdate());
        QVERIFY(!_manager->criticalBannerRequired());
        QVERIFY(_manager->applyPendingUpdateAtShutdown());
        // silent=1 sets this hand-over apart from the ordinary one in downloadThenHandOverAtExit.
        QCOMPARE(_backend->calls().constLast(), "apply 1.1.0 silent=1 restart=0");
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::UpdateAvailable, kWaitMs);
    QVERIFY(_manager->criticalBannerRequired());
    // Allowing silent installs clears the banner at once but starts nothing.
    QSignalSpy banner(_manager.get(), &AppUpdateManager::criticalBannerRequiredChanged);
    SettingsManager::instance()->updateSettings()->allowSilentCritical()->setRawValue(true);
    QCOMPARE(banner.count(), 1);
    QVERIFY(!_manager->criticalBannerRequired());
    QCOMPARE(_manager->state(), AppUpdateManager::UpdateAvailable);
    // The one call is the check made earlier, so the changed setting led to no further work in the
    // back end.
    QCOMPARE(_backend->calls().size(), 1);
}

void AppUpdateManagerTest::outcomeOfTheLastHandOver_data()
{
    // The pending version is what an earlier run handed over. The manager started here runs as
    // 1.0.0, so a pending 1.0.0 means success and a pending 1.1.0 means that the switch did not
    // happen.
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("failed");
    QTest::newRow("nothing handed over") << "" << false;
    QTest::newRow("the new version runs") << "1.0.0" << false;
    QTest::newRow("the old version still runs") << "1.1.0" << true;
}

void AppUpdateManagerTest::outcomeOfTheLastHandOver()
{
    QFETCH(QString, pending);
    QFETCH(bool, failed);

    if (!pending.isEmpty()) {
        QSettings().setValue("AppUpdate/pendingApplyVersion", pending);
    }
    auto backend = std::make_unique<FakeUpdaterBackend>(&_script);
    // Built without makeManager, because the failure is announced during init and the spy has to
    // be attached between construction and init.
    _manager = AppUpdateManagerTestAccess::make(std::move(backend), "1.0.0");
    QSignalSpy applyFailed(_manager.get(), &AppUpdateManager::applyFailed);
    _manager->init();
    // The second call must not announce the failure again; the count below stays at one.
    _manager->init();
    QCOMPARE(applyFailed.count(), failed ? 1 : 0);
    if (failed) {
        // The arguments are the version that was wanted, then the one that runs.
        QCOMPARE(applyFailed.at(0), QVariantList({"1.1.0", "1.0.0"}));
    }
    QCOMPARE(_manager->applyFailedVersion(), failed ? pending : QString());
    // The entry is removed whether the update succeeded or not, which is why the manager made
    // below has nothing to report.
    QVERIFY(!QSettings().contains("AppUpdate/pendingApplyVersion"));

    // Reported once: the next start has nothing to say.
    _manager = AppUpdateManagerTestAccess::make(std::make_unique<FakeUpdaterBackend>(&_script), "1.0.0");
    QSignalSpy again(_manager.get(), &AppUpdateManager::applyFailed);
    _manager->init();
    QCOMPARE(again.count(), 0);
}

void AppUpdateManagerTest::downgradeNeedsConfirmation()
{
    writePolicy(kDev, payload(kDev, "0.9.0"));
    // Needed for the last part of the test, where the check goes back to the stable channel and
    // must find a policy there.
    writePolicy(kStable, payload(kStable, "1.0.0"));
    _script.check = offer("0.9.0", sha256(kPackageBytes));
    // The script has to say this itself; offer does not compare 0.9.0 with the running 1.0.0.
    _script.check.isDowngrade = true;
    makeManager();

    // An empty channel name is ignored: the state stays Idle and no check begins.
    _manager->requestChannelSwitch(QString());
    QCOMPARE(_manager->state(), AppUpdateManager::Idle);
    _manager->requestChannelSwitch(kDev);
    QCOMPARE(_manager->channel(), kDev);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::UpdateAvailable, kWaitMs);
    // A requested switch passes the channel by name and ends in 1, where an ordinary check passes
    // an empty name and 0.
    QCOMPARE(_backend->calls().constLast(), QStringLiteral("check %1/linux-dev linux-dev 1").arg(_feed->path()));
    QVERIFY(_manager->downgradeConfirmationRequired());
    QVERIFY(!_manager->installActionsAvailable());
    // Until the downgrade is confirmed the request to download does nothing, not even change the
    // state.
    _manager->downloadUpdate();
    QCOMPARE(_manager->state(), AppUpdateManager::UpdateAvailable);

    // Confirming only unlocks the install actions. Cancelling afterwards still discards the offer
    // and returns to Idle.
    _manager->confirmDowngrade();
    QVERIFY(_manager->installActionsAvailable());
    _manager->cancelDowngrade();
    QCOMPARE(_manager->state(), AppUpdateManager::Idle);
    QVERIFY(!_manager->downgradeConfirmationRequired());
    QVERIFY(_manager->availableVersion().isEmpty());

    // Later checks follow the setting's channel again.
    _script.check.status = CheckStatus::NoUpdate;
    _manager->checkForUpdates();
    QCOMPARE(_manager->channel(), kStable);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->state(), AppUpdateManager::UpToDate, kWaitMs);
    QCOMPARE(_backend->calls().constLast(), QStringLiteral("check %1/linux-stable  0").arg(_feed->path()));
}

void AppUpdateManagerTest::channelFromTheSetting_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("channel");
    QTest::newRow("stable") << 0 << kStable;
    QTest::newRow("dev") << 1 << kDev;
}

void AppUpdateManagerTest::channelFromTheSetting()
{
    QFETCH(int, setting);
    QFETCH(QString, channel);

    // Set before the manager is made, so the channel is right from the start and not only after a
    // check.
    SettingsManager::instance()->updateSettings()->updateChannel()->setRawValue(setting);
    makeManager();
    QCOMPARE(_manager->channel(), channel);
}

void AppUpdateManagerTest::downloadPageUrl_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("shown");
    // A missing scheme is filled in with https, but an address that names http keeps it. An empty
    // address stays empty instead of turning into a bare scheme.
    QTest::newRow("without a scheme") << "example.org/get" << "https://example.org/get";
    QTest::newRow("with a scheme") << "http://example.org/get" << "http://example.org/get";
    QTest::newRow("none") << "" << "";
}

void AppUpdateManagerTest::downloadPageUrl()
{
    QFETCH(QString, configured);
    QFETCH(QString, shown);

    _downloadPage = configured;
    makeManager();
    QCOMPARE(_manager->downloadPageUrl(), shown);
}

OBK_REGISTER_TEST(AppUpdateManagerTest);
#include "AppUpdateManagerTest.moc"
