/*
 * Feeds MAVLink frames into connected test links and checks what the protocol object counts,
 * announces and forwards. Each test gets its own protocol and manager; connectedLink() makes a
 * link, heartbeats() turns a short text into frames, and feed() pushes bytes in as if they had
 * been received. Totals are kept per channel, while sequence numbers are followed per system and
 * component. Two tests use scripted peers over real sockets, so their results are waited for,
 * whereas counts after feed() are checked at once.
 */
#include "CommsTestFrames.h"
#include "TestLinkManager.h"
#include "common/ScriptedVehicle.h"
#include "common/OBKTestMain.h"

#include "Comms/MAVLinkProtocol.h"
#include "Comms/TelemetryLog.h"
#include "FactSystem/Fact.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "mavlink_msg_high_latency.h"
#include "mavlink_msg_high_latency2.h"
#include "mavlink_msg_param_value.h"
#include "mavlink_msg_radio_status.h"
#include "mavlink_msg_statustext.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using CommsTestFrames::Options;

// The receive path fed byte by byte and buffer by buffer: loss counting, MAVLink 1, heartbeats,
// and forwarding to real UDP sockets, read back by an independent MAVLink implementation.
class MAVLinkProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lossCounting_data();
    void lossCounting();
    void runningLossPercent();
    void statusEveryThirtyFirstMessage();
    void resetMetadataStartsPairsAfresh();
    void lossFromLossyPeer();
    void mavlink1HeartbeatAndRadioStatusOnly();
    void heartbeatInfo_data();
    void heartbeatInfo();
    void bytesOfDroppedLinkIgnored();
    void forwardsUnsignedToUdpPeer();
    void forwardingNeedsUdpLinkOfThatName();

private:
    // A connected loopback link of the manager.
    TestLink *connectedLink(const QString &name = QStringLiteral("Vehicle link"),
                                LinkConfiguration::LinkType type = LinkConfiguration::TypeUdp,
                                TestLinkConfiguration::Transport transport = TestLinkConfiguration::NoSocket,
                                quint16 peerPort = 0);
    // Frames "compid:seq compid:seq ..." of system 1 as heartbeats.
    static QByteArray heartbeats(const QString &frames);

    // Outlives the manager in implicit destruction too, matching the order in cleanup().
    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<TestLinkManager> _manager;
};

void MAVLinkProtocolTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void MAVLinkProtocolTest::init()
{
    _protocol = std::make_unique<MAVLinkProtocol>();
    _manager = std::make_unique<TestLinkManager>();
    // The settings are shared by the whole process and some tests turn forwarding on, so it is
    // switched off before each test.
    SettingsManager::instance()->mavlinkSettings()->forwardMavlink()->setRawValue(false);
}

void MAVLinkProtocolTest::cleanup()
{
    _manager->disconnectAll();
    _manager.reset();
    _protocol.reset();
}

// Returns null when the link cannot be created or is not connected within 5 seconds, so callers
// check the result before use. The manager keeps the link; the returned pointer is only borrowed.
// The peer port matters only for a transport with a socket.
TestLink *MAVLinkProtocolTest::connectedLink(const QString &name, LinkConfiguration::LinkType type,
                                                 TestLinkConfiguration::Transport transport, quint16 peerPort)
{
    auto *config = new TestLinkConfiguration(name, type);
    config->transport = transport;
    config->peerPort = peerPort;
    // The shared pointer keeps the configuration alive, which is why the raw pointer can still be
    // used below to find the link.
    const SharedLinkConfigurationPtr shared = _manager->addConfiguration(config);
    if (!_manager->createConnectedLink(shared)) {
        return nullptr;
    }
    TestLink *link = TestLinkManager::testLink(config);
    // Runs the event loop while waiting, as a link may report its connection only later.
    if (!QTest::qWaitFor([link] { return link->isConnected(); }, 5000)) {
        return nullptr;
    }
    return link;
}

// Skipping empty parts lets callers build the text in a loop with a trailing space. Both numbers
// are cut to 8 bits, like the fields of the frame. A part without a colon is not allowed, since
// the second number is read unchecked.
QByteArray MAVLinkProtocolTest::heartbeats(const QString &frames)
{
    QByteArray bytes;
    for (const QString &frame : frames.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        Options options;
        options.compid = uint8_t(parts.at(0).toUInt());
        options.seq = uint8_t(parts.at(1).toUInt());
        bytes += CommsTestFrames::heartbeat(options);
    }
    return bytes;
}

