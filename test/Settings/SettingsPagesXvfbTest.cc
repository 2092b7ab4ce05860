#include "Vehicle/PeerVehicleFixture.h"
#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// Settings pages in the program's main window on Xvfb, reached from the view chooser by clicks:
// the PX4 log transfer page with a PX4 vehicle, its three sections and the section filter, and
// the recent video sources of the Video page.
class SettingsPagesXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    SettingsPagesXvfbTest() : MainWindowFixture(envFlag, "SettingsPagesXvfbTest", "settings-pages", kWaitMs) {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void)setUpWindowCase(); }
    void cleanup();
    void px4LogTransferSections();
    void recentVideoSources();

private:
    static constexpr const char *envFlag = "OBK_SETTINGS_PAGES_ON_DISPLAY";
    static constexpr int kWaitMs = 60000;
    bool openSettings();
    QStringList visibleGroups() const { return XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("settingsGroup_")); }

    std::unique_ptr<PeerVehicleFixture> _peer;
};

void SettingsPagesXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    closeWindow();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

bool SettingsPagesXvfbTest::openSettings()
{
    if (!openWindow()) {
        return false;
    }
    _window->resize(1280, 800);
    return clickShown(QStringLiteral("viewSelectButton")) && clickShown(QStringLiteral("selectView_settings"))
           && shown(QStringLiteral("settingsPage_General"));
}

void SettingsPagesXvfbTest::px4LogTransferSections()
{
    if (!onDisplay()) {
        return;
    }
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    SettingsTestHelpers::setSavePath(saveDir.path());
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Logs")));
    QFile log(QDir(saveDir.path()).filePath(QStringLiteral("Logs/001-bench.ulg")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    QVERIFY(log.write(QByteArray(4096, 'x')) == 4096);
    log.close();

    _peer = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_peer->start(QJsonObject(), &error, false, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR), qPrintable(error));
    OBKTest::setActiveVehicleNow(_peer->vehicle());

    QVERIFY(openSettings());
    QVERIFY(clickShown(QStringLiteral("settingsButton_PX4 Log Transfer")));
    QVERIFY(shown(QStringLiteral("settingsPage_PX4LogTransfer")));
    const QStringList all{QStringLiteral("settingsGroup_LogControl"), QStringLiteral("settingsGroup_UploadSettings"),
                          QStringLiteral("settingsGroup_LogFiles")};
    QTRY_COMPARE_WITH_TIMEOUT(visibleGroups(), all, kWaitMs);
    QVERIFY(shown(QStringLiteral("select_001-bench")));
    QVERIFY(find(QStringLiteral("startButton"))->isEnabled());
    screenshot(QStringLiteral("px4-log-transfer"));

    // A section alone, then the whole page again from its button.
    QVERIFY(clickShown(QStringLiteral("settingsSection_PX4 Log Transfer_1")));
    QTRY_COMPARE_WITH_TIMEOUT(visibleGroups(), QStringList{QStringLiteral("settingsGroup_UploadSettings")}, kWaitMs);
    QVERIFY(shown(QStringLiteral("emailField")));
    screenshot(QStringLiteral("px4-log-transfer-upload"));
    QVERIFY(clickShown(QStringLiteral("settingsButton_PX4 Log Transfer")));
    QTRY_COMPARE_WITH_TIMEOUT(visibleGroups(), all, kWaitMs);
}

void SettingsPagesXvfbTest::recentVideoSources()
{
    if (!onDisplay()) {
        return;
    }
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    // Local ports nobody listens on: whichever source is taken up, nothing is received.
    QVERIFY(video->applyManualSource({{"type", "rtsp"}, {"address", "rtsp://127.0.0.1:9/a"}, {"stunServer", ""}}));
    QVERIFY(video->applyManualSource({{"type", "tcp-mpeg"}, {"address", "127.0.0.1:9"}, {"stunServer", ""}}));

    QVERIFY(openSettings());
    QVERIFY(clickShown(QStringLiteral("settingsButton_Video")));
    QQuickItem *newest = shown(QStringLiteral("videoSourceHistory_use0"));
    QQuickItem *older = shown(QStringLiteral("videoSourceHistory_use1"));
    QVERIFY(newest && older);
    QCOMPARE(newest->property("text").toString(), QStringLiteral("TCP-MPEG2 Video Stream: 127.0.0.1:9"));
    QCOMPARE(older->property("text").toString(), QStringLiteral("RTSP Video Stream: rtsp://127.0.0.1:9/a"));
    screenshot(QStringLiteral("recent-video-sources"));

    // Taking the older one up makes it the newest; removing forgets one.
    XvfbRun::click(older);
    QTRY_COMPARE_WITH_TIMEOUT(video->videoSource()->rawValue().toString(), QStringLiteral("RTSP Video Stream"), kWaitMs);
    QCOMPARE(video->rtspUrl()->rawValue().toString(), QStringLiteral("rtsp://127.0.0.1:9/a"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("videoSourceHistory_use0"))->property("text").toString(),
                              QStringLiteral("RTSP Video Stream: rtsp://127.0.0.1:9/a"), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("videoSourceHistory_remove1")));
    QTRY_COMPARE_WITH_TIMEOUT(video->videoSourceHistory().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("videoSourceHistory_use1")), kWaitMs);

    QVERIFY(video->applyManualSource(QVariantMap()));
}

OBK_REGISTER_TEST(SettingsPagesXvfbTest);
#include "SettingsPagesXvfbTest.moc"
