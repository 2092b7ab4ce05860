/*
 * Checks how one vehicle turns the scripted peer's messages into its own state, signals, spoken
 * texts and answers. A case calls startPeer itself, because the firmware type and the peer's
 * settings differ between cases; the UID text needs no vehicle and leaves it out. From there
 * peerSends carries most cases: it returns once the message has been dispatched, so the checks
 * below it read settled state without waiting. What the program sends back is settled by
 * flushToPeer or waitForEvent before the peer's record is read. Flight time moves only as a case
 * advances the fixture's clock.
 */
#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleCoreStateHandler.h"

#include "mavlink_msg_control_status.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The vehicle's own state from the scripted vehicle's core messages over UDP: where arming
// comes from, flying and landing, battery alerts, the UID text and PING answers.
class VehicleCoreStateHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // QtTest finds these slots by name: a _data slot fills the table for the slot it is named
    // after, which then runs once per row, each run between its own init and cleanup.
    void armedStateSource_data();
    void armedStateSource();
    void sensorHealth_data();
    void sensorHealth();
    void controlStatusAndOperatorRequest();
    void currentModeKeepsIntendedMode();
    void landedStateLanding_data();
    void landedStateLanding();
    void batteryAlerts_data();
    void batteryAlerts();
    void uidText_data();
    void uidText();
    void pingAnsweredOnlyWhenNotAimed();
    void pingAnsweredOnTheLinkItCameOn();
    void armDisarmCommandArmsPeer();
    void flightTimeRunsFromArming();

private:
    bool startPeer(MAV_AUTOPILOT firmwareType = MAV_AUTOPILOT_PX4, const QJsonObject &peerConfig = {});
    // The peer sends one message; returns once the vehicle has dispatched it.
    bool peerSends(const QString &name, const QJsonObject &fields);
    // Goes through _fixture, so it may be called only between init and cleanup.
    Vehicle *vehicle() const { return _fixture->vehicle(); }

    // One for each case and each data row; null outside them.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    // Texts handed to the vehicle's speaker since startPeer, in the order spoken.
    QStringList _spoken;
};

namespace {
constexpr int motorOutputs = 0x8000;
// The armed flag in HEARTBEAT's base_mode; a base_mode of 0 therefore reports a disarmed vehicle.
constexpr int armedBit = 0x80;
} // namespace

void VehicleCoreStateHandlerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _spoken.clear();
}

void VehicleCoreStateHandlerTest::cleanup()
{
    _fixture.reset();
}

bool VehicleCoreStateHandlerTest::startPeer(MAV_AUTOPILOT firmwareType, const QJsonObject &peerConfig)
{
    // The failure is logged and handed back for the caller's QVERIFY to end the case, since
    // QVERIFY leaves only the function it stands in.
    QString error;
    if (!_fixture->start(peerConfig, &error, false, firmwareType)) {
        qWarning() << error;
        return false;
    }
    // Set after the start, so anything spoken while the vehicle was being set up is not in
    // _spoken. The callback keeps `this`, which outlives the fixture dropped in cleanup.
    vehicle()->coreStateHandler()->setSpeaker([this](const QString &text) { _spoken.append(text); });
    return true;
}

bool VehicleCoreStateHandlerTest::peerSends(const QString &name, const QJsonObject &fields)
{
    // The command only tells the peer to send; the flush after it makes the message count as
    // dispatched. Without it a check for "nothing changed" could pass merely because the message
    // was still on its way.
    _fixture->peer().command({{"do", "send"}, {"name", name}, {"fields", fields}});
    return _fixture->flushFromPeer();
}

void VehicleCoreStateHandlerTest::armedStateSource_data()
{
    QTest::addColumn<int>("armingRequire");
    // Armed after each step: SYS_STATUS motors enabled, HEARTBEAT disarmed, HEARTBEAT armed,
    // SYS_STATUS motors present but not enabled.
    QTest::addColumn<QList<bool>>("armedAfter");

    QTest::newRow("no arming required: SYS_STATUS rules") << 0 << QList<bool>{true, true, true, false};
    QTest::newRow("arming required: HEARTBEAT rules") << 1 << QList<bool>{false, false, true, true};
}