void MAVLinkProtocolTest::lossCounting_data()
{
    QTest::addColumn<QString>("frames");
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("lost");

    QTest::newRow("first frame of a pair counts no loss") << "1:100" << 1 << 0;
    QTest::newRow("steady stream") << "1:0 1:1 1:2 1:3" << 4 << 0;
    // After 250 the next number is 251, so 251 to 255 and then 0 and 1 are missing: 5 + 2 = 7.
    QTest::newRow("250 then 2 lose 7") << "1:250 1:2" << 2 << 7;
    QTest::newRow("255 then 0 wraps") << "1:254 1:255 1:0 1:1" << 4 << 0;
    // A repeat counts as received and as no loss. Taken as a gap it would look like 255 missing
    // frames.
    QTest::newRow("repeated frame") << "1:5 1:5 1:6" << 3 << 0;
    // Only number 1 is missing. The second 2 must neither add a loss nor disturb the expectation
    // of 3 as the next number.
    QTest::newRow("repeat after a gap") << "1:0 1:2 1:2 1:3" << 4 << 1;
    // Component 1 misses 12 and component 2 misses nothing. With a single shared counter, each
    // switch between the two would look like a large gap.
    QTest::newRow("pairs counted apart") << "1:10 2:200 1:11 2:201 1:13" << 5 << 1;
}

void MAVLinkProtocolTest::lossCounting()
{
    QFETCH(QString, frames);
    QFETCH(int, received);
    QFETCH(int, lost);

    TestLink *link = connectedLink();
    QVERIFY(link);
    const uint8_t channel = link->mavlinkChannel();
    const QByteArray bytes = heartbeats(frames);

    // One buffer through the fast parser, then the same bytes one at a time: the same counts.
    for (const bool byteByByte : {false, true}) {
        // Both resets are needed: this one forgets the last sequence numbers but keeps the totals,
        // the next one clears the totals. With the old numbers kept, the steady stream would begin
        // its second pass with 0 after 3 and count 252 lost frames.
        _protocol->resetMetadataForLink(link);
        _protocol->resetChannelTotals(channel);
        QSignalSpy messages(_protocol.get(), &MAVLinkProtocol::messageReceived);
        if (byteByByte) {
            for (const char byte : bytes) {
                link->feed(QByteArray(1, byte));
            }
        } else {
            link->feed(bytes);
        }
        // Each frame has one colon in the text, so this expects every frame to be announced,
        // repeats included.
        QCOMPARE(messages.count(), frames.count(QLatin1Char(':')));
        QCOMPARE(_protocol->totalReceived(channel), uint64_t(received));
        QCOMPARE(_protocol->totalLoss(channel), uint64_t(lost));
    }
}

void MAVLinkProtocolTest::runningLossPercent()
{
    TestLink *link = connectedLink();
    QVERIFY(link);
    const uint8_t channel = link->mavlinkChannel();

    QString frames;
    for (int seq = 0; seq < 20; ++seq) {
        frames += QStringLiteral("1:%1 ").arg(seq);
    }
    link->feed(heartbeats(frames));
    QCOMPARE(_protocol->runningLossPercent(channel), 0.0f);

    // Frame 20 lost: the running figure jumps to half of the cumulative percent...
    link->feed(heartbeats(QStringLiteral("1:21")));
    // Percent of lost frames among all that were sent, computed from the totals at the moment of
    // the call, so each use below sees the newest counts.
    const auto cumulative = [this, channel] {
        const double loss = double(_protocol->totalLoss(channel));
        return float(loss / (loss + double(_protocol->totalReceived(channel))) * 100.0);
    };
    // With 21 received and 1 lost the cumulative figure is about 4.55 %, and the running one,
    // coming from 0, is about 2.27 %.
    QVERIFY(qFuzzyCompare(_protocol->runningLossPercent(channel), cumulative() / 2));

    // ... and then approaches it, the gap halving with every counted frame (a little more, as
    // the cumulative figure itself sinks while nothing more is lost).
    const float firstGap = cumulative() - _protocol->runningLossPercent(channel);
    for (int seq = 22; seq < 30; ++seq) {
        const float before = _protocol->runningLossPercent(channel);
        link->feed(heartbeats(QStringLiteral("1:%1").arg(seq)));
        // Each new value is the mean of the previous running value and the current cumulative one.
        // For frame 22 that is (4.35 + 2.27) / 2, about 3.31 %.
        QVERIFY(qFuzzyCompare(_protocol->runningLossPercent(channel), (cumulative() + before) / 2));
        // Frames 22, 23 and 24 halve the gap three times, which gives the factor of 8.
        if (seq == 24) {
            QVERIFY(qAbs(cumulative() - _protocol->runningLossPercent(channel)) < firstGap / 8);
        }
    }

    // A repeated frame changes nothing.
    const float before = _protocol->runningLossPercent(channel);
    // 29 was the last number sent in the loop. The repeat still adds to the received total, but
    // the running figure must not take a step for it.
    link->feed(heartbeats(QStringLiteral("1:29")));
    QCOMPARE(_protocol->runningLossPercent(channel), before);
}

