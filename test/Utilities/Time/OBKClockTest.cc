/*
 * Drives timers by a clock that moves when a test advances it, then checks the same timers against
 * real time. In the manual tests an OBKClockScope makes an OBKManualClock current, timers started
 * under it wait on that clock, and advance() has run the due handlers by the time it returns. A
 * scope is declared after its clock, or closed before the clock is deleted, so a destroyed clock
 * is not left as the current one. The last two tests rely on the system clock, one from a worker
 * thread and one with no scope in place.
 */
#include "common/OBKTestMain.h"

#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <memory>

// The program's clock and timers: the manual clock that tests drive by hand,
// and the system clock underneath everything else.
class OBKClockTest : public QObject
{
    Q_OBJECT

private slots:
    void dueTimersFireInDeadlineOrder();
    void repetition_data();
    void repetition();
    void stopInsideHandler();
    void timerStartedInsideHandler_data();
    void timerStartedInsideHandler();
    void singleShotDiesWithItsContext();
    void timerBindsToTheClockAtStart();
    void otherThreadsKeepRealTime();
    void systemClockFires();
};

void OBKClockTest::dueTimersFireInDeadlineOrder()
{
    OBKManualClock clock(1000);
    OBKClockScope scope(&clock);
    QStringList fired;
    // A QObject can be neither copied nor moved, so the vector holds pointers and may grow while
    // earlier timers stay at their addresses.
    std::vector<std::unique_ptr<OBKTimer>> timers;
    const QList<QPair<QString, int>> plan{{"a", 30}, {"b", 10}, {"c", 20}, {"d", 10}, {"late", 31}};
    // With nothing waiting there is no deadline, reported as -1.
    QCOMPARE(clock.nextDeadline(), -1);
    for (const auto &[name, msecs] : plan) {
        auto &timer = timers.emplace_back(std::make_unique<OBKTimer>());
        timer->setSingleShot(true);
        connect(timer.get(), &OBKTimer::timeout, this,
                [&fired, &clock, name] { fired << QStringLiteral("%1@%2").arg(name).arg(clock.msecs()); });
        timer->start(msecs);
    }

    QCOMPARE(clock.nextDeadline(), 1010);
    // 1000 + 9 = 1009, one millisecond short of the earliest deadline, 1010.
    clock.advance(9);
    QVERIFY(fired.isEmpty());
    // 1009 + 21 = 1030. The end of an advance is inclusive, so "a" at 1030 fires while "late" at
    // 1031 keeps waiting.
    clock.advance(21);
    // Equal deadlines fire in the order the timers were started; each handler sees its own deadline.
    QCOMPARE(fired, QStringList({"b@1010", "d@1010", "c@1020", "a@1030"}));
    QCOMPARE(clock.msecs(), 1030);
    QVERIFY(timers.back()->isActive());
    QCOMPARE(timers.back()->remainingTime(), 1);
    QCOMPARE(clock.nextDeadline(), 1031);
    // The calendar time counts what has been advanced, not the starting value: 30 ms past the
    // clock's base date, although msecs() reads 1030.
    QCOMPARE(clock.utc(), QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 30), Qt::UTC));
}

void OBKClockTest::repetition_data()
{
    QTest::addColumn<bool>("singleShot");
    QTest::addColumn<int>("fires");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("remaining");

    // An inactive timer has no time left to report and gives -1.
    QTest::newRow("single shot") << true << 1 << false << -1;
    // An advance of 35 passes the deadlines 10, 20 and 30, and the next one, 40, is 5 away.
    QTest::newRow("repeating") << false << 3 << true << 5;
}

void OBKClockTest::repetition()
{
    QFETCH(bool, singleShot);
    QFETCH(int, fires);
    QFETCH(bool, active);
    QFETCH(int, remaining);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OBKTimer timer;
    timer.setSingleShot(singleShot);
    int count = 0;
    connect(&timer, &OBKTimer::timeout, this, [&count] { ++count; });
    timer.start(10);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.remainingTime(), 10);

    clock.advance(35);
    QCOMPARE(count, fires);
    QCOMPARE(timer.isActive(), active);
    QCOMPARE(timer.remainingTime(), remaining);
}

// Stopping a timer from a handler must take effect within the same advance, both for the timer
// that is firing and for another that is already due.
void OBKClockTest::stopInsideHandler()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OBKTimer repeating;
    OBKTimer victim;
    victim.setSingleShot(true);
    int repeats = 0;
    int victimFires = 0;
    connect(&repeating, &OBKTimer::timeout, this, [&] {
        ++repeats;
        repeating.stop();
        victim.stop();
    });
    connect(&victim, &OBKTimer::timeout, this, [&victimFires] { ++victimFires; });
    repeating.start(10);
    victim.start(10); // due at the same time, but after the repeating one

    // Long enough for ten repeats, so a stop() that was ignored would show in the count.
    clock.advance(100);
    QCOMPARE(repeats, 1);
    QCOMPARE(victimFires, 0);
    QVERIFY(!repeating.isActive());
    QCOMPARE(clock.pendingTimers(), 0);
}

