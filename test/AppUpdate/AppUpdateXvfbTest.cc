#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "AppUpdate/AppUpdateManager.h"
#include "AppUpdate/UpdaterBackend.h"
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
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The update service in the program's main window: the banner of a critical
// update held while a vehicle is connected, and the Updates page of a copy
// that may only point to the download page.
class AppUpdateXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    AppUpdateXvfbTest() : MainWindowVehicleTest(envFlag, "AppUpdateXvfbTest", "app-update") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void criticalBannerWhileDeferred();
    void downloadPageWhenNotifyOnly();

private:
    static constexpr const char *envFlag = "OBK_APP_UPDATE_ON_DISPLAY";
    // A signed policy for 1.1.0 in a feed folder, which becomes the update address.
    bool publishPolicy(bool critical, const QString &digest);

    std::unique_ptr<PolicySigner> _signer;
    std::unique_ptr<QTemporaryDir> _feed;
};

void AppUpdateXvfbTest::initTestCase()
{
    prepareProcess();
}

void AppUpdateXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
    QSettings().remove(QStringLiteral("AppUpdate"));
    _signer = std::make_unique<PolicySigner>();
    _feed = std::make_unique<QTemporaryDir>();
}

void AppUpdateXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
    qunsetenv("OBK_UPDATE_FEED_URL");
    // The signer withdraws the key it trusts when it goes: gone here, not after the next case's
    // signer has put its own key in place.
    _signer.reset();
    _feed.reset();
}

bool AppUpdateXvfbTest::publishPolicy(bool critical, const QString &digest)
{
    QJsonObject policy = PolicySigner::payload("linux-stable", "1.1.0",
                                               QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
    policy["critical"] = critical;
    policy["notes"] = "Keeps the link alive on a lossy radio.";
    policy["artifacts"] = QJsonArray{QJsonObject{{"name", "orbisk-1.1.0.tar.gz"}, {"sha256", digest}}};
    QFile file(_feed->filePath("linux-stable/policy.linux-stable.json"));
    if (!_signer->isValid() || !QDir(_feed->path()).mkpath("linux-stable") || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(_signer->envelope(QJsonDocument(policy).toJson(QJsonDocument::Compact)));
    // The program's own option for trying a local feed.
    qputenv("OBK_UPDATE_FEED_URL", QFile::encodeName(_feed->path()));
    return true;
}

void AppUpdateXvfbTest::criticalBannerWhileDeferred()
{
    if (!onDisplay()) {
        return;
    }
    const QByteArray package("the 1.1.0 tree");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    QVERIFY(publishPolicy(true, digest));
    QFile packageFile(_feed->filePath("orbisk-1.1.0.tar.gz"));
    QVERIFY(packageFile.open(QIODevice::WriteOnly));
    packageFile.write(package);
    packageFile.close();

    // The installation is managed in this case only through the substitute back end.
    FakeUpdaterBackend::Script script =
        FakeUpdaterBackend::Script::offering("1.1.0", "orbisk-1.1.0.tar.gz", digest, packageFile.fileName());
    AppUpdateManager *manager = AppUpdateManager::instance();
    AppUpdateManagerTestAccess::setBackend(manager, std::make_unique<FakeUpdaterBackend>(&script));
    SettingsManager::instance()->updateSettings()->allowSilentCritical()->setRawValue(true);

    QVERIFY(openWindow());
    QVERIFY(startVehicle({{"heartbeatMs", 250}}));
    manager->init();
    QVERIFY(!manager->safetyGateOpen());
    manager->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::DeferredBySafetyGate, kWaitMs);
    QVERIFY(manager->criticalBannerRequired());

    QVERIFY(shown(QStringLiteral("appUpdateBanner")));
    QCOMPARE(find(QStringLiteral("appUpdateBannerHeading"))->property("text").toString(), "Critical update on hold");
    screenshot(QStringLiteral("critical-banner-deferred"));

    // The vehicle goes: the update is ready for the exit and the banner goes with it.
    _fixture->dropAllLinks();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::ReadyToApply, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("appUpdateBanner"))->isVisible(), kWaitMs);
    AppUpdateManagerTestAccess::setBackend(manager, std::make_unique<AppUpdate::UpdaterBackend>());
}

void AppUpdateXvfbTest::downloadPageWhenNotifyOnly()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(publishPolicy(false, QString(64, QLatin1Char('a'))));
    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsButton_Updates")), kWaitMs);
    QQuickItem *entry = find(QStringLiteral("settingsButton_Updates"));
    // The page list scrolls: the entry is brought into its view first.
    QQuickItem *list = find(QStringLiteral("settings_buttonList"));
    QVERIFY(list);
    const qreal top = entry->mapToItem(list, QPointF(0, 0)).y();
    if (top < 0 || top + entry->height() > list->height()) {
        list->setProperty("contentY", qMax<qreal>(0, list->property("contentY").toReal() + top - list->height() / 2));
    }
    QVERIFY(clickShown(QStringLiteral("settingsButton_Updates")));
    QVERIFY(shown(QStringLiteral("settingsPage_Updates")));
    QVERIFY(shown(QStringLiteral("settingsGroup_Update")));

    // This copy runs from the build tree: the check ends notify-only, pointing to the download page.
    QVERIFY(clickShown(QStringLiteral("appUpdateCheckNow")));
    AppUpdateManager *manager = AppUpdateManager::instance();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::UpToDate, kWaitMs);
    QVERIFY2(manager->errorString().startsWith("not an updater-managed install: "), qPrintable(manager->errorString()));
    QVERIFY(shown(QStringLiteral("appUpdateNotifyOnly")));
    QQuickItem *link = shown(QStringLiteral("appUpdateDownloadPage"));
    QVERIFY(link);
    QCOMPARE(link->property("text").toString(), "Go to the downloads page");
    QCOMPARE(manager->downloadPageUrl(), "https://orbisk.tollmark.example/");
    QCOMPARE(find(QStringLiteral("appUpdateChannel"))->property("text").toString(), "Channel: linux-stable");
    screenshot(QStringLiteral("updates-page-notify-only"));
}

OBK_REGISTER_TEST(AppUpdateXvfbTest);
#include "AppUpdateXvfbTest.moc"
