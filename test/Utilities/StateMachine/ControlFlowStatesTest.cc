/*
 * Builds a small state machine around one control-flow state per test and checks the exact order
 * of its signals and the state the machine ends in. Signals and callbacks are written as text into
 * one log, so a single list comparison covers order, arguments and anything emitted too often.
 * Transitions usually lead to a final state, and the machine's finished signal tells the test when
 * to compare. Where delays matter a manual clock replaces real time, and a trigger object fires
 * transitions by hand. Signal watchers must be connected before the machine starts, or early
 * signals are lost.
 */
#include "common/OBKTestMain.h"

#include "StateMachineSignalLog.h"
#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/CircuitBreakerState.h"
#include "Utilities/StateMachine/States/ConditionalState.h"
#include "Utilities/StateMachine/States/EventQueuedState.h"
#include "Utilities/StateMachine/States/FallbackChainState.h"
#include "Utilities/StateMachine/States/FunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/ParallelState.h"
#include "Utilities/StateMachine/States/RetryState.h"
#include "Utilities/StateMachine/States/RollbackState.h"
#include "Utilities/StateMachine/States/SequenceState.h"
#include "Utilities/StateMachine/States/SkippableAsyncState.h"
#include "Utilities/StateMachine/States/SubMachineState.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class ControlFlowStatesTest : public QObject
{
    Q_OBJECT

private slots:
    void retryState_data();
    void retryState();
    void leavingRetryStateCancelsPendingRetry();
    void sequenceStopsAtFailedStep();
    void fallbackChain_data();
    void fallbackChain();
    void skippableAsync_data();
    void skippableAsync();
    void conditional_data();
    void conditional();
    void eventQueuedIgnoresUnexpectedEvents();
    void parallelWaitsForEveryRegion();
    void subMachine_data();
    void subMachine();
    void circuitBreakerOpensAndRecovers();
    void rollbackOnForwardFailure();
};

void ControlFlowStatesTest::retryState_data()
{
    QTest::addColumn<int>("succeedOnAttempt"); // 0: never
    QTest::addColumn<int>("behavior");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("skipped");

    // Two retries allow three attempts in all. Each retry is announced with the number of the
    // coming attempt and the total, so the first attempt has no entry and the list begins with
    // retrying(2,3).
    QTest::newRow("exhausted with error")
        << 0 << int(RetryState::EmitError)
        << QStringList({"retrying(2,3)", "retrying(3,3)", "exhausted", "error"}) << 3 << false;
    // The same failures, but the state gives up quietly: after exhausted it emits skipped and then
    // advance in place of error, and wasSkipped() tells this apart from a real success.
    QTest::newRow("exhausted with advance")
        << 0 << int(RetryState::EmitAdvance)
        << QStringList({"retrying(2,3)", "retrying(3,3)", "exhausted", "skipped", "advance"}) << 3 << true;
    QTest::newRow("succeeds on the second attempt")
        << 2 << int(RetryState::EmitError) << QStringList({"retrying(2,3)", "succeeded", "advance"}) << 2 << false;
}

