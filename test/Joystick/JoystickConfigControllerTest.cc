/*
 * Tests the calibration controller below the user interface, with a real SDL joystick object
 * reading a virtual device. Axis values go from the device through the polling thread to the
 * controller, which reports them by signal; the sample() helper closes that loop by moving the
 * clock until the wanted report arrives. The tests cover a full calibration and its way back from
 * the settings, the extra axes, and how controllers share one joystick's polling. SDL, the devices
 * and the clock are set up anew for each test and taken down in dependent order.
 */
#include "FactSystem/Fact.h"
#include "FakeJoystick.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickConfigController.h"
#include "Joystick/JoystickSDL.h"
#include "Joystick/JoystickSDLUtils.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "VirtualJoysticks.h"
#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Calibrating an SDL virtual joystick through the joystick's own polling thread, on the test's
// clock: the thread reports axis values when the clock moves on, so every step is deterministic.
class JoystickConfigControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void calibrationIsStoredAndReadBack();
    void settingsEnableExtraAxes();
    void joystickIsSetOnce();
    void aPageReplacingAnotherKeepsTheAxes();

private:
    // Moves the axes and waits for a sample that carries them, advancing the clock by `msecs`.
    bool sample(JoystickConfigController &controller, const QList<int> &axes, int msecs);

    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _scope;
    std::unique_ptr<VirtualJoysticks> _devices;
    // The test owns the joysticks that discovery returned; _joystick merely points to one of them.
    QList<Joystick *> _owned;
    Joystick *_joystick = nullptr;
    int _id = -1;
};

void JoystickConfigControllerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void JoystickConfigControllerTest::init()
{
    _clock = std::make_unique<OBKManualClock>(1000);
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _devices = std::make_unique<VirtualJoysticks>();
    QVERIFY(JoystickSDLUtils::initSubsystem());
    // The test function's name becomes part of the device name, which gives each test a device
    // name of its own.
    _id = _devices->attach(QStringLiteral("Calibration Pad %1").arg(QTest::currentTestFunction()), 4, 2);
    QVERIFY(_id >= 0);
    const QMap<QString, Joystick *> found = JoystickSDL::discover();
    // Carries out pending deleteLater() calls at once, without waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Taken over before the count is checked, so that cleanup() frees them even if the check
    // fails.
    _owned = found.values();
    QCOMPARE(found.size(), 1);
    _joystick = found.first();
    for (int axis = 0; axis < 4; ++axis) {
        QVERIFY(_devices->setAxis(_id, axis, 0));
    }
}

void JoystickConfigControllerTest::cleanup()
{
    for (Joystick *joystick : std::as_const(_owned)) {
        // Polling is stopped on each joystick before any of them is deleted.
        joystick->stop();
    }
    qDeleteAll(_owned);
    _owned.clear();
    // Cleared once the joysticks are gone, so the next test's discovery starts afresh. The devices
    // then go before the SDL subsystem, and the scope before its clock.
    JoystickSDL::clearDiscoveryCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _devices.reset();
    JoystickSDLUtils::shutdownSubsystem();
    _scope.reset();
    _clock.reset();
}

bool JoystickConfigControllerTest::sample(JoystickConfigController &controller, const QList<int> &axes, int msecs)
{
    for (int axis = 0; axis < axes.size(); ++axis) {
        if (!_devices->setAxis(_id, axis, qint16(axes.at(axis)))) {
            return false;
        }
    }
    // The spy listens before the clock moves, so a report caused by this advance cannot be missed.
    QSignalSpy values(&controller, &RemoteControlCalibrationController::rawChannelValueChanged);
    _clock->advance(msecs);
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &report : values) {
                // The last axis stands for the whole sample: {0, 0, 0, 32767} waits for channel 3
                // with 32767. The list must not be empty.
                if (report.at(0).toInt() == axes.size() - 1 && report.at(1).toInt() == axes.last()) {
                    return true;
                }
            }
            // If the first advance brought no matching report, time goes on in steps of 10 ms, for
            // up to 10 seconds of real time.
            _clock->advance(10);
            return false;
        },
        10000);
}

