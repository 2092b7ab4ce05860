/*
 * Checks what a joystick turns into axis values and action signals, one hand-run cycle at a time.
 * init() installs the hooks through which the joystick asks who is active, startFlying() builds
 * the calibrated pad on a scripted vehicle, and cycle() moves the fixture's clock and calls the
 * button and axis handlers directly. Results come back as signals, caught by a QSignalSpy on
 * axisValues or by record() as a list of texts; mavlinkActions() also looks at the commands that
 * reached the peer. Options, button assignments and stick positions are set between startFlying()
 * and the cycles they are meant to affect.
 */
#include "FakeJoystick.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Joystick/AvailableButtonAction.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/MavlinkActionsSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// One polling cycle's work, driven by the test on the fixture's manual clock instead of by the
// polling thread: the axis pipeline with its shaping and throttle modes, the pacing of the axis
// step, and the button events with chords and repeats. The joystick flies the scripted vehicle's
// twin; its device cannot open, so the thread ends at once and the test runs every cycle itself.
class JoystickCycleTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row as well as before each plain test, so rows share
    // neither settings, hooks nor fixture.
    void init();
    void cleanup();
    void axisPipeline_data();
    void axisPipeline();
    void throttleAccumulatorRestartsWithPolling();
    void axisRate_data();
    void axisRate();
    void buttons_data();
    void buttons();
    void mavlinkActions();

private:
    // Returns false when the fixture does not start, the vehicle does not become active or the
    // polling thread still runs after five seconds. Tests must stop on false, since _joystick may
    // then still be null.
    bool startFlying(MAV_TYPE vehicleType = MAV_TYPE_QUADROTOR);
    // Records the action signals and raw presses as short texts, in order.
    void record(QStringList &events);
    // Advances the clock, then runs one cycle and the actions it posted.
    void cycle(int advanceMsecs);
    Vehicle *vehicle() const { return _fixture->vehicle(); }

    // Owns the vehicle and the manual clock. It is declared before _joystick and so is destroyed
    // after it, as the joystick works on that vehicle.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<FakeJoystick> _joystick;
    // Read by the hooks on each call, so a change takes effect without installing them again; the
    // "disabled" row of buttons() relies on that.
    std::atomic<bool> _enabled{true};
};

