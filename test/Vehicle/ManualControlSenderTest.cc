/*
 * Drives a vehicle's joystick and RC tuning senders and checks the decoded fields that arrive at a
 * scripted peer. Each test starts the peer first, then calls the senders on the vehicle and reads
 * back what was received by message name. The fixture owns both ends of the link, and received
 * messages pile up in it, so counts and positions in a test cover everything sent since its start.
 * A firmware plugin instance shared by the tests gives one of them a hook into the moment of
 * sending, and is reset after each test.
 */
#include "PeerVehicleFixture.h"
#include "TestFirmwarePlugin.h"
#include "common/OBKTestMain.h"

#include "Vehicle/Vehicle.h"
#include "mavlink_msg_rc_channels_override.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

// Joystick and RC tuning messages as the scripted vehicle receives them over UDP: axis scaling
// and extension bits, the auxiliary channel override and its single release (also when two
// threads stop at once, or a stop lands while the override is being sent), nothing on a
// high-latency link, and PARAM_MAP_RC.
class ManualControlSenderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row as well, so every row gets a fresh
    // fixture and no override state carries over.
    void init();
    void cleanup();
    void joystickAxes_data();
    void joystickAxes();
    void auxOverrideAndOneRelease();
    void racingStopsReleaseOnce();
    void stopDuringOverrideReleasesAfterIt();
    void nothingOnHighLatencyLink();
    void paramMapRC_data();
    void paramMapRC();
    void clearAllParamMapRC();

private:
    bool startPeer(bool highLatency = false, MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_PX4);
    Vehicle *vehicle() const { return _fixture->vehicle(); }

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

namespace {

// NaN marks an extension axis as not given. 0.0 would not do, since zero is a valid axis position.
const float kNone = std::nanf("");
using Channels = std::array<uint16_t, 6>;
using Enabled = std::array<bool, 6>;
// Entry i goes out on channel 5 + i, so 1200 belongs on channel 6. The values all differ, so a
// value on the wrong channel shows.
const Channels kValues{1100, 1200, 1300, 1400, 1500, 1600};

// Both ends are inclusive. A field absent from the JSON reads as 0, the same as a channel sent as
// 0.
QList<int> channelsOf(const QJsonObject &fields, int first, int last)
{
    QList<int> values;
    for (int channel = first; channel <= last; ++channel) {
        values.append(fields.value(QStringLiteral("chan%1_raw").arg(channel)).toInt());
    }
    return values;
}

} // namespace

void ManualControlSenderTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    // Apart, so that a swap of the vehicle's ids shows.
    _fixture->setVehicleId(37);
    _fixture->setComponentId(191);
}

void ManualControlSenderTest::cleanup()
{
    _fixture.reset();
    // The plugin instance outlives the fixture, so whatever a test set on it has to go before the
    // next test starts.
    TestFirmwarePlugin::instance()->reset();
}

