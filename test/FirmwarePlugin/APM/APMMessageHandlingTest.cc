/*
 * Drives the real vehicle, link and ArduPilot plug-in against a scripted peer, then checks either
 * what the vehicle dispatches or what arrived at the peer. Each test first calls startVehicle(),
 * which returns only after the start-up message-interval requests are acknowledged and a heartbeat
 * has identified component 1 as ArduPilot. Inbound cases go through dispatchedAfter(), which sends
 * one peer command and catches the resulting message, while outbound cases read the frames the
 * peer recorded. Time-dependent tests move the fixture's clock with advance() and flush in
 * between, so that messages are taken in at the intended moment.
 */
#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"
#include "FirmwarePlugin/APM/APMFirmwarePluginInstanceData.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Settings/APMMavlinkStreamRateSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleMessageSender.h"

#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "mavlink_msg_param_set.h"
#include "mavlink_msg_param_value.h"
#include "mavlink_msg_rc_channels.h"
#include "mavlink_msg_rc_channels_raw.h"
#include "mavlink_msg_statustext.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

namespace {

// Upper bound in real time, not a delay: the waits that use it end as soon as their condition
// holds, so a large value only costs time when a test fails.
constexpr int kMessageWaitMs = 10000;

// Builds the JSON command that makes the peer emit one MAVLink message. The default compid 1 is
// the autopilot component; pass another to play a second component of the same vehicle.
QJsonObject peerSend(const QString &name, const QJsonObject &fields, int compid = 1)
{
    return {{"do", "send"}, {"name", name}, {"fields", fields}, {"compid", compid}};
}

// Type 2 is a quadrotor and autopilot 3 is ArduPilot. The defaults describe a disarmed vehicle on
// standby: base mode 1 has only the custom-mode flag, and status 3 is standby. Adding 128 to the
// base mode arms it, and status 4 makes it active.
QJsonObject peerArduPilotHeartbeat(int compid = 1, int baseMode = 1, int systemStatus = 3)
{
    return peerSend(QStringLiteral("HEARTBEAT"),
                {{"type", 2}, {"autopilot", 3}, {"base_mode", baseMode}, {"custom_mode", 0},
                 {"system_status", systemStatus}, {"mavlink_version", 3}},
                compid);
}

} // namespace

// The ArduPilot plug-in between the vehicle and the link, against the scripted vehicle as
// autopilot 3 over real UDP: telemetry streams and their watch, the parameter value encodings
// both ways, RC signal strength, calibration status texts and frame reports.
class APMMessageHandlingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void streamRequests_data();
    void streamRequests();
    void streamsRequestedAgainWhenBatteryStatusStops();
    void paramValueToByteWise_data();
    void paramValueToByteWise();
    void paramSetToArduPilotFloat_data();
    void paramSetToArduPilotFloat();
    void rcRssiRescaledWithoutTouchingStationSequence();
    void calibrationTextSeverity();
    void frameReports_data();
    void frameReports();
    void flyingFromHeartbeat();

private:
    bool startVehicle(const QJsonObject &config = {}, MAV_TYPE type = MAV_TYPE_QUADROTOR);
    // The next message of `msgid` the vehicle dispatches after `command` ran at the peer.
    mavlink_message_t dispatchedAfter(const QJsonObject &command, uint32_t msgid);
    // Advances the clock far enough for the repeated sends to go out, then returns the fields of
    // the REQUEST_DATA_STREAM frames the peer holds, repeats included.
    QList<QJsonObject> streamRequestsAtPeer();

    // Owned per test run: made in init(), released in cleanup(), so link and vehicle state do not
    // carry over from one data row to the next.
    std::unique_ptr<PeerVehicleFixture> _fixture;
};

// Qt Test runs this before each data row as well as each plain test. The settings live in a shared
// instance that outlasts the fixture, so the values a previous row changed must be put back here.
// The vehicle is not started yet, which lets a test alter settings before the plug-in sends its
// stream requests.
void APMMessageHandlingTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    SettingsManager *settings = SettingsManager::instance();
    settings->mavlinkSettings()->apmStartMavlinkStreams()->setRawValue(true);
    settings->apmMavlinkStreamRateSettings()->streamRatePosition()->setRawValue(3);
}

void APMMessageHandlingTest::cleanup()
{
    _fixture.reset();
}

