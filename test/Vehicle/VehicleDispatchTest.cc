/*
 * Drives the vehicle with single frames from a scripted peer and checks what it counts, passes on,
 * drops or acknowledges. init() builds a fresh link, peer and vehicle for each test, with the
 * peer's periodic heartbeat off, so the vehicle starts with exactly one received message and the
 * counts in the tests build on that. send() returns after the protocol has emitted the message,
 * which is when the vehicles take it, so counters and spies can be read straight away. Replies
 * from the vehicle's side are looked up among the peer's recorded events.
 */
#include "VehicleCommsFixture.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The vehicle's receive road against a scripted vehicle over real UDP: which messages are the
// vehicle's, how they are counted, what ends early and what is only passed on.
class VehicleDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(), which already needs the settings.
    void initTestCase();
    void init();
    void cleanup();

    void lossCountedFromPeerFrames();
    void whoseMessagesAreTaken_data();
    void whoseMessagesAreTaken();
    void terrainRequestEndsTheDispatch();
    void logDataCount_data();
    void logDataCount();
    void loggingBlocks_data();
    void loggingBlocks();

private:
    // Sends one message of the peer and waits until the protocol has handed it to the vehicles.
    void send(const QString &name, const QJsonObject &fields, int sysid = 1, int compid = 1);

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    // Not deleted here; it is only good between init() and cleanup(), which clears it along with
    // the fixture.
    Vehicle *_vehicle = nullptr;
};

void VehicleDispatchTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void VehicleDispatchTest::init()
{
    // Keeps the ground station's own periodic HEARTBEAT out of the traffic.
    SettingsManager::instance()->mavlinkSettings()->sendGCSHeartbeat()->setRawValue(false);
    _fixture = std::make_unique<VehicleCommsFixture>();
    quint16 port = 0;
    // The link reports the port it got, and the peer is then told to send there.
    QVERIFY(_fixture->udpLink(QStringLiteral("UDP Link"), false, &port));
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    // An interval of 0 leaves the peer silent until commanded. Periodic heartbeats would upset the
    // exact message counts and the frame numbers in the loss test.
    QVERIFY2(_peer->start({{"heartbeatMs", 0}, {"target", QJsonObject{{"port", port}}}}, &error), qPrintable(error));
    _peer->command({{"do", "send"},
                    {"name", "HEARTBEAT"},
                    {"fields", QJsonObject{{"type", 2}, {"autopilot", 12}, {"mavlink_version", 3}}}});
    _vehicle = _fixture->waitForVehicle(1);
    QVERIFY(_vehicle);
    // The HEARTBEAT that made the vehicle is its first message.
    QTRY_COMPARE_WITH_TIMEOUT(_vehicle->messagesReceived(), 1u, 5000);
}

void VehicleDispatchTest::cleanup()
{
    _fixture.reset();
    _peer.reset();
    _vehicle = nullptr;
}

void VehicleDispatchTest::send(const QString &name, const QJsonObject &fields, int sysid, int compid)
{
    // Listens before the frame is sent, so the emission cannot slip past. A timeout marks the test
    // as failed but returns only from this helper, not from its caller.
    QSignalSpy protocolMessages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    _peer->command({{"do", "send"}, {"name", name}, {"fields", fields}, {"sysid", sysid}, {"compid", compid}});
    // The vehicles take each message within the protocol's emission.
    QVERIFY(protocolMessages.wait(5000));
}

void VehicleDispatchTest::lossCountedFromPeerFrames()
{
    QSignalSpy lostChanged(_vehicle, &Vehicle::messagesLostChanged);
    // The peer numbers frames 1 to 3 and drops 1 and 2.
    _peer->command({{"do", "set"}, {"loss", QJsonObject{{"seqs", QJsonArray{1, 2}}}}});
    _peer->command({{"do", "send"}, {"name", "SYSTEM_TIME"}, {"count", 3}});
    QTRY_COMPARE_WITH_TIMEOUT(_vehicle->messagesReceived(), 2u, 5000);
    QCOMPARE(_vehicle->messagesLost(), 2u);
    // Two lost frames found in one gap are announced once, not once per frame.
    QCOMPARE(lostChanged.count(), 1);

    // Another component has numbers of its own and is never checked for gaps.
    _peer->command({{"do", "set"}, {"loss", QJsonValue()}});
    send(QStringLiteral("SYSTEM_TIME"), {}, 1, 2);
    QCOMPARE(_vehicle->messagesReceived(), 3u);
    QCOMPARE(_vehicle->messagesLost(), 2u);
    QCOMPARE(lostChanged.count(), 1);
}