// Failure is returned rather than checked here, so that the caller's QVERIFY ends the test itself.
// vehicle() is for use after this has succeeded.
bool ManualControlSenderTest::startPeer(bool highLatency, MAV_AUTOPILOT autopilot)
{
    QString error;
    if (!_fixture->start({}, &error, highLatency, autopilot)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void ManualControlSenderTest::joystickAxes_data()
{
    // pitch-only, roll-only, aux1..aux6
    QTest::addColumn<QList<float>>("extensions");
    // Bit i is set when entry i of the extensions is given: aux3 is entry 4, so its bit is 1 << 4
    // = 16, and all eight give 255.
    QTest::addColumn<int>("enabledBits");
    QTest::addColumn<QList<int>>("extensionFields"); // s, t, aux1..aux6

    QTest::newRow("no extension given") << QList<float>(8, kNone) << 0 << QList<int>(8, 0);
    // 0.7F lies just below 0.7. Scaled by 1000 in double and truncated it would give 699, while
    // the float product rounds to 700, which is what is expected here.
    QTest::newRow("aux3 0.7") << QList<float>{kNone, kNone, kNone, kNone, 0.7F, kNone, kNone, kNone} << 16
                              << QList<int>{0, 0, 0, 0, 700, 0, 0, 0};
    QTest::newRow("-0.0005 truncates to 0 and is still given")
        << QList<float>{-0.0005F, kNone, kNone, kNone, kNone, kNone, kNone, kNone} << 1 << QList<int>(8, 0);
    QTest::newRow("all given") << QList<float>{0.1F, -0.2F, 0.3F, 0.4F, 0.5F, 0.6F, 0.7F, -1.0F} << 255
                               << QList<int>{100, -200, 300, 400, 500, 600, 700, -1000};
}

void ManualControlSenderTest::joystickAxes()
{
    QFETCH(QList<float>, extensions);
    QFETCH(int, enabledBits);
    QFETCH(QList<int>, extensionFields);
    QVERIFY(startPeer());

    const QList<float> &e = extensions;
    // The four axes have different values, so a swap shows: the first arrives as y (500), the
    // second as x (-250), the third as r (0) and the fourth as z (1000). The two button words also
    // differ, and 0x8001 covers the lowest and the highest bit of its word.
    vehicle()->sendJoystickDataThreadSafe(0.5F, -0.25F, 0.0F, 1.0F, 0x8001, 0x0102, e[0], e[1], e[2], e[3], e[4], e[5],
                                          e[6], e[7]);

    const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("MANUAL_CONTROL"));
    QCOMPARE(sent.size(), 1);
    const QJsonObject &fields = sent.first();
    QCOMPARE(fields.value("x").toInt(), -250);
    QCOMPARE(fields.value("y").toInt(), 500);
    QCOMPARE(fields.value("z").toInt(), 1000);
    QCOMPARE(fields.value("r").toInt(), 0);
    QCOMPARE(fields.value("buttons").toInt(), 0x8001);
    QCOMPARE(fields.value("buttons2").toInt(), 0x0102);
    QCOMPARE(fields.value("target").toInt(), 37);
    QCOMPARE(fields.value("enabled_extensions").toInt(), enabledBits);
    QList<int> given;
    // The names follow the order of the extensions passed in, because the result is compared as a
    // whole list.
    for (const char *name : {"s", "t", "aux1", "aux2", "aux3", "aux4", "aux5", "aux6"}) {
        given.append(fields.value(QLatin1String(name)).toInt());
    }
    QCOMPARE(given, extensionFields);
}

void ManualControlSenderTest::auxOverrideAndOneRelease()
{
    QVERIFY(startPeer());
    const auto overrides = [this] { return _fixture->fieldsAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE")); };

    // No channel in use: nothing, active or not.
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{}, true);
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{}, false);
    QVERIFY(overrides().isEmpty());

    // Slots 1 and 4 are in use, that is channels 6 and 9. In MAVLink, channels 1 to 8 are released
    // by 0 and left alone by 65535, while from channel 9 on 65534 releases and 0 leaves alone. So
    // the unused channels 5, 7, 8 and 10 are released, and those outside 5 to 10 are untouched.
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{false, true, false, false, true, false}, true);
    QList<QJsonObject> sent = overrides();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(channelsOf(sent.at(0), 1, 4), QList<int>(4, 65535));
    QCOMPARE(channelsOf(sent.at(0), 5, 10), (QList<int>{0, 1200, 0, 0, 1500, 65534}));
    QCOMPARE(channelsOf(sent.at(0), 11, 18), QList<int>(8, 0));
    QCOMPARE(sent.at(0).value("target_system").toInt(), 37);
    QCOMPARE(sent.at(0).value("target_component").toInt(), 191);

    // Two stops: one release, then nothing.
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{false, true, false, false, true, false}, false);
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{false, true, false, false, true, false}, false);
    sent = overrides();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(channelsOf(sent.at(1), 1, 4), QList<int>(4, 65535));
    // The release covers all six auxiliary channels, not just the two that were in use. The coding
    // changes at channel 9, hence four zeros and then two 65534.
    QCOMPARE(channelsOf(sent.at(1), 5, 10), (QList<int>{0, 0, 0, 0, 65534, 65534}));
    QCOMPARE(channelsOf(sent.at(1), 11, 18), QList<int>(8, 0));
}

void ManualControlSenderTest::racingStopsReleaseOnce()
{
    QVERIFY(startPeer());
    const Enabled enabled{true, false, false, false, false, false};
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        // A new override in each round gives the stops something to release again. Without it,
        // later rounds would send nothing.
        vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, enabled, true);
        // Both threads stop together, as the joystick's last poll and its stop path can.
        std::atomic<int> waiting{2};
        // Each thread counts itself in and spins until the other has arrived, so that the two stop
        // calls start as close together as the scheduler allows.
        const auto stop = [this, &waiting, &enabled] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, enabled, false);
        };
        std::thread first(stop);
        std::thread second(stop);
        // Both joins must come before the round ends: the threads use its local counter, and the
        // next override must not overtake this round's release.
        first.join();
        second.join();
    }
    const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE"));
    // 20 rounds give 40 messages. A stop that released twice would raise the count, and a lost
    // release would lower it.
    QCOMPARE(sent.size(), 2 * rounds);
    for (int i = 0; i < sent.size(); ++i) {
        // Override, release, override, release...
        QCOMPARE(sent.at(i).value("chan5_raw").toInt(), i % 2 ? 0 : 1100);
    }
}

