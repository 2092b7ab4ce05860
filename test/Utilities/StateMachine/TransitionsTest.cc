/*
 * Checks how four kinds of transition react: to time running out, to a guarded signal, to a signal
 * that must not leave the state, and to posted events. Each test builds a small machine, waits
 * until its first state is active, then triggers it and looks at the active state or at counters.
 * Signals sent from the test take effect before emit returns, so they are checked at once, while
 * the start and posted events go through the event loop and need the QTRY macros.
 */
#include "common/OBKTestMain.h"

#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/OBKState.h"
#include "Utilities/StateMachine/Transitions/GuardedTransition.h"
#include "Utilities/StateMachine/Transitions/InternalTransition.h"
#include "Utilities/StateMachine/Transitions/MachineEventTransition.h"
#include "Utilities/StateMachine/Transitions/NamedEventTransition.h"
#include "Utilities/StateMachine/Transitions/TimeoutTransition.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The transition classes other than RetryTransition.
class TransitionsTest : public QObject
{
    Q_OBJECT

private slots:
    void timeoutTransitionRunsFromEachEntry();
    void guardedTransitionChecksItsGuard();
    void internalTransitionStaysInState();
    void eventTransitions();
};

void TransitionsTest::timeoutTransitionRunsFromEachEntry()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    StateMachineTestTrigger trigger;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *waiting = new OBKState(QStringLiteral("Waiting"), &machine);
    auto *late = new OBKState(QStringLiteral("Late"), &machine);
    auto *idle = new OBKState(QStringLiteral("Idle"), &machine);
    auto *timeout = new TimeoutTransition(waiting, late, 40);
    waiting->addTransition(timeout);
    waiting->addTransition(&trigger, &StateMachineTestTrigger::fire, idle);
    idle->addTransition(&trigger, &StateMachineTestTrigger::fire, waiting);
    machine.setInitialState(waiting);
    QSignalSpy fired(timeout, &TimeoutTransition::timeout);

    machine.start();
    QTRY_VERIFY(waiting->active());
    clock.advance(39);
    // Leaves Waiting at 39 of 40 ms. A timer still running would fire during the 1000 ms that
    // follow.
    emit trigger.fire(); // left in time: the timer stops
    clock.advance(1000);
    QCOMPARE(fired.count(), 0);
    emit trigger.fire(); // entered again: the timer starts again
    // The second visit has the full 40 ms again. Had the first 39 ms been carried over, the timer
    // would fire after one more millisecond.
    clock.advance(39);
    QCOMPARE(fired.count(), 0);
    clock.advance(1);
    QCOMPARE(fired.count(), 1);
    QTRY_VERIFY(late->active());
}

void TransitionsTest::guardedTransitionChecksItsGuard()
{
    StateMachineTestTrigger trigger;
    bool open = false;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *a = new OBKState(QStringLiteral("A"), &machine);
    auto *b = new OBKState(QStringLiteral("B"), &machine);
    // The guard reads open by reference each time the signal arrives, so the same transition first
    // refuses and later lets the machine through.
    a->addTransition(new GuardedTransition(&trigger, &StateMachineTestTrigger::fire, b, [&open] { return open; }));
    machine.setInitialState(a);
    machine.start();
    QTRY_VERIFY(a->active());

    emit trigger.fire();
    QVERIFY(a->active());
    open = true;
    emit trigger.fire();
    QVERIFY(b->active());
}

void TransitionsTest::internalTransitionStaysInState()
{
    StateMachineTestTrigger trigger;
    int actions = 0;
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *a = new OBKState(QStringLiteral("A"), &machine);
    a->addTransition(new InternalTransition(&trigger, &StateMachineTestTrigger::fire, [&actions] { ++actions; }));
    machine.setInitialState(a);
    // A transition from A back to A would leave and enter the state, and this spy would count it.
    // The internal transition runs its action twice with no exit.
    QSignalSpy exited(a, &QAbstractState::exited);
    machine.start();
    QTRY_VERIFY(a->active());

    emit trigger.fire();
    emit trigger.fire();
    QCOMPARE(actions, 2);
    QCOMPARE(exited.count(), 0);
}

void TransitionsTest::eventTransitions()
{
    OBKStateMachine machine(QStringLiteral("M"), nullptr);
    auto *a = new OBKState(QStringLiteral("A"), &machine);
    auto *b = new OBKState(QStringLiteral("B"), &machine);
    auto *c = new OBKState(QStringLiteral("C"), &machine);
    // Qt hands out an unused number from its user range, so the type can't clash with another
    // registered event.
    const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    a->addTransition(new MachineEventTransition(type, b));
    b->addTransition(new NamedEventTransition(QStringLiteral("armed"), c));
    machine.setInitialState(a);
    machine.start();
    QTRY_VERIFY(a->active());

    // The machine takes ownership of a posted event, so it must be created with new, and it
    // accepts events only while running.
    machine.postEvent(new QEvent(type));
    QTRY_VERIFY(b->active());
    // B has a single transition, which waits for the name armed. Events of equal priority are
    // handled in posting order, so the other name and the plain event come up before the one that
    // leads to C.
    machine.postEvent(new NamedEventTransition::Event(QStringLiteral("landed")));
    machine.postEvent(new QEvent(type));
    machine.postEvent(new NamedEventTransition::Event(QStringLiteral("armed")));
    QTRY_VERIFY(c->active());
}

OBK_REGISTER_TEST(TransitionsTest);
#include "TransitionsTest.moc"
