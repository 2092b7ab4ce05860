/*
 * Checks how a live link obtains and returns its MAVLink channel, counts the vehicles using it,
 * hands writes to its own thread and warns about MAVLink 1 traffic. A fresh registry is made
 * before each test and dropped after it, and links reach it without being passed a pointer.
 * Expected warnings are announced before the call that causes them, because Qt Test fails a test
 * when an announced message never comes. Time-dependent tests replace the clock, so no real
 * waiting is needed.
 */
#include "TestLinkRegistry.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MAVLink/Signing/SigningController.h"
#include "MAVLinkLib.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The live-link base: its channel and signing controller, the vehicles that use it, writes
// from any thread, and the MAVLink 1 warning.
class LinkInterfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fifteenLinksThenNoChannel();
    void allocatingTwiceKeepsChannelAndController();
    void freeingGivesTheChannelBack();
    void channelBeforeAllocationIsUnset();
    void lastVehicleReferenceDisconnects();
    void destroyedWithVehicleReferencesWarns();
    void writeMessageFromAnotherThreadKeepsOrder();
    void writeMessageOnOwnThreadIsDirect();
    void mavlinkV1WarningAfterTenSeconds();
    void mavlinkV1WarningNeverAfterMavlink2();

private:
    std::shared_ptr<TestLink> newLink(const QString &name = QStringLiteral("link"));

    std::unique_ptr<TestLinkRegistry> _registry;
};

void LinkInterfaceTest::init()
{
    _registry = std::make_unique<TestLinkRegistry>();
}

void LinkInterfaceTest::cleanup()
{
    // Dropped here so that the next init does not construct a second registry while this one still
    // exists.
    _registry.reset();
}

std::shared_ptr<TestLink> LinkInterfaceTest::newLink(const QString &name)
{
    return std::make_shared<TestLink>(std::make_shared<TestLinkConfiguration>(name));
}

void LinkInterfaceTest::fifteenLinksThenNoChannel()
{
    QList<std::shared_ptr<TestLink>> links;
    for (int n = 1; n <= 15; ++n) {
        links.append(newLink());
        QVERIFY(links.last()->allocateMavlinkChannel());
        // Channels are handed out lowest first from 1 to 15; channel 0 is kept back.
        QCOMPARE(int(links.last()->mavlinkChannel()), n);
        QVERIFY(links.last()->signingController());
        // Every link sends MAVLink 2.
        QCOMPARE(mavlink_get_proto_version(uint8_t(n)), 2u);
    }
    auto sixteenth = newLink();
    // One refused allocation logs two warnings, so both have to be announced.
    QTest::ignoreMessage(QtWarningMsg, "allocateMavlinkChannel: all channels reserved!");
    QTest::ignoreMessage(QtWarningMsg, "failed");
    QVERIFY(!sixteenth->allocateMavlinkChannel());
    QVERIFY(!sixteenth->mavlinkChannelIsSet());
    QCOMPARE(sixteenth->signingController(), nullptr);

    // Index 6 holds channel 7, since numbering starts at 1. It is now the only free channel, so
    // the sixteenth link must receive it.
    links[6]->freeMavlinkChannel();
    QVERIFY(sixteenth->allocateMavlinkChannel());
    QCOMPARE(int(sixteenth->mavlinkChannel()), 7);
    for (const auto &link : std::as_const(links)) {
        link->freeMavlinkChannel();
    }
    sixteenth->freeMavlinkChannel();
    // Only bit 0 is left, the mark of the reserved channel 0.
    QCOMPARE(_registry->usedChannelMask(), 1u);
}

void LinkInterfaceTest::allocatingTwiceKeepsChannelAndController()
{
    auto link = newLink();
    QVERIFY(link->allocateMavlinkChannel());
    SigningController *controller = link->signingController();
    QTest::ignoreMessage(QtWarningMsg, "already have 1");
    QVERIFY(link->allocateMavlinkChannel());
    QCOMPARE(int(link->mavlinkChannel()), 1);
    QCOMPARE(link->signingController(), controller);
    // Asking the registry directly shows that the repeated call took nothing: the next free
    // channel is still 2.
    QCOMPARE(int(_registry->allocateMavlinkChannel()), 2);
    link->freeMavlinkChannel();
}

