/*
 * Checks the log lines, timing statistics and history that a state machine gathers when the
 * matching environment variable is set. A test sets the variable first, then builds the machine,
 * runs it from Idle through Link to Done and compares what was gathered. The manual clock makes
 * the times exact: Idle is left at 250 ms and Link at 250 + 1234 = 1484 ms after the start. The
 * wording of single log entries is checked apart from any run, by filling in an entry and
 * formatting it.
 */
#include "common/OBKTestMain.h"

#include "StateMachineLogCapture.h"
#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/Helpers/StateHistoryRecorder.h"
#include "Utilities/StateMachine/Helpers/StateMachineLogger.h"
#include "Utilities/StateMachine/Helpers/StateMachineProfiler.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/OBKState.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The diagnostics the environment attaches, watching a small machine whose
// states are all added after the machine was constructed, on a test clock.
class StateMachineDiagnosticsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void noDiagnosticsWithoutEnvironment();
    void logLines_data();
    void logLines();
    void profilerTimesStates();
    void historyRecordsEntriesAndExits();
    void formatEntry_data();
    void formatEntry();

private:
    // Idle -> Link{Handshake} -> Done: 250 ms in Idle, 1234 ms in Link.
    struct SmallMachine
    {
        StateMachineTestTrigger trigger;
        OBKManualClock clock{5000};
        OBKClockScope scope{&clock};
        OBKStateMachine machine{QStringLiteral("Demo"), nullptr};

        // The QTRY macros return from the function they stand in when they fail, so a failure in
        // here ends run() but the calling test still goes on to its own checks.
        void run()
        {
            auto *idle = new OBKState(QStringLiteral("Idle"), &machine);
            auto *link = new OBKState(QStringLiteral("Link"), &machine);
            auto *handshake = new OBKState(QStringLiteral("Handshake"), link);
            // Entering Link enters Handshake too, so one signal activates both at the same clock
            // time.
            link->setInitialState(handshake);
            auto *done = machine.addFinalState(QStringLiteral("Done"));
            idle->addTransition(&trigger, &StateMachineTestTrigger::fire, link);
            // The same signal serves both steps, as only transitions of active states react to it.
            // Done lies outside Link, so this transition leaves Handshake and then Link.
            handshake->addTransition(&trigger, &StateMachineTestTrigger::fire, done);
            machine.setInitialState(idle);
            QSignalSpy finished(&machine, &QStateMachine::finished);

            machine.start();
            // The machine starts from the event loop; advancing the clock before Idle is active
            // would spoil the 250 ms measured for it.
            QTRY_VERIFY(idle->active());
            clock.advance(250);
            emit trigger.fire();
            clock.advance(1234);
            emit trigger.fire();
            // QStateMachine emits finished once a top-level final state is entered.
            QTRY_COMPARE(finished.count(), 1);
        }
    };
};

// Qt Test calls this slot after each test function and each data row, also after a failure. The
// variables belong to the whole process and would otherwise attach diagnostics to the machines of
// later tests.
void StateMachineDiagnosticsTest::cleanup()
{
    qunsetenv("OBK_STATEMACHINE_LOG");
    qunsetenv("OBK_STATEMACHINE_PROFILE");
    qunsetenv("OBK_STATEMACHINE_HISTORY");
}

void StateMachineDiagnosticsTest::noDiagnosticsWithoutEnvironment()
{
    OBKStateMachine machine(QStringLiteral("Quiet"), nullptr);
    QVERIFY(!machine.logger());
    QVERIFY(!machine.profiler());
    QVERIFY(!machine.historyRecorder());
}