void ControlFlowStatesTest::retryState()
{
    QFETCH(int, succeedOnAttempt);
    QFETCH(int, behavior);
    QFETCH(QStringList, expected);
    QFETCH(int, attempts);
    QFETCH(bool, skipped);

    // The clock scope is set up before the machine so that its delays run on the manual clock.
    // Being declared later, the machine is also destroyed first, while the clock still exists.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    int runs = 0;
    // The counter is raised before the comparison, so it is at least 1 and a succeedOnAttempt of 0
    // never matches. With 2, the first call compares 1 with 2 and fails, and the second compares 2
    // with 2 and succeeds.
    auto *retry = new RetryState(
        QStringLiteral("Retry"), &machine, [&runs, succeedOnAttempt] { return ++runs == succeedOnAttempt; }, 2, 20,
        static_cast<RetryState::ExhaustedBehavior>(behavior));
    auto *done = machine.addFinalState();
    // Both results lead to the same end, so finished arrives either way and the log shows which of
    // them it was.
    retry->addTransition(retry, &OBKAbstractState::advance, done);
    retry->addTransition(retry, &OBKAbstractState::error, done);
    machine.setInitialState(retry);

    StateMachineSignalLog log;
    log.watch(retry, &RetryState::retrying, QStringLiteral("retrying"));
    log.watch(retry, &RetryState::succeeded, QStringLiteral("succeeded"));
    log.watch(retry, &RetryState::exhausted, QStringLiteral("exhausted"));
    log.watch(retry, &RetryState::skipped, QStringLiteral("skipped"));
    log.watch(retry, &OBKAbstractState::advance, QStringLiteral("advance"));
    log.watch(retry, &OBKAbstractState::error, QStringLiteral("error"));
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    // The first attempt needs no clock step; it runs when the state is entered.
    QTRY_COMPARE(runs, 1);
    // Each retry comes exactly one delay after the failed attempt.
    for (int run = 1; run < attempts; ++run) {
        // At 19 of the 20 the retry must not have run yet, and the one step after that must bring
        // it. With three attempts the loop runs twice, with two attempts once.
        clock.advance(19);
        QCOMPARE(runs, run);
        clock.advance(1);
        QCOMPARE(runs, run + 1);
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(log.events, expected);
    QCOMPARE(runs, attempts);
    QCOMPARE(retry->wasSkipped(), skipped);
}

void ControlFlowStatesTest::leavingRetryStateCancelsPendingRetry()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    int runs = 0;
    auto *retry = new RetryState(QStringLiteral("Retry"), &machine, [&runs] { ++runs; return false; }, 5, 100);
    auto *elsewhere = new OBKState(QStringLiteral("Elsewhere"), &machine);
    retry->addTransition(&trigger, &StateMachineTestTrigger::fire, elsewhere);
    machine.setInitialState(retry);
    QSignalSpy retrying(retry, &RetryState::retrying);

    machine.start();
    QTRY_COMPARE(runs, 1);
    // The state is left while the first retry is announced but still waiting for its delay of 100.
    emit trigger.fire();
    QVERIFY(elsewhere->active());

    // Ten times the delay, enough for all five retries to run if leaving the state had not
    // cancelled them.
    clock.advance(1000);
    QCOMPARE(clock.pendingTimers(), 0);
    QCOMPARE(runs, 1);
    QCOMPARE(retrying.count(), 1); // the one announced before the state was left
}

void ControlFlowStatesTest::sequenceStopsAtFailedStep()
{
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    QStringList ran;
    auto *sequence = new SequenceState(QStringLiteral("Seq"), &machine);
    // Each step notes its name when it runs, which shows the steps really executed apart from
    // those reported as completed.
    sequence->addStep(QStringLiteral("a"), [&ran] { ran << "a"; return true; });
    sequence->addStep(QStringLiteral("b"), [&ran] { ran << "b"; return false; });
    sequence->addStep(QStringLiteral("c"), [&ran] { ran << "c"; return true; });
    auto *failedEnd = machine.addFinalState(QStringLiteral("Failed"));
    // Only error leads to an end. If the sequence advanced in spite of the failed step, the
    // machine would never finish and the wait below would time out.
    sequence->addTransition(sequence, &OBKAbstractState::error, failedEnd);
    machine.setInitialState(sequence);

    StateMachineSignalLog log;
    log.watch(sequence, &SequenceState::stepCompleted, QStringLiteral("stepCompleted"));
    log.watch(sequence, &OBKAbstractState::error, QStringLiteral("error"));
    log.watch(sequence, &OBKAbstractState::advance, QStringLiteral("advance"));
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(finished.count(), 1);
    // Steps are counted from zero, and only a successful one is reported as completed. Step b
    // therefore appears in the list of steps run but not in the signals, and c appears in neither.
    QCOMPARE(log.events, QStringList({"stepCompleted(a,0)", "error"}));
    QCOMPARE(ran, QStringList({"a", "b"}));
    QCOMPARE(sequence->failedStep(), QStringLiteral("b"));
}

