/*
 * Drives three controllers against a scripted peer whose parameter list holds a single MC_ROLL_P.
 * Before a test body runs, init() starts the peer, loads that parameter and makes the peer's
 * vehicle the active one; cleanup() undoes this in reverse. The controllers are built without
 * being handed a vehicle, so they depend on that order. Tests command the peer to send a message,
 * dispatch it with flushFromPeer() and read the result through signal spies. Where an answer needs
 * a round trip to the peer, they poll with a timeout instead.
 */
#include "common/OBKTestMain.h"
#include "QuickControlFixture.h"

#include "Vehicle/Parameter/ParameterPeer.h"

#include "FactSystem/Fact.h"
#include "QmlControls/RCChannelMonitorController.h"
#include "QmlControls/RCToParamDialogController.h"
#include "QmlControls/ServoOutputMonitorController.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The monitor and RC-to-parameter controllers on the active vehicle, fed by the scripted
// vehicle over UDP, and the RC-to-parameter dialog sending its mapping.
class PanelControllersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void channelsReachMonitor();
    void clampChoiceFollowsRawValues();
    void servoValues();
    void rcToParamWaitsForParameter();
    void rcToParamDialogSendsMapping();

private:
    // RC_CHANNELS from the peer with these channels present, then everything dispatched.
    bool sendChannels(const QList<int> &values);
    Fact *tuningFact() const;

    // Made anew in init() and released in cleanup(), so frames recorded at the peer and parameter
    // values do not carry over from one test to the next.
    std::unique_ptr<ParameterPeer> _peer;
};

void PanelControllersTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void PanelControllersTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    // The value 6.5 is what the RC-to-parameter tests later expect as the centre value, so change
    // them together.
    QVERIFY(_peer->start({{"list", QJsonArray{QJsonObject{{"name", "MC_ROLL_P"}, {"value", 6.5}, {"type", 9}}}}}));
    ParameterManager *manager = _peer->manager();
    // The spy is connected before the refresh is asked for, and wait() needs an emission while it
    // is waiting, at most 10 seconds. Only then is the parameter looked up.
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(10000));
    QVERIFY(manager->parameterExists(-1, QStringLiteral("MC_ROLL_P")));
    MultiVehicleManager::instance()->setActiveVehicle(_peer->fixture().vehicle());
    // The change of active vehicle does not count as finished when setActiveVehicle() returns; the
    // fixture is advanced by the phase delay before the result is compared.
    _peer->fixture().advance(MultiVehicleManager::kPhaseDelayMsecs);
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), _peer->fixture().vehicle());
}

void PanelControllersTest::cleanup()
{
    // The active vehicle is cleared and the phase delay run out while the peer still exists.
    // Destroying the peer first would take its fixture away in the middle of the change.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    if (_peer) {
        _peer->fixture().advance(MultiVehicleManager::kPhaseDelayMsecs);
    }
    _peer.reset();
}

bool PanelControllersTest::sendChannels(const QList<int> &values)
{
    // All 18 channel fields are filled, with 65535 for those past the end of the list. For {900,
    // 2100} this gives chancount 2, chan1_raw 900, chan2_raw 2100 and 65535 in chan3_raw to
    // chan18_raw. The list must not be longer than 18, since chancount would then exceed the
    // fields sent.
    QJsonObject fields{{"chancount", int(values.size())}};
    for (int i = 0; i < 18; ++i) {
        fields.insert(QStringLiteral("chan%1_raw").arg(i + 1), i < values.size() ? values[i] : 65535);
    }
    _peer->peer().command({{"do", "send"}, {"name", "RC_CHANNELS"}, {"fields", fields}});
    // The message has been dispatched when this returns true, so callers can check their spies at
    // once without waiting.
    return _peer->fixture().flushFromPeer();
}

Fact *PanelControllersTest::tuningFact() const
{
    // Looked up afresh on each call; init() has already checked that the parameter exists.
    return _peer->manager()->getParameter(-1, QStringLiteral("MC_ROLL_P"));
}