void VehicleCoreStateHandlerTest::armedStateSource()
{
    QFETCH(int, armingRequire);
    QFETCH(QList<bool>, armedAfter);
    QVERIFY(startPeer(MAV_AUTOPILOT_ARDUPILOTMEGA));
    // Put in by hand with its value already set, so the rule is decided before the first
    // SYS_STATUS arrives.
    auto *parameter = new Fact(-1, QStringLiteral("ARMING_REQUIRE"), FactMetaData::valueTypeInt32, vehicle());
    parameter->setRawValue(armingRequire);
    vehicle()->parameterManager()->addParameter(parameter);

    const auto sysStatus = [](int enabled) {
        return QJsonObject{{"onboard_control_sensors_present", motorOutputs},
                           {"onboard_control_sensors_enabled", enabled},
                           {"onboard_control_sensors_health", enabled}};
    };
    // autopilot 3 is MAV_AUTOPILOT_ARDUPILOTMEGA, the firmware startPeer was given; the PX4 cases
    // below send 12.
    const auto heartbeat = [](int baseMode) {
        return QJsonObject{{"type", 2}, {"autopilot", 3}, {"base_mode", baseMode}, {"custom_mode", 0},
                           {"system_status", 3}, {"mavlink_version", 3}};
    };

    // The steps build on each other and must keep their order. With 0, the disarmed HEARTBEAT of
    // step two must not undo the armed state from SYS_STATUS, and step four disarms although the
    // last HEARTBEAT said armed. With 1 it is the reverse: step one does not arm, and step four
    // does not disarm.
    QVERIFY(peerSends("SYS_STATUS", sysStatus(motorOutputs)));
    QCOMPARE(vehicle()->armed(), armedAfter.at(0));
    QVERIFY(peerSends("HEARTBEAT", heartbeat(0)));
    QCOMPARE(vehicle()->armed(), armedAfter.at(1));
    QVERIFY(peerSends("HEARTBEAT", heartbeat(armedBit)));
    QCOMPARE(vehicle()->armed(), armedAfter.at(2));
    QVERIFY(peerSends("SYS_STATUS", sysStatus(0)));
    QCOMPARE(vehicle()->armed(), armedAfter.at(3));
}

void VehicleCoreStateHandlerTest::sensorHealth_data()
{
    QTest::addColumn<int>("enabled");
    QTest::addColumn<int>("health");
    QTest::addColumn<bool>("readyAvailable");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("allHealthy");
    QTest::addColumn<int>("unhealthy");

    constexpr int prearm = 0x10000000;
    constexpr int gyro = 0x1;
    // The unhealthy bits are those enabled but not healthy: in the third row 0x10000001 enabled
    // with 0x1 healthy leaves 0x10000000. Readiness is known only when the pre-arm bit is enabled,
    // so the last row, with that bit in health alone, stays unavailable.
    QTest::newRow("nothing enabled") << 0 << 0 << false << false << true << 0;
    QTest::newRow("pre-arm checks pass") << (prearm | gyro) << (prearm | gyro) << true << true << true << 0;
    QTest::newRow("pre-arm checks fail") << (prearm | gyro) << gyro << true << false << false << prearm;
    QTest::newRow("pre-arm health without the check") << gyro << (prearm | gyro) << false << false << true << 0;
}

void VehicleCoreStateHandlerTest::sensorHealth()
{
    QFETCH(int, enabled);
    QFETCH(int, health);
    QFETCH(bool, readyAvailable);
    QFETCH(bool, ready);
    QFETCH(bool, allHealthy);
    QFETCH(int, unhealthy);
    QVERIFY(startPeer());
    QSignalSpy available(vehicle(), &Vehicle::readyToFlyAvailableChanged);

    QVERIFY(peerSends("SYS_STATUS", {{"onboard_control_sensors_present", enabled},
                                     {"onboard_control_sensors_enabled", enabled},
                                     {"onboard_control_sensors_health", health}}));
    QCOMPARE(vehicle()->readyToFlyAvailable(), readyAvailable);
    QCOMPARE(vehicle()->readyToFly(), ready);
    QCOMPARE(vehicle()->allSensorsHealthy(), allHealthy);
    QCOMPARE(vehicle()->sensorsUnhealthyBits(), unhealthy);
    QCOMPARE(vehicle()->sensorsEnabledBits(), enabled);
    QCOMPARE(vehicle()->sensorsHealthBits(), health);

    // Once known, the pre-arm check stays available.
    QVERIFY(peerSends("SYS_STATUS", {{"onboard_control_sensors_enabled", 0}, {"onboard_control_sensors_health", 0}}));
    QCOMPARE(vehicle()->readyToFlyAvailable(), readyAvailable);
    // One signal at most over both reports: falling back to unavailable would add a second.
    QCOMPARE(available.count(), readyAvailable ? 1 : 0);
    // With nothing enabled nothing can be unhealthy, even after the row whose pre-arm check
    // failed.
    QVERIFY(vehicle()->allSensorsHealthy());
}

