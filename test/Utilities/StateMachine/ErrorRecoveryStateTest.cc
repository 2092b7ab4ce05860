/*
 * Runs error recovery states inside a real state machine and compares the exact order of what
 * happens with an expected list. Signals and the tests' own callbacks write into one
 * StateMachineSignalLog, so the list shows how the two interleave. Where delays or a time limit
 * matter, a manual clock is put in scope and advanced by exact amounts, so the checks can sit one
 * unit before and exactly on a deadline. The log is attached before start(), because a signal
 * emitted earlier would be missing from the list.
 */
#include "common/OBKTestMain.h"

#include "StateMachineLogCapture.h"
#include "StateMachineSignalLog.h"
#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/Helpers/ErrorRecoveryBuilder.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/ErrorRecoveryState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class ErrorRecoveryStateTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with recovery() through the _data suffix and runs recovery() once
    // for each row.
    void recovery_data();
    void recovery();
    void overallTimeoutSkipsRetriesAndFallback();
    void leavingStopsRetryAndTimeout();
    void factoryBuildsSingleAttempt();

private:
    static void watchAll(StateMachineSignalLog &log, ErrorRecoveryState *state);
};

// The strings given here are the names that the expected lists use. A signal with arguments is
// logged with them in parentheses, as in "retrying(2,3)". Watching advance and error as well shows
// which exit follows succeeded or exhausted.
void ErrorRecoveryStateTest::watchAll(StateMachineSignalLog &log, ErrorRecoveryState *state)
{
    log.watch(state, &ErrorRecoveryState::retrying, QStringLiteral("retrying"));
    log.watch(state, &ErrorRecoveryState::tryingFallback, QStringLiteral("tryingFallback"));
    log.watch(state, &ErrorRecoveryState::rollingBack, QStringLiteral("rollingBack"));
    log.watch(state, &ErrorRecoveryState::succeeded, QStringLiteral("succeeded"));
    log.watch(state, &ErrorRecoveryState::exhausted, QStringLiteral("exhausted"));
    log.watch(state, &OBKAbstractState::advance, QStringLiteral("advance"));
    log.watch(state, &OBKAbstractState::error, QStringLiteral("error"));
}

void ErrorRecoveryStateTest::recovery_data()
{
    QTest::addColumn<bool>("primaryOk");
    QTest::addColumn<QString>("fallback"); // "", "ok" or "fail"
    QTest::addColumn<bool>("withRollback");
    // The enum travels through the table as an int and is cast back in recovery().
    QTest::addColumn<int>("behavior");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("warning");

    // Two retries after the first attempt make three attempts, so the entries announce attempt 2
    // of 3 and attempt 3 of 3. The first attempt is not announced.
    const QStringList retries({"retrying(2,3)", "retrying(3,3)"});
    // A rollback is set here but absent from the list: success on the first attempt must not
    // trigger it.
    QTest::newRow("primary succeeds") << true << "" << true << int(ErrorRecoveryBuilder::EmitError)
                                      << QStringList({"succeeded", "advance"}) << "primary" << "";
    QTest::newRow("retries exhausted") << false << "" << false << int(ErrorRecoveryBuilder::EmitError)
                                       << retries + QStringList({"exhausted", "error"}) << "" << "";
    // The rollback is set again and must stay unused, because a working fallback counts as
    // success. The path then reads "fallback" instead of "primary".
    QTest::newRow("fallback succeeds")
        << false << "ok" << true << int(ErrorRecoveryBuilder::EmitError)
        << retries + QStringList({"tryingFallback", "succeeded", "advance"}) << "fallback" << "";
    QTest::newRow("fallback fails, rollback")
        << false << "fail" << true << int(ErrorRecoveryBuilder::EmitError)
        << retries + QStringList({"tryingFallback", "rollingBack", "rollback", "exhausted", "error"}) << "" << "";
    // The exhausted signal comes with each behavior; the behavior decides whether advance or error
    // follows it and whether a warning is logged. The prefix "M:Op" in the warnings joins the
    // machine's and the state's names.
    QTest::newRow("exhausted, continue anyway")
        << false << "" << false << int(ErrorRecoveryBuilder::EmitAdvance)
        << retries + QStringList({"exhausted", "advance"}) << "" << "";
    QTest::newRow("exhausted, warn and fail")
        << false << "" << false << int(ErrorRecoveryBuilder::LogAndEmitError)
        << retries + QStringList({"exhausted", "error"}) << "" << "M:Op all recovery options exhausted";
    QTest::newRow("exhausted, warn and continue")
        << false << "" << false << int(ErrorRecoveryBuilder::LogAndContinue)
        << retries + QStringList({"exhausted", "advance"}) << ""
        << "M:Op all recovery options exhausted, continuing";
}

