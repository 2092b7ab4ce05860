/*
 * Checks OBKStateMachine from the outside: weighted progress, state history, error routing,
 * deletion, repeated starts and user events. The tests build small machines, drive them with
 * trigger signals or self-advancing states, and read the results through signal spies and getters.
 * Starting takes effect through the event loop, so tests wait for a state or for isRunning()
 * before they go on, while steps caused by a trigger can often be compared at once. The last test
 * covers deletion with work still pending, using a manual clock to move past the deadlines.
 */
#include "common/OBKTestMain.h"

#include "StateMachineLogCapture.h"
#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/Helpers/ErrorRecoveryBuilder.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/AsyncFunctionState.h"
#include "Utilities/StateMachine/States/DelayState.h"
#include "Utilities/StateMachine/States/ErrorRecoveryState.h"
#include "Utilities/StateMachine/States/FunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/RetryState.h"
#include "Utilities/StateMachine/States/SequenceState.h"
#include "Utilities/StateMachine/Transitions/RetryTransition.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class OBKStateMachineTest : public QObject
{
    Q_OBJECT

private slots:
    void progressThroughFlatStates();
    void progressThroughNestedStates();
    void historyKeepsTheLastTwenty();
    void machineWithoutWeightsReportsNothing();
    void globalErrorState_data();
    void globalErrorState();
    void deletedStatesAreNotTouched();
    void deleteOnStop_data();
    void deleteOnStop();
    void startWhileRunningIsReported();
    void eventHandlerSeesUserEvents();
    void deletedWithTimerPendingFiresNothing_data();
    void deletedWithTimerPendingFiresNothing();
};

void OBKStateMachineTest::progressThroughFlatStates()
{
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Flat"), nullptr);
    auto *a = new OBKState(QStringLiteral("A"), &machine);
    auto *b = new OBKState(QStringLiteral("B"), &machine);
    auto *c = new OBKState(QStringLiteral("C"), &machine);
    auto *done = machine.addFinalState();
    a->addTransition(&trigger, &StateMachineTestTrigger::fire, b);
    b->addTransition(&trigger, &StateMachineTestTrigger::fire, c);
    c->addTransition(&trigger, &StateMachineTestTrigger::fire, done);
    machine.setInitialState(a);
    // The weights add up to 7. A state's weight counts as done once the machine moves on from it,
    // so entering B gives 1/7 and entering C gives 2/7.
    machine.setProgressWeights({{a, 1}, {b, 1}, {c, 5}});

    QSignalSpy progress(&machine, &OBKStateMachine::progressUpdate);
    machine.start();
    QTRY_VERIFY(a->active());
    QCOMPARE(progress.count(), 0); // 0 of 7 is no progress

    emit trigger.fire();
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.last().at(0).toFloat(), 1.0f / 7.0f);
    emit trigger.fire();
    QCOMPARE(progress.last().at(0).toFloat(), 2.0f / 7.0f);

    // Sub-progress is a share of the current state's weight. In C, 2 is already done and half of 5
    // adds 2.5, which makes 4.5/7.
    machine.setSubProgress(0.5f);
    QCOMPARE(machine.progress(), (2.0f + 5.0f * 0.5f) / 7.0f);
    machine.setSubProgress(0.25f); // lower: not reported
    // The three reports are 1/7, 2/7 and 4.5/7. The call with 0.25 would have meant 3.25/7, so it
    // neither emits a signal nor changes progress().
    QCOMPARE(progress.count(), 3);
    QCOMPARE(machine.progress(), (2.0f + 5.0f * 0.5f) / 7.0f);
    machine.setSubProgress(0.9f);
    emit trigger.fire();
    QTRY_VERIFY(!machine.isRunning());
    // Progress stood at 6.5/7 after the 0.9. Finishing raises it to exactly 1, although the final
    // state has no weight itself.
    QCOMPARE(progress.last().at(0).toFloat(), 1.0f);
    QCOMPARE(machine.progress(), 1.0f);
}