void JoystickCycleTest::init()
{
    // Options set in one row could otherwise be loaded by the next row's joystick, which has the
    // same name.
    QSettings().clear();
    _enabled = true;
    Joystick::ManagerHooks hooks;
    hooks.activeJoystickEnabledForActiveVehicle = [this]() { return _enabled.load(); };
    hooks.joystickEnabledForVehicle = [this](Vehicle *) { return _enabled.load(); };
    // Looks the pointer up at call time: the hook is installed while _joystick is still empty and
    // must find the one startFlying() creates later.
    hooks.activeJoystick = [this]() -> Joystick * { return _joystick.get(); };
    Joystick::setManagerHooks(hooks);
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void JoystickCycleTest::cleanup()
{
    // The joystick goes first, while its vehicle and the hooks still exist. During its destruction
    // the activeJoystick hook already yields null, because unique_ptr clears its pointer before
    // deleting.
    _joystick.reset();
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    // A change of active vehicle completes only when the manual clock has passed the phase delay,
    // and it has to complete before the fixture takes the vehicle away.
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
    // The hooks capture this test object, so they are emptied here and not left behind in
    // Joystick.
    Joystick::setManagerHooks({});
}

bool JoystickCycleTest::startFlying(MAV_TYPE vehicleType)
{
    QString error;
    if (!_fixture->start({}, &error, false, MAV_AUTOPILOT_PX4, vehicleType)) {
        qWarning() << error;
        return false;
    }
    // Stored before the joystick exists and under the name it will get, so that it finds its
    // calibration when it loads its settings.
    storeCalibratedSticks(QStringLiteral("Pad"));

    _joystick = std::make_unique<FakeJoystick>(QStringLiteral("Pad"), 6, 8, 1);
    // Must be set before polling starts: with a device that opens, the thread would run cycles of
    // its own alongside the test's.
    _joystick->openSucceeds = false;
    MultiVehicleManager::instance()->setActiveVehicle(vehicle());
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    if (MultiVehicleManager::instance()->activeVehicle() != vehicle()) {
        return false;
    }
    _joystick->_startPollingForVehicle(*vehicle());
    // Waits in real time, not on the manual clock. Once the thread has ended, the test can call
    // the handlers without two threads working on the same state.
    return QTest::qWaitFor([this]() { return !_joystick->isRunning(); }, 5000);
}

void JoystickCycleTest::cycle(int advanceMsecs)
{
    // Time moves before the handlers look at it, so cycle(20) is a pass 20 ms after the last one
    // and cycle(0) a pass at the current time.
    _fixture->clock().advance(advanceMsecs);
    _joystick->_handleButtons();
    _joystick->_handleAxis();
    // Delivers the calls queued for the joystick without running the whole event loop, so their
    // signals are seen before the next pass and in pass order.
    QCoreApplication::sendPostedEvents(_joystick.get(), QEvent::MetaCall);
}

void JoystickCycleTest::axisPipeline_data()
{
    QTest::addColumn<int>("vehicleType");
    // The keys are property names of the joystick settings, which axisPipeline() looks up as
    // strings.
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QList<int>>("raw"); // roll, pitch, yaw, throttle axes
    QTest::addColumn<QList<float>>("expected");

    const int quad = MAV_TYPE_QUADROTOR;
    const int rover = MAV_TYPE_GROUND_ROVER;
    const QVariantMap centreZero{{"throttleModeCenterZero", true}, {"negativeThrust", true}};
    // Positive values are divided by 32767 and negative ones by 32768, so 16384 comes out slightly
    // above one half and -16384 as exactly -0.5. Throttle is mapped from -1..1 to 0..1, which
    // makes a centred stick 0.5.
    QTest::newRow("pitch half, throttle centred") << quad << QVariantMap{} << QList<int>{0, 16384, 0, 0}
                                                  << QList<float>{0.0F, 16384.0F / 32767.0F, 0.0F, 0.5F};
    // The dead band is cut out and the rest stretched back to full range: (1001 - 1000) / (32767 -
    // 1000) = 1 / 31767. A value right on the edge, -1000, still gives 0.
    QTest::newRow("deadband 1000 on every axis") << quad << QVariantMap{{"useDeadband", true}}
                                                 << QList<int>{1001, -1000, 0, 0}
                                                 << QList<float>{1.0F / 31767.0F, 0.0F, 0.0F, 0.5F};
    // Half linear, half cubic: 0.5 * -0.5 + 0.5 * (-0.5)^3 = -0.25 - 0.0625 = -0.3125.
    QTest::newRow("exponential 50") << quad << QVariantMap{{"exponentialPct", 50.0}} << QList<int>{-16384, 0, 0, 32767}
                                    << QList<float>{-0.3125F, 0.0F, 0.0F, 1.0F};
    // The expected roll is -0.5 / sqrt(1 - 0.5^2) = -0.57735.
    QTest::newRow("circle correction") << quad << QVariantMap{{"circleCorrection", true}}
                                       << QList<int>{-16384, 0, 0, 0} << QList<float>{-0.57735026F, 0.0F, 0.0F, 0.5F};
    // The stick is fully down, -1 before the throttle mode applies. The quadrotor's result is
    // limited to 0 although the option asks for negative thrust; the rover in the next row gets
    // the full -1.
    QTest::newRow("centre-zero without negative thrust support")
        << quad << centreZero << QList<int>{0, 0, 0, -32768} << QList<float>{0.0F, 0.0F, 0.0F, 0.0F};
    QTest::newRow("centre-zero with negative thrust")
        << rover << centreZero << QList<int>{0, 0, 0, -32768} << QList<float>{0.0F, 0.0F, 0.0F, -1.0F};
    // The vehicle type alone is not enough: without the option the rover is limited to 0 as well.
    QTest::newRow("centre-zero, negative thrust not chosen")
        << rover << QVariantMap{{"throttleModeCenterZero", true}} << QList<int>{0, 0, 0, -32768}
        << QList<float>{0.0F, 0.0F, 0.0F, 0.0F};
}

void JoystickCycleTest::axisPipeline()
{
    QFETCH(int, vehicleType);
    QFETCH(QVariantMap, options);
    QFETCH(QList<int>, raw);
    QFETCH(QList<float>, expected);

    QVERIFY(startFlying(MAV_TYPE(vehicleType)));
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        // A misspelt key gives a null Fact and fails the row here, before the next line would
        // dereference it.
        QVERIFY(_joystick->settings()->property(qPrintable(it.key())).value<Fact *>());
        _joystick->settings()->property(qPrintable(it.key())).value<Fact *>()->setRawValue(it.value());
    }
    for (int axis = 0; axis < 4; ++axis) {
        // The option only turns dead bands on. Their width belongs to each axis's calibration, so
        // it is set on all four axes.
        if (options.contains(QStringLiteral("useDeadband"))) {
            AxisCalibration_t calibration = _joystick->_getAxisCalibration(axis);
            calibration.deadband = 1000;
            _joystick->_setAxisCalibration(axis, calibration);
        }
        _joystick->setAxis(axis, raw[axis]);
    }

    QSignalSpy values(_joystick.get(), &Joystick::axisValues);
    // The first pass sends nothing and only starts the pacing; 40 ms later one step is due and
    // exactly one set of values goes out.
    cycle(0);
    cycle(40);
    QCOMPARE(values.count(), 1);
    const QList<QVariant> sent = values.first();
    for (int i = 0; i < expected.size(); ++i) {
        // QCOMPARE on floats is relative, so an expected 0 matches only an exact 0.
        QCOMPARE(sent.at(i).toFloat(), expected.at(i));
    }
}

