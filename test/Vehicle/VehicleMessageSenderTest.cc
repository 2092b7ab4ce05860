/*
 * Connects a vehicle to a scripted peer and checks both ends of its send path: the frames that the
 * peer records, and the counters and signals on the vehicle. Timed sending follows the fixture's
 * clock, so a test advances that clock and then flushes towards the peer before it looks at the
 * record. Frames going the other way are sent by a peer command and flushed from the peer before
 * the vehicle is examined. Each test, and each data row, gets a fresh fixture but starts the peer
 * itself.
 */
#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleMessageSender.h"

#include "MAVLinkLib.h"

#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The vehicle's send path against the scripted vehicle over UDP: the paced send-multiple list,
// RC channel publishing, SYSTEM_TIME and the sent-message counter under two sending threads.
class VehicleMessageSenderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dataStreamRequestsTakeTurns();
    void repeatsStopWithTheLastLink();
    void rcChannels_data();
    void rcChannels();
    void systemTimeInWholeMilliseconds();
    void messagesSentExactAcrossThreads();

private:
    // Not part of init(), because the vehicle and component ids have to be set before the peer
    // starts.
    bool startPeer();
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    // Gives the frames recorded so far under that message name, oldest first; flushToPeer() comes
    // before it where a frame just sent must be included.
    QList<QJsonObject> framesAtPeer(const QString &name) const
    {
        return _fixture->peer().events(QStringLiteral("message"), {{"name", name}});
    }

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void VehicleMessageSenderTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void VehicleMessageSenderTest::cleanup()
{
    _fixture.reset();
}