// Weights on a compound state and on its children: the children report as
// they are entered, looping back inside the parent never lowers the progress,
// and the current state name is the innermost active state.
void OBKStateMachineTest::progressThroughNestedStates()
{
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Nested"), nullptr);
    auto *connect = new OBKState(QStringLiteral("Connect"), &machine);
    auto *handshake = new OBKState(QStringLiteral("Handshake"), connect);
    auto *params = new OBKState(QStringLiteral("Params"), connect);
    connect->setInitialState(handshake);
    auto *ready = new OBKState(QStringLiteral("Ready"), &machine);
    auto *done = machine.addFinalState();
    handshake->addTransition(&trigger, &StateMachineTestTrigger::fire, params);
    params->addTransition(&trigger, &StateMachineTestTrigger::other, handshake);
    params->addTransition(&trigger, &StateMachineTestTrigger::fire, ready);
    ready->addTransition(&trigger, &StateMachineTestTrigger::fire, done);
    machine.setInitialState(connect);
    // The weights add up to 5. The parent is entered before its child and counts as done at that
    // point, so Handshake reports 1/5, Params 2/5 and Ready 4/5.
    machine.setProgressWeights({{connect, 1}, {handshake, 1}, {params, 2}, {ready, 1}});

    QList<float> reported;
    QObject::connect(&machine, &OBKStateMachine::progressUpdate, &machine,
                     [&reported](float value) { reported << value; });
    QSignalSpy nameChanged(&machine, &OBKStateMachine::currentStateNameChanged);

    machine.start();
    QTRY_VERIFY(handshake->active());
    QCOMPARE(machine.currentStateName(), QStringLiteral("Handshake"));
    QCOMPARE(reported, QList<float>({1.0f / 5.0f}));

    emit trigger.fire();
    QCOMPARE(machine.currentStateName(), QStringLiteral("Params"));
    emit trigger.other(); // back to Handshake: lower, not reported
    // Handshake on its own would stand for 1/5, but the value already reached is kept.
    QCOMPARE(machine.progress(), 2.0f / 5.0f);
    // The three signals go from Handshake to Params, on to Ready, and then to the final state. The
    // second entry into Params gives 2/5 again and is not reported twice, so the list below has
    // only four values.
    emit trigger.fire();
    emit trigger.fire();
    emit trigger.fire();
    QTRY_VERIFY(!machine.isRunning());

    QCOMPARE(reported, QList<float>({1.0f / 5.0f, 2.0f / 5.0f, 4.0f / 5.0f, 1.0f}));
    // Unlike progress, the history records the way back: repeated visits appear again, and the
    // compound parent is listed too. The final state, which has no weight, is not listed.
    QCOMPARE(machine.stateHistory(),
             QStringList({"Connect", "Handshake", "Params", "Handshake", "Params", "Ready"}));
    QCOMPARE(nameChanged.count(), 6);
}

void OBKStateMachineTest::historyKeepsTheLastTwenty()
{
    OBKStateMachine machine(QStringLiteral("Chain"), nullptr);
    QList<std::pair<QAbstractState *, int>> weights;
    QList<FunctionState *> states;
    // S0 to S21 make 22 named states, two more than the history holds. The empty callbacks let
    // each state advance by itself, so no trigger is needed.
    for (int i = 0; i < 22; ++i) {
        states << machine.addFunctionState(QStringLiteral("S%1").arg(i), [] {});
        weights.append({states.last(), 1});
    }
    // A progress state without a name moves the progress but not the history.
    states << machine.addFunctionState(QString(), [] {});
    weights.append({states.last(), 1});
    auto *done = machine.addFinalState();
    // Stops one short of the end because the body reads element i + 1. The last state is linked to
    // the final state separately.
    for (int i = 0; i + 1 < states.size(); ++i) {
        states[i]->addTransition(states[i], &OBKAbstractState::advance, states[i + 1]);
    }
    states.last()->addTransition(states.last(), &OBKAbstractState::advance, done);
    machine.setInitialState(states.first());
    machine.setProgressWeights(weights);

    QSignalSpy progress(&machine, &OBKStateMachine::progressUpdate);
    QSignalSpy finished(&machine, &QStateMachine::finished);
    machine.start();
    // QSignalSpy::wait() only notices emissions that come after it is called. That works here
    // because start() does not run the chain before returning.
    QVERIFY(finished.wait(2000));

    QStringList expected;
    // Of the 22 named entries, S0 and S1 must have been dropped, which leaves S2 to S21, oldest
    // first.
    for (int i = 2; i < 22; ++i) {
        expected << QStringLiteral("S%1").arg(i);
    }
    QCOMPARE(machine.stateHistory(), expected);
    // The last report is the 1.0 on finishing, so the one before it belongs to the unnamed state.
    // At its entry 22 of 23 equal weights are done, which shows that it counts for progress
    // although the history omits it.
    QCOMPARE(progress.at(progress.count() - 2).at(0).toFloat(), 22.0f / 23.0f);
}