// Starts the peer and the vehicle and waits until both are ready for the test proper. Returns
// false on a failed start or when the acknowledgements do not arrive in time, so callers wrap it
// in QVERIFY.
bool APMMessageHandlingTest::startVehicle(const QJsonObject &config, MAV_TYPE type)
{
    // Command 511 is MAV_CMD_SET_MESSAGE_INTERVAL. Having the peer accept it settles those
    // requests instead of leaving them waiting for an answer.
    QJsonObject peer{{"autopilot", 3}, {"type", int(type)}, {"acks", QJsonObject{{"511", "accept"}}}};
    // Runs after the defaults are in place, so an entry of config replaces the default of the same
    // key. The replacement is whole: a config with its own "acks" must list 511 again, or the wait
    // below times out.
    for (auto it = config.begin(); it != config.end(); ++it) {
        peer.insert(it.key(), it.value());
    }
    QString error;
    if (!_fixture->start(peer, &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA, type)) {
        qWarning() << error;
        return false;
    }
    // The message-interval requests are answered before any clock moves.
    if (!QTest::qWaitFor(
            [this] { return _fixture->peer().events(QStringLiteral("acked"), {{"command", 511}}).size() >= 2; },
            kMessageWaitMs)) {
        return false;
    }
    // The vehicle learns which components run ArduPilot from their heartbeats.
    _fixture->peer().command(peerArduPilotHeartbeat());
    // The flush makes sure the heartbeat has been taken in before the test continues; the
    // parameter conversions depend on it.
    return _fixture->flushFromPeer();
}

// Returns a copy of the first matching message, or an all-zero message when none came within the
// wait. A zeroed message has msgid 0, severity 0 and sysid 0, so the comparisons in the callers
// fail rather than the wait itself.
mavlink_message_t APMMessageHandlingTest::dispatchedAfter(const QJsonObject &command, uint32_t msgid)
{
    mavlink_message_t seen{};
    bool got = false;
    // Connected before the command is sent, so that a quick answer cannot slip past.
    const QMetaObject::Connection connection =
        connect(_fixture->vehicle(), &Vehicle::mavlinkMessageReceived, this,
                [&seen, &got, msgid](const mavlink_message_t &message) {
                    // Keeps the first match only; a later message with the same id must not
                    // overwrite it.
                    if (!got && message.msgid == msgid) {
                        seen = message;
                        got = true;
                    }
                });
    _fixture->peer().command(command);
    (void)QTest::qWaitFor([&got] { return got; }, kMessageWaitMs);
    // The lambda refers to local variables of this function, so it must not stay connected after
    // the return.
    disconnect(connection);
    return seen;
}

QList<QJsonObject> APMMessageHandlingTest::streamRequestsAtPeer()
{
    // Each request goes out several times, one send-multiple tick apart.
    _fixture->advance(40 * VehicleMessageSender::kSendMultipleIntervalMsecs);
    return _fixture->fieldsAtPeer(QStringLiteral("REQUEST_DATA_STREAM"));
}

void APMMessageHandlingTest::streamRequests_data()
{
    QTest::addColumn<bool>("startStreams");
    QTest::addColumn<int>("positionRate");
    // Stream ids must be listed in ascending order and the rates in the same order, because they
    // are compared with the keys and values of a QMap, which is sorted by key.
    QTest::addColumn<QList<int>>("streams");
    QTest::addColumn<QList<int>>("rates");

    QTest::newRow("defaults") << true << 3 << QList<int>{1, 2, 3, 6, 10, 11, 12} << QList<int>{2, 2, 2, 3, 10, 10, 3};
    // A rate of -1 drops the position stream, id 6, from the requests altogether; the other six
    // keep their rates.
    QTest::newRow("position controlled by vehicle")
        << true << -1 << QList<int>{1, 2, 3, 10, 11, 12} << QList<int>{2, 2, 2, 10, 10, 3};
    QTest::newRow("streams off") << false << 3 << QList<int>{} << QList<int>{};
}