void ControlFlowStatesTest::fallbackChain_data()
{
    QTest::addColumn<QStringList>("outcomes"); // per strategy: "ok", "fail" or "none" (no action)
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("successful");

    // The arguments of trying are the name, the index from zero and the number of strategies. Only
    // x fails here, so y is tried as number 1 of 2 and the chain advances.
    QTest::newRow("second strategy succeeds")
        << QStringList({"fail", "ok"})
        << QStringList({"trying(x,0,2)", "failed(x)", "trying(y,1,2)", "succeeded(y)", "advance"}) << "y";
    // With nothing to try the chain must still end, and it does so as a failure without any trying
    // signal.
    QTest::newRow("no strategies") << QStringList() << QStringList({"error"}) << "";
    // A missing action counts as a failed strategy. Calling the empty std::function would throw,
    // so the chain has to look before it calls.
    QTest::newRow("a strategy without action fails")
        << QStringList({"none"}) << QStringList({"trying(x,0,1)", "failed(x)", "error"}) << "";
}

void ControlFlowStatesTest::fallbackChain()
{
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, expected);
    QFETCH(QString, successful);

    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *chain = new FallbackChainState(QStringLiteral("Chain"), &machine);
    const QStringList names({"x", "y"});
    for (int i = 0; i < outcomes.size(); ++i) {
        const QString outcome = outcomes.at(i);
        // The outcome is captured by value, because the loop variable is gone by the time the
        // machine runs the strategy.
        chain->addStrategy(names.at(i), outcome == QLatin1String("none")
                                            ? std::function<bool()>()
                                            : [outcome] { return outcome == QLatin1String("ok"); });
    }
    auto *done = machine.addFinalState();
    chain->addTransition(chain, &OBKAbstractState::advance, done);
    chain->addTransition(chain, &OBKAbstractState::error, done);
    machine.setInitialState(chain);

    StateMachineSignalLog log;
    log.watch(chain, &FallbackChainState::tryingStrategy, QStringLiteral("trying"));
    log.watch(chain, &FallbackChainState::strategyFailed, QStringLiteral("failed"));
    log.watch(chain, &FallbackChainState::strategySucceeded, QStringLiteral("succeeded"));
    log.watch(chain, &OBKAbstractState::advance, QStringLiteral("advance"));
    log.watch(chain, &OBKAbstractState::error, QStringLiteral("error"));
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(log.events, expected);
    // Stays empty when no strategy succeeded.
    QCOMPARE(chain->successfulStrategy(), successful);
}

void ControlFlowStatesTest::skippableAsync_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QStringList>("expected");

    // The callback is logged before entered because it runs during the entry itself, while the
    // skipped signal follows only afterwards. Neither completed nor advance may appear for a
    // skipped state.
    QTest::newRow("skipped after the entry") << true << QStringList({"skipAction", "entered", "skipped"});
    QTest::newRow("runs and completes") << false << QStringList({"action", "entered", "completed", "advance"});
}