void ErrorRecoveryStateTest::recovery()
{
    QFETCH(bool, primaryOk);
    QFETCH(QString, fallback);
    QFETCH(bool, withRollback);
    QFETCH(int, behavior);
    QFETCH(QStringList, expected);
    QFETCH(QString, path);
    QFETCH(QString, warning);

    // Locals are destroyed in reverse order, so declaring the clock, its scope and the log ahead
    // of the machine keeps them alive until the machine and its states are gone.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineLogCapture capture;
    StateMachineSignalLog log;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    ErrorRecoveryBuilder builder(&machine, QStringLiteral("Op"));
    builder.setAction([primaryOk] { return primaryOk; })
        .setMaxRetries(2)
        .setRetryDelay(20)
        .setExhaustedBehavior(static_cast<ErrorRecoveryBuilder::ExhaustedBehavior>(behavior));
    // Leaving the fallback unset differs from setting one that fails: without it, tryingFallback
    // does not appear in the log.
    if (!fallback.isEmpty()) {
        builder.setFallback([fallback] { return fallback == QLatin1String("ok"); });
    }
    if (withRollback) {
        builder.setRollback([&log] { log.note(QStringLiteral("rollback")); });
    }
    ErrorRecoveryState *state = builder.build();
    auto *done = machine.addFinalState();
    // Both exits lead to the same final state, so the machine finishes whatever the outcome, and
    // the log tells the outcomes apart.
    state->addTransition(state, &OBKAbstractState::advance, done);
    state->addTransition(state, &OBKAbstractState::error, done);
    machine.setInitialState(state);
    watchAll(log, state);
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(state->attemptCount(), 1);
    // With a delay of 20, attempt 2 is due at 20 and attempt 3 at 40. At 39 the count must
    // therefore be 2, and the last step of 1 brings the third attempt. The count is compared
    // without waiting, so the retry has to run inside advance().
    clock.advance(39);
    QCOMPARE(state->attemptCount(), primaryOk ? 1 : 2);
    clock.advance(1);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(log.events, expected);
    QCOMPARE(state->recoveryPath(), path);
    // The fallback is not counted as an attempt: rows that use one also end at 3.
    QCOMPARE(state->attemptCount(), primaryOk ? 1 : 3);
    const QStringList warnings = capture.messages(QStringLiteral("Utilities.OBKStateMachine"), QtWarningMsg);
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList(warning));
}

