/*
 * Drives a whole stick calibration through the real user interface: it clicks to the joystick
 * page, follows the prompts with a virtual device, and checks both the page and the stored result.
 * Device input reaches the page through the joystick manager, and the page's status text in turn
 * decides when the test makes its next move. Time inside the program stands still unless a wait
 * loop advances the manual clock, while the limits of those loops run in real time. Each case sets
 * up window, clock and devices in that order, and skips them when the window case cannot be set
 * up.
 */
#include "VirtualJoysticks.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/MainWindowFixture.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickAxis.h"
#include "Joystick/JoystickManager.h"
#include "Settings/JoystickSettings.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// Stick calibration in the program's main window on Xvfb, reached from the view chooser by clicks,
// with an SDL virtual joystick as the operator's sticks. The calibration waits for a stick to
// settle on the test's clock, which the test moves on while it holds a stick.
class JoystickCalibrationXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    JoystickCalibrationXvfbTest() : MainWindowFixture(envFlag, "JoystickCalibrationXvfbTest", "joystick-calibration", kWaitMs) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void calibrateFromTheMainWindow();

private:
    static constexpr const char *envFlag = "OBK_JOYSTICK_CALIBRATION_ON_DISPLAY";
    static constexpr int kWaitMs = 60000;
    static constexpr char kName[] = "Calibration Stick";
    QString status() const;
    // Holds `axis` at `value` and lets the clock run until the page shows `prompt`.
    bool holdUntil(int axis, int value, const QString &prompt);

    // The scope is given a raw pointer to the clock, so the clock is declared first and destroyed
    // last.
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _scope;
    std::unique_ptr<VirtualJoysticks> _devices;
    // Stays -1 until a device is attached; the test treats a negative id as failure.
    int _id = -1;
};

void JoystickCalibrationXvfbTest::initTestCase()
{
    prepareProcess();
}

void JoystickCalibrationXvfbTest::init()
{
    // After this return the clock, scope and devices stay null, so the test body has to leave
    // early too.
    if (!setUpWindowCase()) {
        return;
    }
    _clock = std::make_unique<OBKManualClock>(1000);
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _devices = std::make_unique<VirtualJoysticks>();
}

void JoystickCalibrationXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // The order matters: the window goes before the devices and the manager it shows, and the
    // manager is deleted while the manual clock is still installed. The scope goes before the
    // clock it points to.
    closeWindow();
    _devices.reset();
    delete JoystickManager::instance();
    _scope.reset();
    _clock.reset();
}

QString JoystickCalibrationXvfbTest::status() const
{
    QQuickItem *label = find(QStringLiteral("calibrationStatus"));
    // A missing label gives a text that matches no prompt, so a wait goes on until its limit and
    // the warning then shows the reason.
    return label ? label->property("text").toString() : QStringLiteral("<no status label>");
}

bool JoystickCalibrationXvfbTest::holdUntil(int axis, int value, const QString &prompt)
{
    // Set once, since the device keeps the value: the stick stays at this end during the wait and
    // also after it, while later moves use other axes.
    if (!_devices->setAxis(_id, axis, qint16(value))) {
        return false;
    }
    // The condition is tested repeatedly with events processed in between, which lets the page
    // take in new samples. Each miss adds 10 ms to the program's clock, so the settling time
    // passes in small steps and the clock stops as soon as the prompt appears.
    const bool reached = QTest::qWaitFor(
        [&] {
            if (status() == prompt) {
                return true;
            }
            _clock->advance(10);
            return false;
        },
        kWaitMs);
    if (!reached) {
        qWarning() << "after axis" << axis << "at" << value << "the page shows" << status() << "not" << prompt;
    }
    return reached;
}

