/*
 * Plays the vehicle's side of the accelerometer, compass, gyro, level and motor interference
 * calibrations and checks what the controller shows and sends. init() loads the parameters, makes
 * the vehicle active and then builds the controller with plain QML items in place of the page's
 * controls. Tests start a calibration, send the vehicle's messages with send() and look at the
 * items, the controller's properties and the commands that reached the peer. Two pieces of state
 * are borrowed during some runs and must be given back: the detection of a lost link and the
 * COMPASS_CAL_FIT parameter.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMSensorsComponentController.h"
#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include <QtCore/QJsonArray>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The sensors page's calibrations on a scripted copter serving the offline Copter parameters (its
// accelerometer offsets are 0, its three compasses calibrated).
class APMSensorsComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sixSideAccelerometer();
    void onboardCompass();
    void compassProgress();
    void statusTexts();
    void gyroCancelAndAck();
    void compassCommandOutcomes_data();
    void compassCommandOutcomes();
    void motorInterferenceEndsOnNext();

private:
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }
    VehicleComponent *sensorsPage() const;
    // The controller with stand-ins for the page's status log, progress bar, buttons and help text.
    void makeController();
    QStringList log() const { return _items[0]->property("lines").toStringList(); }
    double progress() const { return _items[1]->property("value").toDouble(); }
    void send(const QString &name, const QJsonObject &fields);
    QList<QJsonObject> commands(int command);

    std::unique_ptr<ParameterPeer> _peer;
    // Has to outlive the items it creates, which cleanup() deletes after every test.
    QQmlEngine _engine;
    // The position in the list is the role: 0 status log, 1 progress bar, 2 Next button, 3 Cancel
    // button, 4 help text. makeController() assigns them in this order and the tests use the
    // numbers directly.
    QList<QQuickItem *> _items;
    std::unique_ptr<APMSensorsComponentController> _controller;
};

void APMSensorsComponentControllerTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    // A vehicle id apart from the autopilot's component id, so that a swap shows.
    _peer->fixture().setVehicleId(37);
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA));
    QVERIFY(_peer->loadAll());
    // The vehicle must be active before the controller is built, because the controller is given
    // no vehicle of its own.
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    makeController();
}

void APMSensorsComponentControllerTest::cleanup()
{
    // Reverse order of the setup: the controller goes before the items it was handed, and the
    // vehicle stops being active before its peer is destroyed.
    _controller.reset();
    qDeleteAll(_items);
    _items.clear();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

VehicleComponent *APMSensorsComponentControllerTest::sensorsPage() const
{
    return _peer->fixture().vehicle()->autopilotPlugin()->findKnownVehicleComponent(AutoPilotPlugin::KnownSensorsVehicleComponent);
}

void APMSensorsComponentControllerTest::makeController()
{
    QQmlComponent component(&_engine);
    // One item type serves all five roles: it collects appended lines, holds a progress value and
    // a text. The value starts at -1, so a bar that was never written differs from one set to 0.
    component.setData("import QtQuick\n"
                      "Item { property var lines: []; property real value: -1; property string text\n"
                      "       function append(line) { lines = lines.concat([line]) } }",
                      QUrl());
    for (int i = 0; i < 5; ++i) {
        // create() hands ownership to the caller, so the items are kept in _items for cleanup() to
        // delete.
        auto *item = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        _items << item;
    }
    _controller = std::make_unique<APMSensorsComponentController>();
    _controller->setProperty("statusLog", QVariant::fromValue(_items[0]));
    _controller->setProperty("progressBar", QVariant::fromValue(_items[1]));
    _controller->setProperty("nextButton", QVariant::fromValue(_items[2]));
    _controller->setProperty("cancelButton", QVariant::fromValue(_items[3]));
    _controller->setProperty("orientationCalAreaHelpText", QVariant::fromValue(_items[4]));
}

void APMSensorsComponentControllerTest::send(const QString &name, const QJsonObject &fields)
{
    _peer->peer().command({{"do", "send"}, {"name", name}, {"fields", fields}, {"reliable", true}});
    // Keeps the exchange going for a while, so that the message has been handled by the time the
    // caller checks the result.
    _peer->run(100);
}

// Returns the fields of the commands with this number that have reached the peer. Flushing first
// makes a command sent just before the call visible. The list covers the whole test, so callers
// look at its size or at the last entry.
QList<QJsonObject> APMSensorsComponentControllerTest::commands(int command)
{
    (void) _peer->fixture().flushToPeer();
    QList<QJsonObject> fields;
    for (const QJsonObject &frame : _peer->fixture().commandsAtPeer(command)) {
        fields << frame.value("fields").toObject();
    }
    return fields;
}

// Plays a complete run: start, six sides led by the vehicle, the success message, and the new
// offsets that finally finish the page.
void APMSensorsComponentControllerTest::sixSideAccelerometer()
{
    VehicleComponent *page = sensorsPage();
    QVERIFY(page);
    QVERIFY(_controller->accelSetupNeeded());
    QVERIFY(!_controller->compassSetupNeeded());
    QVERIFY(!page->setupComplete());
    QSignalSpy complete(_controller.get(), &APMSensorsComponentController::calibrationComplete);
    QSignalSpy needed(_controller.get(), &APMSensorsComponentController::setupNeededChanged);

    // The page follows the property through its signal: the last one must tell it is active.
    QList<bool> activeAtSignal;
    // Records the property's value at the moment of each signal. A signal sent before the value
    // changes would leave a view with the old state, which a check afterwards could not show.
    const QMetaObject::Connection follow = connect(_controller.get(), &APMSensorsComponentController::calibrationActiveChanged,
                                                   this, [&] { activeAtSignal << _controller->calibrationActive(); });
    _controller->calibrateAccel(false);
    disconnect(follow);
    QVERIFY(_controller->calibrationActive());
    QVERIFY(!activeAtSignal.isEmpty() && activeAtSignal.last());
    QVERIFY(_controller->property("showOrientationCalArea").toBool());
    // Detection of a lost link is off during the run and must be back on at the end.
    QVERIFY(!_peer->fixture().vehicle()->vehicleLinkManager()->communicationLostEnabled());
    QCOMPARE(commands(241).size(), 1);
    // Command 241 is MAVLink's preflight calibration. Its parameter 5 selects the kind: 1 here, 2
    // for the level horizon further down.
    QCOMPARE(commands(241).first().value("param5").toDouble(), 1.0);

    // The vehicle leads through the sides; each Next is a COMMAND_ACK from this station.
    const char *inProgress[] = {"Down", "Left", "Right", "NoseDown", "TailDown", "UpsideDown"};
    // Each finished side adds 0.17, so the sixth begins at 5 * 0.17 = 0.85. The full 1.0 is kept
    // for the success message.
    const double progressAfter[] = {0, 0.17, 0.34, 0.51, 0.68, 0.85};
    for (int position = 1; position <= 6; ++position) {
        // The vehicle counts positions from 1 and the tables here from 0, hence the index of
        // position - 1.
        send(QStringLiteral("COMMAND_LONG"), {{"command", 42429}, {"param1", position}, {"target_system", 255}});
        const QString side = QString::fromLatin1(inProgress[position - 1]);
        QVERIFY2(_controller->property(qPrintable("orientationCal" + side + "SideInProgress")).toBool(), qPrintable(side));
        QCOMPARE(progress(), progressAfter[position - 1]);
        // A side is marked done when the vehicle asks for the next one, not when Next is clicked.
        if (position > 1) {
            const QString previous = QString::fromLatin1(inProgress[position - 2]);
            QVERIFY(_controller->property(qPrintable("orientationCal" + previous + "SideDone")).toBool());
            QVERIFY(!_controller->property(qPrintable("orientationCal" + previous + "SideInProgress")).toBool());
        }
        QVERIFY(_items[2]->isEnabled());
        _controller->nextClicked();
    }
    // A repeated position changes nothing.
    send(QStringLiteral("COMMAND_LONG"), {{"command", 42429}, {"param1", 6}, {"target_system", 255}});
    QCOMPARE(progress(), 0.85);
    // A calibration ack belongs to other calibrations.
    send(QStringLiteral("COMMAND_ACK"), {{"command", 241}, {"result", 0}});
    QVERIFY(_controller->calibrationActive());

    _peer->run(100);
    const QList<QJsonObject> acks = _peer->peer().events(QStringLiteral("message"), {{"name", "COMMAND_ACK"}});
    // One acknowledgement per click: the repeated position 6 added none.
    QCOMPARE(acks.size(), 6);
    for (const QJsonObject &ack : acks) {
        QCOMPARE(ack.value("sysid").toInt(), 255);
        QCOMPARE(ack.value("compid").toInt(), 190);
        QCOMPARE(ack.value("fields").toObject().value("result").toInt(), 0);
        QCOMPARE(ack.value("fields").toObject().value("progress").toInt(), 1);
    }

    // The vehicle stored new offsets and reports success: they are read back and finish the page.
    _peer->peer().command({{"do", "params"}, {"values", QJsonObject{{"INS_ACCOFFS_X", 0.1}, {"INS_ACCOFFS_Y", -0.2}, {"INS_ACCOFFS_Z", 0.05}}}});
    (void) _peer->peer().waitForEvent(QStringLiteral("paramsSet"));
    // Sent after the peer has confirmed its new parameter values; otherwise the offsets read back
    // could still be the old zeros. The success value arrives in the same command that carried the
    // positions.
    send(QStringLiteral("COMMAND_LONG"), {{"command", 42429}, {"param1", 16777215}, {"target_system", 255}});
    QCOMPARE(complete.size(), 1);
    QCOMPARE(complete.first().first().value<OBKMAVLink::CalibrationType>(), OBKMAVLink::CalibrationAccel);
    QVERIFY(!_controller->calibrationActive());
    QCOMPARE(progress(), 1.0);
    QCOMPARE(_items[4]->property("text").toString(), QStringLiteral("Calibration complete"));
    QVERIFY(_peer->fixture().vehicle()->vehicleLinkManager()->communicationLostEnabled());
    // The calibration ends with the message, but the page finishes later, when the offsets have
    // been read back. The peer has to be run inside the wait for that exchange to go on.
    QVERIFY(QTest::qWaitFor([&] {
        _peer->run(100);
        return page->setupComplete();
    }, OBKTest::peerStartMs));
    QVERIFY(!_controller->accelSetupNeeded());
    QVERIFY(needed.size() >= 1);
}

void APMSensorsComponentControllerTest::onboardCompass()
{
    // Scripts the peer's answers by command number: 42426 cancels a compass calibration and 42424
    // starts one.
    _peer->peer().command({{"do", "acks"}, {"scripts", QJsonObject{{"42426", "accept"}, {"42424", "accept"}}}});
    // Only the first two compasses are used.
    param("COMPASS_USE3")->setRawValue(0);
    _peer->run(300);
    QSignalSpy complete(_controller.get(), &APMSensorsComponentController::calibrationComplete);

    _controller->calibrateCompass();
    QVERIFY(_controller->calibrationActive());
    // The widest fitness while it runs.
    QCOMPARE(param("COMPASS_CAL_FIT")->rawValue().toDouble(), 100.0);
    _peer->run(500);
    // A run sends one cancel along with its start, which matters when cancels are counted in other
    // tests.
    QCOMPARE(commands(42426).size(), 1);
    const QList<QJsonObject> starts = commands(42424);
    QCOMPARE(starts.size(), 1);
    // The mask has one bit per compass in use: 1 + 2 = 3 for the first two.
    QCOMPARE(starts.first().value("param1").toDouble(), 3.0);
    QCOMPARE(starts.first().value("param3").toDouble(), 1.0);
    // The unused compass is marked as succeeded from the start, so it does not hold up the overall
    // result.
    QVERIFY(_controller->property("compass3CalSucceeded").toBool());

    // Two reports of the same compass count once.
    const QJsonObject report{{"compass_id", 0}, {"cal_mask", 3}, {"cal_status", 4}, {"fitness", 4.5}};
    send(QStringLiteral("MAG_CAL_REPORT"), report);
    send(QStringLiteral("MAG_CAL_REPORT"), report);
    QCOMPARE(log().count(QStringLiteral("Continue rotating...")), 1);
    QVERIFY(log().contains(QStringLiteral("Compass 0 calibration complete")));
    QVERIFY(_controller->calibrationActive());
    send(QStringLiteral("MAG_CAL_REPORT"), {{"compass_id", 1}, {"cal_mask", 3}, {"cal_status", 4}, {"fitness", 9.0}});
    // Two successful reports complete the run, because the mask of 3 names two compasses and not
    // all three.
    QCOMPARE(complete.size(), 1);
    QVERIFY(log().contains(QStringLiteral("All compasses calibrated successfully")));
    // The messages and the log count compasses from 0, the properties from 1, so compass_id 1 is
    // found under compass2.
    QCOMPARE(_controller->property("compass2CalFitness").toDouble(), 9.0);
    QVERIFY(!_controller->calibrationActive());
    // The fitness is back to what it was.
    QCOMPARE(param("COMPASS_CAL_FIT")->rawValue().toDouble(), 16.0);
}

void APMSensorsComponentControllerTest::compassProgress()
{
    _peer->peer().command({{"do", "acks"}, {"scripts", QJsonObject{{"42426", "accept"}, {"42424", "accept"}}}});
    _peer->run(300);
    _controller->calibrateCompass();
    _peer->run(500);
    // Two compasses in the run, each filling half the bar.
    const QJsonArray sectors{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The share comes from the mask in the message: 3 has two bits, so 60 percent gives 0.3 and 40
    // percent gives 0.2, together 0.5.
    send(QStringLiteral("MAG_CAL_PROGRESS"), {{"compass_id", 0}, {"cal_mask", 3}, {"completion_pct", 60}, {"completion_mask", sectors}});
    send(QStringLiteral("MAG_CAL_PROGRESS"), {{"compass_id", 1}, {"cal_mask", 3}, {"completion_pct", 40}, {"completion_mask", sectors}});
    QCOMPARE(progress(), 0.5);
    // Compasses above the third are no one's.
    send(QStringLiteral("MAG_CAL_REPORT"), {{"compass_id", 3}, {"cal_mask", 8}, {"cal_status", 4}});
    QVERIFY(!log().contains(QStringLiteral("Continue rotating...")));

    // Cancelling stops at once and puts the fitness back.
    QSignalSpy reset(_controller.get(), &APMSensorsComponentController::resetStatusTextArea);
    // Unlike the gyro's cancel, this one does not wait for an answer from the vehicle.
    _controller->cancelCalibration();
    QVERIFY(!_controller->calibrationActive());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(progress(), 0.0);
    QCOMPARE(param("COMPASS_CAL_FIT")->rawValue().toDouble(), 16.0);
    // No start follows a cancel of the operator's.
    _peer->run(500);
    // Still the start from the beginning of the run. The exchange was run on first, so a start
    // wrongly triggered by the answer to the cancel would have shown up here.
    QCOMPARE(commands(42424).size(), 1);
    // One cancel belongs to starting the run and the other to the operator's cancel.
    QCOMPARE(commands(42426).size(), 2);
}

// Vehicle messages that have nothing to do with the calibration are kept out of its log. Five of
// the six texts are dropped, with prearm matched in either case; the last is logged unchanged,
// markup included.
void APMSensorsComponentControllerTest::statusTexts()
{
    _controller->calibrateGyro();
    for (const char *text : {"PreArm: Compass not calibrated", "prearm: x", "EKF3 IMU0 initialised", "Arming motors",
                             "Initialising ArduPilot", "Place vehicle level <b>now</b>"}) {
        send(QStringLiteral("STATUSTEXT"), {{"severity", 6}, {"text", text}});
    }
    QCOMPARE(log(), (QStringList{"Requesting gyro calibration...", "Place vehicle level <b>now</b>"}));
}

// Cancelling a gyro run is a request that the vehicle must answer, so the controller stays in a
// waiting state until a final acknowledgement arrives.
void APMSensorsComponentControllerTest::gyroCancelAndAck()
{
    _controller->calibrateGyro();
    QCOMPARE(commands(241).last().value("param1").toDouble(), 1.0);
    // Cancel: all zero, then the vehicle's answer ends it.
    _controller->cancelCalibration();
    QVERIFY(_controller->property("waitingForCancel").toBool());
    _peer->run(300);
    const QJsonObject cancel = commands(241).last();
    // Cancelling uses the same command as starting, with all seven parameters at 0.
    for (int i = 1; i <= 7; ++i) {
        QCOMPARE(cancel.value(QStringLiteral("param%1").arg(i)).toDouble(), 0.0);
    }
    // Result 5 is MAVLink's in progress: it is logged but ends nothing. Result 4, failed, is final
    // and clears both the run and the waiting state.
    send(QStringLiteral("COMMAND_ACK"), {{"command", 241}, {"result", 5}});
    QVERIFY(log().contains(QStringLiteral("In progress")));
    send(QStringLiteral("COMMAND_ACK"), {{"command", 241}, {"result", 4}});
    QVERIFY(log().contains(QStringLiteral("Failed")));
    QVERIFY(!_controller->calibrationActive());
    QVERIFY(!_controller->property("waitingForCancel").toBool());
    QCOMPARE(progress(), 0.0);

    // Level: an accepted ack completes it and keeps the log.
    QSignalSpy complete(_controller.get(), &APMSensorsComponentController::calibrationComplete);
    _controller->levelHorizon();
    QCOMPARE(commands(241).last().value("param5").toDouble(), 2.0);
    send(QStringLiteral("COMMAND_ACK"), {{"command", 241}, {"result", 0}});
    QCOMPARE(complete.size(), 1);
    QVERIFY(log().contains(QStringLiteral("Successfully completed")));
}

// The answer is scripted for both the fast and the onboard command; the fast flag decides which of
// them is sent.
void APMSensorsComponentControllerTest::compassCommandOutcomes_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("fast accepted") << true << "accept" << "Successfully completed" << true;
    QTest::newRow("fast denied") << true << "deny" << "Failed" << false;
    QTest::newRow("onboard start refused") << false << "failed" << "Failed to start compass calibration" << false;
}

void APMSensorsComponentControllerTest::compassCommandOutcomes()
{
    QFETCH(bool, fast);
    QFETCH(QString, answer);
    QFETCH(QString, line);
    QFETCH(bool, succeeded);
    _peer->peer().command({{"do", "acks"},
                           {"scripts", QJsonObject{{"42006", answer}, {"42426", "accept"}, {"42424", answer}}}});
    _peer->run(300);
    QSignalSpy complete(_controller.get(), &APMSensorsComponentController::calibrationComplete);
    if (fast) {
        // These coordinates can be held exactly in a float, so they can be compared as doubles
        // below without rounding. The third argument, 5, arrives as parameter 2, ahead of the
        // coordinates.
        _controller->calibrateCompassNorth(47.5f, 8.25f, 5);
    } else {
        _controller->calibrateCompass();
    }
    QVERIFY(_controller->calibrationActive());
    // The answer arrives while the peer runs, so the wait has to drive the exchange itself.
    QVERIFY(QTest::qWaitFor([&] {
        _peer->run(50);
        return !_controller->calibrationActive();
    }, OBKTest::peerStartMs));
    QVERIFY2(log().contains(line), qPrintable(log().join('|')));
    QCOMPARE(complete.size(), succeeded ? 1 : 0);
    if (fast) {
        const QJsonObject yaw = commands(42006).last();
        QCOMPARE(yaw.value("param2").toDouble(), 5.0);
        QCOMPARE(yaw.value("param3").toDouble(), 47.5);
        QCOMPARE(yaw.value("param4").toDouble(), 8.25);
        // The vehicle id 37 differs from the component id 1, so exchanged target fields would be
        // noticed.
        QCOMPARE(yaw.value("target_system").toInt(), 37);
        QCOMPARE(yaw.value("target_component").toInt(), 1);
    } else {
        // A failed onboard run cancels what the vehicle may still be doing and gives the fitness back.
        QCOMPARE(commands(42426).size(), 2);
        QCOMPARE(param("COMPASS_CAL_FIT")->rawValue().toDouble(), 16.0);
    }
}

// This calibration has no acknowledgement to wait for: the operator ends it with Next, and that
// counts as success.
void APMSensorsComponentControllerTest::motorInterferenceEndsOnNext()
{
    QSignalSpy complete(_controller.get(), &APMSensorsComponentController::calibrationComplete);
    _controller->calibrateMotorInterference();
    QCOMPARE(commands(241).last().value("param6").toDouble(), 1.0);
    QVERIFY(!_peer->fixture().vehicle()->vehicleLinkManager()->communicationLostEnabled());
    QVERIFY(_items[2]->isEnabled());
    // Cancel is disabled, which leaves Next as the button that ends the run.
    QVERIFY(!_items[3]->isEnabled());
    _controller->nextClicked();
    QCOMPARE(complete.size(), 1);
    QCOMPARE(complete.first().first().value<OBKMAVLink::CalibrationType>(), OBKMAVLink::CalibrationAPMCompassMot);
    QVERIFY(!_controller->calibrationActive());
    // Ending with Next must also switch the detection of a lost link back on, as the accelerometer
    // run does on success.
    QVERIFY(_peer->fixture().vehicle()->vehicleLinkManager()->communicationLostEnabled());
    QCOMPARE(progress(), 1.0);
}

OBK_REGISTER_TEST(APMSensorsComponentControllerTest);
#include "APMSensorsComponentControllerTest.moc"
