/*
 * Follows waiting states through entry, completion, failure, time-out and re-entry, and checks the
 * names states report. Most tests put one waiting state in a machine, let it become active, then
 * complete it, fail it or advance a manual clock, and compare signal counts with the active state.
 * A wait ends at most once for each entry; a time-out is reported but leaves the wait open.
 * Entering the state again starts the timer and the completion connection afresh.
 */
#include "common/OBKTestMain.h"

#include "StateMachineLogCapture.h"
#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/AsyncFunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/WaitForSignalState.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The wait cycle shared by every waiting state, shown on AsyncFunctionState
// and WaitForSignalState.
class WaitStateBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void timeouts_data();
    void timeouts();
    void completesOnceAndTimerStops();
    void reentryStartsANewWait();
    void lateCompletionIsIgnored();
    void waitForSignal();
    void hangWarning();
    void displayNames();
};

void WaitStateBaseTest::timeouts_data()
{
    // An override of -1 leaves the state's own time-out in force, 0 switches the timer off and a
    // positive value takes its place. An effective value of 0 stands for no limit.
    QTest::addColumn<int>("ownTimeout");
    QTest::addColumn<int>("override");
    QTest::addColumn<int>("effective");
    QTest::addColumn<bool>("timesOut");

    QTest::newRow("own time-out") << 30 << -1 << 30 << true;
    QTest::newRow("negative is no limit") << -5 << -1 << 0 << false;
    QTest::newRow("override 0 disables the timer") << 30 << 0 << 0 << false;
    QTest::newRow("override -1 keeps the own time-out") << 5000 << -1 << 5000 << true;
    QTest::newRow("override replaces the own time-out") << 5000 << 30 << 30 << true;
}

void WaitStateBaseTest::timeouts()
{
    QFETCH(int, ownTimeout);
    QFETCH(int, override);
    QFETCH(int, effective);
    QFETCH(bool, timesOut);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    auto *wait = new AsyncFunctionState(
        QStringLiteral("Connect"), &machine,
        [&trigger](AsyncFunctionState *state) { state->connectToCompletion(&trigger, &StateMachineTestTrigger::fire); },
        ownTimeout);
    machine.setInitialState(wait);
    // Set before the start, because the timer begins to run when the state is entered.
    machine.setTimeoutOverride(QStringLiteral("Connect"), override);
    QSignalSpy timeout(wait, &WaitStateBase::timeout);
    QSignalSpy timedOut(wait, &WaitStateBase::timedOut);

    machine.start();
    QTRY_VERIFY(wait->active());
    QCOMPARE(wait->effectiveTimeoutMsecs(), effective);
    // To the millisecond: nothing just before the time-out, the time-out at it.
    clock.advance(effective > 0 ? effective - 1 : 24 * 3600 * 1000);
    // With an effective 30 ms the clock has moved 29 ms here. Without a limit it has moved a whole
    // day, 86400000 ms, and still nothing may fire.
    QCOMPARE(timedOut.count(), 0);
    clock.advance(1);
    QCOMPARE(timedOut.count(), timesOut ? 1 : 0);
    QCOMPARE(timeout.count(), timesOut ? 1 : 0);
    // The machine counts time-outs under the plain state name, without the machine's prefix.
    QCOMPARE(machine.timeoutCount(QStringLiteral("Connect")), timesOut ? 1 : 0);
    QVERIFY(wait->active());
    // One time-out per wait: the state stays, its timer does not fire again.
    clock.advance(3 * effective + 1);
    // For 30 ms the clock has gone 91 ms further, enough for three more time-outs if the timer
    // repeated.
    QCOMPARE(timedOut.count(), timesOut ? 1 : 0);
}

void WaitStateBaseTest::completesOnceAndTimerStops()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    // The function is empty, so nothing connects a completion and the test ends the wait by hand.
    auto *wait = new AsyncFunctionState(QStringLiteral("Connect"), &machine, {}, 40);
    machine.setInitialState(wait);
    QSignalSpy completed(wait, &WaitStateBase::completed);
    QSignalSpy advance(wait, &OBKAbstractState::advance);
    QSignalSpy error(wait, &OBKAbstractState::error);
    QSignalSpy timedOut(wait, &WaitStateBase::timedOut);

    machine.start();
    QTRY_VERIFY(wait->active());
    wait->waitComplete();
    // The first call ended the wait, so this one and the failure after it emit nothing. The state
    // has no transitions and is still active, so it is the finished wait that stops them, not an
    // inactive state.
    wait->waitComplete();
    wait->waitFailed();
    QCOMPARE(completed.count(), 1);
    QCOMPARE(advance.count(), 1);
    QCOMPARE(error.count(), 0);

    // Completion removes the timer at once; it isn't merely ignored when it runs out.
    QCOMPARE(clock.pendingTimers(), 0);
    clock.advance(1000);
    QCOMPARE(timedOut.count(), 0);
    QCOMPARE(machine.timeoutCount(QStringLiteral("Connect")), 0);
}

