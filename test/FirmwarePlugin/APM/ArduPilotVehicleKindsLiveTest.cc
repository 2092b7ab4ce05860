/*
 * Runs the sub and copter plug-ins against a scripted peer and checks what reaches each side. Most
 * tests start a vehicle through the fixture, tell the peer what to send, flush the link and only
 * then read facts or recorded requests. Fixture and stream settings are prepared before each test
 * and undone after it. The test for separate telemetry instead builds two vehicles directly and
 * hands a message to their plug-in.
 */
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"
#include "FirmwarePlugin/APM/APMFirmwarePluginInstanceData.h"
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduSubFirmwarePlugin.h"
#include "MAVLinkLib.h"
#include "Settings/APMMavlinkStreamRateSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleMessageSender.h"

#include <QtCore/QJsonArray>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

// Subs and copters against the scripted vehicle over real UDP (autopilot 3):
// what their plug-ins do differently from the common ArduPilot plug-in.
class ArduPilotVehicleKindsLiveTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, so every test gets a new
    // fixture.
    void init();
    void cleanup();
    void subStreamsAtFixedRates();
    void subTelemetryReachesItsVehicle();
    void subsKeepTheirOwnTelemetry();
    void copterWithoutFrameParameter();

private:
    // Returns a bool because QVERIFY leaves the enclosing function with a plain return, which a
    // function with a result cannot use. Callers wrap the call in QVERIFY.
    bool startVehicle(MAV_TYPE type, const QJsonObject &config = {});

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

namespace {

constexpr int kKindsWaitMs = 30000;

QJsonObject kindsPeerSend(const QString &name, const QJsonObject &fields)
{
    // Component 1 is the autopilot's id in MAVLink, so the message appears to come from the
    // vehicle itself.
    return {{"do", "send"}, {"name", name}, {"fields", fields}, {"compid", 1}};
}

FactGroup *subInfoOf(Vehicle *vehicle)
{
    return vehicle->getFactGroup(QStringLiteral("apmSubInfo"));
}

} // namespace

void ArduPilotVehicleKindsLiveTest::init()
{
    SettingsManager *settings = SettingsManager::instance();
    settings->init();
    // The settings are a singleton and have to be in place before a test starts its vehicle.
    settings->mavlinkSettings()->apmStartMavlinkStreams()->setRawValue(true);
    // A sub ignores these: they differ from its own rates.
    settings->apmMavlinkStreamRateSettings()->streamRateExtra1()->setRawValue(-1);
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void ArduPilotVehicleKindsLiveTest::cleanup()
{
    // The fixture goes before the setting changes. The setting outlives this test, so leaving -1
    // in place would affect tests that run later in the same process.
    _fixture.reset();
    SettingsManager::instance()->apmMavlinkStreamRateSettings()->streamRateExtra1()->setRawValue(10);
}

bool ArduPilotVehicleKindsLiveTest::startVehicle(MAV_TYPE type, const QJsonObject &config)
{
    QJsonObject peer{{"autopilot", 3}, {"type", int(type)}};
    // Inserting replaces an existing key, so an entry in config can override the autopilot or type
    // set above.
    for (auto it = config.begin(); it != config.end(); ++it) {
        peer.insert(it.key(), it.value());
    }
    QString error;
    if (!_fixture->start(peer, &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA, type)) {
        qWarning() << error;
        return false;
    }
    return _fixture->flushFromPeer();
}

void ArduPilotVehicleKindsLiveTest::subStreamsAtFixedRates()
{
    QVERIFY(startVehicle(MAV_TYPE_SUBMARINE));
    QVERIFY(qobject_cast<ArduSubFirmwarePlugin *>(_fixture->vehicle()->firmwarePlugin()));

    // Each request goes out several times, one send-multiple tick apart.
    _fixture->advance(40 * VehicleMessageSender::kSendMultipleIntervalMsecs);
    const QList<QJsonObject> requests = _fixture->fieldsAtPeer(QStringLiteral("REQUEST_DATA_STREAM"));
    QMap<int, int> rateByStream;
    for (const QJsonObject &request : requests) {
        QCOMPARE(request.value("start_stop").toInt(), 1);
        // Repeats overwrite the same key, which leaves one rate per stream.
        rateByStream[request.value("req_stream_id").toInt()] = request.value("req_message_rate").toInt();
    }
    // QMap returns keys in ascending order and values in the order of their keys, so the two lists
    // pair up: stream 10, which is EXTRA1, is asked for at 20 although its setting is -1.
    QCOMPARE(rateByStream.keys(), (QList<int>{1, 2, 3, 6, 10, 11, 12}));
    QCOMPARE(rateByStream.values(), (QList<int>{2, 2, 2, 3, 20, 10, 3}));
    // The map hides duplicates; the total shows that no stream was asked for too often or too
    // rarely.
    QCOMPARE(requests.size(), VehicleMessageSender::kSendMultipleCount * 7);
    // No message intervals and no watch over the streams: nothing is asked again later.
    QVERIFY(_fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL).isEmpty());
    QVERIFY(!APMFirmwarePlugin::instanceData<APMFirmwarePluginInstanceData>(_fixture->vehicle()));
    // Twelve seconds pass and then a heartbeat arrives, giving the vehicle both time and an
    // occasion to repeat its requests. The list must still hold the same seven streams.
    _fixture->advance(12000);
    _fixture->peer().command(kindsPeerSend(QStringLiteral("HEARTBEAT"), {{"type", 12}, {"autopilot", 3}, {"base_mode", 1},
                                                               {"custom_mode", 19}, {"system_status", 3},
                                                               {"mavlink_version", 3}}));
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(_fixture->vehicle()->requestedDataStreams().size(), 7);
}