void LinkInterfaceTest::freeingGivesTheChannelBack()
{
    auto link = newLink();
    link->freeMavlinkChannel(); // nothing held: nothing happens
    QCOMPARE(_registry->usedChannelMask(), 1u);

    QVERIFY(link->allocateMavlinkChannel());
    const uint8_t channel = link->mavlinkChannel();
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    mavlink_signing_t signing;
    mavlink_signing_streams_t streams{};
    // The channel is left as a used one would be, with signing pointers set and the parser in the
    // middle of a frame. Freeing must clear this, or the next holder would follow pointers to
    // these local structs and start with a half-read frame.
    mavlink_set_channel_signing(channel, &signing, &streams);
    status->parse_state = MAVLINK_PARSE_STATE_GOT_PAYLOAD;

    link->freeMavlinkChannel();
    QVERIFY(!link->mavlinkChannelIsSet());
    QCOMPARE(link->signingController(), nullptr);
    QCOMPARE(status->signing, nullptr);
    QCOMPARE(status->signing_streams, nullptr);
    QCOMPARE(status->parse_state, MAVLINK_PARSE_STATE_IDLE);
    QCOMPARE(_registry->usedChannelMask(), 1u);
}

void LinkInterfaceTest::channelBeforeAllocationIsUnset()
{
    auto link = newLink();
    QTest::ignoreMessage(QtWarningMsg, "mavlinkChannelIsSet() == false");
    // 255 marks an unset channel and lies outside the 1 to 15 that links receive.
    QCOMPARE(int(link->mavlinkChannel()), 255);

    // Without a registry there is nobody to grant a channel, so allocation must fail rather than
    // crash.
    _registry.reset();
    QTest::ignoreMessage(QtWarningMsg, "failed");
    QVERIFY(!link->allocateMavlinkChannel());
}

void LinkInterfaceTest::lastVehicleReferenceDisconnects()
{
    auto link = newLink();
    link->addVehicleReference();
    link->addVehicleReference();
    link->removeVehicleReference();
    // The count has gone from 2 to 1, so one vehicle still uses the link.
    QCOMPARE(link->disconnectCalls, 0);
    link->removeVehicleReference();
    QCOMPARE(link->disconnectCalls, 1);
    // A removal at zero only warns: the count does not turn negative and no second disconnect
    // follows.
    QTest::ignoreMessage(QtWarningMsg, "called with no vehicle references");
    link->removeVehicleReference();
    QCOMPARE(link->disconnectCalls, 1);
    QCOMPARE(link->vehicleReferenceCount(), 0);
}

void LinkInterfaceTest::destroyedWithVehicleReferencesWarns()
{
    auto link = newLink();
    link->addVehicleReference();
    QTest::ignoreMessage(QtWarningMsg, "still have vehicle references: 1");
    // This is the sole owner, so the destructor and its warning run here, before the test ends.
    link.reset();
}

void LinkInterfaceTest::writeMessageFromAnotherThreadKeepsOrder()
{
    auto link = newLink();
    QVERIFY(link->allocateMavlinkChannel());
    const uint8_t channel = link->mavlinkChannel();
    // More frames than the 256 values of the MAVLink sequence number, which therefore repeats
    // within the run.
    constexpr int count = 500;

    // A joystick-like sender: packs on the link's channel and writes, from its own thread.
    QList<QByteArray> sent;
    std::unique_ptr<QThread> sender(QThread::create([&] {
        for (int n = 0; n < count; ++n) {
            mavlink_message_t msg;
            // The loop counter goes into the x axis, so frames with equal sequence numbers, such
            // as 0 and 256, still differ and a swapped order shows.
            mavlink_msg_manual_control_pack_chan(255, 190, channel, &msg, 1, int16_t(n), 0, 500, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0);
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            sent.append(QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &msg)));
            link->writeMessage(msg);
        }
    }));
    sender->start();
    // Once the thread has ended, its list can be read here without a lock.
    QVERIFY(sender->wait(10000));
    // Writes from the other thread are queued to the link's thread, which is this one; the macro
    // runs the event loop so that they are delivered.
    QTRY_COMPARE_WITH_TIMEOUT(link->written.size(), count, 10000);
    QCOMPARE(link->written, QByteArrayList(sent));
    QVERIFY(link->writtenOnThreads.count(QThread::currentThread()) == count);
    link->freeMavlinkChannel();
}