void APMMessageHandlingTest::streamRequests()
{
    QFETCH(bool, startStreams);
    QFETCH(int, positionRate);
    QFETCH(QList<int>, streams);
    QFETCH(QList<int>, rates);

    SettingsManager *settings = SettingsManager::instance();
    // Must be set before startVehicle(), since the requests are made while the vehicle comes up.
    settings->mavlinkSettings()->apmStartMavlinkStreams()->setRawValue(startStreams);
    settings->apmMavlinkStreamRateSettings()->streamRatePosition()->setRawValue(positionRate);
    QVERIFY(startVehicle());

    const QList<QJsonObject> requests = streamRequestsAtPeer();
    QMap<int, int> countByStream;
    QMap<int, int> rateByStream;
    for (const QJsonObject &request : requests) {
        // A start_stop of 1 asks the vehicle to start the stream; 0 would stop it.
        QCOMPARE(request.value("start_stop").toInt(), 1);
        QCOMPARE(request.value("target_system").toInt(), 1);
        ++countByStream[request.value("req_stream_id").toInt()];
        rateByStream[request.value("req_stream_id").toInt()] = request.value("req_message_rate").toInt();
    }
    QCOMPARE(countByStream.keys(), streams);
    QCOMPARE(rateByStream.values(), rates);
    // Repeats count here: the default row has 7 streams, so the peer must hold 7 times the
    // send-multiple count. With streams off both sides are 0.
    QCOMPARE(requests.size(), VehicleMessageSender::kSendMultipleCount * streams.size());

    // Both message intervals, always, to the autopilot, at 1 Hz.
    const QList<QJsonObject> intervals = _fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL);
    QCOMPARE(intervals.size(), 2);
    QList<int> ids;
    for (const QJsonObject &frame : intervals) {
        const QJsonObject fields = frame.value("fields").toObject();
        QCOMPARE(frame.value("name").toString(), QStringLiteral("COMMAND_LONG"));
        QCOMPARE(fields.value("target_component").toInt(), 1);
        // The interval is in microseconds, so 1000000 is one message per second.
        QCOMPARE(fields.value("param2").toDouble(), 1000000.0);
        ids.append(fields.value("param1").toInt());
    }
    // 242 is HOME_POSITION and 245 is EXTENDED_SYS_STATE. The list is compared in order of
    // arrival, so swapping the two requests would fail here.
    QCOMPARE(ids, (QList<int>{242, 245}));
}

// Follows the clock after start-up: battery and home at 6 s, heartbeat at 11 s, home at 16 s,
// heartbeat at 17 s. The watch is evaluated when a message arrives, not by the passing of time
// alone, which is why each check comes after a peer message or expects no change.
void APMMessageHandlingTest::streamsRequestedAgainWhenBatteryStatusStops()
{
    QVERIFY(startVehicle());
    Vehicle *vehicle = _fixture->vehicle();
    QCOMPARE(vehicle->requestedDataStreams().size(), 7);

    const QJsonObject battery = peerSend(QStringLiteral("BATTERY_STATUS"), {{"id", 0}, {"battery_remaining", 50}});
    const QJsonObject home = peerSend(QStringLiteral("HOME_POSITION"), {{"latitude", 1}, {"longitude", 1}});

    // Both seen at 6 s: nothing is asked again at 11 s.
    _fixture->advance(6000);
    _fixture->peer().command(battery);
    _fixture->peer().command(home);
    // Flushed before the clock moves, otherwise the messages could be taken in at a later time and
    // the ages below would be wrong.
    QVERIFY(_fixture->flushFromPeer());
    _fixture->advance(5000);
    _fixture->peer().command(peerArduPilotHeartbeat());
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(vehicle->requestedDataStreams().size(), 7);

    // Home keeps coming, the battery stops: 11 s after it the next message asks again.
    _fixture->advance(5000);
    // The battery status is exactly 10 s old when this message arrives, and that does not yet
    // trigger a new request.
    _fixture->peer().command(home);
    QVERIFY(_fixture->flushFromPeer());
    _fixture->advance(1000);
    QCOMPARE(vehicle->requestedDataStreams().size(), 7);
    _fixture->peer().command(peerArduPilotHeartbeat());
    QVERIFY(_fixture->flushFromPeer());
    // One stale message is enough for the whole set of 7 to be asked for again, although home was
    // seen 1 s ago.
    QCOMPARE(vehicle->requestedDataStreams().size(), 14);
    // The two interval requests are repeated with the streams, taking the total from 2 to 4. They
    // travel over the real link, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL).size(), 4, kMessageWaitMs);

    // The watch starts again from there.
    _fixture->peer().command(peerArduPilotHeartbeat());
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(vehicle->requestedDataStreams().size(), 14);
}

