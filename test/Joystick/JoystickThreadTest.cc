#include "FakeJoystick.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>

// The polling thread: how long it sleeps and when it wakes, when it runs for each reason, what raw input it
// publishes, and how it ends when the device fails or a handler stops it from inside.
class JoystickThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pollSleep_data();
    void pollSleep();
    void nextCycle_data();
    void nextCycle();
    void rawInputWithHats();
    void reasonsToRun();
    void deviceFailure_data();
    void deviceFailure();
    void stopFromPollingThread_data();
    void stopFromPollingThread();

private:
    int _rescans = 0;
};

void JoystickThreadTest::init()
{
    QSettings().clear();
    _rescans = 0;
    Joystick::ManagerHooks hooks;
    hooks.checkForAddedOrRemovedJoysticks = [this]() {
        QCOMPARE(QThread::currentThread(), qApp->thread());
        ++_rescans;
    };
    Joystick::setManagerHooks(hooks);
}

void JoystickThreadTest::cleanup()
{
    Joystick::setManagerHooks({});
}

void JoystickThreadTest::pollSleep_data()
{
    QTest::addColumn<double>("axisHz");
    QTest::addColumn<double>("buttonHz");
    QTest::addColumn<int>("sleepMsecs");

    QTest::newRow("defaults") << 25.0 << 5.0 << 20;
    QTest::newRow("slowest") << 0.25 << 0.25 << 2000;
    QTest::newRow("fastest") << 200.0 << 50.0 << 2;
    QTest::newRow("3 Hz buttons, 50 Hz axes") << 50.0 << 3.0 << 10;
}

void JoystickThreadTest::pollSleep()
{
    QFETCH(double, axisHz);
    QFETCH(double, buttonHz);
    QFETCH(int, sleepMsecs);

    FakeJoystick joystick(QStringLiteral("Pad"), 2, 2);
    joystick.settings()->axisFrequencyHz()->setRawValue(axisHz);
    joystick.settings()->buttonFrequencyHz()->setRawValue(buttonHz);
    QCOMPARE(joystick._pollSleepMsecs(), sleepMsecs);
}

void JoystickThreadTest::nextCycle_data()
{
    QTest::addColumn<bool>("polling");
    QTest::addColumn<double>("axisHz");
    QTest::addColumn<double>("buttonHz");
    QTest::addColumn<int>("elapsedMsecs");
    QTest::addColumn<int>("dueMsecs");

    // Times from the cycle that set the axis deadline; elapsedMsecs is when the next cycle ends.
    QTest::newRow("defaults: the axis step") << true << 25.0 << 5.0 << 0 << 40;
    QTest::newRow("a slow cycle keeps the deadline") << true << 25.0 << 5.0 << 30 << 40;
    QTest::newRow("a cycle past the deadline runs the next at once") << true << 200.0 << 5.0 << 7 << 5;
    QTest::newRow("200 Hz: once per message") << true << 200.0 << 5.0 << 0 << 5;
    QTest::newRow("fast buttons: half their period") << true << 25.0 << 200.0 << 0 << 2;
    QTest::newRow("slowest: half the button period") << true << 0.25 << 0.25 << 0 << 2000;
    QTest::newRow("raw input alone: the plain sleep") << false << 25.0 << 5.0 << 10 << 30;
}

void JoystickThreadTest::nextCycle()
{
    QFETCH(bool, polling);
    QFETCH(double, axisHz);
    QFETCH(double, buttonHz);
    QFETCH(int, elapsedMsecs);
    QFETCH(int, dueMsecs);

    OBKManualClock clock(1000);
    OBKClockScope scope(&clock);
    FakeJoystick joystick(QStringLiteral("Pad"), 2, 2);
    joystick.settings()->axisFrequencyHz()->setRawValue(axisHz);
    joystick.settings()->buttonFrequencyHz()->setRawValue(buttonHz);
    if (polling) {
        // The device cannot open: the thread ends at once and this test runs the cycle itself.
        joystick.openSucceeds = false;
        joystick.startConfiguration();
        QTRY_VERIFY_WITH_TIMEOUT(!joystick.isRunning(), 5000);
        joystick._handleAxis();
    }
    clock.advance(elapsedMsecs);
    QCOMPARE(joystick._nextCycleMsecs(clock.msecs()), 1000 + dueMsecs);
}

void JoystickThreadTest::rawInputWithHats()
{
    FakeJoystick joystick(QStringLiteral("Pad"), 3, 10, 2);
    QCOMPARE(joystick.buttonCount(), 18);
    QVERIFY(joystick._validButton(17));
    {
        LogLineRecorder log(QStringLiteral("Joystick."));
        QVERIFY(!joystick._validButton(18));
        QVERIFY(log.contains(QStringLiteral("Invalid button index 18")));
    }

    joystick.setAxis(1, -32768);
    joystick.setButton(9, true);
    joystick.setHat(1, Joystick::HatRightUp);
    // Queued to this thread: the reports come from the polling thread. The joystick is the context,
    // so reports still queued when it goes never reach the lists below.
    QList<QList<float>> axes;
    QList<QList<bool>> buttons;
    (void)connect(&joystick, &Joystick::rawInputChanged, &joystick,
                  [&axes, &buttons](const QList<float> &axisValues, const QList<bool> &buttonValues) {
                      axes.append(axisValues);
                      buttons.append(buttonValues);
                  });
    joystick.startRawInputCapture();

    QList<bool> expectedButtons(18, false);
    expectedButtons[9] = true;
    expectedButtons[10 + 4 + 0] = true; // hat 1 up
    expectedButtons[10 + 4 + 3] = true; // hat 1 right
    QTRY_VERIFY_WITH_TIMEOUT(!axes.isEmpty(), 5000);
    QCOMPARE(axes.first(), (QList<float>{0.0F, -32768.0F, 0.0F}));
    QCOMPARE(buttons.first(), expectedButtons);
    joystick.stopRawInputCapture();
    QVERIFY(!joystick.isRunning());
}