void MAVLinkProtocolTest::statusEveryThirtyFirstMessage()
{
    TestLink *link = connectedLink();
    QVERIFY(link);
    QSignalSpy status(_protocol.get(), &MAVLinkProtocol::mavlinkMessageStatus);

    QString frames;
    for (int seq = 0; seq < 64; ++seq) {
        if (seq != 40) {
            frames += QStringLiteral("1:%1 ").arg(seq);
        }
    }
    // 63 frames in all, which is two full groups of 31 and one frame more, so no third status is
    // due.
    link->feed(heartbeats(frames));

    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(0).at(0).toInt(), 1);
    QCOMPARE(status.at(0).at(1).toULongLong(), 31ULL); // sent = received + lost
    QCOMPARE(status.at(0).at(2).toULongLong(), 31ULL);
    QCOMPARE(status.at(0).at(3).toULongLong(), 0ULL);
    // The second status comes with the 62nd received frame, which carries number 62. Numbers 0 to
    // 62 are 63 sent frames, of which 40 is missing.
    QCOMPARE(status.at(1).at(1).toULongLong(), 63ULL);
    QCOMPARE(status.at(1).at(2).toULongLong(), 62ULL);
    QCOMPARE(status.at(1).at(3).toULongLong(), 1ULL);
    QVERIFY(status.at(1).at(4).toFloat() > 0);
}

void MAVLinkProtocolTest::resetMetadataStartsPairsAfresh()
{
    TestLink *link = connectedLink();
    QVERIFY(link);
    const uint8_t channel = link->mavlinkChannel();
    link->feed(heartbeats(QStringLiteral("1:10 1:11")));

    // A vehicle that starts signing restarts its numbering: no loss for the jump, totals kept.
    _protocol->resetMetadataForLink(link);
    // Without the reset, going from 11 to 50 would count 12 to 49 as lost, which is 38 frames.
    link->feed(heartbeats(QStringLiteral("1:50 1:51")));
    QCOMPARE(_protocol->totalReceived(channel), 4ULL);
    QCOMPARE(_protocol->totalLoss(channel), 0ULL);
}