// The time limit runs out during the first retry delay: no second attempt,
// no fallback, straight to the rollback and the end.
void ErrorRecoveryStateTest::overallTimeoutSkipsRetriesAndFallback()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineSignalLog log;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    int attempts = 0;
    // The delay of 400 lies far beyond the limit of 30, so the limit expires while attempt 2 is
    // still waiting.
    ErrorRecoveryState *state = ErrorRecoveryBuilder(&machine, QStringLiteral("Op"))
                                    .setAction([&attempts] { ++attempts; return false; })
                                    .setFallback([&log] { log.note(QStringLiteral("fallback")); return true; })
                                    .setRollback([&log] { log.note(QStringLiteral("rollback")); })
                                    .setMaxRetries(2)
                                    .setRetryDelay(400)
                                    .setTimeout(30)
                                    .build();
    auto *done = machine.addFinalState();
    // Only error leads to the end. If the fallback, which returns true, were used, the state would
    // advance, the machine would keep running and the wait for finished would fail.
    state->addTransition(state, &OBKAbstractState::error, done);
    machine.setInitialState(state);
    watchAll(log, state);
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(attempts, 1);
    // One unit short of the limit: so far there is just the announcement of attempt 2.
    clock.advance(29);
    QCOMPARE(log.events, QStringList({"retrying(2,3)"}));
    clock.advance(1);
    QTRY_COMPARE(finished.count(), 1);
    // Passes 400, when the dropped retry would have been due, to show that it is really gone.
    clock.advance(1000);
    QCOMPARE(attempts, 1);
    QCOMPARE(log.events, QStringList({"retrying(2,3)", "rollingBack", "rollback", "exhausted", "error"}));
}

// A transition triggered from outside leaves the state halfway through its recovery. That is
// neither success nor failure, so no rollback, exhausted or error may follow.
void ErrorRecoveryStateTest::leavingStopsRetryAndTimeout()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineTestTrigger trigger;
    StateMachineSignalLog log;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    int attempts = 0;
    ErrorRecoveryState *state = ErrorRecoveryBuilder(&machine, QStringLiteral("Op"))
                                    .setAction([&attempts] { ++attempts; return false; })
                                    .setRollback([&log] { log.note(QStringLiteral("rollback")); })
                                    .setMaxRetries(3)
                                    .setRetryDelay(100)
                                    .setTimeout(120)
                                    .build();
    auto *elsewhere = new OBKState(QStringLiteral("Elsewhere"), &machine);
    state->addTransition(&trigger, &StateMachineTestTrigger::fire, elsewhere);
    machine.setInitialState(state);
    watchAll(log, state);

    machine.start();
    QTRY_COMPARE(attempts, 1);
    emit trigger.fire();
    // Checked without waiting: the transition has to be taken during the emit.
    QVERIFY(elsewhere->active());

    // Until the exit, a retry due at 100 and a time limit due at 120 were outstanding. Advancing
    // by 300 passes both deadlines.
    QCOMPARE(clock.pendingTimers(), 0);
    clock.advance(300);
    QCOMPARE(attempts, 1);
    QCOMPARE(log.events, QStringList({"retrying(2,4)"}));
}

// addErrorRecoveryState: one attempt, no delay, then fallback, rollback and
// error, and the error goes to the global error state.
void ErrorRecoveryStateTest::factoryBuildsSingleAttempt()
{
    StateMachineSignalLog log;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *errorEnd = machine.addFinalState(QStringLiteral("ErrorEnd"));
    // The test adds no error transition of its own, so ErrorEnd can be reached only through the
    // wiring the machine does for the state it builds.
    machine.setGlobalErrorState(errorEnd);
    int attempts = 0;
    auto *state = machine.addErrorRecoveryState(
        QStringLiteral("Op"), [&attempts] { ++attempts; return false; },
        [&log] { log.note(QStringLiteral("fallback")); return false; },
        [&log] { log.note(QStringLiteral("rollback")); });
    machine.setInitialState(state);
    watchAll(log, state);
    QSignalSpy errorReached(errorEnd, &QAbstractState::entered);

    machine.start();
    QTRY_COMPARE(errorReached.count(), 1);
    QCOMPARE(attempts, 1);
    // No retrying entry appears, since a single attempt leaves nothing to announce.
    QCOMPARE(log.events, QStringList({"tryingFallback", "fallback", "rollingBack", "rollback", "exhausted", "error"}));
}

OBK_REGISTER_TEST(ErrorRecoveryStateTest);
#include "ErrorRecoveryStateTest.moc"
