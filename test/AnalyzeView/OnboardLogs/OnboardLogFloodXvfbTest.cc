#include "Vehicle/MainWindowVehicleTest.h"
#include "common/GcsHeartbeatRateMeter.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "AnalyzeView/OnboardLogs/OnboardLogController.h"
#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QJsonObject>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A vehicle answering every log listing with the protocol's most, 65,535 logs of 4 GB each, and
// to the end of each even when asked for fewer, against
// the program's main window on a real X server and on the system clock: Analyze > Onboard Logs
// opens and lists (by itself, and again on Refresh) without holding the window, the ground
// station's heartbeat goes on, the view chooser answers, and the page lists the newest logs and
// says how many the vehicle reports.
class OnboardLogFloodXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    OnboardLogFloodXvfbTest() : MainWindowVehicleTest(envFlag, "OnboardLogFloodXvfbTest", "onboard-log-flood") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { setUpCase(VehicleCommsFixture::Time::System); }
    void cleanup() { tearDownCase(); }
    void vehicleClaimsEveryLog();

private:
    static constexpr const char *envFlag = "OBK_ONBOARD_LOG_FLOOD_ON_DISPLAY";
    static constexpr int kClaimed = 65535;
    static constexpr int kListWaitMs = 4 * kWaitMs;

    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    // Analyze > Onboard Logs by clicks.
    QQuickItem *openOnboardLogs()
    {
        return chooseView(QStringLiteral("analyze"), QStringLiteral("analyzeView")) && clickShown(QStringLiteral("analyzePageButton_1"))
                   ? shown(QStringLiteral("onboardLogPage"))
                   : nullptr;
    }
    // The page's listing and what it shows once it ends: the newest first, each with its entry.
    bool listedTheNewest(OnboardLogController *controller);
};

bool OnboardLogFloodXvfbTest::listedTheNewest(OnboardLogController *controller)
{
    if (!QTest::qWaitFor([&] { return !controller->requestingList() && controller->model()->count() > 0; }, kListWaitMs)) {
        qWarning() << "listing still running:" << controller->requestingList() << controller->model()->count();
        return false;
    }
    QmlObjectListModel *model = controller->model();
    if (model->count() != OnboardLogController::kMaxListedLogs) {
        qWarning() << model->count() << "rows";
        return false;
    }
    // ArduPilot counts its logs from 1, the page from 0.
    QQuickItem *list = find(QStringLiteral("onboardLogList"));
    return list && QTest::qWaitFor([&] { return XvfbRun::findVisible(list, QStringLiteral("onboardLogSelect_%1").arg(kClaimed - 1)); },
                                   kWaitMs)
           && text(QStringLiteral("onboardLogStatus_%1").arg(kClaimed - 1)) == QLatin1String("Available");
}

void OnboardLogFloodXvfbTest::vehicleClaimsEveryLog()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(startVehicle({{"autopilot", 3},
                          {"type", 2},
                          {"heartbeatMs", 250},
                          {"logs", QJsonObject{{"claim", QJsonObject{{"count", kClaimed},
                                                                     {"size", double(0xFFFFFFFFu)},
                                                                     {"firstId", 1},
                                                                     {"rateHz", 5000},
                                                                     {"stubborn", true}}}}}}));
    const qint64 before = OBKTest::residentKiB();
    GcsHeartbeatRateMeter heartbeat(_peer.get());
    QVERIFY(heartbeat.begin());

    // The page lists as it opens; the views answer the chooser while the vehicle answers.
    QQuickItem *page = openOnboardLogs();
    QVERIFY(page);
    auto *controller = qobject_cast<OnboardLogController *>(page->property("_controller").value<QObject *>());
    QVERIFY(controller);
    QVERIFY(!_peer->waitForEvent(QStringLiteral("message"), {{"name", "LOG_REQUEST_LIST"}}, kWaitMs).isEmpty());
    QVERIFY(chooseView(QStringLiteral("plan"), QStringLiteral("mainView_plan")));
    // Back on the page, which lists once more as it opens.
    QVERIFY(openOnboardLogs());
    QVERIFY(listedTheNewest(controller));
    QCOMPARE(text(QStringLiteral("onboardLogListNotice")),
             QStringLiteral("The vehicle reports 65,535 logs: the newest 1,000 are listed."));
    QVERIFY(shown(QStringLiteral("onboardLogListNotice")));
    screenshot(QStringLiteral("listed"));

    // Refresh lists again the same way.
    QSignalSpy listing(controller, &OnboardLogController::requestingListChanged);
    QVERIFY(clickShown(QStringLiteral("onboardLogRefresh")));
    QTRY_VERIFY_WITH_TIMEOUT(!listing.isEmpty(), kWaitMs);
    QVERIFY(chooseView(QStringLiteral("fly"), QStringLiteral("mainView_fly")));
    QVERIFY(openOnboardLogs());
    QVERIFY(listedTheNewest(controller));
    QVERIFY(shown(QStringLiteral("onboardLogListNotice")));
    screenshot(QStringLiteral("refreshed"));

    // The vehicle answers every listing to its end, one beside the other: the flood goes on past
    // the page's lists until the last answer is out.
    QVERIFY(QTest::qWaitFor([&] {
        return _peer->events(QStringLiteral("logListAnswered")).size()
               == _peer->events(QStringLiteral("message"), {{"name", "LOG_REQUEST_LIST"}}).size();
    }, kListWaitMs));
    QVERIFY(heartbeat.end());
    keepFigures(QStringLiteral("heartbeat while listing: ") + heartbeat.summary());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checked builds run this thread several times slower, and the heartbeat is sent from it:
    // measured there (the figures above), held only in the operator's build.
#else
    QVERIFY2(heartbeat.rate() >= 0.9 && heartbeat.longestGapSeconds() < 3, qPrintable(heartbeat.summary()));
#endif
    int answered = 0;
    for (const QJsonObject &event : _peer->events(QStringLiteral("logListAnswered"))) {
        answered += event.value(QStringLiteral("sent")).toInt();
    }
    keepFigures(QStringLiteral("LOG_ENTRY the vehicle sent: %1").arg(answered));
    QVERIFY2(answered > 2 * kClaimed, qPrintable(QString::number(answered)));
    const qint64 after = OBKTest::residentKiB();
    keepFigures(QStringLiteral("resident MB before %1, after two listings %2").arg(before / 1024).arg(after / 1024));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checkers hold freed memory back on purpose.
    Q_UNUSED(after)
#else
    QVERIFY2(after - before < 64 * 1024,
             qPrintable(QStringLiteral("resident %1 MB before, %2 MB after").arg(before / 1024).arg(after / 1024)));
#endif
}

OBK_REGISTER_TEST(OnboardLogFloodXvfbTest);
#include "OnboardLogFloodXvfbTest.moc"