void ManualControlSenderTest::stopDuringOverrideReleasesAfterIt()
{
    TestFirmwarePlugin *plugin = TestFirmwarePlugin::instance();
    // With the generic autopilot the vehicle sends through the test plugin, so that its hook runs.
    QVERIFY(startPeer(false, MAV_AUTOPILOT_GENERIC));
    const Enabled enabled{true, false, false, false, false, false};
    const auto chan5AtPeer = [this] {
        QList<int> values;
        for (const QJsonObject &fields : _fixture->fieldsAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE"))) {
            values.append(fields.value("chan5_raw").toInt());
        }
        return values;
    };

    // The stop path's thread stops once the joystick's override is on its way, before the
    // joystick has recorded that it sent one.
    bool stopped = false;
    plugin->beforeSend = [&](const mavlink_message_t &message) {
        // The release passes through this hook too. The flag is set before the thread starts,
        // since otherwise the release could start another stop from inside the first.
        if (stopped || message.msgid != MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE) {
            return;
        }
        stopped = true;
        std::thread stop([this, &enabled] { vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, enabled, false); });
        // The override's send is held up here until the stop returns. A stop that waited for the
        // override to finish would therefore hang, so it has to leave the release to follow the
        // override.
        stop.join();
    };
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, enabled, true);
    // The hook refers to locals of this test, so it is cleared before a failing check can return.
    plugin->beforeSend = {};
    QVERIFY(stopped);
    QCOMPARE(chan5AtPeer(), (QList<int>{1100, 0}));

    // Released: a later stop sends nothing more.
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, enabled, false);
    QCOMPARE(chan5AtPeer(), (QList<int>{1100, 0}));
}

void ManualControlSenderTest::nothingOnHighLatencyLink()
{
    QVERIFY(startPeer(true));
    vehicle()->sendJoystickDataThreadSafe(0.5F, 0.5F, 0.5F, 0.5F, 0, 0, kNone, kNone, kNone, kNone, kNone, kNone,
                                          kNone, kNone);
    // All six slots are in use and the axes above are non-zero, so only the link can be the cause
    // of the silence. The stop that follows has no sent override to release.
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{true, true, true, true, true, true}, true);
    vehicle()->sendJoystickAuxRcOverrideThreadSafe(kValues, Enabled{true, true, true, true, true, true}, false);
    QVERIFY(_fixture->fieldsAtPeer(QStringLiteral("MANUAL_CONTROL")).isEmpty());
    QVERIFY(_fixture->fieldsAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE")).isEmpty());
}

void ManualControlSenderTest::paramMapRC_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("paramId");

    QTest::newRow("20 characters cut to 16") << "MC_ROLLRATE_P_ABCDEF" << "MC_ROLLRATE_P_AB";
    // A name that fills all 16 bytes leaves no room for a terminating zero, so the receiver has to
    // take the length from the field's size.
    QTest::newRow("exactly 16, no terminator") << "MPC_XY_VEL_P_ACC" << "MPC_XY_VEL_P_ACC";
    QTest::newRow("short name") << "ABC" << "ABC";
}

void ManualControlSenderTest::paramMapRC()
{
    QFETCH(QString, name);
    QFETCH(QString, paramId);
    QVERIFY(startPeer());
    // In order: scale, centre value, channel, minimum and maximum. The fractions are exact in
    // binary, so they survive the message's float fields and can be compared as doubles.
    vehicle()->sendParamMapRC(name, 0.5, 0.25, 258, -1.5, 2.5);

    const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("PARAM_MAP_RC"));
    QCOMPARE(sent.size(), 1);
    const QJsonObject &fields = sent.first();
    QCOMPARE(fields.value("param_id").toString(), paramId);
    // -1 tells the vehicle to find the parameter by its name rather than by index.
    QCOMPARE(fields.value("param_index").toInt(), -1);
    QCOMPARE(fields.value("parameter_rc_channel_index").toInt(), 2); // 258, low 8 bits
    QCOMPARE(fields.value("param_value0").toDouble(), 0.25);
    QCOMPARE(fields.value("scale").toDouble(), 0.5);
    QCOMPARE(fields.value("param_value_min").toDouble(), -1.5);
    QCOMPARE(fields.value("param_value_max").toDouble(), 2.5);
    QCOMPARE(fields.value("target_system").toInt(), 37);
    // Always the autopilot, whichever component speaks for the vehicle.
    QCOMPARE(fields.value("target_component").toInt(), 1);
}

void ManualControlSenderTest::clearAllParamMapRC()
{
    QVERIFY(startPeer());
    vehicle()->clearAllParamMapRC();

    const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("PARAM_MAP_RC"));
    // One message for each of the tuning channels 0 to 2, in that order. An index of -2 removes
    // the channel's mapping, so the name stays empty and the scale zero.
    QCOMPARE(sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sent.at(i).value("parameter_rc_channel_index").toInt(), i);
        QCOMPARE(sent.at(i).value("param_index").toInt(), -2);
        QCOMPARE(sent.at(i).value("param_id").toString(), QString());
        QCOMPARE(sent.at(i).value("scale").toDouble(), 0.0);
    }
}

OBK_REGISTER_TEST(ManualControlSenderTest);
#include "ManualControlSenderTest.moc"