// ArduPilot sends integer parameters as a float holding the number; the station works with the
// integer's own bytes placed in the float field. The expected bytes are little-endian: 100000 is
// 0x000186a0, thus a0 86 01 00, and -2 as INT16 is 0xfffe, thus fe ff followed by two zero bytes.
void APMMessageHandlingTest::paramValueToByteWise_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("compid");

    QTest::newRow("INT8 -1") << 2 << -1.0 << QByteArray::fromHex("ff000000") << 1;
    QTest::newRow("UINT8 200") << 1 << 200.0 << QByteArray::fromHex("c8000000") << 1;
    QTest::newRow("INT16 -2") << 4 << -2.0 << QByteArray::fromHex("feff0000") << 1;
    QTest::newRow("INT32 100000") << 6 << 100000.0 << QByteArray::fromHex("a0860100") << 1;
    QTest::newRow("UINT32 3000000000 as float") << 5 << 3000000000.0 << QByteArray::fromHex("005ed0b2") << 1;
    QTest::newRow("REAL32 unchanged") << 9 << 1.5 << QByteArray::fromHex("0000c03f") << 1;
    // A 64-bit integer does not fit the four-byte field, so the float 1.5 passes through with its
    // bytes 00 00 c0 3f.
    QTest::newRow("INT64 unsupported") << 8 << 1.5 << QByteArray::fromHex("0000c03f") << 1;
    // Nothing has identified component 50 as ArduPilot, so its -1.0 keeps the float bytes 00 00 80
    // bf, whereas the same value from component 1 becomes ff 00 00 00.
    QTest::newRow("component never heard") << 2 << -1.0 << QByteArray::fromHex("000080bf") << 50;
}

void APMMessageHandlingTest::paramValueToByteWise()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    QFETCH(int, compid);

    QVERIFY(startVehicle());
    const mavlink_message_t message = dispatchedAfter(
        peerSend(QStringLiteral("PARAM_VALUE"),
             {{"param_id", "X"}, {"param_value", value}, {"param_type", type}, {"param_count", 1}, {"param_index", 0}},
             compid),
        MAVLINK_MSG_ID_PARAM_VALUE);
    QCOMPARE(message.msgid, uint32_t(MAVLINK_MSG_ID_PARAM_VALUE));
    // The rewritten message must still carry the sender's ids, or the value would be credited to
    // the wrong component.
    QCOMPARE(int(message.sysid), 1);
    QCOMPARE(int(message.compid), compid);
    mavlink_param_value_t decoded;
    mavlink_msg_param_value_decode(&message, &decoded);
    // Compared as raw bytes because small integers stored this way read as tiny denormal floats,
    // for which a float comparison says little.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&decoded.param_value), 4), bytes);
    QCOMPARE(int(decoded.param_type), type);
    // Only the first character is compared, since the field is a fixed array that need not end in
    // a zero byte.
    QCOMPARE(QByteArray(decoded.param_id, 1), QByteArray("X"));
}

// The opposite direction: integer bytes from the station become a float with the same number. For
// INT16, fb ff is -5 and leaves as -5.0f, 00 00 a0 c0. The last two rows expect the bytes
// untouched because their targets are not treated as ArduPilot.
void APMMessageHandlingTest::paramSetToArduPilotFloat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("targetComponent");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("INT16 -5") << 4 << QByteArray::fromHex("fbff0000") << 1 << QByteArray::fromHex("0000a0c0");
    QTest::newRow("UINT8 255") << 1 << QByteArray::fromHex("ff000000") << 1 << QByteArray::fromHex("00007f43");
    QTest::newRow("INT32 -100000") << 6 << QByteArray::fromHex("6079feff") << 1 << QByteArray::fromHex("0050c3c7");
    QTest::newRow("UDP bridge never ArduPilot") << 4 << QByteArray::fromHex("fbff0000") << 240
                                               << QByteArray::fromHex("fbff0000");
    QTest::newRow("component never heard") << 4 << QByteArray::fromHex("fbff0000") << 7
                                          << QByteArray::fromHex("fbff0000");
}