void PanelControllersTest::channelsReachMonitor()
{
    RCChannelMonitorController controller;
    QCOMPARE(controller.vehicle(), _peer->fixture().vehicle());
    QSignalSpy count(&controller, &RCChannelMonitorController::channelCountChanged);
    QSignalSpy values(&controller, &RCChannelMonitorController::channelValueChanged);

    const QList<int> pwm{1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800};
    QVERIFY(sendChannels(pwm));
    // The first message announces the count once, as 8, and then one value per channel with a
    // zero-based index: chan1_raw arrives as (0, 1100).
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.first().first().toInt(), 8);
    QCOMPARE(values.count(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(values.at(i), (QList<QVariant>{i, pwm[i]}));
    }

    // The same message again leaves the count unannounced, but the values are signalled even
    // though they have not changed, which makes 8 + 8 = 16.
    QVERIFY(sendChannels(pwm));
    QCOMPARE(count.count(), 1);
    QCOMPARE(values.count(), 16);
}

void PanelControllersTest::clampChoiceFollowsRawValues()
{
    RCChannelMonitorController controller;
    QSignalSpy values(&controller, &RCChannelMonitorController::channelValueChanged);
    QSignalSpy clampChanged(&controller, &RCChannelMonitorController::clampValuesChanged);

    // Clamping is on without being asked for: 900 is raised to 1000 and 2100 lowered to 2000.
    QVERIFY(sendChannels({900, 2100}));
    QCOMPARE(values.at(0).at(1).toInt(), 1000);
    QCOMPARE(values.at(1).at(1).toInt(), 2000);

    // The second call sets what is already set, so clampValuesChanged must come only once.
    controller.setClampValues(false);
    controller.setClampValues(false);
    QCOMPARE(clampChanged.count(), 1);
    values.clear();
    QVERIFY(sendChannels({900, 2100}));
    // One connection only: each channel once, unclamped.
    QCOMPARE(values.count(), 2);
    QCOMPARE(values.at(0).at(1).toInt(), 900);
    QCOMPARE(values.at(1).at(1).toInt(), 2100);
}

void PanelControllersTest::servoValues()
{
    ServoOutputMonitorController controller;
    // Index 16 is one past the 16 outputs the controller ends up with, so the loop also covers an
    // index out of range, which gives -1 and not a failure.
    for (int i = 0; i <= 16; ++i) {
        QCOMPARE(controller.servoValue(i), -1);
    }
    // Called directly on the controller, without the vehicle. With eight values, index 7 is the
    // last that has one and index 8 still gives -1.
    controller.servoValuesChanged({1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800});
    QCOMPARE(controller.servoCount(), 8);
    QCOMPARE(controller.servoValue(7), 1800);
    QCOMPARE(controller.servoValue(8), -1);

    QSignalSpy count(&controller, &ServoOutputMonitorController::servoCountChanged);
    QSignalSpy values(&controller, &ServoOutputMonitorController::servoValueChanged);
    // Only two outputs are given, yet the count goes from 8 to 16 and all 16 values are signalled.
    // Indices are zero-based, so servo1_raw is read at 0 and servo3_raw at 2.
    QJsonObject fields{{"servo1_raw", 1234}, {"servo3_raw", 1500}};
    _peer->peer().command({{"do", "send"}, {"name", "SERVO_OUTPUT_RAW"}, {"fields", fields}});
    QVERIFY(_peer->fixture().flushFromPeer());
    QCOMPARE(count.count(), 1);
    QCOMPARE(controller.servoCount(), 16);
    QCOMPARE(values.count(), 16);
    QCOMPARE(controller.servoValue(0), 1234);
    QCOMPARE(controller.servoValue(2), 1500);
}