void VehicleDispatchTest::whoseMessagesAreTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sysid");
    QTest::addColumn<int>("compid");
    QTest::addColumn<bool>("taken");

    // The system id decides here: component 42 of system 1 still belongs to the vehicle.
    QTest::newRow("own system, other component") << "SYSTEM_TIME" << 1 << 42 << true;
    // System 0 is no vehicle: an armed HEARTBEAT from it must not touch this one.
    QTest::newRow("system 0 HEARTBEAT") << "HEARTBEAT" << 0 << 1 << false;
    QTest::newRow("system 0 telemetry") << "SYSTEM_TIME" << 0 << 1 << false;
    QTest::newRow("another system") << "SYSTEM_TIME" << 7 << 1 << false;
    // Radios report under ids of their own; this one is on the vehicle's link.
    QTest::newRow("RADIO_STATUS of the link's radio") << "RADIO_STATUS" << 51 << 68 << true;
}

void VehicleDispatchTest::whoseMessagesAreTaken()
{
    QFETCH(QString, name);
    QFETCH(int, sysid);
    QFETCH(int, compid);
    QFETCH(bool, taken);

    QSignalSpy passed(_vehicle, &Vehicle::mavlinkMessageReceived);
    QSignalSpy armed(_vehicle, &Vehicle::armedChanged);
    QSignalSpy received(_vehicle, &Vehicle::messagesReceivedChanged);
    // The 128 in base_mode is the armed flag, so a vehicle that wrongly took this HEARTBEAT would
    // show up as armed.
    const QJsonObject fields = name == QLatin1String("HEARTBEAT")
                                   ? QJsonObject{{"type", 2}, {"autopilot", 12}, {"base_mode", 128 + 64}}
                                   : QJsonObject{};
    // The protocol emits the message even when no vehicle wants it. A count of 0 below therefore
    // means that the vehicle turned it down, not that it is still on its way.
    send(name, fields, sysid, compid);
    QCOMPARE(passed.count(), taken ? 1 : 0);
    QCOMPARE(received.count(), taken ? 1 : 0);
    // One is the HEARTBEAT from init(); a message that is taken makes it two.
    QCOMPARE(_vehicle->messagesReceived(), taken ? 2u : 1u);
    QCOMPARE(armed.count(), 0);
    QVERIFY(!_vehicle->armed());
}

void VehicleDispatchTest::terrainRequestEndsTheDispatch()
{
    QSignalSpy passed(_vehicle, &Vehicle::mavlinkMessageReceived);
    // Latitude and longitude are in units of 1e-7 degrees: 473977420 is 47.397742.
    send(QStringLiteral("TERRAIN_REQUEST"), {{"lat", 473977420}, {"lon", 85455940}, {"grid_spacing", 100}});
    // Counted as the vehicle's, then answered by the terrain protocol alone.
    QCOMPARE(_vehicle->messagesReceived(), 2u);
    QCOMPARE(passed.count(), 0);

    // An ordinary message afterwards gets through, so only the terrain request itself was held
    // back and not the ones that follow. It is also the first one the spy has seen.
    send(QStringLiteral("SYSTEM_TIME"), {});
    QCOMPARE(passed.count(), 1);
    QCOMPARE(passed.at(0).at(0).value<mavlink_message_t>().msgid, 2u); // SYSTEM_TIME
}

void VehicleDispatchTest::logDataCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("passedOn");

    // 90 is the size of the data array in LOG_DATA, so 91 claims a byte the message does not
    // carry.
    QTest::newRow("90 fills the block") << 90 << true;
    QTest::newRow("91 is more than it holds") << 91 << false;
}