void OBKStateMachineTest::machineWithoutWeightsReportsNothing()
{
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("Plain"), nullptr);
    auto *a = new OBKState(QStringLiteral("A"), &machine);
    a->addTransition(&trigger, &StateMachineTestTrigger::fire, machine.addFinalState());
    machine.setInitialState(a);
    QSignalSpy progress(&machine, &OBKStateMachine::progressUpdate);
    QSignalSpy history(&machine, &OBKStateMachine::stateHistoryChanged);
    QSignalSpy running(&machine, &OBKStateMachine::runningChanged);

    machine.start();
    QTRY_VERIFY(machine.isRunning());
    // The current state name works without weights, unlike progress and history.
    QCOMPARE(machine.currentStateName(), QStringLiteral("A"));
    emit trigger.fire();
    QTRY_VERIFY(!machine.isRunning());

    QCOMPARE(progress.count(), 0);
    QCOMPARE(history.count(), 0);
    QVERIFY(machine.stateHistory().isEmpty());
    // Started, then finished: a finishing machine reports that it stopped running.
    QCOMPARE(running.count(), 2);
}

void OBKStateMachineTest::globalErrorState_data()
{
    QTest::addColumn<bool>("globalErrorSet");
    QTest::addColumn<bool>("localErrorSet");
    QTest::addColumn<QString>("expectedEnd");

    QTest::newRow("global error state") << true << false << "ErrorEnd";
    // With no error state set, the error signal finds no transition and is ignored. The function
    // state then advances as usual and ends in NormalEnd.
    QTest::newRow("no global error state") << false << false << "NormalEnd";
    QTest::newRow("local error state wins") << true << true << "LocalEnd";
}

void OBKStateMachineTest::globalErrorState()
{
    QFETCH(bool, globalErrorSet);
    QFETCH(bool, localErrorSet);
    QFETCH(QString, expectedEnd);

    OBKStateMachine machine(QStringLiteral("Errors"), nullptr);
    auto *errorEnd = machine.addFinalState(QStringLiteral("ErrorEnd"));
    auto *normalEnd = machine.addFinalState(QStringLiteral("NormalEnd"));
    auto *localEnd = machine.addFinalState(QStringLiteral("LocalEnd"));
    if (globalErrorSet) {
        machine.setGlobalErrorState(errorEnd);
    }

    // The callbacks below capture this pointer by reference. It is still null when the lambdas are
    // created, and it is assigned before the machine starts and enters the state.
    OBKState *work = nullptr;
    if (localErrorSet) {
        work = new OBKState(QStringLiteral("Work"), &machine);
        work->setLocalErrorState(localEnd);
        work->addTransition(work, &OBKAbstractState::error, localEnd);
        // The state already has an error transition to its local error state. This call must leave
        // it at that, or the transition count checked at the end would be 3 instead of 2.
        machine.wireGlobalErrorState(work);
        // A plain OBKState is used here and not a function state, so it emits just the error from
        // its entry callback and does not advance by itself.
        work->setOnEntry([&work] { emit work->error(); });
    } else {
        work = machine.addFunctionState(QStringLiteral("Work"), [&work] { emit work->error(); });
    }
    work->addTransition(work, &OBKAbstractState::advance, normalEnd);
    machine.setInitialState(work);

    QString reached;
    for (QAbstractState *end : {static_cast<QAbstractState *>(errorEnd), static_cast<QAbstractState *>(normalEnd),
                                static_cast<QAbstractState *>(localEnd)}) {
        QObject::connect(end, &QAbstractState::entered, &machine, [&reached, end] { reached = end->objectName(); });
    }
    machine.start();
    QTRY_VERIFY(!reached.isEmpty());
    QCOMPARE(reached, expectedEnd);
    // One transition is for advance, and a second one for error exists only when some error state
    // is set. With both a local and a global one the count is still 2.
    QCOMPARE(work->transitions().size(), (globalErrorSet || localErrorSet) ? 2 : 1);
}

