#include "Vehicle/MainWindowVehicleTest.h"
#include "common/GcsHeartbeatRateMeter.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Vehicle/StatusTextMessageList.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonObject>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// A vehicle sending a thousand status texts a second, against the program's main window on a
// real X server and on the system clock, as an operator meets it: the ground station's heartbeat
// goes on, the view chooser answers, the message list opens with the newest texts and says how
// many it let go, and Clear Messages gives back what the list held.
class StatusTextFloodXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    StatusTextFloodXvfbTest() : MainWindowVehicleTest(envFlag, "StatusTextFloodXvfbTest", "status-text-flood") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { setUpCase(VehicleCommsFixture::Time::System); }
    void cleanup() { tearDownCase(); }
    void thousandTextsASecond();

private:
    static constexpr const char *envFlag = "OBK_STATUS_TEXT_FLOOD_ON_DISPLAY";
    static constexpr int kTexts = 20000;
    static constexpr int kFloodWaitMs = 4 * kTexts + kWaitMs;

    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
};

void StatusTextFloodXvfbTest::thousandTextsASecond()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}});
    QVERIFY(vehicle);
    QVERIFY(shown(QStringLiteral("messageIndicator")));
    StatusTextMessageList *list = vehicle->formattedMessageList();
    const qint64 before = OBKTest::residentKiB();

    GcsHeartbeatRateMeter heartbeat(_peer.get());
    QVERIFY(heartbeat.begin());
    _peer->command({{"do", "flood"},
                    {"name", "STATUSTEXT"},
                    {"count", kTexts},
                    {"rateHz", 1000},
                    {"fields", QJsonObject{{"severity", MAV_SEVERITY_INFO}}},
                    {"indexed", QJsonObject{{"text", "Flood text "}}}});
    // Some seconds into it, the views answer the chooser and the list opens on the newest texts.
    QTRY_VERIFY_WITH_TIMEOUT(list->dropped() > 2000, kFloodWaitMs);
    QVERIFY(chooseView(QStringLiteral("plan"), QStringLiteral("mainView_plan")));
    QVERIFY(chooseView(QStringLiteral("fly"), QStringLiteral("mainView_fly")));
    QVERIFY(clickShown(QStringLiteral("messageIndicator")));
    QVERIFY(shown(QStringLiteral("messageListEntry_0")));
    QVERIFY2(text(QStringLiteral("messageListEntry_0")).contains(QLatin1String("Flood text ")),
             qPrintable(text(QStringLiteral("messageListEntry_0"))));
    QVERIFY(shown(QStringLiteral("messageListDropped")));
    screenshot(QStringLiteral("list-during-flood"));
    QVERIFY(closeIndicatorDrawer());

    const QJsonObject flooded = _peer->waitForEvent(QStringLiteral("flooded"), {}, kFloodWaitMs);
    QCOMPARE(flooded.value(QStringLiteral("sent")).toInt(), kTexts);
    QTRY_VERIFY_WITH_TIMEOUT(list->count() == StatusTextMessageList::kMaxMessages
                                 && list->dropped() == kTexts - StatusTextMessageList::kMaxMessages,
                             kWaitMs);
    // Through the flood, at the ground station's rate: no handler held the main thread long.
    QVERIFY(heartbeat.end());
    keepFigures(QStringLiteral("heartbeat during the flood: ") + heartbeat.summary());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checked builds run this thread several times slower, and the heartbeat is sent from it:
    // measured there (the figures above), held only in the operator's build.
#else
    QVERIFY2(heartbeat.rate() >= 0.9 && heartbeat.longestGapSeconds() < 3, qPrintable(heartbeat.summary()));
#endif
    const qint64 flooding = OBKTest::residentKiB();

    // Opened after it: the newest first, and how many went.
    QVERIFY(clickShown(QStringLiteral("messageIndicator")));
    QVERIFY(shown(QStringLiteral("messageListEntry_0")));
    QVERIFY2(text(QStringLiteral("messageListEntry_0")).contains(QStringLiteral("Flood text %1<").arg(kTexts - 1)),
             qPrintable(text(QStringLiteral("messageListEntry_0"))));
    QCOMPARE(text(QStringLiteral("messageListDropped")),
             QStringLiteral("The newest 1,000 messages are kept: 19,000 older ones were let go."));
    screenshot(QStringLiteral("list-after-flood"));
    QVERIFY(clickShown(QStringLiteral("messageClearButton")));
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 0, kWaitMs);
    QVERIFY(shown(QStringLiteral("messageListEmpty")));
    QVERIFY(!find(QStringLiteral("messageListDropped"))->isVisible());
    screenshot(QStringLiteral("list-cleared"));
    QVERIFY(closeIndicatorDrawer());
    _engine->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 after = OBKTest::residentKiB();
    keepFigures(QStringLiteral("resident MB before %1, after the flood %2, after clearing %3")
                    .arg(before / 1024).arg(flooding / 1024).arg(after / 1024));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checkers hold freed memory back on purpose.
    Q_UNUSED(flooding)
    Q_UNUSED(after)
#else
    // The list holds a thousand lines (the whole flood took 2 GB once); what the window grew to
    // draw the views and the list stays with the QML engine for its next use.
    QVERIFY2(flooding - before < 64 * 1024 && after - before < 64 * 1024,
             qPrintable(QStringLiteral("resident %1 MB before, %2 MB after the flood, %3 MB after clearing")
                            .arg(before / 1024).arg(flooding / 1024).arg(after / 1024)));
#endif
}

OBK_REGISTER_TEST(StatusTextFloodXvfbTest);
#include "StatusTextFloodXvfbTest.moc"
