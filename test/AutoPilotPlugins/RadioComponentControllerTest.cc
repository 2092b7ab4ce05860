#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/Common/RadioComponentController.h"
#include "Vehicle/Vehicle.h"

#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The radio calibration of a scripted ArduPilot copter serving the offline Copter parameters:
// what the vehicle is told while the page is open, and what a calibration run writes.
class RadioComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void calibrationModeWhileOpen();
    void bindCommands_data();
    void bindCommands();
    void calibrationWrites();
    void reversedThrottleRefused();

private:
    // Sends RC_CHANNELS with these eight values and lets it arrive.
    void send(const QList<int> &values);
    // Holds the sticks there past the settle time on the test clock.
    void hold(const QList<int> &values);
    // Runs a whole calibration; `throttleUp` is where the throttle stick's top lands.
    void calibrate(int throttleUp);
    QMap<QString, QString> paramSets();

    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<RadioComponentController> _controller;
    std::unique_ptr<QQuickItem> _status, _cancel, _next;
    QList<int> _rest{1500, 1500, 1000, 1500, 1500, 1500, 1500, 1500};
};

void RadioComponentControllerTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA));
    // Calibration and pairing commands are accepted, so none waits to be sent again.
    _peer->peer().command({{"do", "acks"}, {"scripts", QJsonObject{{"241", "accept"}, {"500", "accept"}}}});
    QVERIFY(_peer->loadAll());
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    _controller = std::make_unique<RadioComponentController>();
    QCOMPARE(_controller->vehicle(), _peer->fixture().vehicle());
    _status = std::make_unique<QQuickItem>();
    _cancel = std::make_unique<QQuickItem>();
    _next = std::make_unique<QQuickItem>();
    _controller->setStatusText(_status.get());
    _controller->setCancelButton(_cancel.get());
    _controller->setNextButton(_next.get());
}