void APMMessageHandlingTest::paramSetToArduPilotFloat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QFETCH(int, targetComponent);
    QFETCH(QByteArray, sent);

    QVERIFY(startVehicle());
    // The bridge's own heartbeat names it ArduPilot; the plug-in still never converts for it.
    _fixture->peer().command(peerArduPilotHeartbeat(240));
    QVERIFY(_fixture->flushFromPeer());

    LinkInterface *link = _fixture->link();
    mavlink_param_set_t set{};
    // Copied byte by byte so that the integer pattern lands in the float field without a numeric
    // conversion.
    std::memcpy(&set.param_value, bytes.constData(), 4);
    set.target_system = 1;
    set.target_component = uint8_t(targetComponent);
    qstrncpy(set.param_id, "X", sizeof(set.param_id));
    set.param_type = uint8_t(type);
    mavlink_message_t message{};
    (void)mavlink_msg_param_set_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                            uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(), &message,
                                            &set);
    // Sent through the vehicle rather than written to the link, as this is the path on which the
    // outgoing conversion happens.
    QVERIFY(_fixture->vehicle()->sendMessageOnLinkThreadSafe(link, message));

    const QList<QJsonObject> atPeer = _fixture->fieldsAtPeer(QStringLiteral("PARAM_SET"));
    QCOMPARE(atPeer.size(), 1);
    const QJsonObject fields = atPeer.first();
    QCOMPARE(fields.value("target_component").toInt(), targetComponent);
    QCOMPARE(fields.value("param_type").toInt(), type);
    // Widening a float to double and narrowing it again is lossless, so the original four bytes
    // can be recovered from the JSON number.
    const float received = float(fields.value("param_value").toDouble());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&received), 4), sent);
}

void APMMessageHandlingTest::rcRssiRescaledWithoutTouchingStationSequence()
{
    QVERIFY(startVehicle());

    struct Case {
        uint32_t msgid;
        int rssi;
        int expected;
    };
    // Signal strength is rescaled to percent, for example 127 to 50 and 254 to 100. The two
    // messages differ at 255: RC_CHANNELS keeps it, MAVLink's mark for an unknown value, while
    // RC_CHANNELS_RAW turns it into 100.
    const Case cases[] = {
        {MAVLINK_MSG_ID_RC_CHANNELS_RAW, 128, 50}, {MAVLINK_MSG_ID_RC_CHANNELS_RAW, 255, 100},
        {MAVLINK_MSG_ID_RC_CHANNELS_RAW, 0, 0},    {MAVLINK_MSG_ID_RC_CHANNELS, 127, 50},
        {MAVLINK_MSG_ID_RC_CHANNELS, 255, 255},    {MAVLINK_MSG_ID_RC_CHANNELS, 254, 100},
    };
    for (const Case &c : cases) {
        const bool raw = c.msgid == MAVLINK_MSG_ID_RC_CHANNELS_RAW;
        const mavlink_message_t message = dispatchedAfter(
            peerSend(raw ? QStringLiteral("RC_CHANNELS_RAW") : QStringLiteral("RC_CHANNELS"),
                 {{"rssi", c.rssi}, {"chan1_raw", 1500}, {"chancount", 8}}),
            c.msgid);
        QCOMPARE(message.msgid, c.msgid);
        // Still the vehicle's message, not one of this station's.
        QCOMPARE(int(message.sysid), 1);
        QCOMPARE(int(message.compid), 1);
        const int rssi = raw ? mavlink_msg_rc_channels_raw_get_rssi(&message) : mavlink_msg_rc_channels_get_rssi(&message);
        QCOMPARE(rssi, c.expected);
        // Shows that rewriting the signal strength leaves the other fields of the message alone.
        QCOMPARE(int(raw ? mavlink_msg_rc_channels_raw_get_chan1_raw(&message)
                         : mavlink_msg_rc_channels_get_chan1_raw(&message)),
                 1500);
        QVERIFY(_fixture->flushToPeer());
    }

    // Every frame the station sent reached the peer in sequence: nothing was numbered on its
    // channel in between.
    const QList<QJsonObject> fromStation =
        _fixture->peer().events(QStringLiteral("message"), {{"sysid", MAVLinkProtocol::getSystemId()}});
    // Makes sure the loop has pairs to compare; with fewer than two frames it would pass without
    // checking anything.
    QVERIFY(fromStation.size() >= 6);
    for (qsizetype i = 1; i < fromStation.size(); ++i) {
        // MAVLink sequence numbers are 8 bits wide, so 255 is followed by 0. A rewritten message
        // numbered on the station's channel would use up a number and leave a gap here.
        QCOMPARE(fromStation.at(i).value("seq").toInt(), (fromStation.at(i - 1).value("seq").toInt() + 1) % 256);
    }
}