void VehicleCoreStateHandlerTest::controlStatusAndOperatorRequest()
{
    QVERIFY(startPeer());
    QSignalSpy status(vehicle(), &Vehicle::gcsControlStatusChanged);
    QSignalSpy request(vehicle(), &Vehicle::requestOperatorControlReceived);

    // The peer's dialect defines CONTROL_STATUS differently, so the reports are packed here.
    const auto controlStatus = [this](uint8_t flags, uint8_t gcsMain) {
        const uint8_t secondary[10] = {};
        mavlink_message_t message;
        (void) mavlink_msg_control_status_pack(1, 1, &message, flags, gcsMain, secondary);
        // Handed straight to the handler, past the link, so the checks can follow without a flush.
        vehicle()->coreStateHandler()->handleControlStatus(message);
    };
    // The first report counts even when it says nothing new.
    controlStatus(0, 0);
    QCOMPARE(status.count(), 1);
    QVERIFY(vehicle()->firstControlStatusReceived());
    controlStatus(0, 0);
    QCOMPARE(status.count(), 1);
    // The value 3 has two bits set, and both flag getters below must turn true with it.
    controlStatus(3, 200);
    QCOMPARE(status.count(), 2);
    QCOMPARE(vehicle()->gcsMain(), 200);
    QVERIFY(vehicle()->gcsControlStatusFlags_SystemManager());
    QVERIFY(vehicle()->gcsControlStatusFlags_TakeoverAllowed());

    const auto operatorRequest = [](int targetSystem) {
        return QJsonObject{{"target_system", targetSystem}, {"target_component", 5}, {"command", 32100},
                           {"param1", 200.7}, {"param3", 1}, {"param4", 30.9}};
    };
    // 254 is another system, so the request is dropped; 255 is the id this program answers with.
    QVERIFY(peerSends("COMMAND_LONG", operatorRequest(254)));
    QCOMPARE(request.count(), 0);
    QVERIFY(peerSends("COMMAND_LONG", operatorRequest(255)));
    QCOMPARE(request.count(), 1);
    // Fractions are cut off, not rounded: 200.7 gives 200 and 30.9 gives 30.
    QCOMPARE(request.first(), (QVariantList{200, 1, 30}));
}

void VehicleCoreStateHandlerTest::currentModeKeepsIntendedMode()
{
    QVERIFY(startPeer());
    QSignalSpy modeChanged(vehicle(), &Vehicle::flightModeChanged);
    // An intended mode of 0 counts as none given, and custom_mode 7 is not taken in its place.
    QVERIFY(peerSends("CURRENT_MODE", {{"custom_mode", 7}, {"intended_custom_mode", 0}}));
    QVERIFY(!vehicle()->haveCurrentModeCustomMode());
    QVERIFY(peerSends("CURRENT_MODE", {{"custom_mode", 7}, {"intended_custom_mode", 0x40000}}));
    QVERIFY(vehicle()->haveCurrentModeCustomMode());
    QCOMPARE(vehicle()->currentModeCustomMode(), 0x40000u);
    QVERIFY(peerSends("CURRENT_MODE", {{"custom_mode", 7}, {"intended_custom_mode", 0}}));
    // A later 0 leaves the last intended mode standing.
    QCOMPARE(vehicle()->currentModeCustomMode(), 0x40000u);
    // CURRENT_MODE alone does not announce a new flight mode.
    QCOMPARE(modeChanged.count(), 0);
}

void VehicleCoreStateHandlerTest::landedStateLanding_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("landing");

    QTest::newRow("disarmed: flying, not landing") << false << false;
    QTest::newRow("armed: flying and landing") << true << true;
}

void VehicleCoreStateHandlerTest::landedStateLanding()
{
    QFETCH(bool, armed);
    QFETCH(bool, landing);
    QVERIFY(startPeer());
    // Arming comes before the landed state, which is thus judged against an armed vehicle; the spy
    // starts after it and counts only what the landed state causes.
    if (armed) {
        QVERIFY(peerSends("HEARTBEAT", {{"type", 2}, {"autopilot", 12}, {"base_mode", armedBit}, {"mavlink_version", 3}}));
        QVERIFY(vehicle()->armed());
    }
    QSignalSpy landingSpy(vehicle(), &Vehicle::landingChanged);

    // 4 is MAV_LANDED_STATE_LANDING: it counts as flying in both rows, as landing only when armed.
    QVERIFY(peerSends("EXTENDED_SYS_STATE", {{"landed_state", 4}, {"vtol_state", 0}}));

    QVERIFY(vehicle()->flying());
    QCOMPARE(vehicle()->landing(), landing);
    QCOMPARE(landingSpy.count(), landing ? 1 : 0);
}