// The machine holds its progress states and error states through guarded
// handles: an owner may delete them while the machine lives.
void OBKStateMachineTest::deletedStatesAreNotTouched()
{
    OBKStateMachine machine(QStringLiteral("Owner"), nullptr);
    auto *step = new OBKState(QStringLiteral("Step"), &machine);
    auto *kept = new OBKState(QStringLiteral("Kept"), &machine);
    machine.setProgressWeights({{step, 1}, {kept, 1}});
    // The state is deleted while the machine still has it in its weights, so the next call has to
    // cope with an entry whose state is gone.
    delete step;
    machine.setProgressWeights({{kept, 1}}); // disconnects from the live states only

    auto *errorEnd = new OBKFinalState(QStringLiteral("ErrorEnd"), &machine);
    machine.setGlobalErrorState(errorEnd);
    delete errorEnd;
    QCOMPARE(machine.globalErrorState(), nullptr);
    // Added after the global error state was deleted, so it must be treated as if none had been
    // set and get no error transition.
    FunctionState *work = machine.addFunctionState(QStringLiteral("Work"), [] {});
    QVERIFY(work->transitions().isEmpty());

    auto *localEnd = new OBKFinalState(QStringLiteral("LocalEnd"), &machine);
    auto *globalEnd = new OBKFinalState(QStringLiteral("GlobalEnd"), &machine);
    machine.setGlobalErrorState(globalEnd);
    auto *guarded = new OBKState(QStringLiteral("Guarded"), &machine);
    guarded->setLocalErrorState(localEnd);
    delete localEnd;
    // A deleted local error state counts as not set. The state therefore falls back to the global
    // one, whereas a living local error state would take precedence.
    machine.wireGlobalErrorState(guarded);
    QCOMPARE(guarded->transitions().size(), 1);
    QCOMPARE(guarded->transitions().constFirst()->targetState(), globalEnd);
}

void OBKStateMachineTest::deleteOnStop_data()
{
    QTest::addColumn<bool>("finish");
    QTest::newRow("stopped") << false;
    QTest::newRow("finished") << true;
}

void OBKStateMachineTest::deleteOnStop()
{
    QFETCH(bool, finish);
    StateMachineTestTrigger trigger;
    // The test does not delete the machine itself. The QPointer turns null when the machine is
    // destroyed, which makes the deletion visible without touching a dangling pointer.
    QPointer<OBKStateMachine> machine = new OBKStateMachine(QStringLiteral("OneShot"), nullptr);
    auto *a = new OBKState(QStringLiteral("A"), machine);
    a->addTransition(&trigger, &StateMachineTestTrigger::fire, machine->addFinalState());
    machine->setInitialState(a);
    machine->setDeleteOnStop(true);
    machine->start();
    QTRY_VERIFY(machine->isRunning());
    // Both ways of ending are covered: reaching the final state and an explicit stop().
    if (finish) {
        emit trigger.fire();
    } else {
        machine->stop();
    }
    // Polling keeps the event loop running, which a deferred deletion needs in order to happen.
    QTRY_VERIFY(machine.isNull());
}

void OBKStateMachineTest::startWhileRunningIsReported()
{
    OBKStateMachine machine(QStringLiteral("Twice"), nullptr);
    machine.setInitialState(new OBKState(QStringLiteral("A"), &machine));
    machine.start();
    QTRY_VERIFY(machine.isRunning());

    // Created after the first start() has taken effect, so the list holds just what the second
    // call logs.
    StateMachineLogCapture capture;
    machine.start();
    QCOMPARE(capture.messages(QStringLiteral("Utilities.OBKStateMachine"), QtCriticalMsg),
             QStringList(QStringLiteral("Twice start() called but already running - check signal connections")));
    QVERIFY(machine.isRunning());
}

void OBKStateMachineTest::eventHandlerSeesUserEvents()
{
    OBKStateMachine machine(QStringLiteral("Events"), nullptr);
    machine.setInitialState(new OBKState(QStringLiteral("A"), &machine));
    QList<int> seen;
    // Installed before the start, so any of the machine's own events passed to the handler while
    // it starts would show up in the list and break the comparison with a single entry.
    machine.setEventHandler([&seen](QEvent *event) {
        seen << event->type();
        return true;
    });
    machine.start();
    QTRY_VERIFY(machine.isRunning());

    const auto type = static_cast<QEvent::Type>(QEvent::User + 7);
    // postEvent() takes ownership of the event, so it has to be on the heap and must not be
    // deleted here.
    QCoreApplication::postEvent(&machine, new QEvent(type));
    QTRY_COMPARE(seen, QList<int>({type}));
    QVERIFY(machine.isRunning());
}

// Every kind of pending timer or queued step dies with its machine: nothing
// runs after the machine is deleted.
void OBKStateMachineTest::deletedWithTimerPendingFiresNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("retry state delay") << "retry";
    QTest::newRow("error recovery retry and time-out") << "recovery";
    QTest::newRow("wait time-out") << "wait";
    QTest::newRow("retry transition re-armed wait") << "retryTransition";
    QTest::newRow("queued sequence step") << "sequence";
    QTest::newRow("delay") << "delay";
}