void JoystickConfigControllerTest::calibrationIsStoredAndReadBack()
{
    auto controller = std::make_unique<JoystickConfigController>();
    controller->setJoystickMode(true);
    controller->_setJoystick(_joystick);
    controller->start();
    QVERIFY(_joystick->pollingFlags() & Joystick::PollingForConfiguration);
    const QList<int> rest{0, 0, 0, 0};
    // The controller learns the number of channels from samples, so one has to arrive before the
    // count is checked.
    QVERIFY(sample(*controller, rest, 50));
    QCOMPARE(controller->channelCount(), 4);
    controller->setTransmitterMode(1);
    // The first click starts the centring step and the second ends it. The sample between them,
    // with axis 0 at 2000, is what sets that axis's deadband.
    controller->nextButtonClicked();
    QVERIFY(sample(*controller, {2000, 0, 0, 0}, 50));
    controller->nextButtonClicked();

    // Mode 1: throttle on axis 1, yaw 0, roll 3, pitch 2 reading reversed.
    const QList<QList<int>> moves = {{0, 32767, 0, 0}, {0, -32768, 0, 0}, {32767, 0, 0, 0}, {-32768, 0, 0, 0},
                                     {0, 0, 0, 32767}, {0, 0, 0, -32768}, {0, 0, -32768, 0}, {0, 0, 32767, 0}};
    for (const QList<int> &move : moves) {
        const int step = controller->currentStep();
        // The first sample brings the stick to its new place; the second holds it there for
        // another 301 ms so that it counts as settled.
        QVERIFY(sample(*controller, move, 50));
        QVERIFY(sample(*controller, move, 301));
        // If the step has not changed yet, one more held sample is taken. That sample alone
        // satisfies this condition, so the next line checks the step itself.
        QTRY_VERIFY_WITH_TIMEOUT(controller->currentStep() != step || sample(*controller, move, 301), 10000);
        QVERIFY2(controller->currentStep() != step, qPrintable(QString::number(step)));
    }
    QCOMPARE(controller->currentStep(), 26);
    QSignalSpy completed(controller.get(), &RemoteControlCalibrationController::calibrationCompleted);
    controller->nextButtonClicked();
    // Checked straight after the click, so the signal has to come from within the call.
    QCOMPARE(completed.count(), 1);

    JoystickSettings *settings = _joystick->settings();
    QCOMPARE(settings->calibrated()->rawValue().toBool(), true);
    QCOMPARE(settings->transmitterMode()->rawValue().toInt(), 1);
    QCOMPARE(_joystick->_getJoystickAxisForAxisFunction(throttleFunction), 1);
    QCOMPARE(_joystick->_getJoystickAxisForAxisFunction(yawFunction), 0);
    QCOMPARE(_joystick->_getJoystickAxisForAxisFunction(rollFunction), 3);
    QCOMPARE(_joystick->_getJoystickAxisForAxisFunction(pitchFunction), 2);
    const AxisCalibration_t pitch = _joystick->_getAxisCalibration(2);
    QVERIFY(pitch.reversed);
    QCOMPARE((QList<int>{pitch.min, pitch.max, pitch.center}), (QList<int>{-32768, 32767, 0}));
    // The centre step saw 2000 on axis 0: 110 % of it.
    QCOMPARE(_joystick->_getAxisCalibration(0).deadband, 2200);
    // Destroying the controller has to withdraw its request for polling.
    controller.reset();
    QVERIFY(!(_joystick->pollingFlags() & Joystick::PollingForConfiguration));

    // From the settings into a fresh controller.
    _joystick->_loadFromSettingsIntoCalibrationData();
    JoystickConfigController reread;
    reread._setJoystick(_joystick);
    // This controller is never started: the values arrive with the joystick, from what was read
    // back out of the settings.
    QCOMPARE(reread.transmitterMode(), 1);
    QVERIFY(reread.throttleChannelMapped());
    // The getter gives a number, 1 for reversed.
    QCOMPARE(reread.pitchChannelReversed(), 1);
    // Yaw sits on axis 0, the one with the deadband of 2200.
    QCOMPARE(reread.yawDeadband(), 2200);
    QVERIFY(!reread.pitchExtensionChannelMapped());
}