void ControlFlowStatesTest::skippableAsync()
{
    QFETCH(bool, skip);
    QFETCH(QStringList, expected);

    StateMachineTestTrigger trigger;
    StateMachineSignalLog log;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *state = new SkippableAsyncState(
        QStringLiteral("Optional"), &machine, [skip] { return skip; },
        [&log, &trigger](SkippableAsyncState *self) {
            log.note(QStringLiteral("action"));
            // The state is tied to the trigger only inside the action, so a fire sent before the
            // action ran would complete nothing.
            self->connectToCompletion(&trigger, &StateMachineTestTrigger::fire);
        },
        [&log] { log.note(QStringLiteral("skipAction")); }, 0);
    auto *done = machine.addFinalState();
    state->addTransition(state, &SkippableAsyncState::skipped, done);
    state->addTransition(state, &OBKAbstractState::advance, done);
    machine.setInitialState(state);
    log.watch(state, &QAbstractState::entered, QStringLiteral("entered"));
    log.watch(state, &SkippableAsyncState::skipped, QStringLiteral("skipped"));
    log.watch(state, &WaitStateBase::completed, QStringLiteral("completed"));
    log.watch(state, &OBKAbstractState::advance, QStringLiteral("advance"));
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    // Waiting for the entry makes sure that the action has connected the trigger before it is
    // fired.
    QTRY_VERIFY(log.events.contains(QStringLiteral("entered")));
    // A skipped state gets no trigger and has to leave by itself.
    if (!skip) {
        emit trigger.fire();
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(log.events, expected);
    QCOMPARE(state->wasSkipped(), skip);
}

void ControlFlowStatesTest::conditional_data()
{
    QTest::addColumn<bool>("hasCondition");
    QTest::addColumn<bool>("condition");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("condition met") << true << true << QStringList({"action", "entered", "advance"});
    QTest::newRow("condition not met") << true << false << QStringList({"entered", "skipped"});
    // An absent condition counts as not met, so the action does not run. The value in the second
    // column is unused in this row.
    QTest::newRow("no condition") << false << false << QStringList({"entered", "skipped"});
}

void ControlFlowStatesTest::conditional()
{
    QFETCH(bool, hasCondition);
    QFETCH(bool, condition);
    QFETCH(QStringList, expected);

    StateMachineSignalLog log;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    // An empty std::function stands for a state without a condition, which is a different case
    // from a condition that returns false.
    auto *state = new ConditionalState(
        QStringLiteral("Maybe"), &machine,
        hasCondition ? std::function<bool()>([condition] { return condition; }) : std::function<bool()>(),
        [&log] { log.note(QStringLiteral("action")); });
    auto *done = machine.addFinalState();
    // Leaving by either signal ends the machine, so the log must show that only the expected one
    // came.
    state->addTransition(state, &ConditionalState::skipped, done);
    state->addTransition(state, &OBKAbstractState::advance, done);
    machine.setInitialState(state);
    // Connected after the state's own handler: the results must still come later.
    log.watch(state, &QAbstractState::entered, QStringLiteral("entered"));
    log.watch(state, &ConditionalState::skipped, QStringLiteral("skipped"));
    log.watch(state, &OBKAbstractState::advance, QStringLiteral("advance"));
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(log.events, expected);
}

void ControlFlowStatesTest::eventQueuedIgnoresUnexpectedEvents()
{
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    // One of the listed events is enough to complete the state; it does not wait for both.
    auto *state = new EventQueuedState(QStringLiteral("Await"), &machine, {QStringLiteral("armed"), QStringLiteral("ready")});
    auto *done = machine.addFinalState();
    state->addTransition(state, &WaitStateBase::completed, done);
    machine.setInitialState(state);
    QSignalSpy received(state, &EventQueuedState::eventReceived);
    QSignalSpy finished(&machine, &QStateMachine::finished);

    // An event sent before the state is entered is not kept for later. Otherwise the state would
    // complete on entry, and the received event would be "ready".
    emit machine.machineEvent(QStringLiteral("ready")); // not waiting yet
    machine.start();
    QTRY_VERIFY(state->active());
    emit machine.machineEvent(QStringLiteral("landed"));
    // An event that is not in the list leaves the state waiting.
    QVERIFY(state->active());
    emit machine.machineEvent(QStringLiteral("armed"));
    // This name is in the list too, but the wait already ended with "armed", so it must neither be
    // counted nor replace the received event.
    emit machine.machineEvent(QStringLiteral("ready"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(received.count(), 1);
    QCOMPARE(state->receivedEvent(), QStringLiteral("armed"));
}

void ControlFlowStatesTest::parallelWaitsForEveryRegion()
{
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *parallel = new ParallelState(QStringLiteral("Both"), &machine);
    // Each region has a working state and its own final state, and gets there by a different
    // signal, so that the test can finish them one at a time.
    for (const char *region : {"Left", "Right"}) {
        auto *regionState = new QState(parallel);
        regionState->setObjectName(QLatin1String(region));
        auto *work = new OBKState(QStringLiteral("Work"), regionState);
        auto *end = new QFinalState(regionState);
        regionState->setInitialState(work);
        // Compares the text and not the pointers: Left ends on fire, Right on other.
        work->addTransition(&trigger, region == QByteArrayView("Left") ? &StateMachineTestTrigger::fire
                                                                       : &StateMachineTestTrigger::other,
                            end);
    }
    auto *done = machine.addFinalState();
    parallel->addTransition(parallel, &OBKAbstractState::advance, done);
    machine.setInitialState(parallel);
    QSignalSpy allComplete(parallel, &ParallelState::allComplete);
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_VERIFY(parallel->active());
    // The number of regions is taken from the child states, two here, without being told.
    QCOMPARE(parallel->childrenToWaitFor(), 2);
    emit trigger.fire();
    // One of two regions has ended, so the parallel state has counted it but must not report
    // completion yet.
    QCOMPARE(parallel->childrenFinished(), 1);
    QCOMPARE(allComplete.count(), 0);
    emit trigger.other();
    QTRY_COMPARE(finished.count(), 1);
    // Completion is reported once for the whole state, not once per region.
    QCOMPARE(allComplete.count(), 1);

    // Nothing to wait for: never complete.
    OBKStateMachine empty(QStringLiteral("Empty"), nullptr);
    auto *none = new ParallelState(QStringLiteral("None"), &empty);
    empty.setInitialState(none);
    QSignalSpy noneComplete(none, &ParallelState::allComplete);
    empty.start();
    QTRY_VERIFY(none->active());
    QCOMPARE(noneComplete.count(), 0);
}

void ControlFlowStatesTest::subMachine_data()
{
    QTest::addColumn<bool>("childFails");
    QTest::addColumn<QString>("expectedEnd");
    QTest::newRow("child finishes") << false << "Done";
    QTest::newRow("child fails") << true << "Failed";
}

void ControlFlowStatesTest::subMachine()
{
    QFETCH(bool, childFails);
    QFETCH(QString, expectedEnd);

    OBKStateMachine machine(QStringLiteral("Outer"), nullptr);
    auto *child = new OBKStateMachine(QStringLiteral("Inner"), nullptr);
    // The failing child emits its error from inside its own step, while it is running, so the
    // outer state has to cope with an error that comes before the step has returned.
    auto *innerWork = child->addFunctionState(QStringLiteral("Step"), [child, childFails] {
        if (childFails) {
            emit child->error();
        }
    });
    innerWork->addTransition(innerWork, &OBKAbstractState::advance, child->addFinalState());
    child->setInitialState(innerWork);
    int childEntered = 0;
    // Counts the entries of the inner machine, to show below that the outer state starts it once
    // and does not start it again after an error.
    child->setOnEntry([&childEntered] { ++childEntered; });

    auto *sub = new SubMachineState(QStringLiteral("Sub"), &machine, child);
    auto *done = machine.addFinalState(QStringLiteral("Done"));
    auto *failed = machine.addFinalState(QStringLiteral("Failed"));
    sub->addTransition(sub, &OBKAbstractState::advance, done);
    sub->addTransition(sub, &OBKAbstractState::error, failed);
    machine.setInitialState(sub);
    QSignalSpy childError(sub, &SubMachineState::childError);
    QString reached;
    // Both ends are watched by name. The finished signal alone would not tell Done from Failed.
    for (QAbstractState *end : {static_cast<QAbstractState *>(done), static_cast<QAbstractState *>(failed)}) {
        QObject::connect(end, &QAbstractState::entered, &machine, [&reached, end] { reached = end->objectName(); });
    }

    machine.start();
    QTRY_VERIFY(!reached.isEmpty());
    QCOMPARE(reached, expectedEnd);
    QCOMPARE(childError.count(), childFails ? 1 : 0);
    QCOMPARE(childEntered, 1);
    // Whether it finished or failed, the inner machine must not go on running once the outer one
    // has reached its end.
    QVERIFY(!child->isRunning());
}

void ControlFlowStatesTest::circuitBreakerOpensAndRecovers()
{
    // The clock does not start at zero, so an opening time of zero cannot be mistaken for a real
    // one.
    OBKManualClock clock(1000);
    OBKClockScope scope(&clock);
    StateMachineTestTrigger trigger;
    bool healthy = false;
    int calls = 0;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    // Opens after two failures and lets a trial through again after 500. The counter shows whether
    // the action was really called or the breaker answered by itself.
    auto *breaker = new CircuitBreakerState(QStringLiteral("Link"), &machine,
                                            [&] { ++calls; return healthy; }, 2, 500);
    auto *idle = new OBKState(QStringLiteral("Idle"), &machine);
    // Both results lead back to idle and the trigger leads from idle to the breaker, so one fire
    // means one pass through the breaker.
    breaker->addTransition(breaker, &OBKAbstractState::advance, idle);
    breaker->addTransition(breaker, &OBKAbstractState::error, idle);
    idle->addTransition(&trigger, &StateMachineTestTrigger::fire, breaker);
    machine.setInitialState(idle);
    StateMachineSignalLog log;
    log.watch(breaker, &CircuitBreakerState::tripped, QStringLiteral("tripped"));
    log.watch(breaker, &CircuitBreakerState::circuitReset, QStringLiteral("reset"));
    log.watch(breaker, &CircuitBreakerState::succeeded, QStringLiteral("succeeded"));
    log.watch(breaker, &CircuitBreakerState::failed, QStringLiteral("failed"));

    machine.start();
    QTRY_VERIFY(idle->active());
    // Two passes while unhealthy reach the limit of two failures, and the second opens the
    // breaker.
    emit trigger.fire();
    emit trigger.fire();
    QCOMPARE(breaker->circuitState(), CircuitBreakerState::Open);
    emit trigger.fire(); // open: fails without calling
    QCOMPARE(calls, 2);
    // Exactly the waiting time is enough; the next pass may call the action again.
    clock.advance(500);
    healthy = true;
    emit trigger.fire(); // half open: one trial closes it
    QCOMPARE(breaker->circuitState(), CircuitBreakerState::Closed);
    QCOMPARE(calls, 3);
    // The first two failed entries are real calls, and the second is followed by tripped. The
    // third failed is the refused pass, which opens nothing anew. The trial then reports the reset
    // before its success, so the breaker is closed when succeeded arrives.
    QCOMPARE(log.events, QStringList({"failed", "failed", "tripped", "failed", "reset", "succeeded"}));
}

void ControlFlowStatesTest::rollbackOnForwardFailure()
{
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    StateMachineSignalLog log;
    // The forward action fails at once, which is the only way into the rollback here. The rollback
    // writes to the same log as the signals, so its place among them can be checked.
    auto *state = new RollbackState(QStringLiteral("Write"), &machine, [] { return false; },
                                    [&log] { log.note(QStringLiteral("rollback")); });
    auto *done = machine.addFinalState();
    state->addTransition(state, &OBKAbstractState::error, done);
    machine.setInitialState(state);
    log.watch(state, &RollbackState::forwardFailed, QStringLiteral("forwardFailed"));
    log.watch(state, &RollbackState::rollingBack, QStringLiteral("rollingBack"));
    log.watch(state, &RollbackState::rollbackComplete, QStringLiteral("rollbackComplete"));
    log.watch(state, &OBKAbstractState::error, QStringLiteral("error"));
    QSignalSpy finished(&machine, &QStateMachine::finished);

    machine.start();
    QTRY_COMPARE(finished.count(), 1);
    // The rollback runs between rollingBack and rollbackComplete, and error comes last. Whatever
    // follows the error transition can therefore count on the rollback having run.
    QCOMPARE(log.events, QStringList({"forwardFailed", "rollingBack", "rollback", "rollbackComplete", "error"}));
}

OBK_REGISTER_TEST(ControlFlowStatesTest);
#include "ControlFlowStatesTest.moc"