void RadioComponentControllerTest::cleanup()
{
    _controller.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

void RadioComponentControllerTest::calibrationModeWhileOpen()
{
    _peer->run(100);
    QList<QJsonObject> commands = _peer->fixture().commandsAtPeer(241);
    QCOMPARE(commands.size(), 1);
    QJsonObject fields = commands.first().value("fields").toObject();
    for (int i = 1; i <= 7; ++i) {
        QCOMPARE(fields.value(QStringLiteral("param%1").arg(i)).toDouble(), i == 4 ? 1.0 : 0.0);
    }
    _controller.reset();
    _peer->run(100);
    commands = _peer->fixture().commandsAtPeer(241);
    QCOMPARE(commands.size(), 2);
    fields = commands.last().value("fields").toObject();
    for (int i = 1; i <= 7; ++i) {
        QCOMPARE(fields.value(QStringLiteral("param%1").arg(i)).toDouble(), 0.0);
    }
    QCOMPARE(fields.value("target_component").toInt(), 1);
}

void RadioComponentControllerTest::bindCommands_data()
{
    QTest::addColumn<bool>("crsf");
    QTest::addColumn<double>("param1");
    QTest::addColumn<double>("param2");
    QTest::newRow("spektrum DSMX8") << false << 0.0 << 2.0;
    QTest::newRow("crsf") << true << 1.0 << 0.0;
}

void RadioComponentControllerTest::bindCommands()
{
    QFETCH(bool, crsf);
    QFETCH(double, param1);
    QFETCH(double, param2);
    if (crsf) {
        _controller->crsfBindMode();
    } else {
        _controller->spektrumBindMode(RadioComponentController::DSMX8);
    }
    _peer->run(100);
    const QList<QJsonObject> commands = _peer->fixture().commandsAtPeer(500);
    QCOMPARE(commands.size(), 1);
    const QJsonObject fields = commands.first().value("fields").toObject();
    QCOMPARE(fields.value("param1").toDouble(), param1);
    QCOMPARE(fields.value("param2").toDouble(), param2);
    QCOMPARE(fields.value("param3").toDouble(), 0.0);
}

void RadioComponentControllerTest::send(const QList<int> &values)
{
    QJsonObject fields{{"chancount", int(values.size())}, {"rssi", 255}};
    for (int i = 0; i < 18; ++i) {
        fields.insert(QStringLiteral("chan%1_raw").arg(i + 1), i < values.size() ? values.at(i) : 65535);
    }
    _peer->peer().command({{"do", "send"}, {"name", "RC_CHANNELS"}, {"fields", fields}});
    QSignalSpy arrived(_peer->fixture().vehicle(), &Vehicle::rcChannelsClampedChanged);
    QVERIFY(arrived.wait(OBKTest::peerStartMs));
}

void RadioComponentControllerTest::hold(const QList<int> &values)
{
    send(values);
    send(values);
    _peer->fixture().clock().advance(1001);
    send(values);
}

void RadioComponentControllerTest::calibrate(int throttleUp)
{
    _controller->start();
    const QList<int> rest = throttleUp == 2000 ? _rest : QList<int>{1500, 1500, 2000, 1500, 1500, 1500, 1500, 1500};
    send(rest);
    QCOMPARE(_controller->channelCount(), 8);
    _controller->nextButtonClicked();
    QVERIFY(_controller->calibrating());
    send(rest);
    _controller->nextButtonClicked();
    const auto moved = [&](int channel, int value) {
        QList<int> sample = rest;
        sample[channel] = value;
        hold(sample);
    };
    moved(2, throttleUp);
    moved(2, rest.at(2));
    moved(3, 1900); // yaw right
    moved(3, 1100);
    moved(0, 1900); // roll right
    moved(0, 1100);
    // Pitch up raises the channel: normal to the calibration, stored reversed, as ArduPilot counts
    // pitch the other way round.
    moved(1, 1900);
    moved(1, 1100);
    QCOMPARE(_controller->currentStep(), 25);
    _controller->nextButtonClicked();
    _controller->nextButtonClicked();
}

QMap<QString, QString> RadioComponentControllerTest::paramSets()
{
    _peer->run(500);
    QMap<QString, QString> sets;
    for (const QJsonObject &event : _peer->peer().events(QStringLiteral("paramSet"))) {
        sets.insert(event.value("name").toString(), event.value("bytes").toString());
    }
    return sets;
}

void RadioComponentControllerTest::calibrationWrites()
{
    calibrate(2000);
    QVERIFY(!_controller->calibrating());
    const QMap<QString, QString> sets = paramSets();
    // Throttle: 1000 to 2000, trimmed low (little-endian INT16, as the peer pads it to four bytes).
    QCOMPARE(sets.value("RC3_MIN"), QStringLiteral("e8030000"));
    QCOMPARE(sets.value("RC3_MAX"), QStringLiteral("d0070000"));
    QCOMPARE(sets.value("RC3_TRIM"), QStringLiteral("e8030000"));
    QCOMPARE(sets.value("RC1_TRIM", "dc050000"), QStringLiteral("dc050000"));
    // Reversal as INT8 booleans; ArduPilot's pitch is written the other way round.
    QCOMPARE(sets.value("RC1_REVERSED", "00000000"), QStringLiteral("00000000"));
    QCOMPARE(sets.value("RC2_REVERSED"), QStringLiteral("01000000"));
    // The mapping did not change: none is written.
    for (const char *name : {"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_YAW", "RCMAP_THROTTLE"}) {
        QVERIFY2(!sets.contains(name), name);
    }
    // Channels beyond the parameters the vehicle has are neither read nor written.
    QVERIFY(!sets.contains("RC17_MIN"));
}

void RadioComponentControllerTest::reversedThrottleRefused()
{
    QSignalSpy refused(_controller.get(), &RadioComponentController::throttleReversedCalFailure);
    calibrate(1000);
    QCOMPARE(refused.count(), 1);
    const QMap<QString, QString> sets = paramSets();
    QVERIFY2(sets.isEmpty(), qPrintable(QStringList(sets.keys()).join(' ')));
}

OBK_REGISTER_TEST(RadioComponentControllerTest);
#include "RadioComponentControllerTest.moc"
