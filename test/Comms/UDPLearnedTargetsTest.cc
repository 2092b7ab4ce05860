/*
 * Checks which senders a UDP link remembers, when it forgets them, and which of them it answers
 * for a given MAVLink system. Real frames are packed by a helper and fed to a fresh table in each
 * test, with the sender's address and port. Time moves only when a test advances the manual clock,
 * so ages are exact to the millisecond. The last tests call the static parsers directly, without a
 * table.
 */
#include "Comms/UDPLearnedTargets.h"
#include "common/OBKTestMain.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_setup_signing.h"

#include <QtTest/QTest>

// The table of senders a UDP link answers, on a clock the test moves.
class UDPLearnedTargetsTest : public QObject
{
    Q_OBJECT

private slots:
    void silentSendersAgeOut();
    void fullTableDropsTheLeastRecentlyHeard();
    void systemsFollowTheirLatestPeer();
    void frameSystemIds_data();
    void frameSystemIds();
    void setupSigningTarget();

private:
    static QByteArray frame(uint8_t systemId, int version = 2);
    static QHostAddress host(int last) { return QHostAddress(QStringLiteral("10.0.0.%1").arg(last)); }

    // Must be declared before the scope that holds its address: members are destroyed in reverse
    // order, so the clock outlives the scope.
    OBKManualClock _clock{1000000};
    OBKClockScope _scope{&_clock};
};

