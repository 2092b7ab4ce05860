/*
 * Runs the PX4 sensors page's controller without its page: vehicle text goes in as signals, and
 * results are read back from the controller's getters, its signals and three small QML items. One
 * scripted peer with loaded parameters serves the whole class, while controller and items are
 * built anew around each test. A run begins with a calibrate call, which gets the controller
 * listening, and then takes status lines one at a time. A done, cancelled, failed or unsupported
 * line ends it.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/PX4/SensorsComponentController.h"
#include "Vehicle/Vehicle.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>


// The PX4 sensors page's controller on a scripted quad (CAL_MAG_SIDES 34): the calibration it
// starts and how it follows the vehicle's "[cal] " lines.
class SensorsComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void compassCalibrationRun();
    void unsupportedStartLines_data();
    void unsupportedStartLines();
    void cancelOrFailure_data();
    void cancelOrFailure();

private:
    // Emits the vehicle's own signal rather than sending a frame from the peer, so the controller
    // has handled the line by the time this returns and tests can check state at once, without
    // waiting.
    void say(const QString &text) { emit _peer->fixture().vehicle()->textMessageReceived(_peer->fixture().vehicle()->id(), 1, 6, text, QString()); }
    // Reads back what the item's append() has gathered, with a newline after each line.
    QString log() const { return _log->property("log").toString(); }

    // Made once for the class, so the frames it records pile up. Tests take the last frame or
    // count from a remembered position.
    std::unique_ptr<ParameterPeer> _peer;
    // Declared before the items so that it is destroyed after them: members go in reverse order,
    // and QML objects should not outlive their engine.
    QQmlEngine _engine;
    std::unique_ptr<QQuickItem> _log;
    std::unique_ptr<QQuickItem> _progress;
    std::unique_ptr<QQuickItem> _help;
    // Declared last, hence destroyed first, while the items it was given still exist.
    std::unique_ptr<SensorsComponentController> _controller;
};

void SensorsComponentControllerTest::initTestCase()
{
    _peer = std::make_unique<ParameterPeer>();
    // The value 34 decides which sides the compass run shows; changing it means changing the
    // expected list in compassCalibrationRun().
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true},
                          {"values", QJsonObject{{"CAL_MAG_SIDES", 34}}}},
                         MAV_AUTOPILOT_PX4));
    QVERIFY(_peer->loadAll());
    // init() builds the controller without passing a vehicle, so the active one has to be in place
    // before the first test.
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
}

void SensorsComponentControllerTest::cleanupTestCase()
{
    // Cleared before the peer goes, so that nothing still refers to the vehicle as the active one
    // while it is being destroyed.
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

void SensorsComponentControllerTest::init()
{
    // Stand-ins for the page's log, progress bar and help label, with the members the controller uses.
    QQmlComponent component(&_engine);
    // One component serves for all three items, so it carries the members of each. The value
    // starts at -1, outside the 0 to 1 the controller writes, which lets a test tell an untouched
    // bar from an empty one.
    component.setData("import QtQuick\nItem { property string log: \"\"; property real value: -1; property string text: \"\"\n"
                      "function append(line: string) { log += line + \"\\n\" } }",
                      QUrl());
    // create() hands ownership to the caller. If the QML does not load, the cast gives null and
    // the check below stops the test.
    _log.reset(qobject_cast<QQuickItem *>(component.create()));
    _progress.reset(qobject_cast<QQuickItem *>(component.create()));
    _help.reset(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY(_log && _progress && _help);
    _controller = std::make_unique<SensorsComponentController>();
    _controller->setStatusLog(_log.get());
    _controller->setProgressBar(_progress.get());
    _controller->setOrientationCalAreaHelpText(_help.get());
}

void SensorsComponentControllerTest::cleanup()
{
    // The controller goes first because it was handed plain pointers to the three items.
    _controller.reset();
    _log.reset();
    _progress.reset();
    _help.reset();
}

// One whole compass run, from the command sent to the results read back. The steps build on each
// other: each line is checked against the state the earlier ones left.
void SensorsComponentControllerTest::compassCalibrationRun()
{
    _controller->calibrateCompass();
    const QList<QJsonObject> sent = _peer->framesAtPeer("COMMAND_LONG", {{"command", MAV_CMD_PREFLIGHT_CALIBRATION}});
    QVERIFY(!sent.isEmpty());
    // In this MAVLink command the second parameter selects the magnetometer.
    QCOMPARE(sent.last().value("param2").toDouble(), 1.0);
    // From the ground station's own system and component (255/190).
    for (const QJsonObject &event : _peer->peer().events(QStringLiteral("message"), {{"name", "COMMAND_LONG"}})) {
        if (event.value("fields").toObject().value("command").toInt() == MAV_CMD_PREFLIGHT_CALIBRATION) {
            QCOMPARE(event.value("sysid").toInt(), 255);
            QCOMPARE(event.value("compid").toInt(), 190);
        }
    }

    say("[cal] calibration started: 2 mag");
    QVERIFY(_controller->calibrationActive());
    QVERIFY(_controller->magCalInProgress());
    QVERIFY(_controller->showOrientationCalArea());
    // CAL_MAG_SIDES 34: bits 1 and 5.
    const QList<bool> visible{_controller->sideVisible(SensorsComponentController::Down), _controller->sideVisible(SensorsComponentController::UpsideDown),
                              _controller->sideVisible(SensorsComponentController::Left), _controller->sideVisible(SensorsComponentController::Right),
                              _controller->sideVisible(SensorsComponentController::NoseDown), _controller->sideVisible(SensorsComponentController::TailDown)};
    // 34 is 2 + 32, two bits, so two of the six sides are shown: Down and NoseDown.
    QCOMPARE(visible, (QList<bool>{true, false, false, false, true, false}));
    // Left is hidden by the mask, yet it has a state like the others: visibility and progress are
    // kept apart.
    QCOMPARE(_controller->sideState(SensorsComponentController::Left), SensorsComponentController::SideCalStateIncomplete);

    say("[cal] progress <42>");
    // The percentage becomes a fraction: 42 gives 0.42.
    QCOMPARE(_progress->property("value").toDouble(), 0.42);
    QVERIFY(!log().contains("progress"));
    say("[cal] progress <x>");
    // Text that is not a number leaves the bar where it was instead of dropping it to 0.
    QCOMPARE(_progress->property("value").toDouble(), 0.42);

    say("[cal] up orientation detected");
    // The word "up" stands for UpsideDown, whose state follows the line although the mask hides
    // that side.
    QCOMPARE(_controller->sideState(SensorsComponentController::UpsideDown), SensorsComponentController::SideCalStateInProgress);
    QCOMPARE(_help->property("text").toString(), QStringLiteral("Rotate the vehicle continuously as shown in the diagram until marked as Completed"));
    say("[cal] up side done, rotate to a different side");
    QCOMPARE(_controller->sideState(SensorsComponentController::UpsideDown), SensorsComponentController::SideCalStateCompleted);
    // Vehicle text reaches the log as it was written, markup and all.
    say("<b>bold</b> &lt;i&gt;");
    // The bold tags come through unchanged, while the escaped brackets around the i arrive
    // decoded.
    QVERIFY(log().contains("<b>bold</b> <i>"));
    // Sides are kept while a calibration runs.
    _controller->resetSidesToIdle();
    QCOMPARE(_controller->sideState(SensorsComponentController::Down), SensorsComponentController::SideCalStateIncomplete);

    QSignalSpy magComplete(_controller.get(), &SensorsComponentController::magCalComplete);
    QSignalSpy reset(_controller.get(), &SensorsComponentController::resetStatusTextArea);
    // Remembers how many reads were already requested, so that only those after the done line are
    // looked at.
    const int readsBefore = int(_peer->framesAtPeer("PARAM_REQUEST_READ").size());
    say("[cal] calibration done:");
    QCOMPARE(magComplete.count(), 1);
    QCOMPARE(reset.count(), 1);
    QVERIFY(!_controller->calibrationActive());
    QCOMPARE(_progress->property("value").toDouble(), 1.0);
    // No line ever mentioned Left; the done line alone completes it, just as it fills the bar from
    // 0.42 to 1.0.
    QCOMPARE(_controller->sideState(SensorsComponentController::Left), SensorsComponentController::SideCalStateCompleted);
    // The calibration results are read again.
    _peer->run(200);
    QStringList reread;
    const QList<QJsonObject> reads = _peer->framesAtPeer("PARAM_REQUEST_READ");
    for (qsizetype i = readsBefore; i < reads.size(); ++i) {
        reread << reads.at(i).value("param_id").toString();
    }
    // Asks for one compass parameter and one that is not a compass's, in whatever order they were
    // requested.
    QVERIFY2(reread.contains("CAL_MAG0_ID") && reread.contains("SENS_BOARD_ROT"), qPrintable(reread.join(',')));
    // No longer listening.
    say("[cal] calibration started: 2 gyro");
    QVERIFY(!_controller->calibrationActive());
}

void SensorsComponentControllerTest::unsupportedStartLines_data()
{
    // The accepted form is the version 2 followed by one kind. Each row breaks it in one way:
    // another version, a missing kind, a word too many.
    QTest::addColumn<QString>("line");
    QTest::newRow("version 1") << "[cal] calibration started: 1 mag";
    QTest::newRow("no kind") << "[cal] calibration started: 2";
    QTest::newRow("three words") << "[cal] calibration started: 2 mag x";
}

void SensorsComponentControllerTest::unsupportedStartLines()
{
    QFETCH(QString, line);
    // Starts the listening; without it the line would not be taken as part of a calibration.
    _controller->calibrateGyro();
    say(line);
    QVERIFY(log().contains("Unsupported calibration firmware version, using log"));
    QVERIFY(!_controller->calibrationActive());
    // The rest of the run only reaches the log.
    say("[cal] calibration done:");
    // Still the item's starting value, so the done line did not fill the bar as it does in a
    // supported run.
    QCOMPARE(_progress->property("value").toDouble(), -1.0);
    QVERIFY(log().contains("[cal] calibration done:"));
}

void SensorsComponentControllerTest::cancelOrFailure_data()
{
    // The message is expected unless the operator asked for the cancel, so the same cancelled line
    // appears with both outcomes.
    QTest::addColumn<bool>("cancelRequested");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("failureMessage");
    QTest::newRow("cancelled on request") << true << "[cal] calibration cancelled" << false;
    QTest::newRow("cancelled unasked") << false << "[cal] calibration cancelled" << true;
    QTest::newRow("failed") << false << "[cal] calibration failed: timeout" << true;
}

void SensorsComponentControllerTest::cancelOrFailure()
{
    QFETCH(bool, cancelRequested);
    QFETCH(QString, line);
    QFETCH(bool, failureMessage);
    AppMessageRecorder messages;
    _controller->calibrateAccel();
    say("[cal] calibration started: 2 accel");
    // The compass mask does not apply here: TailDown, hidden in the compass run, is shown for the
    // accelerometer.
    QVERIFY(_controller->sideVisible(SensorsComponentController::TailDown));
    if (cancelRequested) {
        _controller->cancelCalibration();
        // Asking only marks the cancel as pending. The run stays active until the vehicle confirms
        // it.
        QVERIFY(_controller->waitingForCancel());
        QVERIFY(_controller->calibrationActive());
    }
    say(line);
    QVERIFY(!_controller->calibrationActive());
    QVERIFY(!_controller->waitingForCancel());
    QVERIFY(!_controller->showOrientationCalArea());
    // An aborted run puts the sides back to idle, where a finished one marks them completed.
    QCOMPARE(_controller->sideState(SensorsComponentController::Down), SensorsComponentController::SideCalStateIdle);
    // Compared with the row's flag, so an unwanted message fails the test just as a missing one
    // does.
    QCOMPARE(messages.contains("Calibration failed. Calibration log will be displayed."), failureMessage);
}

OBK_REGISTER_TEST(SensorsComponentControllerTest);
#include "SensorsComponentControllerTest.moc"