void OBKClockTest::timerStartedInsideHandler_data()
{
    QTest::addColumn<int>("followUpMsecs");
    QTest::addColumn<QStringList>("afterFirstAdvance");

    // The first handler runs at 10 and the advance ends at 15, so 10 + 5 is just reached and 10 +
    // 6 is not.
    QTest::newRow("due inside the advance") << 5 << QStringList({"first@10", "followUp@15"});
    QTest::newRow("due after the advance") << 6 << QStringList({"first@10"});
    QTest::newRow("due at once") << 0 << QStringList({"first@10", "followUp@10"});
}

void OBKClockTest::timerStartedInsideHandler()
{
    QFETCH(int, followUpMsecs);
    QFETCH(QStringList, afterFirstAdvance);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    QStringList fired;
    OBKTimer first;
    OBKTimer followUp;
    first.setSingleShot(true);
    followUp.setSingleShot(true);
    connect(&first, &OBKTimer::timeout, this, [&] {
        fired << QStringLiteral("first@%1").arg(clock.msecs());
        // Started while the clock stands at 10, so the delay counts from there and not from 15,
        // where the advance ends.
        followUp.start(followUpMsecs);
        // A single-shot timer is free to be started again from its own handler.
        QVERIFY(!first.isActive());
    });
    connect(&followUp, &OBKTimer::timeout, this,
            [&] { fired << QStringLiteral("followUp@%1").arg(clock.msecs()); });
    first.start(10);

    clock.advance(15);
    QCOMPARE(fired, afterFirstAdvance);
    // Moves to 16. The row with delay 6 gets its second entry now, and the other rows must not
    // gain a third.
    clock.advance(1);
    QCOMPARE(fired.size(), 2);
}

void OBKClockTest::singleShotDiesWithItsContext()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    // On the heap, so that the test can delete it while its call is still waiting.
    auto *gone = new QObject;
    QObject kept;
    QStringList calls;
    OBKTimer::singleShot(10, gone, [&calls] { calls << QStringLiteral("gone"); });
    OBKTimer::singleShot(10, &kept, [&calls] { calls << QStringLiteral("kept"); });
    QCOMPARE(clock.pendingTimers(), 2);

    delete gone;
    // The waiting call is dropped as soon as its context dies, before the clock moves.
    QCOMPARE(clock.pendingTimers(), 1);
    clock.advance(10);
    // A second, longer advance shows that the surviving call does not repeat.
    clock.advance(100);
    QCOMPARE(calls, QStringList({"kept"}));
}

void OBKClockTest::timerBindsToTheClockAtStart()
{
    // Built before a manual clock is in place, so the tests below can pass only if the clock is
    // chosen by start() and not by the constructor.
    OBKTimer builtEarly;
    builtEarly.setSingleShot(true);
    int fires = 0;
    connect(&builtEarly, &OBKTimer::timeout, this, [&fires] { ++fires; });
    {
        OBKManualClock outer;
        OBKClockScope outerScope(&outer);
        {
            OBKManualClock inner(500);
            OBKClockScope innerScope(&inner);
            QCOMPARE(OBKClock::nowMsecs(), 500);
        }
        // Scopes nest: leaving the inner one brings back the outer clock, not the system clock.
        QCOMPARE(OBKClock::current(), &outer);

        builtEarly.start(10);
        outer.advance(10);
        QCOMPARE(fires, 1);

        // A clock that goes away takes its waiting timers out of service.
        auto *shortLived = new OBKManualClock;
        {
            OBKClockScope shortScope(shortLived);
            // The scope closes right after this, yet the timer stays with shortLived, which is no
            // longer current.
            builtEarly.start(10);
        }
        delete shortLived;
        QVERIFY(!builtEarly.isActive());
        // The timer has not moved over to the outer clock either, so the count stays at 1.
        outer.advance(100);
        QCOMPARE(fires, 1);
    }
    QCOMPARE(OBKClock::current(), OBKClock::system());
}

void OBKClockTest::otherThreadsKeepRealTime()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    bool fired = false;
    std::unique_ptr<QThread> worker(QThread::create([&fired] {
        QEventLoop loop;
        OBKTimer timer;
        timer.setSingleShot(true);
        // The loop is the context object because it lives in the worker thread, so the handler
        // runs there and can end exec().
        connect(&timer, &OBKTimer::timeout, &loop, [&] {
            fired = true;
            loop.quit();
        });
        timer.start(1);
        loop.exec();
    }));
    worker->start();
    // Waiting for the thread to finish comes before reading fired, a plain bool that the worker
    // writes.
    QVERIFY(worker->wait(30000));
    QVERIFY(fired);
    QCOMPARE(clock.pendingTimers(), 0);
}

void OBKClockTest::systemClockFires()
{
    QCOMPARE(OBKClock::current(), OBKClock::system());
    const qint64 before = OBKClock::nowMsecs();
    QObject context;
    bool fired = false;
    OBKTimer::singleShot(5, &context, [&fired] { fired = true; });
    // The macro keeps processing events while it waits, which a timer on the system clock needs in
    // order to fire.
    QTRY_VERIFY_WITH_TIMEOUT(fired, 30000);
    QVERIFY(OBKClock::nowMsecs() - before >= 4); // millisecond rounding on either side
    QVERIFY(qAbs(OBKClock::nowUtc().msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
}

OBK_REGISTER_TEST(OBKClockTest);
#include "OBKClockTest.moc"