void JoystickCalibrationXvfbTest::calibrateFromTheMainWindow()
{
    if (!onDisplay()) {
        return;
    }
    // The device has to exist before the manager's init(), because the lookup by name comes right
    // after it.
    _id = _devices->attach(QLatin1String(kName), 4, 4);
    QVERIFY(_id >= 0);
    for (int axis = 0; axis < 4; ++axis) {
        QVERIFY(_devices->setAxis(_id, axis, 0));
    }
    JoystickManager *manager = JoystickManager::instance();
    manager->init();
    Joystick *joystick = manager->joystickByName(QLatin1String(kName));
    QVERIFY(joystick);
    QCOMPARE(manager->activeJoystick(), joystick);
    // The page's first state below rests on this: the label asks for calibration and the enable
    // box is locked.
    QVERIFY(!joystick->settings()->calibrated()->rawValue().toBool());

    QVERIFY(openWindow());

    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_joystick")));
    QQuickItem *calibrated = shown(QStringLiteral("calibratedLabel"));
    QVERIFY(calibrated);
    QCOMPARE(calibrated->property("text").toString(), QStringLiteral("Requires Calibration"));
    QQuickItem *enable = shown(QStringLiteral("enableCheckBox"));
    QVERIFY(enable);
    QVERIFY(!enable->isEnabled());
    QQuickItem *next = shown(QStringLiteral("calibrationNext"));
    QQuickItem *cancel = find(QStringLiteral("calibrationCancel"));
    // Both items are kept for the whole test. The next button is one item whose text changes from
    // Calibrate to Next and back.
    QVERIFY(next && cancel);
    QCOMPARE(next->property("text").toString(), QStringLiteral("Calibrate"));
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(status(), QString());
    screenshot(QStringLiteral("page"));

    // The channel monitor shows the four axes once the page has a sample of them; before that,
    // Calibrate would only say the joystick is not ready.
    QVERIFY(QTest::qWaitFor(
        [&] {
            _clock->advance(10);
            // Channel names count from 0, so rawChannel3 is the fourth axis; the item pointer
            // itself serves as the condition.
            return find(QStringLiteral("rawChannel3"));
        },
        kWaitMs));
    QVERIFY(clickShown(QStringLiteral("calibrationNext")));
    const QString center = QStringLiteral("* Center all sticks as shown in diagram.\n* Make sure any additional axes are at a neutral position.\n"
                                          "* Please ensure all motor power is disconnected from the vehicle.\n* Click Next to continue");
    // This wait does not move the clock: the prompt follows from the click alone.
    QTRY_COMPARE_WITH_TIMEOUT(status(), center, kWaitMs);
    QCOMPARE(next->property("text").toString(), QStringLiteral("Next"));
    QVERIFY(cancel->isEnabled());
    // Next waits for a sample of the centred sticks.
    QVERIFY(QTest::qWaitFor(
        [&] {
            _clock->advance(10);
            return next->isEnabled();
        },
        kWaitMs));
    screenshot(QStringLiteral("center"));
    XvfbRun::click(next);
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Move the Throttle stick all the way up and hold it there..."), kWaitMs);
    // From here the steps advance by stick movement, not by clicks, so the button stays disabled
    // until everything is captured.
    QVERIFY(!next->isEnabled());

    // Each stick to one end and then the other; the throttle and the pitch read low when pushed up.
    struct Move
    {
        int axis;
        int value;
        // The prompt that appears once this move is accepted, which is the instruction for the
        // following entry.
        const char *prompt;
    };
    // The first entry answers the request for throttle up, already on the page, with -32768 on
    // axis 1; the page then asks for throttle down. The order of the entries has to match the
    // order of the page's prompts.
    const Move moves[] = {
        {1, -32768, "Move the Throttle stick all the way down and leave it there..."},
        {1, 32767, "Move the Yaw stick all the way to the right and hold it there..."},
        {0, 32767, "Move the Yaw stick all the way to the left and hold it there..."},
        {0, -32768, "Move the Roll stick all the way to the right and hold it there..."},
        {2, 32767, "Move the Roll stick all the way to the left and hold it there..."},
        {2, -32768, "Move the Pitch stick all the way up and hold it there..."},
        {3, -32768, "Move the Pitch stick all the way down and hold it there..."},
        {3, 32767, "All settings have been captured. Click Next to write the new parameters to your board."},
    };
    for (const Move &move : moves) {
        QVERIFY(holdUntil(move.axis, move.value, QLatin1String(move.prompt)));
        if (move.axis == 0 && move.value == 32767) {
            screenshot(QStringLiteral("yaw-left"));
        }
    }
    screenshot(QStringLiteral("captured"));
    // The last prompt and the button's state are checked apart, since a click on a disabled button
    // would do nothing.
    QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), kWaitMs);
    XvfbRun::click(next);

    QTRY_COMPARE_WITH_TIMEOUT(calibrated->property("text").toString(), QStringLiteral("Calibrated"), kWaitMs);
    QCOMPARE(next->property("text").toString(), QStringLiteral("Calibrate"));
    QCOMPARE(status(), QString());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(enable->isEnabled());
    QVERIFY(joystick->settings()->calibrated()->rawValue().toBool());
    // These numbers come from the moves above: axis 1 answered the throttle prompts, 0 yaw, 2 roll
    // and 3 pitch.
    QCOMPARE(joystick->_getJoystickAxisForAxisFunction(throttleFunction), 1);
    QCOMPARE(joystick->_getJoystickAxisForAxisFunction(yawFunction), 0);
    QCOMPARE(joystick->_getJoystickAxisForAxisFunction(rollFunction), 2);
    QCOMPARE(joystick->_getJoystickAxisForAxisFunction(pitchFunction), 3);
    screenshot(QStringLiteral("calibrated"));
}

OBK_REGISTER_TEST(JoystickCalibrationXvfbTest);
#include "JoystickCalibrationXvfbTest.moc"
