#include "SettingsWindowXvfb.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// Settings pages in the program's main window on Xvfb, reached from the view chooser by clicks:
// the PX4 log transfer page with a PX4 vehicle, its three sections and the section filter, and
// the recent video sources of the Video page.
class SettingsPagesXvfbTest : public QObject, protected SettingsWindowXvfb
{
    Q_OBJECT

public:
    SettingsPagesXvfbTest() : SettingsWindowXvfb(envFlag, "SettingsPagesXvfbTest", "settings-pages") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void)setUpWindowCase(); }
    void cleanup() { closeCase(); }
    void px4LogTransferSections();
    void recentVideoSources();
    void pageListOpensOnePageAtATime();
    void goingFromPageToPageRaisesNoScriptErrors();
    void offlineTerrainIsOneLineInTheAppLog();

private:
    static constexpr const char *envFlag = "OBK_SETTINGS_PAGES_ON_DISPLAY";
    bool openSettings() { return SettingsWindowXvfb::openSettings(800); }
    QStringList visibleSections() const
    {
        return XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("settingsSection_"));
    }
    QStringList visibleGroups() const { return XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("settingsGroup_")); }
};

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

    QString error;
    QVERIFY2(startVehicle(MAV_AUTOPILOT_PX4, &error), qPrintable(error));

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

void SettingsPagesXvfbTest::pageListOpensOnePageAtATime()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openSettings());
    _window->resize(1280, 720);
    // From page to page as an operator goes: the chosen page lists its sections and the one before
    // closes. Each page left open made the list grow past the bottom of the window.
    const QList<QPair<QString, int>> pages = {
        {"Fly View", 5}, {"Maps", 6}, {"Remote ID", 8}, {"NTRIP/RTK", 7}, {"Comm Links", 3}, {"Telemetry", 6}};
    for (const auto &[key, sections] : pages) {
        QVERIFY(clickInList(QStringLiteral("settingsButton_") + key));
        const QString prefix = QStringLiteral("settingsSection_%1_").arg(key);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleSections().isEmpty()
                                     && visibleSections().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)))
                                            == visibleSections(),
                                 kWaitMs);
        QVERIFY2(visibleSections().size() <= sections, qPrintable(visibleSections().join(QLatin1Char(' '))));
    }
    screenshot(QStringLiteral("page-list-1280x720"));

    // Its button again closes the page's list of sections and shows the whole page.
    QVERIFY(clickInList(QStringLiteral("settingsButton_Telemetry")));
    QTRY_VERIFY_WITH_TIMEOUT(visibleSections().isEmpty(), kWaitMs);
    QVERIFY(shown(QStringLiteral("settingsPage_Telemetry")));
}

void SettingsPagesXvfbTest::goingFromPageToPageRaisesNoScriptErrors()
{
    if (!onDisplay()) {
        return;
    }
    LogLineRecorder log{QString()};
    QVERIFY(openSettings());
    // A page with more sections than the next one had that one asked about sections it lacks.
    for (const auto &[key, page] : {std::pair{"Remote ID", "settingsPage_RemoteID"}, std::pair{"Maps", "settingsPage_Maps"},
                                    std::pair{"General", "settingsPage_General"}}) {
        QVERIFY(clickInList(QStringLiteral("settingsButton_") + QLatin1String(key)));
        QVERIFY(shown(QLatin1String(page)));
    }
    // A search keeps every matching page open: from a section of one page to a section of another.
    QQuickItem *search = shown(QStringLiteral("settings_searchField"));
    QVERIFY(search);
    search->setProperty("text", QStringLiteral("position"));
    QVERIFY(clickInList(QStringLiteral("settingsSection_Remote ID_5")));
    QVERIFY(shown(QStringLiteral("settingsPage_RemoteID")));
    QVERIFY(clickInList(QStringLiteral("settingsSection_Fly View_0")));
    QVERIFY(shown(QStringLiteral("settingsPage_FlyView")));
    QTRY_COMPARE_WITH_TIMEOUT(visibleGroups(), QStringList{QStringLiteral("settingsGroup_General")}, kWaitMs);
    screenshot(QStringLiteral("search-position"));
    const QStringList problems = log.lines().filter(QRegularExpression(QStringLiteral("qrc:/qml/Orbisk/(AppSettings/|Controls/AppSettings)")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void SettingsPagesXvfbTest::offlineTerrainIsOneLineInTheAppLog()
{
    if (!onDisplay()) {
        return;
    }
    // The program's own log, as the program keeps it.
    const QtMessageHandler before = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(before);
    LogManager logManager;
    LogManager::installMessageHandler();
    QLoggingCategory::setFilterRules(QStringLiteral("Vehicle.TerrainQueryCoordinator.debug=true"));
    const auto restore = qScopeGuard([before] {
        qInstallMessageHandler(before);
        qSetMessagePattern(QString());
        QLoggingCategory::setFilterRules(QString());
    });
    LogLineRecorder asked(QStringLiteral("Vehicle.TerrainQueryCoordinator"));

    QString error;
    QVERIFY2(startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, &error), qPrintable(error));
    // Flying north, the vehicle asks for the terrain beneath it every half second; no elevation
    // service answers here, as none does offline.
    for (int i = 0; i < 10 && asked.count(QStringLiteral("terrain data not available")) < 4; ++i) {
        _peer->peer().command({{"do", "send"},
                               {"name", "GLOBAL_POSITION_INT"},
                               {"fields", QJsonObject{{"lat", 473977420 + 1000 * i}, {"lon", 85455940}, {"alt", 488000},
                                                      {"relative_alt", 12000}}}});
        QVERIFY(_peer->flushFromPeer());
        _peer->advance(600);
    }
    QVERIFY(asked.count(QStringLiteral("terrain data not available")) >= 3);

    QVERIFY(openSettings());
    QVERIFY(clickInList(QStringLiteral("settingsButton_App Log Viewer")));
    QQuickItem *table = shown(QStringLiteral("appLogTable"));
    QQuickItem *search = shown(QStringLiteral("searchField"));
    QVERIFY(table && search);
    search->setProperty("text", QStringLiteral("failure due to internal error"));
    QTRY_COMPARE_WITH_TIMEOUT(logManager.model()->property("filterText").toString(),
                              QStringLiteral("failure due to internal error"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(table->property("rows").toInt(), 1, kWaitMs);
    screenshot(QStringLiteral("app-log-terrain-offline"));
}

OBK_REGISTER_TEST(SettingsPagesXvfbTest);
#include "SettingsPagesXvfbTest.moc"