void LinkInterfaceTest::writeMessageOnOwnThreadIsDirect()
{
    auto link = newLink();
    QVERIFY(link->allocateMavlinkChannel());
    mavlink_message_t msg;
    mavlink_msg_heartbeat_pack_chan(255, 190, link->mavlinkChannel(), &msg, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0,
                                    MAV_STATE_ACTIVE);
    link->writeMessage(msg);
    // Checked without running the event loop: on the link's own thread the write must be finished
    // when the call returns.
    QCOMPARE(link->written.size(), 1);
    QCOMPARE(uint8_t(link->written.first().at(0)), MAVLINK_STX);
    // A heartbeat has 9 payload bytes, and an unsigned MAVLink 2 frame adds 10 header and 2
    // checksum bytes, giving 21. The last payload byte is the nonzero protocol version, so no
    // trailing zeros are trimmed.
    QCOMPARE(link->written.first().size(), 9 + 12);

    const char raw[] = "\xfd\x01\x00";
    // The length is passed explicitly because the data ends in a zero byte, which must be written
    // as well.
    link->writeRawBytesThreadSafe(raw, 3);
    QCOMPARE(link->written.last(), QByteArray(raw, 3));
    link->freeMavlinkChannel();
}

void LinkInterfaceTest::mavlinkV1WarningAfterTenSeconds()
{
    // Any matching warning that was not announced fails the test, so the single announcement below
    // allows exactly one.
    QTest::failOnWarning(QRegularExpression("MAVLink v1 traffic"));
    AppMessageRecorder recorder;
    auto link = newLink("Telemetry radio");
    OBKManualClock clock(1000);
    OBKClockScope scope(&clock);
    link->reportMavlinkV1Traffic();
    // The first report starts the period. At 9999 ms nothing may be said; one more millisecond
    // reaches the ten seconds and the next report warns.
    clock.advance(9999);
    link->reportMavlinkV1Traffic();
    QVERIFY(recorder.messages().isEmpty());
    clock.advance(1);
    QTest::ignoreMessage(QtWarningMsg, "MAVLink v1 traffic detected on link \"Telemetry radio\"");
    link->reportMavlinkV1Traffic();
    clock.advance(60000);
    link->reportMavlinkV1Traffic();
    // Told once, without a title.
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().title, QString());
    QCOMPARE(recorder.texts(), QStringList({QStringLiteral("MAVLink v1 traffic detected on link 'Telemetry radio'. %1 "
                                                           "only supports MAVLink v2. Please ensure your vehicle is "
                                                           "configured to use MAVLink v2.")
                                                .arg(QCoreApplication::applicationName())}));
}

void LinkInterfaceTest::mavlinkV1WarningNeverAfterMavlink2()
{
    QTest::failOnWarning(QRegularExpression("MAVLink v1 traffic"));
    AppMessageRecorder recorder;
    auto link = newLink();
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    link->reportMavlinkV1Traffic();
    // Seeing MAVLink 2 cancels the warning although the period has already begun; the report 20
    // seconds later must stay silent.
    link->setMavlink2Seen();
    clock.advance(20000);
    link->reportMavlinkV1Traffic();
    QVERIFY(link->mavlink2Seen());
    QVERIFY(recorder.messages().isEmpty());
}

OBK_REGISTER_TEST(LinkInterfaceTest);
#include "LinkInterfaceTest.moc"
