/*
 * Drives an EventReceiver by hand with packed messages and records what it does through its
 * callbacks: events delivered, sequence numbers requested, losses reported and timer settings. No
 * real timer runs; a test calls onTimeout() itself. Most tests start with one event, which sets
 * the sequence the receiver continues from, and then disturb the order by a gap, an announcement,
 * an error or a clock that goes back.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/LibEvents/EventReceiver.h"

#include <QtTest/QTest>

using events::EventReceiver;

namespace {

constexpr uint8_t kOwnSystem = 255;
constexpr uint8_t kVehicle = 1;
constexpr uint8_t kComponent = 1;

// A receiver with its callbacks recorded.
struct ReceiverFixture
{
    // Each list keeps the order of the calls, so a comparison checks order and repetition as well
    // as content.
    QList<int> delivered;
    QList<int> requested;
    QList<int> lost;
    QList<int> timers;
    // Declared after the lists, so they exist before the receiver can call back and outlive it.
    // The callbacks hold the fixture's address, so a fixture must not be copied or moved.
    EventReceiver receiver{EventReceiver::Callbacks{
                               [this](int count) { lost.append(count); },
                               [this](const mavlink_request_event_t &request) {
                                   // Missing events are asked for one at a time. A failed
                                   // comparison leaves only this callback, so the request is then
                                   // absent from the list as well.
                                   QCOMPARE(request.first_sequence, request.last_sequence);
                                   QCOMPARE(request.target_system, kVehicle);
                                   QCOMPARE(request.target_component, kComponent);
                                   requested.append(request.first_sequence);
                               },
                               [this](const mavlink_event_t &event) { delivered.append(event.sequence); },
                               [this](int msecs) { timers.append(msecs); }},
                           kOwnSystem, EventReceiver::kOwnComponentId, kVehicle, kComponent};

    // The defaults make a broadcast event from the watched component at a constant time, so that a
    // test changes only what it is about.
    void event(int sequence, uint32_t timeMs = 1000, uint8_t destinationSystem = 0, uint8_t sender = kComponent)
    {
        mavlink_message_t message;
        const uint8_t arguments[40] = {};
        (void) mavlink_msg_event_pack(kVehicle, sender, &message, 0, destinationSystem, 42, timeMs,
                                      uint16_t(sequence), 6, arguments);
        receiver.processEvent(message);
    }
    void current(int sequence, uint8_t flags = 0)
    {
        mavlink_message_t message;
        (void) mavlink_msg_current_event_sequence_pack(kVehicle, kComponent, &message, uint16_t(sequence), flags);
        receiver.processCurrentSequence(message);
    }
    // The vehicle's answer that event `sequence` is gone and `oldest` is the first it can still
    // send.
    void error(int sequence, int oldest, uint8_t targetSystem = kOwnSystem)
    {
        mavlink_message_t message;
        (void) mavlink_msg_response_event_error_pack(kVehicle, kComponent, &message, targetSystem,
                                                     EventReceiver::kOwnComponentId, uint16_t(sequence),
                                                     uint16_t(oldest), 0);
        receiver.processEventError(message);
    }
};

} // namespace

// The events sequence protocol of one component: in-order delivery, requests for missing events.
class EventReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void compareSequence_data();
    void compareSequence();
    void sequences_data();
    void sequences();
    void currentSequenceFetchesUpToIt();
    void resetFlagTakesTheAnnouncedSequence();
    void timestampGoingBackRestarts();
    void lostEvents();
    void destinationDoesNotStopTheSequence();
    void timeoutRequestsAgain();
};

// The result tells where b lies as seen from a, on a circle of 65536 numbers. From 65535 to 0 is
// one step forward, so 0 comes after. At exactly half the circle, 32768, the direction is
// ambiguous and counts as before.
void EventReceiverTest::compareSequence_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("equal") << 5 << 5 << 0;
    QTest::newRow("after") << 5 << 6 << 1;
    QTest::newRow("before") << 6 << 5 << -1;
    QTest::newRow("after across the wrap") << 65535 << 0 << 1;
    QTest::newRow("32767 ahead is after") << 0 << 32767 << 1;
    QTest::newRow("32768 ahead is before") << 0 << 32768 << -1;
}

void EventReceiverTest::compareSequence()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, result);
    QCOMPARE(EventReceiver::compareSequence(uint16_t(a), uint16_t(b)), result);
}

void EventReceiverTest::sequences_data()
{
    QTest::addColumn<QList<int>>("received");
    QTest::addColumn<QList<int>>("delivered");
    QTest::addColumn<QList<int>>("requested");
    QTest::newRow("first event delivered at once") << QList<int>{7} << QList<int>{7} << QList<int>{};
    QTest::newRow("in order") << QList<int>{7, 8, 9} << QList<int>{7, 8, 9} << QList<int>{};
    QTest::newRow("wrap to 0") << QList<int>{65535, 0} << QList<int>{65535, 0} << QList<int>{};
    // After 65535 the next number is 0, so receiving 1 leaves exactly one event missing.
    QTest::newRow("gap across the wrap") << QList<int>{65535, 1} << QList<int>{65535} << QList<int>{0};
    // 10 again and the older 5 are both dropped without a request: neither lies ahead of what was
    // delivered.
    QTest::newRow("duplicates") << QList<int>{10, 10, 5} << QList<int>{10} << QList<int>{};
    QTest::newRow("gap: request, no delivery") << QList<int>{10, 12} << QList<int>{10} << QList<int>{11};
    // 12 arrives before and after the missing 11, yet is delivered once and only after it.
    QTest::newRow("gap filled") << QList<int>{10, 12, 11, 12} << QList<int>{10, 11, 12} << QList<int>{11};
}

void EventReceiverTest::sequences()
{
    QFETCH(QList<int>, received);
    QFETCH(QList<int>, delivered);
    QFETCH(QList<int>, requested);
    ReceiverFixture f;
    for (const int sequence : received) {
        f.event(sequence);
    }
    QCOMPARE(f.delivered, delivered);
    QCOMPARE(f.requested, requested);
}

void EventReceiverTest::currentSequenceFetchesUpToIt()
{
    ReceiverFixture f;
    f.event(15);
    f.current(20);
    // Five events are missing, but only the first is requested; each arrival then triggers the
    // request for the next.
    QCOMPARE(f.requested, QList<int>{16});
    for (int sequence = 16; sequence <= 20; ++sequence) {
        f.event(sequence);
    }
    QCOMPARE(f.delivered, (QList<int>{15, 16, 17, 18, 19, 20}));
    QCOMPARE(f.requested, (QList<int>{16, 17, 18, 19, 20}));
    // A timer value of -1 stops the timer: with 20 delivered nothing is outstanding.
    QCOMPARE(f.timers.last(), -1);
}

void EventReceiverTest::resetFlagTakesTheAnnouncedSequence()
{
    ReceiverFixture f;
    f.event(30);
    // Flag 1 is the reset. Although 3 lies behind 30, it becomes the latest sequence and nothing
    // between is fetched.
    f.current(3, 1);
    QVERIFY(f.requested.isEmpty());
    QCOMPARE(f.receiver.latestSequence(), 3);
    // Without the reset, 4 would count as older than 30 and be dropped.
    f.event(4);
    QCOMPARE(f.delivered, (QList<int>{30, 4}));
}

void EventReceiverTest::timestampGoingBackRestarts()
{
    ReceiverFixture f;
    f.event(10, 100000);
    // The vehicle's clock fell by 15 seconds, which means it restarted. Event 50 is therefore
    // taken as a first event, not as a gap from 11 to 49.
    f.event(50, 85000);
    QCOMPARE(f.delivered, (QList<int>{10, 50}));

    // Within a minute of the 32-bit limit the clock is about to wrap: no restart.
    ReceiverFixture nearWrap;
    // 4294950000 is 17296 ms short of 2^32. The clock falls by the same 15 seconds as above, but
    // here the jump to 50 is treated as an ordinary gap.
    nearWrap.event(10, 4294950000u);
    nearWrap.event(50, 4294935000u);
    QCOMPARE(nearWrap.delivered, QList<int>{10});
    QCOMPARE(nearWrap.requested, QList<int>{11});
}

void EventReceiverTest::lostEvents()
{
    ReceiverFixture f;
    f.event(10);
    // Neither error may have an effect: the receiver is waiting for 11, not 12, and the second is
    // addressed to system 7.
    f.error(12, 20);
    f.error(11, 15, 7);
    QVERIFY(f.lost.isEmpty());
    QVERIFY(f.requested.isEmpty());
    f.error(11, 15);
    // Events 11 to 14 are gone, 15 - 11 = 4, and fetching goes on at the oldest one available.
    QCOMPARE(f.lost, QList<int>{4});
    QCOMPARE(f.requested, QList<int>{15});
    f.event(15);
    QCOMPARE(f.delivered, (QList<int>{10, 15}));
}

void EventReceiverTest::destinationDoesNotStopTheSequence()
{
    ReceiverFixture f;
    f.event(1, 1000, 0);
    f.event(2, 1000, kOwnSystem);
    f.event(3, 1000, 9);
    f.event(4, 1000, 0);
    f.event(5, 1000, 0, 2);
    // Event 3 is meant for system 9: it is not delivered but still advances the sequence, or 4
    // would look like a gap. Event 5 comes from another component, which has its own sequence, and
    // is ignored.
    QCOMPARE(f.delivered, (QList<int>{1, 2, 4}));
    QVERIFY(f.requested.isEmpty());
}

void EventReceiverTest::timeoutRequestsAgain()
{
    ReceiverFixture f;
    f.event(3);
    f.event(6);
    // Event 3 leaves nothing to wait for and stops the timer; event 6 opens a gap and starts it.
    QCOMPARE(f.timers, (QList<int>{-1, EventReceiver::kRequestIntervalMsecs}));
    f.receiver.onTimeout();
    f.receiver.onTimeout();
    // One request comes from the gap and one from each timeout, all for the first missing event.
    QCOMPARE(f.requested, (QList<int>{4, 4, 4}));
    QCOMPARE(f.timers.last(), EventReceiver::kRequestIntervalMsecs);
}

OBK_REGISTER_TEST(EventReceiverTest);
#include "EventReceiverTest.moc"