void JoystickCycleTest::throttleAccumulatorRestartsWithPolling()
{
    QVERIFY(startFlying());
    // With smoothing on, the stick sets how fast the throttle changes and no longer the throttle
    // itself.
    _joystick->settings()->throttleSmoothing()->setRawValue(true);
    // The function number can serve as axis number because the stored calibration puts the
    // functions on the axes in the same order.
    _joystick->setAxis(throttleFunction, 32767);
    QSignalSpy values(_joystick.get(), &Joystick::axisValues);

    cycle(0);
    for (int step = 0; step < 10; ++step) {
        cycle(40);
    }
    QCOMPARE(values.count(), 10);
    // Full stick adds 0.04 in each 40 ms step, so ten steps make 0.4, which is sent as (0.4 + 1) /
    // 2 = 0.7.
    QCOMPARE(Joystick::throttleAccumulator(), 0.4F);
    QCOMPARE(values.last().at(3).toFloat(), (0.4F + 1.0F) * 0.5F);

    // A new flight starts from zero throttle, not from where the last one ended.
    _joystick->_stopAllPollingForVehicle();
    _joystick->_startPollingForVehicle(*vehicle());
    // Starting to poll again starts a thread again, and it has to end before cycle() may be
    // called.
    QTRY_VERIFY_WITH_TIMEOUT(!_joystick->isRunning(), 5000);
    QCOMPARE(Joystick::throttleAccumulator(), 0.0F);
    cycle(40);
    // One step up from zero is sent as 0.52; going on from 0.4 would have given 0.72.
    QCOMPARE(values.last().at(3).toFloat(), (0.04F + 1.0F) * 0.5F);
}

void JoystickCycleTest::axisRate_data()
{
    QTest::addColumn<double>("axisHz");
    QTest::addColumn<int>("cycleMsecs");
    QTest::addColumn<int>("windowMsecs");

    // A cycle that comes late must not push every later step back: 25 Hz stays 25 Hz.
    QTest::newRow("25 Hz, 20 ms cycles") << 25.0 << 20 << 4000;
    // Were each step timed from the pass that ran it, 7 ms passes would stretch the 40 ms period
    // to 42 ms: 95 steps in the window instead of 100.
    QTest::newRow("25 Hz, 7 ms cycles") << 25.0 << 7 << 4000;
    // Steps due at 40, 80 and 120 ms run in the passes at 60, 90 and 120 ms. Timed from the late
    // pass, there would be one step per 60 ms, about 66 in all.
    QTest::newRow("25 Hz, 30 ms cycles") << 25.0 << 30 << 4000;
    QTest::newRow("200 Hz, 2 ms cycles") << 200.0 << 2 << 4000;
    QTest::newRow("200 Hz, 3 ms cycles") << 200.0 << 3 << 4000;
    // The period is 4000 ms, so the window is widened to hold ten steps.
    QTest::newRow("0.25 Hz, 2000 ms cycles") << 0.25 << 2000 << 40000;
}