void JoystickThreadTest::reasonsToRun()
{
    FakeJoystick joystick(QStringLiteral("Pad"), 2, 2);

    joystick.startRawInputCapture();
    joystick.startRawInputCapture();
    QVERIFY(joystick.isRunning());
    joystick.stopRawInputCapture();
    QVERIFY(joystick.isRunning());
    joystick.stopRawInputCapture();
    QVERIFY(!joystick.isRunning());
    // A stop too many changes nothing: the next capture still starts the thread.
    joystick.stopRawInputCapture();
    joystick.startRawInputCapture();
    QVERIFY(joystick.isRunning());

    // Configuration joins the running thread; ending it leaves the capture running.
    joystick.startConfiguration();
    joystick.stopConfiguration();
    QVERIFY(joystick.isRunning());
    joystick.stopRawInputCapture();
    QVERIFY(!joystick.isRunning());
    QCOMPARE(joystick.pollingFlags(), int(Joystick::PollingNone));
    // Two threads in all, each opening and closing the device once.
    QCOMPARE(joystick.opens.load(), 2);
    QCOMPARE(joystick.closes.load(), 2);

    {
        LogLineRecorder log(QStringLiteral("Joystick."));
        joystick.stopConfiguration();
        QVERIFY(log.contains(QStringLiteral("Internal Error: Joystick not polling for configuration!")));
    }
}

void JoystickThreadTest::deviceFailure_data()
{
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("closes");

    QTest::newRow("unplugged while polling") << false << "Joystick disconnected or update failed: \"Pad\"" << 1;
    QTest::newRow("cannot open") << true << "Failed to open joystick: \"Pad\"" << 0;
}

void JoystickThreadTest::deviceFailure()
{
    QFETCH(bool, openFails);
    QFETCH(QString, warning);
    QFETCH(int, closes);

    FakeJoystick joystick(QStringLiteral("Pad"), 2, 2);
    joystick.openSucceeds = !openFails;
    LogLineRecorder log(QStringLiteral("Joystick."));
    int reports = 0;
    (void)connect(&joystick, &Joystick::rawChannelValuesChanged, &joystick, [&reports]() { ++reports; });
    joystick.startConfiguration();
    if (!openFails) {
        QTRY_VERIFY_WITH_TIMEOUT(reports > 0, 5000);
        joystick.plugged = false;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!joystick.isRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(_rescans, 1, 5000);
    QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
    QCOMPARE(joystick.closes.load(), closes);
    // The flags stay: a later request starts a new thread that opens the device again.
    QCOMPARE(joystick.pollingFlags(), int(Joystick::PollingForConfiguration));
    QCoreApplication::processEvents();
    QCOMPARE(_rescans, 1);

    // Stopped on purpose, the thread asks for no rescan.
    joystick.openSucceeds = true;
    joystick.plugged = true;
    joystick.startRawInputCapture();
    QVERIFY(joystick.isRunning());
    joystick.stop();
    QVERIFY(!joystick.isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(_rescans, 1);
}

void JoystickThreadTest::stopFromPollingThread_data()
{
    QTest::addColumn<bool>("configuration");
    QTest::addColumn<QString>("warning");

    QTest::newRow("stop") << false << QStringLiteral("Skipping wait() on joystick thread");
    QTest::newRow("end of calibration")
        << true << QStringLiteral("Skipping wait() on joystick thread to avoid deadlock");
}

// A handler on the polling thread that stops it must not wait for its own thread.
void JoystickThreadTest::stopFromPollingThread()
{
    QFETCH(bool, configuration);
    QFETCH(QString, warning);

    FakeJoystick joystick(QStringLiteral("Pad"), 1, 1);
    LogLineRecorder log(QStringLiteral("Joystick."));
    if (configuration) {
        (void)connect(
            &joystick, &Joystick::rawChannelValuesChanged, &joystick, [&joystick]() { joystick.stopConfiguration(); },
            Qt::DirectConnection);
        joystick.startConfiguration();
    } else {
        (void)connect(
            &joystick, &Joystick::rawInputChanged, &joystick, [&joystick]() { joystick.stop(); },
            Qt::DirectConnection);
        joystick.startRawInputCapture();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!joystick.isRunning(), 5000);
    QVERIFY(log.contains(warning));
    QCOMPARE(joystick.closes.load(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(_rescans, 0);
}

OBK_REGISTER_TEST(JoystickThreadTest);
#include "JoystickThreadTest.moc"