// A calibration prompt arriving as a warning, 4, is lowered to info, 6, while an ordinary warning
// keeps its severity.
void APMMessageHandlingTest::calibrationTextSeverity()
{
    QVERIFY(startVehicle());
    const mavlink_message_t message = dispatchedAfter(
        peerSend(QStringLiteral("STATUSTEXT"),
             {{"severity", 4}, {"text", "Place vehicle level and press any key"}, {"id", 7}, {"chunk_seq", 2}}),
        MAVLINK_MSG_ID_STATUSTEXT);
    mavlink_statustext_t text;
    mavlink_msg_statustext_decode(&message, &text);
    QCOMPARE(int(text.severity), int(MAV_SEVERITY_INFO));
    // The text field has no closing zero byte when it is full, so its length is bounded by the
    // array size.
    QCOMPARE(QString::fromLatin1(text.text, int(qstrnlen(text.text, sizeof(text.text)))),
             QStringLiteral("Place vehicle level and press any key"));
    // The chunk id and sequence survive the re-pack, so a long calibration text still reassembles.
    QCOMPARE(int(text.id), 7);
    QCOMPARE(int(text.chunk_seq), 2);
    QCOMPARE(int(message.sysid), 1);

    const mavlink_message_t other = dispatchedAfter(
        peerSend(QStringLiteral("STATUSTEXT"), {{"severity", 4}, {"text", "Barometer not healthy"}}),
        MAVLINK_MSG_ID_STATUSTEXT);
    QCOMPARE(int(mavlink_msg_statustext_get_severity(&other)), 4);
}

void APMMessageHandlingTest::frameReports_data()
{
    // The texts are sent in order to one vehicle, and the flag is read once after the last of
    // them.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("coaxial");

    QTest::newRow("QUAD/PLUS") << QStringList{"Frame: QUAD/PLUS"} << true;
    QTest::newRow("then QUAD/X") << QStringList{"Frame: Y6", "Frame: QUAD/X"} << false;
    // The second text lacks the space after the colon, so it is not taken as a frame report and
    // the result of the first one stands.
    QTest::newRow("no space changes nothing") << QStringList{"Frame: COAX", "Frame:QUAD/X"} << true;
    QTest::newRow("exact names only") << QStringList{"Frame: coax"} << false;
}

void APMMessageHandlingTest::frameReports()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, coaxial);

    QVERIFY(startVehicle());
    for (const QString &text : texts) {
        _fixture->peer().command(peerSend(QStringLiteral("STATUSTEXT"), {{"severity", 6}, {"text", text}}));
    }
    // A single flush after the loop covers all texts; reading the flag earlier could miss the last
    // report.
    QVERIFY(_fixture->flushFromPeer());
    // Kept per vehicle: one plug-in serves every copter, and one copter's frame says nothing of another's.
    APMFirmwarePluginInstanceData *instance = APMFirmwarePlugin::instanceData<APMFirmwarePluginInstanceData>(_fixture->vehicle());
    QVERIFY(instance);
    QCOMPARE(instance->coaxialFrameReported, coaxial);
}

void APMMessageHandlingTest::flyingFromHeartbeat()
{
    QVERIFY(startVehicle());
    Vehicle *vehicle = _fixture->vehicle();
    // Created after start-up, so only changes caused by the heartbeats below are counted.
    QSignalSpy flying(vehicle, &Vehicle::flyingChanged);

    // Armed and active: flying once the vehicle has taken in an armed heartbeat.
    _fixture->peer().command(peerArduPilotHeartbeat(1, 1 | 128, 4));
    _fixture->peer().command(peerArduPilotHeartbeat(1, 1 | 128, 4));
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(vehicle->armed());
    QVERIFY(vehicle->flying());
    // Another component's heartbeat does not decide it.
    _fixture->peer().command(peerArduPilotHeartbeat(2, 1, 3));
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(vehicle->flying());
    // Standby: on the ground again.
    _fixture->peer().command(peerArduPilotHeartbeat(1, 1 | 128, 3));
    // The vehicle is still armed in this heartbeat, so it is the standby status that ends the
    // flight, not disarming.
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(!vehicle->flying());
    // One change to flying and one back; the heartbeat of component 2 must not have caused a brief
    // flip in between.
    QCOMPARE(flying.count(), 2);
}

OBK_REGISTER_TEST(APMMessageHandlingTest);
#include "APMMessageHandlingTest.moc"