void JoystickCycleTest::axisRate()
{
    QFETCH(double, axisHz);
    QFETCH(int, cycleMsecs);
    QFETCH(int, windowMsecs);

    QVERIFY(startFlying());
    _joystick->settings()->axisFrequencyHz()->setRawValue(axisHz);
    QSignalSpy values(_joystick.get(), &Joystick::axisValues);

    // Starts the pacing, so that the window is counted from this moment.
    cycle(0);
    for (int elapsed = 0; elapsed + cycleMsecs <= windowMsecs; elapsed += cycleMsecs) {
        cycle(cycleMsecs);
    }
    // At 200 Hz the period is 5 ms and 4000 / 5 = 800 steps are expected. One step either way is
    // allowed, because the last pass need not fall on the end of the window: 7 ms passes stop at
    // 3997 ms.
    const int expected = windowMsecs / int(1000.0 / axisHz);
    QVERIFY2(qAbs(values.count() - expected) <= 1, qPrintable(QStringLiteral("%1 steps").arg(values.count())));
}

void JoystickCycleTest::buttons_data()
{
    QTest::addColumn<QString>("mode");
    // Button index -> action; a trailing "*" turns repeat on.
    QTest::addColumn<QStringList>("assignments");
    // Each "[a,b]" is one cycle 20 ms after the last, with exactly those buttons down; "xN" repeats
    // it N times; "+N" lets N more milliseconds pass.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("events");

    const QStringList gimbalUp{"Gimbal Up"};
    // Buttons given the same action form a chord. Each of them still has its own release, so
    // letting go one after the other gives two stops for one start.
    const QStringList gimbalUpTwice{"Gimbal Up", "Gimbal Up"};
    QTest::newRow("held press fires once, release once")
        << "fly" << gimbalUp << "[0] [0] [0] [] []" << QStringList{"gimbalPitchStart(1)", "gimbalPitchStop"};
    QTest::newRow("chord fires when the second button joins")
        << "fly" << gimbalUpTwice << "[0] [0,1] [0,1] [1] []"
        << QStringList{"gimbalPitchStart(1)", "gimbalPitchStop", "gimbalPitchStop"};
    // Only the press waits for the whole chord; a release always stops the motion.
    QTest::newRow("half a chord: no press, the release still stops")
        << "fly" << gimbalUpTwice << "[0] [0] []" << QStringList{"gimbalPitchStop"};
    QTest::newRow("chord pressed together fires once")
        << "fly" << gimbalUpTwice << "[0,1] [0,1] []" << QStringList{"gimbalPitchStart(1)", "gimbalPitchStop"};
    // A quick re-press counts as a press: waiting for an idle pass would drop it and fire the release every pass.
    QTest::newRow("pressed again right after a release is a new press")
        << "fly" << gimbalUp << "[0] [] [0] []"
        << QStringList{"gimbalPitchStart(1)", "gimbalPitchStop", "gimbalPitchStart(1)", "gimbalPitchStop"};
    // Repeats keep the set rate: the next one is due a whole interval after the last was due, not after it was seen.
    QTest::newRow("Step Zoom In repeats at 5 Hz while held")
        << "fly" << QStringList{"Step Zoom In*"} << "+300 [0]x50 []" << QStringList(5, "stepZoom(1)");
    // These 15 passes last 300 ms, room for one 200 ms interval but not two. The 50 passes of the
    // row above last 1000 ms, five intervals.
    QTest::newRow("repeat waits one interval after assignment")
        << "fly" << QStringList{"Step Zoom In*"} << "[0]x15 []" << QStringList{"stepZoom(1)"};
    QTest::newRow("flight mode name switches the mode")
        << "fly" << QStringList{"Position"} << "[0] []" << QStringList{"setFlightMode(Position)"};
    QTest::newRow("name in no list: only announced")
        << "fly" << QStringList{"Wave Flag"} << "[0] []" << QStringList{"unknownAction(Wave Flag)"};
    QTest::newRow("hat up is button 8") << "fly" << QStringList{"", "", "", "", "", "", "", "", "Gimbal Up"}
                                        << "[8] []" << QStringList{"gimbalPitchStart(1)", "gimbalPitchStop"};
    QTest::newRow("uncalibrated executes nothing") << "uncalibrated" << gimbalUp << "[0] []" << QStringList{};
    QTest::newRow("not enabled for the vehicle executes nothing") << "disabled" << gimbalUp << "[0] []"
                                                                  << QStringList{};
    // Button 3 has no action and is reported all the same, while the action on button 0 stays
    // silent.
    QTest::newRow("calibrating reports raw presses only")
        << "configure" << gimbalUp << "[0] [0] [] [3] []"
        << QStringList{"raw(0,true)", "raw(0,false)", "raw(3,true)", "raw(3,false)"};
}