void VehicleCoreStateHandlerTest::batteryAlerts_data()
{
    QTest::addColumn<QList<int>>("chargeStates");
    QTest::addColumn<QStringList>("spoken");

    // An alert is two texts, "warning" and then the level. It comes only when the state gets worse
    // than the one before: in 3, 3, 4 the first is recorded, the second is no change and the 4
    // speaks. In 3, 1, 2 the 2 speaks because it is compared with the 1, not with the worst seen.
    QTest::newRow("critical twice, then emergency")
        << QList<int>{3, 3, 4} << QStringList{"warning", " battery  level emergency "};
    QTest::newRow("back to ok, then low") << QList<int>{3, 1, 2} << QStringList{"warning", " battery  level low "};
    QTest::newRow("first state only recorded") << QList<int>{5} << QStringList{};
    QTest::newRow("better state is quiet") << QList<int>{4, 3} << QStringList{};
}

void VehicleCoreStateHandlerTest::batteryAlerts()
{
    QFETCH(QList<int>, chargeStates);
    QFETCH(QStringList, spoken);
    QVERIFY(startPeer());

    // All reports carry battery id 0, so each is compared with the one before it.
    for (int chargeState : chargeStates) {
        QVERIFY(peerSends("BATTERY_STATUS", {{"id", 0}, {"charge_state", chargeState}}));
    }
    // Compared exactly, with order and the doubled spaces.
    QCOMPARE(_spoken, spoken);
}

void VehicleCoreStateHandlerTest::uidText_data()
{
    QTest::addColumn<quint64>("uid");
    QTest::addColumn<QString>("text");

    QTest::newRow("least significant byte first") << quint64(0x0102030405060708ULL) << "08:07:06:05:04:03:02:01";
    QTest::newRow("zero") << quint64(0) << "00:00:00:00:00:00:00:00";
    // Leading zero bytes are kept: EF, CD and AB are followed by five 00, always eight pairs.
    QTest::newRow("upper-case digits") << quint64(0xabcdef) << "EF:CD:AB:00:00:00:00:00";
}

void VehicleCoreStateHandlerTest::uidText()
{
    QFETCH(quint64, uid);
    QFETCH(QString, text);
    QCOMPARE(VehicleCoreStateHandler::uidString(uid), text);
}

void VehicleCoreStateHandlerTest::pingAnsweredOnlyWhenNotAimed()
{
    QVERIFY(startPeer());

    // Aimed at system 1: not a request. The request after it is the only one answered.
    QVERIFY(peerSends("PING", {{"time_usec", 1111}, {"seq", 7}, {"target_system", 1}, {"target_component", 0}}));
    QVERIFY(peerSends("PING", {{"time_usec", 2222}, {"seq", 8}, {"target_system", 0}, {"target_component", 0}}));
    QVERIFY(_fixture->flushToPeer());

    QList<QJsonObject> answers;
    for (const QJsonObject &event : _fixture->peer().events(QStringLiteral("message"), {{"name", "PING"}})) {
        answers.append(event);
    }
    QCOMPARE(answers.size(), 1);
    const QJsonObject answer = answers.first();
    const QJsonObject fields = answer.value("fields").toObject();
    // Link 0 is the peer's first link, the only one in this case.
    QCOMPARE(answer.value("link").toInt(), 0);
    QCOMPARE(answer.value("sysid").toInt(), 255);
    QCOMPARE(answer.value("compid").toInt(), 190);
    // seq and time_usec come back as sent, which lets the sender match the answer to its request.
    QCOMPARE(fields.value("seq").toInt(), 8);
    // Read through a variant as text, so the check holds whether the event carries the 64-bit
    // value as a number or as a string.
    QCOMPARE(fields.value("time_usec").toVariant().toString(), QStringLiteral("2222"));
    // Aimed at the requester, system 1 component 1; a target of 0 would make it look like another
    // request.
    QCOMPARE(fields.value("target_system").toInt(), 1);
    QCOMPARE(fields.value("target_component").toInt(), 1);
}