void VehicleDispatchTest::logDataCount()
{
    QFETCH(int, count);
    QFETCH(bool, passedOn);

    QSignalSpy logData(_vehicle, &Vehicle::logData);
    if (!passedOn) {
        // Has to be announced before the send. The test also fails if this warning does not come,
        // so it proves that the block was refused and not just lost.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Invalid count for LOG_DATA, discarding. %1").arg(count)));
    }
    send(QStringLiteral("LOG_DATA"), {{"ofs", 900}, {"id", 4}, {"count", count}});
    QCOMPARE(logData.count(), passedOn ? 1 : 0);
    if (passedOn) {
        // The first three arguments are the offset, the log's id and the count, as they stood in
        // the message.
        QCOMPARE(logData.at(0).at(0).toUInt(), 900u);
        QCOMPARE(logData.at(0).at(1).toUInt(), 4u);
        QCOMPARE(logData.at(0).at(2).toUInt(), uint(count));
    }
}

void VehicleDispatchTest::loggingBlocks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("acked");
    QTest::addColumn<bool>("passedOn");

    // Both messages have a data array of 249 bytes, which makes 250 the first impossible length.
    QTest::newRow("LOGGING_DATA, full block") << "LOGGING_DATA" << 249 << false << true;
    QTest::newRow("LOGGING_DATA, too long") << "LOGGING_DATA" << 250 << false << false;
    QTest::newRow("LOGGING_DATA_ACKED, full block") << "LOGGING_DATA_ACKED" << 249 << true << true;
    // The vehicle resends until acked, so even a block we refuse is acked.
    QTest::newRow("LOGGING_DATA_ACKED, too long") << "LOGGING_DATA_ACKED" << 250 << true << false;
}

void VehicleDispatchTest::loggingBlocks()
{
    QFETCH(QString, name);
    QFETCH(int, length);
    QFETCH(bool, acked);
    QFETCH(bool, passedOn);

    QSignalSpy logData(_vehicle, &Vehicle::mavlinkLogData);
    if (!passedOn) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Invalid length for %1, discarding. %2").arg(name).arg(length)));
    }
    send(name, {{"sequence", 77}, {"target_system", 255}, {"target_component", 190}, {"length", length},
                {"first_message_offset", 3}});
    QCOMPARE(logData.count(), passedOn ? 1 : 0);
    if (passedOn) {
        // From the fourth argument on come the sequence number, the offset of the first message
        // and the data, cut to the length stated in the message.
        QCOMPARE(logData.at(0).at(3).toUInt(), 77u);
        QCOMPARE(logData.at(0).at(4).toUInt(), 3u);
        QCOMPARE(logData.at(0).at(5).toByteArray().size(), length);
        QCOMPARE(logData.at(0).at(6).toBool(), false);
    }

    if (acked) {
        // An empty object means that no such event came in time.
        const QJsonObject ack = _peer->waitForEvent(QStringLiteral("message"), {{"name", "LOGGING_ACK"}});
        QVERIFY(!ack.isEmpty());
        const QJsonObject fields = ack.value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("sequence")).toInt(), 77);
        // The ack goes back to the sender, system 1 component 1, and comes from 255/190, the ids
        // the block was addressed to.
        QCOMPARE(fields.value(QStringLiteral("target_system")).toInt(), 1);
        QCOMPARE(fields.value(QStringLiteral("target_component")).toInt(), 1);
        QCOMPARE(ack.value(QStringLiteral("sysid")).toInt(), 255);
        QCOMPARE(ack.value(QStringLiteral("compid")).toInt(), 190);
    } else {
        // An acked block sent after it: its ack is the only one, so none came for the first.
        send(QStringLiteral("LOGGING_DATA_ACKED"), {{"sequence", 78}, {"length", 1}});
        // That nothing was sent cannot be waited for. The ack for 78 gives a fixed point instead:
        // one for 77 would have been recorded by then and would make the count 2.
        const QJsonObject ack = _peer->waitForEvent(QStringLiteral("message"), {{"name", "LOGGING_ACK"}});
        QCOMPARE(ack.value(QStringLiteral("fields")).toObject().value(QStringLiteral("sequence")).toInt(), 78);
        QCOMPARE(_peer->events(QStringLiteral("message"), {{"name", "LOGGING_ACK"}}).count(), 1);
    }
}

OBK_REGISTER_TEST(VehicleDispatchTest);
#include "VehicleDispatchTest.moc"