void PanelControllersTest::rcToParamWaitsForParameter()
{
    RCToParamDialogController controller;
    QCOMPARE(controller.scale()->rawValue().toDouble(), 1.0);
    QSignalSpy ready(&controller, &RCToParamDialogController::readyChanged);
    // Loading the parameters in init() may already have caused reads, so the test counts from here
    // and expects exactly one more.
    const qsizetype readsBefore = _peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_READ")).size();

    // The centre takes the fact's present value at once, but the controller is not ready until the
    // vehicle has answered the re-read.
    controller.setTuningFact(tuningFact());
    QCOMPARE(controller.center()->rawValue().toDouble(), 6.5);
    QVERIFY(!controller.ready());
    QTRY_COMPARE_WITH_TIMEOUT(_peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_READ")).size(), readsBefore + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(controller.ready(), 10000);
    QCOMPARE(ready.count(), 1);

    // Stays ready for another fact; the controller never clears it itself.
    Fact other(1, QStringLiteral("OTHER"), FactMetaData::valueTypeDouble);
    // This fact does not come from the vehicle's parameters; its value must still replace 6.5 as
    // the centre.
    other.setRawValue(2.5);
    controller.setTuningFact(&other);
    QVERIFY(controller.ready());
    QCOMPARE(controller.center()->rawValue().toDouble(), 2.5);
}

void PanelControllersTest::rcToParamDialogSendsMapping()
{
    QuickControlFixture quick;
    QQuickWindow *window = quick.showWindow("Window {\n"
                                            "    width: 900; height: 700\n"
                                            "    OBKPopupDialogFactory { objectName: \"factory\"; dialogComponent: Component {\n"
                                            "        RCToParamDialog { } } }\n"
                                            "}");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *factory = window->findChild<QObject *>(QStringLiteral("factory"));
    QVariant result;
    const QVariantMap properties{{QStringLiteral("tuningFact"), QVariant::fromValue(tuningFact())}};
    // A function written in QML is invoked with QVariant for both argument and result, so the
    // dialog has to be unpacked from the result afterwards.
    QVERIFY(QMetaObject::invokeMethod(factory, "open", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, properties)));
    QObject *dialog = result.value<QObject *>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);

    QQuickItem *grid = QuickControlFixture::findItem(window->contentItem(), QStringLiteral("rcToParamDialog_grid"));
    QVERIFY(grid);
    // The vehicle's answer to the re-read makes the dialog ready.
    QTRY_VERIFY_WITH_TIMEOUT(grid->isEnabled(), 10000);
    QVERIFY(!QuickControlFixture::findItem(window->contentItem(), QStringLiteral("rcToParamDialog_waiting"))->isVisible());

    QQuickItem *accept = QuickControlFixture::findItem(window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    QVERIFY(accept);
    // A frame is awaited before the button's centre is computed, so that the click lands where the
    // button has been laid out.
    QVERIFY(QuickControlFixture::waitForFrame(window));
    QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(accept));

    QList<QJsonObject> maps;
    // The assignment sits inside the polled condition, so `maps` is fetched again on each try and
    // holds the frames of the last one.
    QTRY_VERIFY_WITH_TIMEOUT(!(maps = _peer->framesAtPeer(QStringLiteral("PARAM_MAP_RC"))).isEmpty(), 10000);
    QCOMPARE(maps.size(), 1);
    const QJsonObject map = maps.first();
    // Nothing was edited in the dialog, so the mapping carries the defaults: scale 1.0, the
    // parameter's value 6.5 as the centre and channel index 0.
    QCOMPARE(map.value("param_id").toString(), QStringLiteral("MC_ROLL_P"));
    QCOMPARE(map.value("scale").toDouble(), 1.0);
    QCOMPARE(map.value("param_value0").toDouble(), 6.5);
    QCOMPARE(map.value("parameter_rc_channel_index").toInt(), 0);
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
OBK_REGISTER_TEST(PanelControllersTest);
#include "PanelControllersTest.moc"