void MAVLinkProtocolTest::lossFromLossyPeer()
{
    // Every 4th frame numbered and never sent, every 3rd sent twice, all a little late.
    ScriptedVehicle vehicle;
    QString error;
    QVERIFY2(vehicle.start({{"transport", "tcp"},
                            {"heartbeatMs", 0},
                            {"reportSent", true},
                            {"delayMs", 5},
                            {"loss", QJsonObject{{"every", 4}}},
                            {"duplicate", QJsonObject{{"every", 3}}}},
                           &error),
             qPrintable(error));
    TestLink *link = connectedLink(QStringLiteral("Vehicle link"), LinkConfiguration::TypeTcp,
                                       TestLinkConfiguration::Tcp, vehicle.port());
    QVERIFY(link);
    // The command must wait until the peer has accepted the connection, or its frames would have
    // no one to go to.
    QVERIFY(!vehicle.waitForEvent(QStringLiteral("connected")).isEmpty());
    QSignalSpy messages(_protocol.get(), &MAVLinkProtocol::messageReceived);

    // 41 and not 40, because a lost frame is noticed only when a later one arrives: the last frame
    // is what reveals the loss of number 40.
    vehicle.command({{"do", "send"}, {"name", "SYSTEM_TIME"}, {"fields", QJsonObject{{"time_boot_ms", 1}}}, {"count", 41}});
    // Frames 4, 8, ... 40 are lost; 3, 6, ... 39 arrive twice unless lost: 31 + 10 copies.
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 41, 5000);
    QCOMPARE(vehicle.events(QStringLiteral("sent"), {{"dropped", true}}).count(), 10);
    const uint8_t channel = link->mavlinkChannel();
    // Copies count as received. Of the 13 multiples of 3 up to 39, the numbers 12, 24 and 36 are
    // lost, which leaves 10 copies besides the 31 originals.
    QCOMPARE(_protocol->totalReceived(channel), 41ULL);
    QCOMPARE(_protocol->totalLoss(channel), 10ULL);
}

void MAVLinkProtocolTest::mavlink1HeartbeatAndRadioStatusOnly()
{
    TestLink *link = connectedLink(QStringLiteral("Telemetry radio"));
    QVERIFY(link);
    // Declared before the scope, so that the scope ends first and the clock is still there while
    // it is in use.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    const uint8_t channel = link->mavlinkChannel();
    QSignalSpy messages(_protocol.get(), &MAVLinkProtocol::messageReceived);
    QSignalSpy heartbeats(_protocol.get(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    QSignalSpy status(_protocol.get(), &MAVLinkProtocol::mavlinkMessageStatus);

    Options v1;
    v1.version = 1;
    v1.seq = 7;
    link->feed(CommsTestFrames::heartbeat(v1));
    QCOMPARE(heartbeats.count(), 1);
    QCOMPARE(messages.count(), 1);
    // Counted nowhere, and the status of the fresh channel says so.
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(1).toULongLong(), 0ULL);
    QCOMPARE(status.at(0).at(2).toULongLong(), 0ULL);
    QCOMPARE(_protocol->totalReceived(channel), 0ULL);
    QVERIFY(!link->mavlink2Seen());

    mavlink_radio_status_t radio{};
    radio.rssi = 200;
    link->feed(CommsTestFrames::frame(MAVLINK_MSG_ID_RADIO_STATUS, &radio, sizeof(radio), v1));
    QCOMPARE(messages.count(), 2);

    // Anything else in MAVLink 1 is dropped and, after ten seconds of it, the user is told once.
    mavlink_param_value_t param{};
    const QByteArray paramFrame = CommsTestFrames::frame(MAVLINK_MSG_ID_PARAM_VALUE, &param, sizeof(param), v1);
    link->feed(paramFrame);
    // One millisecond short of the ten seconds since the first dropped frame, so no warning is due
    // yet.
    clock.advance(9999);
    link->feed(paramFrame);
    QCOMPARE(messages.count(), 2);
    // Registered only now, so a warning given too early would not satisfy it, and a warning that
    // never comes fails the test.
    QTest::ignoreMessage(QtWarningMsg, "MAVLink v1 traffic detected on link \"Telemetry radio\"");
    clock.advance(1);
    link->feed(paramFrame);
    // Another full ten seconds of the same traffic; the frames stay dropped.
    clock.advance(10000);
    link->feed(paramFrame);
    QCOMPARE(messages.count(), 2);
}

void MAVLinkProtocolTest::heartbeatInfo_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("firmwareType");
    QTest::addColumn<int>("vehicleType");

    Options options;
    options.sysid = 42;
    options.compid = 1;
    QTest::newRow("HEARTBEAT") << CommsTestFrames::heartbeat(options, 0, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING)
                               << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_FIXED_WING);
    mavlink_high_latency_t highLatency{};
    highLatency.base_mode = 1;
    // This message has no fields for autopilot or vehicle type, so 0 is expected for both.
    QTest::newRow("HIGH_LATENCY")
        << CommsTestFrames::frame(MAVLINK_MSG_ID_HIGH_LATENCY, &highLatency, sizeof(highLatency), options) << 0 << 0;
    mavlink_high_latency2_t highLatency2{};
    highLatency2.autopilot = MAV_AUTOPILOT_PX4;
    highLatency2.type = MAV_TYPE_VTOL_TILTROTOR;
    QTest::newRow("HIGH_LATENCY2")
        << CommsTestFrames::frame(MAVLINK_MSG_ID_HIGH_LATENCY2, &highLatency2, sizeof(highLatency2), options)
        << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_VTOL_TILTROTOR);
}