// Packs a heartbeat from the given system as wire bytes, in MAVLink 1 or 2 format.
QByteArray UDPLearnedTargetsTest::frame(uint8_t systemId, int version)
{
    const uint8_t chan = MAVLINK_COMM_15;
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    // The channel status is global to the process, so the flags are put back after packing;
    // otherwise a version 1 frame would change the format of later messages on this channel.
    const uint8_t savedFlags = status->flags;
    if (version == 1) {
        status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    } else {
        status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    mavlink_message_t message;
    (void)mavlink_msg_heartbeat_pack_chan(systemId, 1, chan, &message, 2, 3, 0, 0, 4);
    status->flags = savedFlags;
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
}

void UDPLearnedTargetsTest::silentSendersAgeOut()
{
    UDPLearnedTargets targets;
    QVERIFY(targets.learn(host(1), 1, frame(1)));
    // learn returns true only for a peer not yet in the table; a repeat merely refreshes it.
    QVERIFY(!targets.learn(host(1), 1, frame(1)));
    _clock.advance(10000);
    QVERIFY(targets.learn(host(2), 2, frame(2)));

    // Brings the first host to one millisecond short of the timeout, with the second 10000 ms
    // younger. The next single step makes the first exactly as old as the timeout, which is enough
    // to drop it.
    _clock.advance(UDPLearnedTargets::silenceTimeoutMs - 10000 - 1);
    QCOMPARE(targets.peers().size(), 2);
    _clock.advance(1);
    QCOMPARE(targets.peers(), (QList<UDPLearnedTargets::Peer>{{host(2), 2}}));
    QVERIFY(!targets.peerForSystem(1));
    QVERIFY(targets.peerForSystem(2));

    // Heard again: learned anew, with its system.
    QVERIFY(targets.learn(host(1), 1, frame(1)));
    QCOMPARE(targets.peerForSystem(1)->address, host(1));
}

void UDPLearnedTargetsTest::fullTableDropsTheLeastRecentlyHeard()
{
    UDPLearnedTargets targets;
    for (int i = 0; i < UDPLearnedTargets::maxPeers; ++i) {
        // Gives each peer its own time of last hearing, so there is exactly one oldest entry. Port
        // 1000 carries system 1, port 1001 system 2, and so on.
        _clock.advance(1);
        QVERIFY(targets.learn(host(1), static_cast<quint16>(1000 + i), frame(static_cast<uint8_t>(i + 1))));
    }
    // The first sender speaks again, so the second is now the one heard from least recently.
    _clock.advance(1);
    // Even an empty datagram counts as hearing from a known peer, and the system learned from it
    // earlier is kept.
    QVERIFY(!targets.learn(host(1), 1000, QByteArray()));
    _clock.advance(1);
    // A new sender gets a place without any valid frame, here at the cost of port 1001, and system
    // 2 goes with it.
    QVERIFY(targets.learn(host(9), 9, QByteArray("not mavlink")));

    const QList<UDPLearnedTargets::Peer> peers = targets.peers();
    QCOMPARE(peers.size(), UDPLearnedTargets::maxPeers);
    QVERIFY(peers.contains({host(1), 1000}));
    QVERIFY(!peers.contains({host(1), 1001}));
    QVERIFY(peers.contains({host(9), 9}));
    QVERIFY(!targets.peerForSystem(2));
    QVERIFY(targets.peerForSystem(1));
}

void UDPLearnedTargetsTest::systemsFollowTheirLatestPeer()
{
    UDPLearnedTargets targets;
    (void)targets.learn(host(1), 1, frame(7));
    QCOMPARE(targets.peerForSystem(7)->address, host(1));
    // The vehicle moved (a new port after a restart): its latest peer counts.
    (void)targets.learn(host(1), 2, frame(7));
    QCOMPARE(targets.peerForSystem(7)->port, quint16(2));
    // A datagram without a valid frame of the system changes nothing.
    QByteArray broken = frame(7);
    // In an unsigned frame the last byte belongs to the checksum, so altering it makes the frame
    // invalid while its header still names system 7.
    broken[broken.size() - 1] = static_cast<char>(broken.at(broken.size() - 1) ^ 0x55);
    (void)targets.learn(host(3), 3, broken);
    QCOMPARE(targets.peerForSystem(7)->port, quint16(2));
    QVERIFY(!targets.peerForSystem(8));
}

void UDPLearnedTargetsTest::frameSystemIds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<uint8_t>>("ids");

    const QByteArray one = frame(1);
    QByteArray badCrc = frame(4);
    // Flips one bit in the other checksum byte, so both halves of the checksum are covered between
    // the tests.
    badCrc[badCrc.size() - 2] = static_cast<char>(badCrc.at(badCrc.size() - 2) ^ 1);
    QTest::newRow("one frame") << one << QList<uint8_t>{1};
    QTest::newRow("MAVLink 1") << frame(5, 1) << QList<uint8_t>{5};
    // The noise opens with the MAVLink 2 start byte and a payload length of 1, which would make a
    // 13-byte frame reaching into the real one. The parser has to recover and still report both
    // systems, in order.
    QTest::newRow("two frames and noise") << (QByteArray("\xfd\x01junk") + frame(2) + frame(3) + QByteArray("xx"))
                                          << QList<uint8_t>{2, 3};
    QTest::newRow("bad checksum") << badCrc << QList<uint8_t>{};
    QTest::newRow("cut short") << one.left(one.size() - 1) << QList<uint8_t>{};
    QTest::newRow("empty") << QByteArray() << QList<uint8_t>{};
}

void UDPLearnedTargetsTest::frameSystemIds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<uint8_t>, ids);
    QCOMPARE(UDPLearnedTargets::frameSystemIds(bytes), ids);
}

void UDPLearnedTargetsTest::setupSigningTarget()
{
    uint8_t key[32] = {1, 2, 3};
    mavlink_message_t message;
    (void)mavlink_msg_setup_signing_pack(255, 190, &message, 42, 1, key, 99);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const QByteArray setUp(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));

    // The answer is the system the message is meant for, 42, and not its sender, 255.
    QCOMPARE(UDPLearnedTargets::setupSigningTarget(setUp), std::optional<uint8_t>(42));
    QCOMPARE(UDPLearnedTargets::setupSigningTarget(frame(1) + setUp), std::optional<uint8_t>(42));
    // A heartbeat sent by system 42 is no signing setup, so the sender's id alone must give no
    // result.
    QCOMPARE(UDPLearnedTargets::setupSigningTarget(frame(42)), std::nullopt);
}

OBK_REGISTER_TEST(UDPLearnedTargetsTest);
#include "UDPLearnedTargetsTest.moc"