void StateMachineDiagnosticsTest::logLines_data()
{
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QStringList>("expected");

    // Times are seconds since the machine started. A child state is indented by two spaces and is
    // left before its parent, so Handshake and Link both end at 1.484 after 1234 ms. Done is
    // entered but never left, so it has no exit line.
    QTest::newRow("defaults") << QStringList() << QStringList({
        "[+  0.000] ▷ Machine started: Demo",
        "[+  0.000] ▶ Entered Idle",
        "[+  0.250] ◀ Exited Idle (duration: 250ms)",
        "[+  0.250] ▶ Entered Link",
        "[+  0.250]   ▶ Entered Handshake",
        "[+  1.484]   ◀ Exited Handshake (duration: 1234ms)",
        "[+  1.484] ◀ Exited Link (duration: 1234ms)",
        "[+  1.484] ▶ Entered Done",
        "[+  1.484] □ Machine stopped: Demo",
    });
    // Excluding Link removes its two lines and also its level of indentation: Handshake moves to
    // the left edge. The times stay the same.
    QTest::newRow("excluded state") << QStringList({"Link"}) << QStringList({
        "[+  0.000] ▷ Machine started: Demo",
        "[+  0.000] ▶ Entered Idle",
        "[+  0.250] ◀ Exited Idle (duration: 250ms)",
        "[+  0.250] ▶ Entered Handshake",
        "[+  1.484] ◀ Exited Handshake (duration: 1234ms)",
        "[+  1.484] ▶ Entered Done",
        "[+  1.484] □ Machine stopped: Demo",
    });
}

void StateMachineDiagnosticsTest::logLines()
{
    QFETCH(QStringList, excluded);
    QFETCH(QStringList, expected);

    qputenv("OBK_STATEMACHINE_LOG", ""); // set, even empty, is enough
    StateMachineLogCapture capture;
    SmallMachine small;
    QVERIFY(small.machine.logger());
    // Has to come before run(), since the lines are logged while the machine runs.
    small.machine.logger()->setExcludedStates(QSet<QString>(excluded.cbegin(), excluded.cend()));
    small.run();

    QStringList lines;
    for (const QString &message : capture.messages(QStringLiteral("Utilities.OBKStateMachine"), QtDebugMsg)) {
        // Keeps only the lines that begin with a time stamp, so other debug messages in the
        // category don't disturb the comparison.
        if (message.startsWith(QLatin1String("[+"))) {
            lines << message;
        }
    }
    QCOMPARE(lines, expected);
}

void StateMachineDiagnosticsTest::profilerTimesStates()
{
    qputenv("OBK_STATEMACHINE_PROFILE", "1");
    SmallMachine small;
    small.run();
    const StateMachineProfiler *profiler = small.machine.profiler();
    QVERIFY(profiler);

    const auto stats = profiler->statistics();
    QCOMPARE(stats.value(QStringLiteral("Idle")).entryCount, 1);
    QCOMPARE(stats.value(QStringLiteral("Idle")).totalTimeMs, 250);
    QCOMPARE(stats.value(QStringLiteral("Handshake")).totalTimeMs, 1234);
    // Entry times count from the start of the machine: Handshake is entered when Idle ends, at 250
    // ms.
    QCOMPARE(stats.value(QStringLiteral("Handshake")).lastEntryTimeMs, 250);
    // Link was visited once, so its shortest visit is also its whole time.
    QCOMPARE(stats.value(QStringLiteral("Link")).minTimeMs, 1234);
    QCOMPARE(stats.value(QStringLiteral("Done")).lastEntryTimeMs, 1484);
    // Idle, Link, Handshake and Done are entered once each; the nested state counts like the
    // others.
    QCOMPARE(profiler->stateEntryCount(), 4);
    QCOMPARE(profiler->totalRuntimeMs(), 1484); // measured although the machine finished, not stopped
}