void VehicleCoreStateHandlerTest::pingAnsweredOnTheLinkItCameOn()
{
    const QJsonObject udp{{"transport", "udp"}};
    QVERIFY(startPeer(MAV_AUTOPILOT_PX4, {{"links", QJsonArray{udp, udp}}}));
    LinkInterface *second = _fixture->openLink(1);
    QVERIFY(second);
    // Were the second link the primary one, an answer sent over the primary link would pass
    // unnoticed.
    QVERIFY(second != vehicle()->primaryLink().get());
    // The event's own seq is the MAVLink packet number, not the seq field inside PING. first()
    // needs this message to have arrived already, and nothing else may go out on link 1 before the
    // answer, or the number below is off.
    const int helloSeq = _fixture->peer().events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}, {"link", 1}})
                             .first().value("seq").toInt();

    // The request comes on the second link only.
    _fixture->peer().command({{"do", "silent"}, {"link", 0}});
    QVERIFY(peerSends("PING", {{"time_usec", 3333}, {"seq", 9}, {"target_system", 0}, {"target_component", 0}}));
    _fixture->peer().command({{"do", "resume"}, {"link", 0}});

    const QJsonObject answer = _fixture->peer().waitForEvent(QStringLiteral("message"), {{"name", "PING"}, {"link", 1}});
    QVERIFY(!answer.isEmpty());
    QCOMPARE(answer.value("fields").toObject().value("seq").toInt(), 9);
    // Numbered on the second link's channel: the peer sees no gap there.
    QCOMPARE(answer.value("seq").toInt(), (helloSeq + 1) % 256);
    // Only after this flush does an empty list for link 0 mean that no answer went there.
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(_fixture->peer().events(QStringLiteral("message"), {{"name", "PING"}, {"link", 0}}).isEmpty());
}

void VehicleCoreStateHandlerTest::armDisarmCommandArmsPeer()
{
    // Accepted, so that the queue is free for the disarm command.
    QVERIFY(startPeer(MAV_AUTOPILOT_PX4, {{"acks", QJsonObject{{"400", "accept"}}}}));
    // The key "400" above is the number of MAV_CMD_COMPONENT_ARM_DISARM.
    QSignalSpy armedSpy(vehicle(), &Vehicle::armedChanged);

    // The last argument is the command's first parameter, 1 to arm and 0 to disarm. The new state
    // comes back from the peer in its own time, hence the wait.
    vehicle()->sendCommandLong(1, MAV_CMD_COMPONENT_ARM_DISARM, false, 1.0F);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle()->armed(), 10000);
    vehicle()->sendCommandLong(1, MAV_CMD_COMPONENT_ARM_DISARM, false, 0.0F);
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle()->armed(), 10000);
    // Exactly one change each way, with no flicker between.
    QCOMPARE(armedSpy.count(), 2);
}

// The flight time counts on the clock service from each arming, shown each second, and stands
// still once disarmed.
void VehicleCoreStateHandlerTest::flightTimeRunsFromArming()
{
    QVERIFY(startPeer());
    const auto heartbeat = [](int baseMode) {
        return QJsonObject{{"type", 2}, {"autopilot", 12}, {"base_mode", baseMode}, {"mavlink_version", 3}};
    };
    Fact *flightTime = vehicle()->getFact(QStringLiteral("flightTime"));

    QVERIFY(peerSends("HEARTBEAT", heartbeat(armedBit)));
    QVERIFY(vehicle()->armed());
    QCOMPARE(flightTime->rawValue().toDouble(), 0.0);
    _fixture->clock().advance(2500);
    // The fact shows whole seconds while flightTimeMsecs keeps the exact time: 2500 ms read as 2.0
    // and 2500.
    QCOMPARE(flightTime->rawValue().toDouble(), 2.0);
    QCOMPARE(vehicle()->flightTimeMsecs(), 2500);

    QVERIFY(peerSends("HEARTBEAT", heartbeat(0)));
    QVERIFY(!vehicle()->armed());
    _fixture->clock().advance(3000);
    // The 3000 ms spent disarmed add nothing.
    QCOMPARE(flightTime->rawValue().toDouble(), 2.0);

    // A new arming starts again from zero.
    QVERIFY(peerSends("HEARTBEAT", heartbeat(armedBit)));
    QCOMPARE(flightTime->rawValue().toDouble(), 0.0);
    _fixture->clock().advance(1000);
    // 1.0, not 3.0: the first flight's two seconds are not carried over.
    QCOMPARE(flightTime->rawValue().toDouble(), 1.0);
}

OBK_REGISTER_TEST(VehicleCoreStateHandlerTest);
#include "VehicleCoreStateHandlerTest.moc"
