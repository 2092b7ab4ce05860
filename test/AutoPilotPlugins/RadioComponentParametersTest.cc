/*
 * Runs the radio calibration controller against scripted vehicles that serve only a handful of RC
 * parameters. In both tests open() starts a ParameterPeer with a parameter list, loads it, makes
 * its vehicle the active one and starts a RadioProbe on it. The reading test then compares the
 * probe's channel table and function map with what was served. The saving test edits those two
 * tables by hand, stores them and compares the resulting facts, including the case where the save
 * is refused. Peer and controller live in members that cleanup() releases in a fixed order.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/Common/RadioComponentController.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Reaches the calibration state the controller reads from and writes to the parameters.
class RadioProbe : public RadioComponentController
{
public:
    using RadioComponentController::_channelInfo;
    using RadioComponentController::_functionChannel;
    using RadioComponentController::_saveStoredCalibrationValues;
};

namespace {

QJsonObject rcParam(const QString &name, double value, int type = 9)
{
    return QJsonObject{{"name", name}, {"value", value}, {"type", type}};
}

// Channels 1 to 4 calibrated 1000..2000; `reversal` names each channel's reversal parameter.
QJsonArray rcChannels(const QString &reversal, int reversalType, double normal)
{
    // The caller's pattern keeps its "%1" until here, so "RC%1_REV" becomes RC3_REV for n = 3.
    // `normal` is the stored value that means "not reversed": 1 for the numeric kind, 0 for the
    // boolean one.
    QJsonArray params;
    for (int n = 1; n <= 4; ++n) {
        params << rcParam(QStringLiteral("RC%1_MIN").arg(n), 1000) << rcParam(QStringLiteral("RC%1_MAX").arg(n), 2000)
               << rcParam(QStringLiteral("RC%1_TRIM").arg(n), 1500) << rcParam(reversal.arg(n), normal, reversalType);
    }
    return params;
}

// `left` is taken by value, so appending to it leaves the caller's array as it was.
QJsonArray joinedParams(QJsonArray left, const QJsonArray &right)
{
    for (const QJsonValue &value : right) {
        left.append(value);
    }
    return left;
}

constexpr int kNone = RemoteControlCalibrationController::kChannelNone;

} // namespace

// The radio calibration against the RC parameters of small scripted vehicles of either autopilot:
// how the stored calibration is read, and what a finished calibration writes for each kind.
class RadioComponentParametersTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void readStored_data();
    void readStored();
    void save_data();
    void save();

private:
    RadioProbe *open(MAV_AUTOPILOT autopilot, MAV_TYPE type, const QJsonArray &params);
    // Needs a successful open() first, as it goes through _peer. The name must be one of the
    // served parameters, since callers use the result without a null check.
    Fact *fact(const QString &name) const { return _peer->manager()->getParameter(-1, name); }

    // Declared before _controller, so that even without cleanup() the controller is destroyed
    // first.
    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<RadioProbe> _controller;
};

// Runs after each data row. The controller goes while its vehicle still exists, and the active
// vehicle is cleared before the peer that supplies it is destroyed.
void RadioComponentParametersTest::cleanup()
{
    _controller.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

// Returns a pointer that _controller keeps owning, valid until cleanup(), or null if the peer does
// not start or its parameters do not load. The parameters are loaded before the controller is
// built, so it finds them complete when it starts.
RadioProbe *RadioComponentParametersTest::open(MAV_AUTOPILOT autopilot, MAV_TYPE type, const QJsonArray &params)
{
    _peer = std::make_unique<ParameterPeer>();
    // PX4 ends its parameter list with the set's hash.
    QJsonObject served{{"list", params}};
    if (autopilot == MAV_AUTOPILOT_PX4) {
        served.insert("hash", true);
    }
    if (!_peer->start(served, autopilot, {{"acks", QJsonObject{{"241", "accept"}}}}, type) || !_peer->loadAll()) {
        return nullptr;
    }
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    _controller = std::make_unique<RadioProbe>();
    _controller->start();
    return _controller.get();
}

void RadioComponentParametersTest::readStored_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QJsonArray>("params");
    QTest::addColumn<QList<bool>>("reversed");
    // Indexed by stick function in the order roll, pitch, yaw, throttle. Parameters count channels
    // from 1 and the controller from 0: a stored 3 reads as channel 2, while 0 and the
    // out-of-range 19 both read as kNone.
    QTest::addColumn<QList<int>>("functionChannels");
    const QJsonArray apm = QJsonArray{rcParam("RC1_MIN", 1010), rcParam("RC1_MAX", 1990), rcParam("RC1_TRIM", 1510), rcParam("RC1_REV", -1),
                                      rcParam("RC2_MIN", 1000), rcParam("RC2_MAX", 2000), rcParam("RC2_TRIM", 1500), rcParam("RC2_REV", 1)};
    // RC3 has no parameters: it reads as 1100..1900 around 1500, not reversed.
    QTest::newRow("ArduPilot, numeric reversal")
        << int(MAV_AUTOPILOT_ARDUPILOTMEGA)
        << joinedParams(apm, QJsonArray{rcParam("RCMAP_ROLL", 1, 2), rcParam("RCMAP_PITCH", 0, 2), rcParam("RCMAP_YAW", 19, 2),
                                        rcParam("RCMAP_THROTTLE", 3, 2)})
        << QList<bool>{true, false, false} << QList<int>{0, kNone, kNone, 2};
    // Roll and pitch are swapped here (stored 2 and 1, read as 1 and 0), so a reader that took the
    // function's own index for its channel would fail.
    QTest::newRow("PX4, boolean reversal")
        << int(MAV_AUTOPILOT_PX4)
        << joinedParams(rcChannels(QStringLiteral("RC%1_REVERSED"), 6, 0),
                        QJsonArray{rcParam("RC_MAP_ROLL", 2, 6), rcParam("RC_MAP_PITCH", 1, 6), rcParam("RC_MAP_YAW", 0, 6),
                                   rcParam("RC_MAP_THROTTLE", 3, 6)})
        << QList<bool>{false, false, false} << QList<int>{1, 0, kNone, 2};
}

void RadioComponentParametersTest::readStored()
{
    QFETCH(int, autopilot);
    QFETCH(QJsonArray, params);
    QFETCH(QList<bool>, reversed);
    QFETCH(QList<int>, functionChannels);
    RadioProbe *controller = open(MAV_AUTOPILOT(autopilot), MAV_TYPE_QUADROTOR, params);
    QVERIFY(controller);
    // Checks just the first channels, as many as the row lists; index 2 is RC3, which the
    // ArduPilot row leaves without parameters.
    for (int i = 0; i < reversed.size(); ++i) {
        QCOMPARE(controller->_channelInfo[i].reversed, reversed.at(i));
    }
    for (int function = 0; function < functionChannels.size(); ++function) {
        QCOMPARE(controller->_functionChannel[function], functionChannels.at(function));
    }
    // The ranges are compared for the ArduPilot row alone, whose RC1 values differ from the
    // fallback ones. The last check shows that the map is also entered in the channel table:
    // RCMAP_THROTTLE = 3 marks index 2 as throttle, even with no RC3 parameters.
    if (autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        QCOMPARE(controller->_channelInfo[0].min, 1010);
        QCOMPARE(controller->_channelInfo[0].max, 1990);
        QCOMPARE(controller->_channelInfo[0].trim, 1510);
        QCOMPARE(controller->_channelInfo[2].min, 1100);
        QCOMPARE(controller->_channelInfo[2].max, 1900);
        QCOMPARE(controller->_channelInfo[2].trim, 1500);
        QCOMPARE(controller->_channelInfo[2].function, RemoteControlCalibrationController::stickFunctionThrottle);
    }
}

void RadioComponentParametersTest::save_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QString>("reversal");
    // Set on channel 3 in the controller's table just before saving; the served parameters
    // themselves start out not reversed.
    QTest::addColumn<bool>("throttleReversed");
    // What channels 2 (pitch) and 3 (throttle) store afterwards.
    QTest::addColumn<QList<double>>("storedReversal");
    // When true, the save must signal the failure once and leave the checked parameters at their
    // served values.
    QTest::addColumn<bool>("refused");
    // The pitch channel of an ArduPilot multirotor is stored the other way round.
    QTest::newRow("ArduPilot quad, numeric") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR)
                                             << QStringLiteral("RC%1_REV") << false << QList<double>{-1.0, 1.0} << false;
    // The refusal covers the whole save, so pitch keeps its 1 here, whereas the quad row above
    // turns it into -1.
    QTest::newRow("ArduPilot helicopter, throttle reversed")
        << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_HELICOPTER) << QStringLiteral("RC%1_REV") << true
        << QList<double>{1.0, 1.0} << true;
    // A plane keeps its reversal parameters as they are.
    QTest::newRow("ArduPilot plane, throttle reversed") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_FIXED_WING)
                                                        << QStringLiteral("RC%1_REV") << true << QList<double>{1.0, 1.0} << false;
    // With boolean reversal a reversed throttle is accepted and stored as 1, and pitch is not
    // turned round, so it stays 0.
    QTest::newRow("PX4 quad, throttle reversed") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_QUADROTOR)
                                                 << QStringLiteral("RC%1_REVERSED") << true << QList<double>{0.0, 1.0} << false;
}

void RadioComponentParametersTest::save()
{
    QFETCH(int, autopilot);
    QFETCH(int, vehicleType);
    QFETCH(QString, reversal);
    QFETCH(bool, throttleReversed);
    QFETCH(QList<double>, storedReversal);
    QFETCH(bool, refused);
    const bool px4 = autopilot == MAV_AUTOPILOT_PX4;
    const bool boolean = reversal.contains("REVERSED");
    const QString map = px4 ? QStringLiteral("RC_MAP_") : QStringLiteral("RCMAP_");
    // Roll on 1, pitch on 2, throttle on 3, yaw on 4.
    QJsonArray params = joinedParams(rcChannels(reversal, boolean ? 6 : 9, boolean ? 0 : 1),
                                     QJsonArray{rcParam(map + "ROLL", 1, 6), rcParam(map + "PITCH", 2, 6), rcParam(map + "YAW", 4, 6),
                                                rcParam(map + "THROTTLE", 3, 6)});
    if (px4) {
        // Starts at 0, so the 4 found after the save can only have been written by it.
        params << rcParam("RC_CHAN_CNT", 0, 6);
    }
    RadioProbe *controller = open(MAV_AUTOPILOT(autopilot), MAV_TYPE(vehicleType), params);
    QVERIFY(controller);
    // Four channels seen.
    QJsonObject fields{{"chancount", 4}, {"rssi", 255}};
    // Channels 1 to 4 sit at 1500; the rest carry 65535, which MAVLink defines as "channel not
    // used".
    for (int i = 0; i < 18; ++i) {
        fields.insert(QStringLiteral("chan%1_raw").arg(i + 1), i < 4 ? 1500 : 65535);
    }
    // The spy is connected before the message is requested, so the arrival cannot be missed.
    QSignalSpy arrived(_peer->fixture().vehicle(), &Vehicle::rcChannelsClampedChanged);
    _peer->peer().command({{"do", "send"}, {"name", "RC_CHANNELS"}, {"fields", fields}});
    QVERIFY(arrived.wait(OBKTest::peerStartMs));
    QCOMPARE(controller->channelCount(), 4);

    // The calibration: yaw moved to channel 1 and roll left unmapped.
    controller->_channelInfo[2].reversed = throttleReversed;
    // Differs from the served 1000, so this parameter shows whether the save went through.
    controller->_channelInfo[0].min = 1100;
    // The mapping is held twice, by channel and by function, and both sides are edited to agree:
    // channel index 0 takes yaw, index 3 gives it up, with stickFunctionMax standing for no
    // function, and roll points to no channel.
    controller->_channelInfo[0].function = RemoteControlCalibrationController::stickFunctionYaw;
    controller->_channelInfo[3].function = RemoteControlCalibrationController::stickFunctionMax;
    controller->_functionChannel[RemoteControlCalibrationController::stickFunctionYaw] = 0;
    controller->_functionChannel[RemoteControlCalibrationController::stickFunctionRoll] = kNone;
    QSignalSpy failure(controller, &RadioComponentController::throttleReversedCalFailure);
    controller->_saveStoredCalibrationValues();
    QCOMPARE(failure.count(), refused ? 1 : 0);

    // Stored numbers are one-based again: yaw on index 0 is written as 1 and unmapped roll as 0.
    // After a refusal the served 1000, 4 and 1 remain.
    QCOMPARE(fact(QStringLiteral("RC1_MIN"))->rawValue().toInt(), refused ? 1000 : 1100);
    QCOMPARE(fact(map + "YAW")->rawValue().toInt(), refused ? 4 : 1);
    QCOMPARE(fact(map + "ROLL")->rawValue().toInt(), refused ? 1 : 0);
    QCOMPARE(fact(reversal.arg(2))->rawValue().toDouble(), storedReversal.at(0));
    QCOMPARE(fact(reversal.arg(3))->rawValue().toDouble(), storedReversal.at(1));
    if (px4) {
        QCOMPARE(fact(QStringLiteral("RC_CHAN_CNT"))->rawValue().toInt(), 4);
    }
    // An unchanged mapping is not sent again.
    _peer->run(300);
    // Throttle and pitch were left on channels 3 and 2. Running the peer first gives a late write
    // time to show up, so the empty event lists mean something.
    QVERIFY(_peer->peer().events(QStringLiteral("paramSet"), {{"name", map + "THROTTLE"}}).isEmpty());
    QVERIFY(_peer->peer().events(QStringLiteral("paramSet"), {{"name", map + "PITCH"}}).isEmpty());
    // What the page shows afterwards is what the vehicle holds.
    QCOMPARE(controller->_functionChannel[RemoteControlCalibrationController::stickFunctionThrottle], 2);
}

OBK_REGISTER_TEST(RadioComponentParametersTest);
#include "RadioComponentParametersTest.moc"