void JoystickCycleTest::buttons()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, assignments);
    QFETCH(QString, script);
    QFETCH(QStringList, events);

    QVERIFY(startFlying());
    for (int button = 0; button < assignments.size(); ++button) {
        QString action = assignments[button];
        // "Step Zoom In*" becomes the action "Step Zoom In" with repeat on.
        const bool repeat = action.endsWith(u'*');
        action.chop(repeat ? 1 : 0);
        _joystick->setButtonAction(button, action);
        _joystick->setButtonRepeat(button, repeat);
    }
    if (mode == QStringLiteral("uncalibrated")) {
        _joystick->settings()->calibrated()->setRawValue(false);
    } else if (mode == QStringLiteral("disabled")) {
        _enabled = false;
    } else if (mode == QStringLiteral("configure")) {
        // This starts another thread, which ends at once because the device still cannot open; the
        // passes must wait for that.
        _joystick->_startPollingForConfiguration();
        QTRY_VERIFY_WITH_TIMEOUT(!_joystick->isRunning(), 5000);
    }

    QStringList seen;
    // Connected after the set-up, so that only signals from the script's passes are compared.
    record(seen);
    FakeJoystick *joystick = _joystick.get();

    // Group 1 is the button list, possibly empty, and group 2 the count: "[0,1]x3" gives "0,1" and
    // "3". The script is split at spaces first, so a chord must be written without any.
    static const QRegularExpression passPattern(QStringLiteral(R"(^\[([0-9,]*)\](?:x(\d+))?$)"));
    for (const QString &token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u'+')) {
            // Time passes here without a pass, so the handlers meet the whole gap in the next
            // cycle.
            _fixture->clock().advance(token.mid(1).toInt());
            continue;
        }
        const QRegularExpressionMatch match = passPattern.match(token);
        QVERIFY2(match.hasMatch(), qPrintable(token));
        QList<int> pressed;
        for (const QString &button : match.captured(1).split(u',', Qt::SkipEmptyParts)) {
            pressed.append(button.toInt());
        }
        const int repeats = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        for (int pass = 0; pass < repeats; ++pass) {
            // Index 8 is the hat's up direction: the device has 8 buttons and one hat.
            joystick->pressOnly(pressed);
            joystick->setHat(0, pressed.contains(8) ? Joystick::HatUp : Joystick::HatCentered);
            cycle(20);
        }
    }
    QCOMPARE(seen, events);
}

void JoystickCycleTest::record(QStringList &events)
{
    // The joystick is the context object of the connections, so they end with it. The lambdas hold
    // a reference to the caller's list, which therefore has to outlive the last cycle.
    FakeJoystick *joystick = _joystick.get();
    const auto add = [&events](const QString &event) { events.append(event); };
    (void)connect(joystick, &Joystick::gimbalPitchStart, joystick,
                  [add](int direction) { add(QStringLiteral("gimbalPitchStart(%1)").arg(direction)); });
    (void)connect(joystick, &Joystick::gimbalPitchStop, joystick, [add]() { add(QStringLiteral("gimbalPitchStop")); });
    (void)connect(joystick, &Joystick::stepZoom, joystick,
                  [add](int direction) { add(QStringLiteral("stepZoom(%1)").arg(direction)); });
    (void)connect(joystick, &Joystick::setFlightMode, joystick,
                  [add](const QString &mode) { add(QStringLiteral("setFlightMode(%1)").arg(mode)); });
    (void)connect(joystick, &Joystick::unknownAction, joystick,
                  [add](const QString &action) { add(QStringLiteral("unknownAction(%1)").arg(action)); });
    (void)connect(joystick, &Joystick::rawButtonPressedChanged, joystick, [add](int index, bool pressed) {
        add(QStringLiteral("raw(%1,%2)").arg(index).arg(pressed ? "true" : "false"));
    });
}