void MAVLinkProtocolTest::heartbeatInfo()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, firmwareType);
    QFETCH(int, vehicleType);

    TestLink *link = connectedLink();
    QVERIFY(link);
    QSignalSpy heartbeats(_protocol.get(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    link->feed(frame);
    QCOMPARE(heartbeats.count(), 1);
    QCOMPARE(heartbeats.at(0).at(0).value<LinkInterface *>(), link);
    QCOMPARE(heartbeats.at(0).at(1).toInt(), 42);
    QCOMPARE(heartbeats.at(0).at(2).toInt(), 1);
    QCOMPARE(heartbeats.at(0).at(3).toInt(), firmwareType);
    QCOMPARE(heartbeats.at(0).at(4).toInt(), vehicleType);
    // Each of the three opens the telemetry log, so a high-latency-only vehicle is recorded too.
    QVERIFY(_protocol->telemetryLog()->isOpen());
}

void MAVLinkProtocolTest::bytesOfDroppedLinkIgnored()
{
    TestLink *link = connectedLink();
    QVERIFY(link);
    // Holds the link object alive after the manager lets go of it, so that the pointer passed to
    // the protocol below is still valid.
    const SharedLinkInterfacePtr keep = _manager->sharedLinkInterfacePointerForLink(link);
    QSignalSpy messages(_protocol.get(), &MAVLinkProtocol::messageReceived);
    link->disconnect();
    QVERIFY(!_manager->sharedLinkInterfacePointerForLink(link));

    // A complete frame, which would be announced as one message if the link were still known to
    // the manager.
    _protocol->receiveBytes(link, heartbeats(QStringLiteral("1:1")));
    QCOMPARE(messages.count(), 0);
}

void MAVLinkProtocolTest::forwardsUnsignedToUdpPeer()
{
    ScriptedVehicle forwardPeer;
    ScriptedVehicle supportPeer;
    QString error;
    QVERIFY2(forwardPeer.start({{"transport", "udp"}, {"heartbeatMs", 0}}, &error), qPrintable(error));
    QVERIFY2(supportPeer.start({{"transport", "udp"}, {"heartbeatMs", 0}}, &error), qPrintable(error));

    SettingsManager::instance()->mavlinkSettings()->forwardMavlink()->setRawValue(true);
    TestLink *forwarding = connectedLink(QStringLiteral("MAVLink Forwarding Link"), LinkConfiguration::TypeUdp,
                                             TestLinkConfiguration::Udp, forwardPeer.port());
    QVERIFY(forwarding);
    forwarding->linkConfiguration()->setForwardingLink(true);

    // The support link is made the way the program makes it: a dynamic UDP configuration whose
    // target comes from the settings.
    SettingsManager::instance()->mavlinkSettings()->forwardMavlinkAPMSupportHostName()->setRawValue(
        QStringLiteral("127.0.0.1:%1").arg(supportPeer.port()));
    QSignalSpy supportEnabled(_manager.get(), &LinkManager::mavlinkSupportForwardingEnabledChanged);
    _manager->createMavlinkForwardingSupportLink();
    QCOMPARE(supportEnabled.count(), 1);
    QVERIFY(_manager->mavlinkSupportForwardingEnabled());
    const SharedLinkInterfacePtr support = _manager->udpLinkNamed(QStringLiteral("MAVLink Support Forwarding Link"));
    QVERIFY(support);
    QVERIFY(support->linkConfiguration()->dynamic());
    QVERIFY(support->linkConfiguration()->forwardingLink());
    QTRY_VERIFY_WITH_TIMEOUT(support->isConnected(), 5000);

    TestLink *vehicle = connectedLink();
    QVERIFY(vehicle);
    QSignalSpy messages(_protocol.get(), &MAVLinkProtocol::messageReceived);

    Options signedFrame;
    signedFrame.sysid = 7;
    signedFrame.seq = 42;
    signedFrame.signingKey = QByteArray(32, '\x5a');
    const QByteArray signedHeartbeat = CommsTestFrames::heartbeat(signedFrame, MAV_MODE_FLAG_SAFETY_ARMED);
    // Makes sure the frame really carries the signed flag; otherwise finding it unsigned at the
    // peers would prove nothing. In MAVLink 2 the third byte holds these flags.
    QCOMPARE(uint8_t(signedHeartbeat.at(2)) & MAVLINK_IFLAG_SIGNED, MAVLINK_IFLAG_SIGNED);

    Options plain;
    plain.sysid = 7;
    plain.seq = 43;
    mavlink_statustext_t text{};
    // Copies the 9 letters only; the zeroed struct supplies the terminator.
    memcpy(text.text, "forwarded", 9);
    // The key of SETUP_SIGNING never leaves: a frame received on the forwarding link itself is
    // not sent back out either.
    plain.seq = 44;
    const QByteArray setup = CommsTestFrames::setupSigning(plain);
    plain.seq = 45;
    const QByteArray marker = CommsTestFrames::frame(MAVLINK_MSG_ID_STATUSTEXT, &text, sizeof(text), plain);
    Options fromForwardingPeer;
    fromForwardingPeer.sysid = 99;
    forwarding->feed(CommsTestFrames::heartbeat(fromForwardingPeer));
    // The marker goes last, so that its arrival at a peer shows the frames before it have been
    // dealt with.
    vehicle->feed(signedHeartbeat + setup + marker);
    // One message from the forwarding link and three from the vehicle: being withheld from
    // forwarding does not keep a frame from being announced locally.
    QCOMPARE(messages.count(), 4);

    for (ScriptedVehicle *peer : {&forwardPeer, &supportPeer}) {
        const QJsonObject heartbeat = peer->waitForEvent(QStringLiteral("message"), {{"name", "HEARTBEAT"}});
        QVERIFY(!heartbeat.isEmpty());
        QCOMPARE(heartbeat.value("sysid").toInt(), 7);
        // Sequence number, system and payload stay those of the vehicle; only the signature is
        // gone.
        QCOMPARE(heartbeat.value("seq").toInt(), 42);
        QCOMPARE(heartbeat.value("signed").toBool(), false);
        QCOMPARE(heartbeat.value("fields").toObject().value("base_mode").toInt(), int(MAV_MODE_FLAG_SAFETY_ARMED));
        const QJsonObject last = peer->waitForEvent(QStringLiteral("message"), {{"name", "STATUSTEXT"}});
        QCOMPARE(last.value("fields").toObject().value("text").toString(), QStringLiteral("forwarded"));
        // Just the heartbeat and the marker. A third message would mean that the signing setup or
        // the heartbeat of system 99 had been passed on.
        QCOMPARE(peer->events(QStringLiteral("message")).count(), 2);
    }
}

void MAVLinkProtocolTest::forwardingNeedsUdpLinkOfThatName()
{
    SettingsManager::instance()->mavlinkSettings()->forwardMavlink()->setRawValue(true);
    // Right name but wrong type. The next link has the right type and a name that merely begins
    // with the right one, so the name has to match in full.
    TestLink *tcpNamedLikeForwarding =
        connectedLink(QStringLiteral("MAVLink Forwarding Link"), LinkConfiguration::TypeTcp);
    TestLink *udpOtherName = connectedLink(QStringLiteral("MAVLink Forwarding Link 2"));
    TestLink *vehicle = connectedLink();
    QVERIFY(tcpNamedLikeForwarding && udpOtherName && vehicle);

    vehicle->feed(heartbeats(QStringLiteral("1:1")));
    // The link records what is written to it, so an empty record means that nothing was forwarded
    // there.
    QCOMPARE(tcpNamedLikeForwarding->written.count(), 0);
    QCOMPARE(udpOtherName->written.count(), 0);
}

OBK_REGISTER_TEST(MAVLinkProtocolTest);
#include "MAVLinkProtocolTest.moc"