void ArduPilotVehicleKindsLiveTest::subTelemetryReachesItsVehicle()
{
    QVERIFY(startVehicle(MAV_TYPE_SUBMARINE));
    Vehicle *vehicle = _fixture->vehicle();
    FactGroup *subInfo = subInfoOf(vehicle);
    QVERIFY(subInfo);
    // Before any telemetry the toggle holds 2, its unavailable state.
    QCOMPARE(subInfo->getFact(QStringLiteral("rollPitchToggle"))->rawValue().toInt(), 2);
    // The labels show that the sub's metadata changes reach the facts of a real vehicle: one is
    // replaced, the other emptied.
    QCOMPARE(vehicle->getFact(QStringLiteral("altitudeRelative"))->shortDescription(), QStringLiteral("Depth"));
    QVERIFY(vehicle->getFact(QStringLiteral("hobbs"))->shortDescription().isEmpty());

    QList<uint32_t> ids;
    // The connection has to exist before the peer sends, or the ids of the first messages would be
    // lost.
    connect(vehicle, &Vehicle::mavlinkMessageReceived, this,
            [&ids](const mavlink_message_t &message) { ids.append(message.msgid); });
    _fixture->peer().command(kindsPeerSend(QStringLiteral("NAMED_VALUE_FLOAT"), {{"time_boot_ms", 1}, {"name", "CamTilt"}, {"value", 0.5}}));
    _fixture->peer().command(kindsPeerSend(QStringLiteral("RANGEFINDER"), {{"distance", 3.25}, {"voltage", 1.0}}));
    // Sending is asynchronous; without the flush the facts could be read before the messages
    // arrive.
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(subInfo->getFact(QStringLiteral("cameraTilt"))->rawValue().toDouble(), 50.0);
    QCOMPARE(subInfo->getFact(QStringLiteral("rangefinderDistance"))->rawValue().toDouble(), 3.25);
    // Both messages still reach the vehicle after the sub's plug-in read them.
    QVERIFY(ids.contains(MAVLINK_MSG_ID_NAMED_VALUE_FLOAT));
    QVERIFY(ids.contains(uint32_t(173)));
}

void ArduPilotVehicleKindsLiveTest::subsKeepTheirOwnTelemetry()
{
    // Two subs share one plug-in but not their telemetry.
    Vehicle first(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE);
    Vehicle second(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE);
    // Equal pointers prove that the plug-in is shared, so per-vehicle values cannot live in the
    // plug-in itself without mixing.
    QCOMPARE(first.firmwarePlugin(), second.firmwarePlugin());
    QVERIFY(subInfoOf(&first) && subInfoOf(&second) && subInfoOf(&first) != subInfoOf(&second));

    mavlink_message_t message;
    // The name field is 10 bytes: the packer reads all of them.
    const char name[10] = "Lights1";
    mavlink_msg_named_value_float_pack_chan(1, 1, MAVLINK_COMM_0, &message, 0, name, 0.5f);
    // The vehicle argument selects whose group is filled. The result must be true even though the
    // plug-in has used the message.
    QVERIFY(first.firmwarePlugin()->adjustIncomingMavlinkMessage(&first, &message));
    QCOMPARE(subInfoOf(&first)->getFact(QStringLiteral("lights1"))->rawValue().toDouble(), 50.0);
    // A value of 50 here would mean that the first sub's lights had leaked into the second.
    QVERIFY(std::isnan(subInfoOf(&second)->getFact(QStringLiteral("lights1"))->rawValue().toDouble()));
}

void ArduPilotVehicleKindsLiveTest::copterWithoutFrameParameter()
{
    // The peer's parameters: FRAME_CLASS and FRAME_TYPE as today's firmware, no FRAME.
    const QJsonArray parameters{QJsonObject{{"name", "FRAME_CLASS"}, {"value", 1}, {"type", 2}},
                                QJsonObject{{"name", "FRAME_TYPE"}, {"value", 1}, {"type", 2}}};
    QVERIFY(startVehicle(MAV_TYPE_QUADROTOR));
    _fixture->peer().command({{"do", "params"}, {"list", parameters}});
    // The peer confirms its new list before the refresh below; otherwise the vehicle could load
    // the previous parameters.
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("paramsSet")).isEmpty());
    Vehicle *vehicle = _fixture->vehicle();
    // The spy is created before the refresh so that it cannot miss the signal.
    QSignalSpy ready(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged);
    vehicle->parameterManager()->refreshAllParameters();
    QVERIFY(ready.wait(kKindsWaitMs));
    // Finding FRAME_CLASS proves that the new list was loaded, so the checks below do not pass
    // merely for lack of parameters.
    QVERIFY(vehicle->parameterManager()->parameterExists(-1, QStringLiteral("FRAME_CLASS")));

    QStringList reported;
    // The setter returns the reporter it replaces, which is needed to put it back.
    const ParameterManager::MissingParameterReporter previous = ParameterManager::setMissingParameterReporter(
        [&reported](int, const QString &name) { reported.append(name); });
    const bool xConfig = vehicle->firmwarePlugin()->xConfigMotors(vehicle);
    // Restored before the checks: a failing QVERIFY returns at once and would leave a reporter
    // installed that refers to the local list.
    ParameterManager::setMissingParameterReporter(previous);
    // Without FRAME the answer is false, even though FRAME_TYPE is 1 on this vehicle.
    QVERIFY(!xConfig);
    // The layout question on firmware without FRAME is no missing parameter to report to the operator.
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join(", ")));
    QVERIFY(!vehicle->firmwarePlugin()->coaxialMotors(vehicle));
}

OBK_REGISTER_TEST(ArduPilotVehicleKindsLiveTest);
#include "ArduPilotVehicleKindsLiveTest.moc"
