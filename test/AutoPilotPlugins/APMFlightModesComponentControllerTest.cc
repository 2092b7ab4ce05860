/*
 * Checks how the flight-mode controller turns a receiver value into a switch position, which
 * channel options it reports as on, and how it reads and writes the simple-mode bit masks. The
 * controller works on the active vehicle, so init() loads the parameters and makes the vehicle
 * active before a test creates one. Input comes from parameter writes and from RC_CHANNELS
 * messages sent by the peer. Results are read from the controller, the parameters and the bytes
 * that reached the peer.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMFlightModesComponentController.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The flight-mode page's controller on a scripted copter serving the offline Copter parameters.
class APMFlightModesComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void switchPosition_data();
    void switchPosition();
    void simpleModes();

private:
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }
    // The bytes the peer was last sent for that parameter.
    QString lastSet(const QString &name);

    std::unique_ptr<ParameterPeer> _peer;
};

void APMFlightModesComponentControllerTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA));
    QVERIFY(_peer->loadAll());
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
}

void APMFlightModesComponentControllerTest::cleanup()
{
    // The vehicle stops being the active one before the peer that holds it is destroyed.
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

QString APMFlightModesComponentControllerTest::lastSet(const QString &name)
{
    // Lets the exchange run on first, so that a write just made has reached the peer. The newest
    // write counts; no write at all gives an empty string.
    _peer->run(300);
    const QList<QJsonObject> sets = _peer->peer().events(QStringLiteral("paramSet"), {{"name", name}});
    return sets.isEmpty() ? QString() : sets.last().value("bytes").toString();
}

void APMFlightModesComponentControllerTest::switchPosition_data()
{
    QTest::addColumn<int>("modeChannel");
    QTest::addColumn<int>("pwm");
    QTest::addColumn<int>("position");
    // The first four rows sit on both sides of a limit: 1230 is still position 1 and 1231 is 2,
    // while 1749 is still 5 and 1750 is 6.
    QTest::newRow("1230") << 5 << 1230 << 1;
    QTest::newRow("1231") << 5 << 1231 << 2;
    QTest::newRow("1749") << 5 << 1749 << 5;
    QTest::newRow("1750") << 5 << 1750 << 6;
    QTest::newRow("channel 8") << 8 << 1500 << 4;
    // No mode channel: index -1, outside the list; the position stays unknown.
    QTest::newRow("no channel") << 0 << 1750 << 0;
}

void APMFlightModesComponentControllerTest::switchPosition()
{
    QFETCH(int, modeChannel);
    QFETCH(int, pwm);
    QFETCH(int, position);
    param("FLTMODE_CH")->setRawValue(modeChannel);
    // Created after FLTMODE_CH is set, so it starts with the row's mode channel.
    APMFlightModesComponentController controller;
    QCOMPARE(controller.modeParamPrefix(), QStringLiteral("FLTMODE"));
    QSignalSpy options(&controller, &APMFlightModesComponentController::channelOptionEnabledChanged);
    // Channels 1-9 from the vehicle; channel 7 is above 1800.
    QList<int> channels{1500, 1500, 1000, 1500, 1500, 1500, 1900, 1500, 1500};
    // Channels count from 1 and the list from 0, so channel 5 is index 4. Without a mode channel
    // the 1750 still goes to channel 5, where it would mean position 6; expecting 0 shows that no
    // default channel is used.
    channels[modeChannel > 0 ? modeChannel - 1 : 4] = pwm;
    const QJsonObject fields = [&] {
        QJsonObject f{{"chancount", 9}};
        for (int i = 0; i < 18; ++i) {
            // The message has 18 channel fields. Those beyond the nine in use carry 65535, which
            // MAVLink defines as an unused channel.
            f.insert(QStringLiteral("chan%1_raw").arg(i + 1), i < channels.size() ? channels.at(i) : 65535);
        }
        return f;
    }();
    _peer->peer().command({{"do", "send"}, {"name", "RC_CHANNELS"}, {"fields", fields}});
    QVERIFY(options.wait(OBKTest::peerStartMs));
    QCOMPARE(controller.activeFlightMode(), position);
    // Index 1 belongs to channel 7, the one at 1900; the other ten flags stay off.
    QVariantList expected(11, false);
    expected[1] = true;
    QCOMPARE(controller.channelOptionEnabled(), expected);
}

void APMFlightModesComponentControllerTest::simpleModes()
{
    // 63 is 111111 in binary, one bit for each of the six positions.
    param("SIMPLE")->setRawValue(63);
    {
        APMFlightModesComponentController controller;
        QVERIFY(controller.simpleModesSupported());
        QCOMPARE(controller.simpleMode(), int(APMFlightModesComponentController::SimpleModeSimple));
        QCOMPARE(controller.simpleModeEnabled(), QVariantList(6, true));
        controller.setSimpleModeValue(APMFlightModesComponentController::SimpleModeSuperSimple);
        QCOMPARE(controller.simpleModeEnabled(), QVariantList(6, false));
        // Choosing super simple clears the other mask. The bytes are hex with the lowest first, so
        // 3f000000 is 63.
        QCOMPARE(lastSet("SIMPLE"), QStringLiteral("00000000"));
        QCOMPARE(lastSet("SUPER_SIMPLE"), QStringLiteral("3f000000"));
    }
    param("SIMPLE")->setRawValue(1);
    param("SUPER_SIMPLE")->setRawValue(2);
    APMFlightModesComponentController controller;
    // Masks of 1 and 2 cover single positions, which fits none of the uniform modes.
    QCOMPARE(controller.simpleMode(), int(APMFlightModesComponentController::SimpleModeCustom));
    // Position index 2 has the bit worth 4, so SIMPLE goes from 1 to 5.
    controller.setSimpleMode(2, true);
    QCOMPARE(param("SIMPLE")->rawValue().toInt(), 5);
    // Valid indexes are 0 to 5. Index 6 is ignored; setting its bit would have made 69 instead of
    // 5.
    controller.setSimpleMode(6, true);
    // Clears the bit worth 2, the one that was set, leaving 0.
    controller.setSuperSimpleMode(1, false);
    QCOMPARE(param("SIMPLE")->rawValue().toInt(), 5);
    QCOMPARE(param("SUPER_SIMPLE")->rawValue().toInt(), 0);
}

OBK_REGISTER_TEST(APMFlightModesComponentControllerTest);
#include "APMFlightModesComponentControllerTest.moc"
