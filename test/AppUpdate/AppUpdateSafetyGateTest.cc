/*
 * Takes one critical release from the check to the hand-over at exit, while a scripted vehicle
 * joins and leaves over UDP. The case writes a signed policy and a package into a temporary feed
 * folder, gives the manager a scripted back end, and follows its state between
 * DeferredBySafetyGate and ReadyToApply. The signing key and the feed address from initTestCase
 * have to be in place before the manager checks for updates.
 */
#include "common/OBKTestMain.h"

#include "AppUpdate/AppUpdateManager.h"
#include "FactSystem/Fact.h"
#include "FakeUpdaterBackend.h"
#include "PolicySigner.h"
#include "Settings/SettingsManager.h"
#include "Settings/UpdateSettings.h"
#include "Vehicle/VehicleCommsFixture.h"
#include "common/AppUpdateManagerTestAccess.h"
#include "common/ScriptedVehicle.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// A downloaded update is never handed over while a vehicle is connected: the
// scripted vehicle connects and goes while a critical release waits.
class AppUpdateSafetyGateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void criticalReleaseWaitsForTheVehicle();

private:
    bool connectVehicle();

    QTemporaryDir _feed;
    std::unique_ptr<PolicySigner> _signer;
    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
};

void AppUpdateSafetyGateTest::initTestCase()
{
    SettingsManager::instance()->init();
    // The case calls only checkForUpdates and never asks for the download, so the critical release
    // has to be allowed to go on by itself.
    SettingsManager::instance()->updateSettings()->allowSilentCritical()->setRawValue(true);
    // Removing the group name drops all keys below it, so a pendingApplyVersion left by an earlier
    // run cannot upset the check made in the case.
    QSettings().remove(QStringLiteral("AppUpdate"));
    _signer = std::make_unique<PolicySigner>();
    QVERIFY2(_signer->isValid(), "openssl could not make an Ed25519 key");
    AppUpdateManager::setUrlSource({.updateFeedUrl = [this] { return _feed.path(); }, .downloadPageUrl = {}});
    _fixture = std::make_unique<VehicleCommsFixture>();
}

void AppUpdateSafetyGateTest::cleanupTestCase()
{
    _fixture.reset();
    _peer.reset();
}

// The link comes first because the peer needs the port that udpLink reports back. Stops with false
// at the first step that fails. The case calls it twice, and each call makes a new link and a new
// peer.
bool AppUpdateSafetyGateTest::connectVehicle()
{
    quint16 port = 0;
    if (!_fixture->udpLink(QStringLiteral("UDP Link"), false, &port)) {
        return false;
    }
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    if (!_peer->start({{"heartbeatMs", 100}, {"target", QJsonObject{{"port", port}}}}, &error)) {
        qWarning() << error;
        return false;
    }
    return _fixture->waitForVehicle(1) != nullptr;
}

void AppUpdateSafetyGateTest::criticalReleaseWaitsForTheVehicle()
{
    const QByteArray package("the 1.1.0 tree");
    // Computed from the same bytes that go into the package file, then used in both the policy and
    // the back end's offer, so that all three agree.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    QJsonObject policy = PolicySigner::payload("linux-stable", "1.1.0",
                                               QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
    // The stock payload is not critical and names another file with a filler digest, so both
    // members are replaced before signing.
    policy["critical"] = true;
    policy["artifacts"] = QJsonArray{QJsonObject{{"name", "orbisk-1.1.0.tar.gz"}, {"sha256", digest}}};
    QVERIFY(QDir(_feed.path()).mkpath("linux-stable"));
    QFile policyFile(_feed.filePath("linux-stable/policy.linux-stable.json"));
    QVERIFY(policyFile.open(QIODevice::WriteOnly));
    policyFile.write(_signer->envelope(QJsonDocument(policy).toJson(QJsonDocument::Compact)));
    policyFile.close();
    QFile packageFile(_feed.filePath("orbisk-1.1.0.tar.gz"));
    QVERIFY(packageFile.open(QIODevice::WriteOnly));
    packageFile.write(package);
    packageFile.close();

    // The back end keeps only a pointer to this script. Declared before the manager, it is
    // destroyed after it.
    FakeUpdaterBackend::Script script =
        FakeUpdaterBackend::Script::offering("1.1.0", "orbisk-1.1.0.tar.gz", digest, packageFile.fileName());
    auto backend = std::make_unique<FakeUpdaterBackend>(&script);
    // Ownership moves to the manager below; this pointer stays usable for reading the call log
    // while the manager lives.
    FakeUpdaterBackend *calls = backend.get();
    auto manager = AppUpdateManagerTestAccess::make(std::move(backend), "1.0.0");

    QVERIFY(connectVehicle());
    manager->init();
    QVERIFY(!manager->safetyGateOpen());
    // Downloaded by itself while the vehicle is connected, then held.
    manager->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::DeferredBySafetyGate, 10000);
    QVERIFY(manager->criticalBannerRequired());
    // The refusal has to leave no trace: no apply call in the log and no version saved for a later
    // start.
    QVERIFY(!manager->applyPendingUpdateAtShutdown());
    QVERIFY(!calls->calls().constLast().startsWith("apply"));
    QVERIFY(!QSettings().contains("AppUpdate/pendingApplyVersion"));

    // No second check is made here: losing the vehicle is enough to release the update already
    // downloaded.
    _fixture->dropAllLinks();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::ReadyToApply, 10000);
    QVERIFY(manager->safetyGateOpen());
    QVERIFY(!manager->criticalBannerRequired());

    // A vehicle that connects again holds it once more.
    _peer.reset();
    QVERIFY(connectVehicle());
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::DeferredBySafetyGate, 10000);
    QVERIFY(manager->criticalBannerRequired());
    _fixture->dropAllLinks();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::ReadyToApply, 10000);
    QVERIFY(manager->applyPendingUpdateAtShutdown());
    // The accepted hand-over is the last call in the log, silent and without a restart.
    QCOMPARE(calls->calls().constLast(), "apply 1.1.0 silent=1 restart=0");
}

OBK_REGISTER_TEST(AppUpdateSafetyGateTest);
#include "AppUpdateSafetyGateTest.moc"
