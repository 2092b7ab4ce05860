/*
 * Drives a waiting state on a manual clock and checks when a time-out repeats its request and when
 * it moves the machine on. Three of the tests share a fixture that joins a request state, its
 * retry transition and a next state; the last one builds its own machine and emits the time-out by
 * hand. QStateMachine enters its initial state from the event loop, so each test waits for the
 * request to be active before it advances the clock or completes the wait. The retry count, the
 * number of requests and the active state then show which way was taken.
 */
#include "common/OBKTestMain.h"

#include "StateMachineLogCapture.h"
#include "StateMachineTestTrigger.h"

#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/AsyncFunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/Transitions/RetryTransition.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class RetryTransitionTest : public QObject
{
    Q_OBJECT

private slots:
    void retriesThenAdvances();
    void countStartsAfreshOnEachEntry();
    void rearmUsesTimeoutOverride();
    void completedSourceIsNotRearmed();

private:
    // A request step as the initial-connect sequence builds it: the request
    // connects its completion, and the retry action requests again.
    struct Fixture
    {
        // Members are constructed in this order and destroyed in reverse, so the clock and its
        // scope are in place before the machine is built and outlast it.
        OBKManualClock clock;
        OBKClockScope scope{&clock};
        StateMachineTestTrigger trigger;
        OBKStateMachine machine{QStringLiteral("Init"), nullptr};
        AsyncFunctionState *request = nullptr;
        RetryTransition *retry = nullptr;
        OBKState *next = nullptr;
        int requests = 0;

        Fixture(int timeoutMsecs, int maxRetries)
        {
            // Captures this, not the request pointer, which is still null here and is read only
            // when the lambda runs. Entry and retry share the lambda, so requests counts both.
            auto send = [this] {
                ++requests;
                request->connectToCompletion(&trigger, &StateMachineTestTrigger::fire);
            };
            request = new AsyncFunctionState(QStringLiteral("Request"), &machine,
                                             [send](AsyncFunctionState *) { send(); }, timeoutMsecs);
            next = new OBKState(QStringLiteral("Next"), &machine);
            retry = new RetryTransition(request, next, send, maxRetries);
            request->addTransition(retry);
            request->addTransition(request, &WaitStateBase::completed, next);
            machine.setInitialState(request);
        }
    };
};

void RetryTransitionTest::retriesThenAdvances()
{
    StateMachineLogCapture capture;
    Fixture f(30, 1);
    QSignalSpy timedOut(f.request, &WaitStateBase::timedOut);

    f.machine.start();
    QTRY_VERIFY(f.request->active());
    // One millisecond short of the 30 ms limit nothing may happen; the next one brings the
    // time-out.
    f.clock.advance(29);
    QCOMPARE(timedOut.count(), 0);
    f.clock.advance(1);
    QTRY_COMPARE(f.retry->retryCount(), 1);
    QVERIFY(f.request->active());
    QCOMPARE(f.requests, 2);

    // The retry started the timer again, so another 30 ms gives a second time-out. No retry is
    // left: the machine moves on without a third request, and the count goes back to 0.
    f.clock.advance(30);
    QTRY_VERIFY(f.next->active());
    QCOMPARE(f.requests, 2);
    QCOMPARE(f.machine.timeoutCount(QStringLiteral("Request")), 2);
    QCOMPARE(f.retry->retryCount(), 0);
    const QString category = QStringLiteral("Utilities.StateMachine.RetryTransition");
    QCOMPARE(capture.messages(category, QtDebugMsg), QStringList(QStringLiteral("Init:Request timeout, retry 1 of 1")));
    QCOMPARE(capture.messages(category, QtWarningMsg),
             QStringList(QStringLiteral("Init:Request timeout after 1 retries, advancing")));
}

// A step that completed after a retry and is visited again gets its full
// number of retries, not what was left from the last visit.
void RetryTransitionTest::countStartsAfreshOnEachEntry()
{
    Fixture f(30, 1);
    f.next->addTransition(&f.trigger, &StateMachineTestTrigger::other, f.request);
    QSignalSpy timedOut(f.request, &WaitStateBase::timedOut);

    f.machine.start();
    QTRY_VERIFY(f.request->active());
    f.clock.advance(30);
    QTRY_COMPARE(f.retry->retryCount(), 1);
    // Completes the wait only because the retry action connected the trigger again.
    emit f.trigger.fire(); // the retried request completes
    QVERIFY(f.next->active());

    emit f.trigger.other(); // back for another round
    QVERIFY(f.request->active());
    QCOMPARE(f.retry->retryCount(), 0);
    f.clock.advance(30);
    QTRY_COMPARE(timedOut.count(), 2);
    QTRY_COMPARE(f.retry->retryCount(), 1);
    QVERIFY(f.request->active()); // retried, not advanced
    QCOMPARE(f.retry->retryCount(), 1);
    // Two visits, each with one request on entry and one on retry.
    QCOMPARE(f.requests, 4);
}

void RetryTransitionTest::rearmUsesTimeoutOverride()
{
    Fixture f(60000, 1);
    // The override is keyed by the state's name and replaces the 60000 ms given to the fixture.
    f.machine.setTimeoutOverride(QStringLiteral("Request"), 30);
    QSignalSpy timedOut(f.request, &WaitStateBase::timedOut);

    f.machine.start();
    QTRY_VERIFY(f.request->active());
    f.clock.advance(30);
    QTRY_COMPARE(f.retry->retryCount(), 1);
    f.clock.advance(30); // re-armed with 30 ms, not 60 s
    QTRY_VERIFY(f.next->active());
    QCOMPARE(timedOut.count(), 2);
}

void RetryTransitionTest::completedSourceIsNotRearmed()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OBKStateMachine machine(QStringLiteral("Init"), nullptr);
    auto *request = new AsyncFunctionState(QStringLiteral("Request"), &machine, {}, 30);
    int retries = 0;
    // Nothing handles completed here, so the request stays active after waitComplete() and its
    // transition can still react to timedOut.
    request->addTransition(new RetryTransition(request, machine.addFinalState(), [&retries] { ++retries; }, 2));
    machine.setInitialState(request);
    QSignalSpy timedOut(request, &WaitStateBase::timedOut);

    machine.start();
    QTRY_VERIFY(request->active());
    request->waitComplete();
    emit request->timedOut(); // a time-out that raced the completion
    // The transition still runs its action once for the late signal, but leaves the timer of a
    // completed wait alone.
    QCOMPARE(retries, 1);
    QCOMPARE(clock.pendingTimers(), 0); // the timer was not started again
    clock.advance(1000);
    QCOMPARE(timedOut.count(), 1);
    // The single timedOut was emitted by hand, so the machine has counted no time-out of its own.
    QCOMPARE(machine.timeoutCount(QStringLiteral("Request")), 0);
}

OBK_REGISTER_TEST(RetryTransitionTest);
#include "RetryTransitionTest.moc"