bool VehicleMessageSenderTest::startPeer()
{
    QString error;
    if (!_fixture->start({}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void VehicleMessageSenderTest::dataStreamRequestsTakeTurns()
{
    // Apart from the ground station's ids, and from each other, so that a swap shows.
    _fixture->setVehicleId(37);
    _fixture->setComponentId(191);
    QVERIFY(startPeer());
    const QList<int> streams{MAV_DATA_STREAM_RAW_SENSORS, MAV_DATA_STREAM_EXTENDED_STATUS, MAV_DATA_STREAM_POSITION};
    for (int stream : streams) {
        // The rate is tied to the stream id, so a request that pairs one stream with another's
        // rate shows up below.
        vehicle()->requestDataStream(stream, quint16(stream + 10));
    }

    const auto sentCount = [this] {
        return framesAtPeer(QStringLiteral("REQUEST_DATA_STREAM")).size();
    };
    // One millisecond short of the interval: queuing a request sends nothing by itself, and the
    // first send waits for a full interval.
    _fixture->clock().advance(VehicleMessageSender::kSendMultipleIntervalMsecs - 1);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(sentCount(), 0);
    _fixture->clock().advance(1);

    // One message per tick, three more ticks to show the list is then empty.
    const int sends = int(streams.size()) * VehicleMessageSender::kSendMultipleCount;
    // The clock moves at the end of the body, so on entry to round `tick` exactly that many
    // intervals have passed. The count rises by one per round up to `sends` and then stays there.
    for (int tick = 1; tick <= sends + 3; ++tick) {
        QVERIFY(_fixture->flushToPeer());
        QCOMPARE(sentCount(), qMin(tick, sends));
        _fixture->clock().advance(VehicleMessageSender::kSendMultipleIntervalMsecs);
    }
    QCOMPARE(vehicle()->messageSender()->pendingSendMultiple(), 0);

    QList<int> order;
    for (const QJsonObject &frame : framesAtPeer(QStringLiteral("REQUEST_DATA_STREAM"))) {
        const QJsonObject fields = frame.value("fields").toObject();
        QCOMPARE(frame.value("sysid").toInt(), MAVLinkProtocol::getSystemId());
        QCOMPARE(frame.value("compid").toInt(), MAV_COMP_ID_MISSIONPLANNER);
        order.append(fields.value("req_stream_id").toInt());
        QCOMPARE(fields.value("req_message_rate").toInt(), fields.value("req_stream_id").toInt() + 10);
        QCOMPARE(fields.value("target_system").toInt(), 37);
        QCOMPARE(fields.value("target_component").toInt(), 191);
        QCOMPARE(fields.value("start_stop").toInt(), 1);
    }
    // Round-robin order: all three streams once, then all three again, rather than every repeat of
    // one stream before the next.
    QList<int> expected;
    for (int round = 0; round < VehicleMessageSender::kSendMultipleCount; ++round) {
        expected += streams;
    }
    QCOMPARE(order, expected);
}

void VehicleMessageSenderTest::rcChannels_data()
{
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QList<int>>("raw");
    QTest::addColumn<QList<int>>("clamped");

    // The RC_CHANNELS value for a channel that is not in use.
    constexpr int absent = 65535;
    QList<int> eightPresent{900, 2100, 1500, 1000, 2000, 1200, 1800, 1500};
    QList<int> eightRows = eightPresent;
    while (eightRows.size() < 18) {
        eightRows.append(absent);
    }
    // Channel 3 is missing while 4 to 8 are present. Absent channels are accepted only at the end,
    // as in the first row, where 9 to 18 are cut off and eight values remain.
    QList<int> gap = eightRows;
    gap[2] = absent;
    const QList<int> allAbsent(18, absent);

    QTest::newRow("clamped to 1000..2000") << eightRows << true << eightPresent
                                           << QList<int>{1000, 2000, 1500, 1000, 2000, 1200, 1800, 1500};
    QTest::newRow("gap: nothing published") << gap << false << QList<int>{} << QList<int>{};
    // No channels at all is not a gap: the signals still come, with empty lists.
    QTest::newRow("every channel absent") << allAbsent << true << QList<int>{} << QList<int>{};
}

void VehicleMessageSenderTest::rcChannels()
{
    QFETCH(QList<int>, channels);
    QFETCH(bool, published);
    QFETCH(QList<int>, raw);
    QFETCH(QList<int>, clamped);
    QVERIFY(startPeer());

    QSignalSpy rawSpy(vehicle(), &Vehicle::rcChannelsRawChanged);
    QSignalSpy clampedSpy(vehicle(), &Vehicle::rcChannelsClampedChanged);
    // chancount stays 8 in every row, even where all channels are absent, so the expected lists
    // follow from the channel values and not from this field.
    QJsonObject fields{{"rssi", 77}, {"chancount", 8}};
    for (int i = 0; i < channels.size(); ++i) {
        fields.insert(QStringLiteral("chan%1_raw").arg(i + 1), channels.at(i));
    }
    if (!published) {
        // Has to be set up before the frame is sent. It also makes the warning mandatory, as Qt
        // Test fails a test whose expected message never appears.
        QTest::ignoreMessage(QtWarningMsg, "Non-contiguous RC channels detected. Not publishing data from RC_CHANNELS.");
    }
    _fixture->peer().command({{"do", "send"}, {"name", "RC_CHANNELS"}, {"fields", fields}});
    QVERIFY(_fixture->flushFromPeer());

    // A frame with a gap is dropped as a whole, so its RSSI of 77 is not taken over either.
    QCOMPARE(vehicle()->messageSender()->rcRSSI(), published ? 77 : 0);
    QCOMPARE(rawSpy.count(), published ? 1 : 0);
    QCOMPARE(clampedSpy.count(), published ? 1 : 0);
    if (published) {
        QCOMPARE(rawSpy.first().first().value<QList<int>>(), raw);
        QCOMPARE(clampedSpy.first().first().value<QList<int>>(), clamped);
    }
}

void VehicleMessageSenderTest::systemTimeInWholeMilliseconds()
{
    QVERIFY(startPeer());
    // A reading with sub-millisecond digits would show through an unrounded conversion.
    _fixture->clock().advance(1234);
    vehicle()->_sendOBKTimeToVehicle();
    QVERIFY(_fixture->flushToPeer());

    const QList<QJsonObject> frames = framesAtPeer(QStringLiteral("SYSTEM_TIME"));
    // Exactly one frame: neither connecting nor the clock step above has sent another.
    QCOMPARE(frames.size(), 1);
    const QJsonObject fields = frames.first().value("fields").toObject();
    bool ok = false;
    const quint64 usec = fields.value("time_unix_usec").toVariant().toString().toULongLong(&ok);
    // Without this check a missing or unreadable field would pass as 0, which also divides by
    // 1000.
    QVERIFY(ok);
    QVERIFY(usec > 0);
    QCOMPARE(usec % 1000, quint64(0));
    QCOMPARE(fields.value("time_boot_ms").toInt(), 0);
}

void VehicleMessageSenderTest::messagesSentExactAcrossThreads()
{
    QVERIFY(startPeer());
    Vehicle *target = vehicle();
    LinkInterface *link = _fixture->link();
    // Connecting may already have sent messages, so the totals are compared with this reading. The
    // clock is not advanced until they are checked.
    const quint32 before = target->messagesSent();
    QSignalSpy changedSpy(target, &Vehicle::messagesSentChanged);

    constexpr int perThread = 400;
    // Each thread packs its own message and keeps its own tally; the vehicle and the link are what
    // they share.
    const auto sendMany = [target, link] {
        mavlink_message_t message;
        (void) mavlink_msg_heartbeat_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                               uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                               &message, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, 0);
        int sent = 0;
        for (int i = 0; i < perThread; ++i) {
            sent += target->sendMessageOnLinkThreadSafe(link, message) ? 1 : 0;
        }
        return sent;
    };
    int sentByWorker = 0;
    QThread *worker = QThread::create([&sentByWorker, sendMany] { sentByWorker = sendMany(); });
    // The direct connection below runs its lambda on whichever thread emits the signal. A queued
    // one would move the call to the main thread and hide an emission from the worker.
    bool workerOnOtherThread = false;
    QThread *mainThread = QThread::currentThread();
    (void) connect(target, &Vehicle::messagesSentChanged, this,
                   [&workerOnOtherThread, mainThread] { workerOnOtherThread |= QThread::currentThread() != mainThread; },
                   Qt::DirectConnection);
    // Started before the main thread's own loop, so that the two can overlap.
    worker->start();
    const int sentByMain = sendMany();
    // The worker's tally is a plain int, read only once the thread has ended. Waiting runs no
    // event loop, so queued notifications are still undelivered here.
    QVERIFY(worker->wait(30000));
    delete worker;

    QCOMPARE(sentByMain + sentByWorker, 2 * perThread);
    // 400 sends from each thread must add exactly 800; a lost update between them would leave the
    // total short.
    QCOMPARE(target->messagesSent(), before + quint32(2 * perThread));
    // The worker's notifications arrive on the vehicle's thread, queued.
    QTRY_VERIFY_WITH_TIMEOUT(changedSpy.count() > perThread, 10000);
    QVERIFY(!workerOnOtherThread);

    // A link that is gone takes nothing and counts nothing.
    const std::shared_ptr<LinkInterface> kept = target->primaryLink();
    // `kept` holds the link object alive beyond this call, so the raw pointer passed below stays
    // valid although the link is disconnected.
    _fixture->dropLink();
    QVERIFY(!kept->isConnected());
    mavlink_message_t message{};
    QVERIFY(!target->sendMessageOnLinkThreadSafe(kept.get(), message));
    QCOMPARE(target->messagesSent(), before + quint32(2 * perThread));
}

void VehicleMessageSenderTest::repeatsStopWithTheLastLink()
{
    QVERIFY(startPeer());
    vehicle()->requestDataStream(MAV_DATA_STREAM_POSITION, 5);
    _fixture->clock().advance(VehicleMessageSender::kSendMultipleIntervalMsecs);
    // This counts list entries, not sends still to come: the stream has gone out once and stays
    // listed for its repeats.
    QCOMPARE(vehicle()->messageSender()->pendingSendMultiple(), 1);

    // Nothing reaches the vehicle any more: its list stands still rather than ticking on.
    _fixture->dropLink();
    // Long enough for every repeat to go out and the entry to leave the list, if it were still
    // ticking.
    _fixture->clock().advance(VehicleMessageSender::kSendMultipleCount * VehicleMessageSender::kSendMultipleIntervalMsecs);
    QCOMPARE(vehicle()->messageSender()->pendingSendMultiple(), 1);
}

OBK_REGISTER_TEST(VehicleMessageSenderTest);
#include "VehicleMessageSenderTest.moc"