void JoystickCycleTest::mavlinkActions()
{
    // The user's actions file, one label equal to a flight mode of the vehicle.
    SettingsManager::instance()->init();
    const QDir folder(SettingsManager::instance()->appSettings()->mavlinkActionsSavePath());
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QFile file(folder.absoluteFilePath(QStringLiteral("joystick.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"fileType": "MavlinkActions", "version": 1, "actions": [
        {"label": "Position", "description": "same name as a mode", "mavCmd": 31000},
        {"label": "Lights On", "description": "user command", "mavCmd": 31010, "param1": 2, "compId": 1}]})");
    // Closed before the setting names the file, so that a reader finds the whole JSON and not a
    // part still in the buffer.
    file.close();
    Fact *actionsFile = SettingsManager::instance()->mavlinkActionsSettings()->joystickActionsFile();
    actionsFile->setRawValue(QStringLiteral("joystick.json"));

    // The edition's own actions come between the built-in ones and the user's.
    Joystick::setCustomActionsSource([]() {
        return QList<QPair<QString, bool>>{{QStringLiteral("Wave"), true}, {QStringLiteral("Hoot"), false}};
    });
    QVERIFY(startFlying());
    // The source is static and would reach the joysticks of later tests. This one has taken its
    // actions from it by now, as the titles below still contain them.
    Joystick::setCustomActionsSource({});
    const QStringList titles = _joystick->assignableActionTitles();
    // The slice runs from the last built-in title to the end of the list, so it checks that
    // nothing else follows as well as the order.
    QCOMPARE(titles.mid(titles.indexOf(QStringLiteral("Motor Interlock disable")) + 1),
             (QStringList{"Wave", "Hoot", "Position", "Lights On"}));
    const QmlObjectListModel *assignable = _joystick->assignableActions();
    // Titles and actions share their indexes. The bool paired with each name in the source comes
    // back as canRepeat().
    QVERIFY(assignable->value<AvailableButtonAction *>(titles.indexOf(QStringLiteral("Wave")))->canRepeat());
    QVERIFY(!assignable->value<AvailableButtonAction *>(titles.indexOf(QStringLiteral("Hoot")))->canRepeat());
    _joystick->setButtonAction(0, QStringLiteral("Lights On"));
    _joystick->setButtonAction(1, QStringLiteral("Position"));
    _joystick->setButtonAction(2, QStringLiteral("Wave"));
    QStringList seen;
    record(seen);

    // An empty pass after each press releases the button; for these actions the release records
    // nothing.
    for (const QList<int> &pressed : {QList<int>{0}, QList<int>{}, QList<int>{1}, QList<int>{}, QList<int>{2}, QList<int>{}}) {
        _joystick->pressOnly(pressed);
        cycle(20);
    }
    // The user's "Lights On" is announced as unknownAction and also sent as a command below.
    // "Position" switches the mode, since a flight mode comes before an action with the same
    // label.
    QCOMPARE(seen, (QStringList{"unknownAction(Lights On)", "setFlightMode(Position)", "unknownAction(Wave)"}));
    // What was sent must have arrived before the counts are read, or the absence of command 31000
    // would prove nothing.
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(31010).size(), 1);
    QCOMPARE(_fixture->commandsAtPeer(31010).first().value("fields").toObject().value("param1").toDouble(), 2.0);
    QVERIFY(_fixture->commandsAtPeer(31000).isEmpty());
    actionsFile->setRawValue(QString());
}

OBK_REGISTER_TEST(JoystickCycleTest);
#include "JoystickCycleTest.moc"
