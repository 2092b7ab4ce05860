/*
 * Checks the controller through its public getters and change signals, with no log file and no
 * link set. The time formatting runs from a data table, while the reports a link would deliver are
 * made by invoking the controller's slots by name. Everything runs in one thread, so signal counts
 * can be read right after each call.
 */
#include "common/OBKTestMain.h"

#include "Comms/LogReplayLinkController.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The replay status bar's controller without a link, and its time texts.
class LogReplayLinkControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void withoutLinkNothingHappens();
    void reportsChangeTextsOnce();
};

// Qt Test runs timeText() once per row of this table. Hours appear only from 3600 s on and are not
// wrapped into days, while minutes are shown even when zero: 98 s is 1 * 60 + 38, and 3725 s is
// 3600 + 2 * 60 + 5.
void LogReplayLinkControllerTest::timeText_data()
{
    QTest::addColumn<uint>("secs");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 s") << 0u << "00m:00s";
    QTest::newRow("7 s") << 7u << "00m:07s";
    QTest::newRow("59 s") << 59u << "00m:59s";
    QTest::newRow("98 s") << 98u << "01m:38s";
    QTest::newRow("1 h") << 3600u << "01h:00m:00s";
    QTest::newRow("1 h 2 min 5 s") << 3725u << "01h:02m:05s";
    QTest::newRow("100 h") << 360000u << "100h:00m:00s";
}

void LogReplayLinkControllerTest::timeText()
{
    // QFETCH finds a column by name, so names and types here must match those in timeText_data().
    QFETCH(uint, secs);
    QFETCH(QString, text);
    QCOMPARE(LogReplayLinkController::timeText(secs), text);
}

void LogReplayLinkControllerTest::withoutLinkNothingHappens()
{
    LogReplayLinkController controller;
    QSignalSpy playing(&controller, &LogReplayLinkController::isPlayingChanged);
    QSignalSpy percent(&controller, &LogReplayLinkController::percentCompleteChanged);
    // Without a link both requests are dropped: the values stay at their defaults and no signal is
    // emitted.
    controller.setIsPlaying(true);
    controller.setPercentComplete(40);
    QVERIFY(!controller.isPlaying());
    QCOMPARE(controller.percentComplete(), 0.0);
    QCOMPARE(playing.count(), 0);
    QCOMPARE(percent.count(), 0);
    QCOMPARE(controller.link(), nullptr);

    // The speed is kept for the next link; NaN always counts as a change.
    QSignalSpy speed(&controller, &LogReplayLinkController::playbackSpeedChanged);
    controller.setPlaybackSpeed(2);
    controller.setPlaybackSpeed(2);
    controller.setPlaybackSpeed(qQNaN());
    controller.setPlaybackSpeed(qQNaN());
    // One change for the first 2, none for its repeat, and one for each NaN, since NaN never
    // equals itself.
    QCOMPARE(speed.count(), 3);
}

void LogReplayLinkControllerTest::reportsChangeTextsOnce()
{
    LogReplayLinkController controller;
    QSignalSpy playhead(&controller, &LogReplayLinkController::playheadTimeChanged);
    QSignalSpy total(&controller, &LogReplayLinkController::totalTimeChanged);
    // The slot is looked up at run time by name and argument type, so a renamed slot fails this
    // QVERIFY instead of the build.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_currentLogTimeSecs", Q_ARG(uint32_t, 7)));
    QVERIFY(QMetaObject::invokeMethod(&controller, "_currentLogTimeSecs", Q_ARG(uint32_t, 7)));
    // The second report of 7 s gives the same text and must not emit again.
    QCOMPARE(playhead.count(), 1);
    QCOMPARE(controller.playheadTime(), QStringLiteral("00m:07s"));
    QVERIFY(QMetaObject::invokeMethod(&controller, "_logFileStats", Q_ARG(uint32_t, 3725)));
    QVERIFY(QMetaObject::invokeMethod(&controller, "_logFileStats", Q_ARG(uint32_t, 3725)));
    QCOMPARE(total.count(), 1);
    QCOMPARE(controller.totalTime(), QStringLiteral("01h:02m:05s"));
}

OBK_REGISTER_TEST(LogReplayLinkControllerTest);
#include "LogReplayLinkControllerTest.moc"