// The kind selects one initial state. Its first callback requests the deletion of the machine
// while a timer or a further step is still outstanding, and the clock is then moved past every
// deadline to see whether anything still runs.
void OBKStateMachineTest::deletedWithTimerPendingFiresNothing()
{
    QFETCH(QString, kind);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    int firstRuns = 0;
    int laterRuns = 0;
    // Context object for the connections that count late calls. With the machine as context they
    // would be removed by its own destruction.
    QObject context;
    auto *machine = new OBKStateMachine(QStringLiteral("Doomed"), nullptr);
    QPointer<OBKStateMachine> guard(machine);
    auto *done = machine->addFinalState();
    QObject::connect(done, &QAbstractState::entered, &context, [&laterRuns] { ++laterRuns; });

    // The first callback schedules the machine's deletion; any later one
    // would have come from a timer or queued step that outlived it.
    auto first = [&firstRuns, &laterRuns, machine] {
        // The value before the increment is tested, so just the first call requests the deletion.
        // It uses deleteLater() and not delete because the callback runs from within the machine's
        // own processing.
        if (firstRuns++ == 0) {
            machine->deleteLater();
        } else {
            ++laterRuns;
        }
        // A false result marks the attempt as failed, which makes the retry and recovery states
        // arm their delay.
        return false;
    };
    auto later = [&laterRuns] { ++laterRuns; };

    QAbstractState *initial = nullptr;
    if (kind == QLatin1String("retry")) {
        initial = new RetryState(QStringLiteral("Retry"), machine, first, 3, 100);
    } else if (kind == QLatin1String("recovery")) {
        // Two timers are outstanding here, the retry due at 100 and the time limit due at 120. A
        // rollback during teardown would count as a late call.
        initial = ErrorRecoveryBuilder(machine, QStringLiteral("Recover"))
                      .setAction(first)
                      .setRollback(later)
                      .setMaxRetries(3)
                      .setRetryDelay(100)
                      .setTimeout(120)
                      .build();
    } else if (kind == QLatin1String("wait")) {
        // The function does nothing to complete the wait, so the time-out of 100 stays pending
        // until the machine goes.
        auto *wait = new AsyncFunctionState(QStringLiteral("Wait"), machine, [first](AsyncFunctionState *) { first(); }, 100);
        QObject::connect(wait, &WaitStateBase::timedOut, &context, later);
        initial = wait;
    } else if (kind == QLatin1String("retryTransition")) {
        auto *wait = new AsyncFunctionState(QStringLiteral("Wait"), machine, {}, 30);
        // The action runs on a time-out of the wait, not on entry, so the first callback comes at
        // 30. Reaching done would raise laterRuns.
        wait->addTransition(new RetryTransition(wait, done, [first] { first(); }, 3));
        initial = wait;
    } else if (kind == QLatin1String("sequence")) {
        auto *sequence = new SequenceState(QStringLiteral("Steps"), machine);
        // The step reports success whatever first() returns, so that the sequence has a second
        // step to go on to.
        sequence->addStep(QStringLiteral("first"), [first] { first(); return true; });
        sequence->addStep(QStringLiteral("second"), [later] { later(); return true; });
        initial = sequence;
    } else {
        auto *delay = new DelayState(QStringLiteral("Delay"), machine, 100);
        delay->setOnEntry([first] { first(); });
        // If the delay outlived the request and ran out, the state would advance into done, whose
        // entered signal is counted as late.
        delay->addTransition(delay, &OBKAbstractState::advance, done);
        initial = delay;
    }
    machine->setInitialState(initial);
    machine->start();
    // The other kinds call first() when their state is entered. This one needs the clock moved by
    // 30, and the machine must be running by then so that the wait has started.
    if (kind == QLatin1String("retryTransition")) {
        // Its first callback is the retry after the first time-out.
        QTRY_VERIFY(machine->isRunning());
        clock.advance(30);
    }
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(firstRuns, 1);

    // Every timer went with the machine.
    QCOMPARE(clock.pendingTimers(), 0);
    // Goes beyond the longest deadline used above, 120. The two calls after it deliver whatever is
    // still queued, so a late step would be counted before the final check.
    clock.advance(300);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(laterRuns, 0);
}

OBK_REGISTER_TEST(OBKStateMachineTest);
#include "OBKStateMachineTest.moc"