void StateMachineDiagnosticsTest::historyRecordsEntriesAndExits()
{
    qputenv("OBK_STATEMACHINE_HISTORY", "1");
    SmallMachine small;
    StateHistoryRecorder *recorder = small.machine.historyRecorder();
    QVERIFY(recorder);
    QCOMPARE(recorder->maxEntries(), 1000);
    small.run();

    // Reads the recorder anew on each call, so the same lambda shows the history before and after
    // the limit is lowered.
    auto describe = [recorder] {
        QStringList described;
        for (const StateHistoryRecorder::Entry &entry : recorder->entries()) {
            described << entry.stateName + (entry.reason == StateHistoryRecorder::Entered ? "+" : "-");
        }
        return described;
    };
    // A parent is entered before its child and left after it. That makes seven entries, the final
    // state having only an entry.
    QCOMPARE(describe(), QStringList({"Idle+", "Idle-", "Link+", "Handshake+", "Handshake-", "Link-", "Done+"}));
    // Lowering the limit also trims what is already recorded: of the seven entries the oldest four
    // go and the newest three stay.
    recorder->setMaxEntries(3);
    QCOMPARE(describe(), QStringList({"Handshake-", "Link-", "Done+"}));
}

void StateMachineDiagnosticsTest::formatEntry_data()
{
    QTest::addColumn<int>("eventType");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("depth");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("color");
    QTest::addColumn<QString>("expected");

    // 1234 ms is shown as 1.234 seconds, and depth 1 puts two more spaces before the symbol.
    QTest::newRow("entered at depth 1")
        << int(StateMachineLogger::StateEnteredEvent) << qint64(1234) << 1 << qint64(0) << "" << false
        << "[+  1.234]   ▶ Entered Connect";
    QTest::newRow("exited with duration")
        << int(StateMachineLogger::StateExitedEvent) << qint64(1534) << 0 << qint64(300) << "" << false
        << "[+  1.534] ◀ Exited Connect (duration: 300ms)";
    // A duration of 0 leaves out the whole bracket instead of printing 0ms.
    QTest::newRow("exited within the same millisecond")
        << int(StateMachineLogger::StateExitedEvent) << qint64(1534) << 0 << qint64(0) << "" << false
        << "[+  1.534] ◀ Exited Connect";
    // Two digits before the point take up one of the padding spaces, so the stamps stay equally
    // wide.
    QTest::newRow("error with message")
        << int(StateMachineLogger::ErrorEvent) << qint64(61000) << 0 << qint64(0) << "no link" << false
        << "[+ 61.000] ✖ Error in Connect: no link";
    QTest::newRow("transition with trigger")
        << int(StateMachineLogger::TransitionEvent) << qint64(5) << 0 << qint64(0) << "" << false
        << "[+  0.005] → Transition Idle -> Connect [advance]";
    // The time stamp and the text are coloured separately, each with its own reset, and the
    // indentation stays outside both.
    QTest::newRow("coloured")
        << int(StateMachineLogger::StateEnteredEvent) << qint64(1234) << 1 << qint64(0) << "" << true
        << "\x1b[90m[+  1.234]\x1b[0m   \x1b[32m▶ Entered Connect\x1b[0m";
    // A kind the logger doesn't know falls back to the bare message, without symbol or state name.
    QTest::newRow("unknown kind")
        << 4096 << qint64(0) << 0 << qint64(0) << "free text" << true
        << "\x1b[90m[+  0.000]\x1b[0m \x1b[37mfree text\x1b[0m";
}

void StateMachineDiagnosticsTest::formatEntry()
{
    QFETCH(int, eventType);
    QFETCH(qint64, elapsed);
    QFETCH(int, depth);
    QFETCH(qint64, duration);
    QFETCH(QString, message);
    QFETCH(bool, color);
    QFETCH(QString, expected);

    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    StateMachineLogger logger(&machine);
    StateMachineLogger::LogEntry entry;
    // Each row fills in every field, and the kind of event decides which are shown: the previous
    // state and the trigger turn up only in the transition row.
    entry.eventType = eventType;
    entry.elapsedMs = elapsed;
    entry.depth = depth;
    entry.durationMs = duration;
    entry.message = message;
    entry.stateName = QStringLiteral("Connect");
    entry.previousState = QStringLiteral("Idle");
    entry.trigger = QStringLiteral("advance");
    QCOMPARE(logger.formatEntry(entry, color), expected);
}

OBK_REGISTER_TEST(StateMachineDiagnosticsTest);
#include "StateMachineDiagnosticsTest.moc"