void JoystickConfigControllerTest::settingsEnableExtraAxes()
{
    JoystickConfigController controller;
    QVERIFY(!controller.additionalAxis2Enabled());
    controller._setJoystick(_joystick);
    // Created after the joystick is set, so it counts the change of the setting alone.
    QSignalSpy enabled(&controller, &RemoteControlCalibrationController::additionalAxis2EnabledChanged);
    _joystick->settings()->enableAdditionalAxis2()->setRawValue(true);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.first().first().toBool(), true);
    QVERIFY(controller.additionalAxis2Enabled());
    QVERIFY(!controller.additionalAxis3Enabled());
    // Puts the setting back, so that the enabled axis is not left behind.
    _joystick->settings()->enableAdditionalAxis2()->setRawValue(false);
}

void JoystickConfigControllerTest::joystickIsSetOnce()
{
    JoystickConfigController controller;
    QSignalSpy changed(&controller, &JoystickConfigController::joystickChanged);
    // Setting null neither emits the signal nor uses up the one chance to set a joystick: the real
    // one below is still accepted, and the count ends at 1.
    controller._setJoystick(nullptr);
    QCOMPARE(controller.joystick(), nullptr);
    // Starting without a joystick has nothing to poll and leaves the flag unset.
    controller.start();
    QCOMPARE(_joystick->pollingFlags() & Joystick::PollingForConfiguration, 0);
    controller._setJoystick(_joystick);
    FakeJoystick other(QStringLiteral("Other"), 2, 0);
    controller._setJoystick(&other);
    QCOMPARE(controller.joystick(), _joystick);
    QCOMPARE(changed.count(), 1);
}

void JoystickConfigControllerTest::aPageReplacingAnotherKeepsTheAxes()
{
    // The page that goes (deleted later) and the page that takes its place (started at once).
    auto leaving = std::make_unique<JoystickConfigController>();
    leaving->_setJoystick(_joystick);
    leaving->start();
    auto arriving = std::make_unique<JoystickConfigController>();
    arriving->_setJoystick(_joystick);
    arriving->start();
    // A second start by the same controller must not count as a second user, or the flag would
    // outlive the controller below.
    arriving->start();
    // The leaving controller goes after the new one has started, so it must not take away the
    // polling that both asked for.
    leaving.reset();
    // The new page's monitor still gets the axes (it got none, and could not calibrate).
    QVERIFY(_joystick->pollingFlags() & Joystick::PollingForConfiguration);
    QVERIFY(sample(*arriving, {0, 0, 1200, 0}, 50));
    QCOMPARE(arriving->channelCount(), 4);
    // The last one to go ends the polling, once however often it was started.
    arriving.reset();
    QCOMPARE(_joystick->pollingFlags() & Joystick::PollingForConfiguration, 0);
    // And a page that never started stops nothing.
    {
        // Destroyed at the end of the block. If it were counted as a user that stopped, the count
        // would fall to -1 and the start below would bring it back to 0, leaving the flag unset.
        JoystickConfigController unstarted;
        unstarted._setJoystick(_joystick);
    }
    auto again = std::make_unique<JoystickConfigController>();
    again->_setJoystick(_joystick);
    again->start();
    QVERIFY(_joystick->pollingFlags() & Joystick::PollingForConfiguration);
    again.reset();
    QCOMPARE(_joystick->pollingFlags() & Joystick::PollingForConfiguration, 0);
}

OBK_REGISTER_TEST(JoystickConfigControllerTest);
#include "JoystickConfigControllerTest.moc"