void WaitStateBaseTest::reentryStartsANewWait()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    auto *wait = new AsyncFunctionState(
        QStringLiteral("Connect"), &machine,
        [&trigger](AsyncFunctionState *state) { state->connectToCompletion(&trigger, &StateMachineTestTrigger::fire); },
        30);
    auto *done = machine.addFinalState();
    // A failure goes round and enters the state again.
    wait->addTransition(wait, &OBKAbstractState::error, wait);
    wait->addTransition(wait, &WaitStateBase::completed, done);
    machine.setInitialState(wait);
    QSignalSpy entered(wait, &QAbstractState::entered);
    QSignalSpy timedOut(wait, &WaitStateBase::timedOut);
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(entered.count(), 1);
    clock.advance(20);
    wait->waitFailed();
    // The failure is handled inside waitFailed(), so the state has already been left and entered
    // again when the call returns.
    QCOMPARE(entered.count(), 2);
    QVERIFY(!wait->isWaitCompleted());
    // 20 ms passed before the failure, so a timer kept from the first entry would have fired 10 ms
    // into this step.
    clock.advance(29); // the timer runs again, from the new entry
    QCOMPARE(timedOut.count(), 0);
    clock.advance(1);
    QCOMPARE(timedOut.count(), 1);

    // The time-out dropped the completion connection and left the wait open,
    // so it can still fail; the next entry connects again.
    emit trigger.fire();
    // With the connection gone the signal doesn't complete the wait, and the machine stays where
    // it is.
    QVERIFY(wait->active());
    wait->waitFailed();
    QCOMPARE(entered.count(), 3);
    // The third entry ran the function again and made a new connection, so the same signal now
    // completes the wait and finishes the machine.
    emit trigger.fire();
    QTRY_COMPARE(finished.count(), 1);
}

void WaitStateBaseTest::lateCompletionIsIgnored()
{
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    auto *wait = new AsyncFunctionState(
        QStringLiteral("Connect"), &machine,
        [&trigger](AsyncFunctionState *state) { state->connectToCompletion(&trigger, &StateMachineTestTrigger::other); },
        0);
    auto *next = new OBKState(QStringLiteral("Next"), &machine);
    // Leaves the state by a signal that isn't its completion, so the wait is abandoned while still
    // open.
    wait->addTransition(&trigger, &StateMachineTestTrigger::fire, next);
    machine.setInitialState(wait);
    QSignalSpy completed(wait, &WaitStateBase::completed);

    machine.start();
    QTRY_VERIFY(wait->active());
    emit trigger.fire();
    QVERIFY(next->active());
    // The state is no longer active, so a completion that arrives now must not emit completed.
    wait->waitComplete();
    QCOMPARE(completed.count(), 0);
}

void WaitStateBaseTest::waitForSignal()
{
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    // The state connects the signal itself on entry, and a time-out of 0 lets it wait without
    // limit.
    auto *wait = new WaitForSignalState(QStringLiteral("Armed"), &machine, &trigger, &StateMachineTestTrigger::fire, 0);
    auto *done = machine.addFinalState();
    wait->addTransition(wait, &OBKAbstractState::advance, done);
    machine.setInitialState(wait);
    QSignalSpy finished(&machine, &QStateMachine::finished);

    emit trigger.fire(); // before the wait: not seen
    machine.start();
    QTRY_VERIFY(wait->active());
    emit trigger.other();
    QVERIFY(wait->active());
    emit trigger.fire();
    QTRY_COMPARE(finished.count(), 1);
}

void WaitStateBaseTest::hangWarning()
{
    StateMachineLogCapture capture;
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    auto *wait = new AsyncFunctionState(QStringLiteral("Forever"), &machine, {}, 0);
    machine.setInitialState(wait);
    machine.start();
    QTRY_VERIFY(wait->active());
    // Entering a wait that has neither a completion connection nor a time-out logs a critical
    // message with the full state name. The capture has to exist before the start to catch it.
    QCOMPARE(capture.messages(QStringLiteral("Utilities.OBKStateMachine"), QtCriticalMsg),
             QStringList(QStringLiteral("Init:Forever has no completion connection and no timeout - state may hang indefinitely")));
}

void WaitStateBaseTest::displayNames()
{
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    auto *connect = new OBKState(QStringLiteral("Connect"), &machine);
    auto *final = machine.addFinalState();
    // A state's name is prefixed with its machine's name, while a final state added without a name
    // takes its display name from the machine.
    QCOMPARE(connect->stateName(), QStringLiteral("Init:Connect"));
    QCOMPARE(final->displayName(), QStringLiteral("Final:Init"));

    // In a plain QStateMachine there is no OBKStateMachine to supply a prefix or a vehicle, so the
    // name stands alone and both pointers are null.
    QStateMachine plain;
    auto *alone = new OBKState(QStringLiteral("Alone"), &plain);
    QCOMPARE(alone->stateName(), QStringLiteral("Alone"));
    QCOMPARE(alone->obkMachine(), nullptr);
    QCOMPARE(alone->vehicle(), nullptr);
}

OBK_REGISTER_TEST(WaitStateBaseTest);
#include "WaitStateBaseTest.moc"
