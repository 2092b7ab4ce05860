/*
 * Checks the static arithmetic of JoystickAxis from tables of cases, without a device, a thread or
 * a clock. Each test is a pair of slots: the _data slot fills the table, and Qt Test calls the
 * slot of the same name once per row, where QFETCH reads the columns back by name. Column names
 * and types must therefore agree in both halves. A local helper builds the calibrations, and no
 * state passes from one row to the next.
 */
#include "common/OBKTestMain.h"

#include "Joystick/JoystickAxis.h"

#include <QtTest/QTest>

// Lets the struct travel in a QVariant, which is how a test table stores its columns.
Q_DECLARE_METATYPE(AxisCalibration_t)

// The axis arithmetic: normalisation with centre, range, deadband and reversal, the RC PWM form,
// the stick shaping and the transmitter-mode table.
class JoystickAxisTest : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void rcPwm_data();
    void rcPwm();
    void shaping_data();
    void shaping();
    void transmitterModes_data();
    void transmitterModes();
};

namespace {

// The defaults mean no deadband and no reversal, so a row spells out just the traits it is about.
AxisCalibration_t calibration(int min, int max, int center, int deadband = 0, bool reversed = false)
{
    AxisCalibration_t result;
    result.min = min;
    result.max = max;
    result.center = center;
    result.deadband = deadband;
    result.reversed = reversed;
    return result;
}

} // namespace

void JoystickAxisTest::normalize_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<AxisCalibration_t>("calibration");
    QTest::addColumn<bool>("withDeadband");
    QTest::addColumn<float>("expected");

    // The halves differ by one step: 32767 above the centre, 32768 below it. So -16384 gives
    // exactly -0.5, while 16384 gives 16384 / 32767, slightly more than 0.5.
    const AxisCalibration_t full = calibration(-32768, 32767, 0);
    const AxisCalibration_t deadband = calibration(-32768, 32767, 0, 1000);
    QTest::newRow("16384 of the upper half") << 16384 << full << false << 16384.0F / 32767.0F;
    QTest::newRow("-16384 of the lower half") << -16384 << full << false << -0.5F;
    QTest::newRow("-32768 is the low end") << -32768 << full << false << -1.0F;
    QTest::newRow("inside the deadband") << 1000 << deadband << true << 0.0F;
    // The deadband is taken out of the travel: (1001 - 1000) / (32767 - 1000) = 1 / 31767. The
    // output thus grows from 0 without a jump and still reaches 1 at the end.
    QTest::newRow("first step out of the deadband") << 1001 << deadband << true << 1.0F / 31767.0F;
    QTest::newRow("deadband reaches the end") << 32767 << deadband << true << 1.0F;
    QTest::newRow("deadband ignored without the flag") << 1000 << deadband << false << 1000.0F / 32767.0F;
    QTest::newRow("reversed") << 16384 << calibration(-32768, 32767, 0, 0, true) << false << -16384.0F / 32767.0F;
    // 30000 / 20000 would be 1.5, which is held at 1.
    QTest::newRow("beyond the calibrated range clamps") << 30000 << calibration(-20000, 20000, 0) << false << 1.0F;
    QTest::newRow("lever with centre at min, mid travel")
        << 0 << calibration(-32768, 32767, -32768) << false << 32768.0F / 65535.0F;
    // The lower half has no length here, so a reading under the centre has to give 0 instead of
    // dividing by that length.
    QTest::newRow("lever with centre at min, below it") << -32768 << calibration(-30000, 32767, -30000) << false
                                                        << 0.0F;
    QTest::newRow("lever with centre at max reads negative")
        << 0 << calibration(-32768, 32767, 32767) << false << -32767.0F / 65535.0F;
    QTest::newRow("degenerate range reads 0") << 100 << calibration(0, 0, 0) << false << 0.0F;
    QTest::newRow("deadband wider than the range reads 0") << 500 << calibration(-400, 400, 0, 600) << true
                                                           << 0.0F;
}

void JoystickAxisTest::normalize()
{
    QFETCH(int, value);
    QFETCH(AxisCalibration_t, calibration);
    QFETCH(bool, withDeadband);
    QFETCH(float, expected);

    // QCOMPARE allows floats a relative tolerance, which shrinks to nothing when one side is 0, so
    // the rows expecting 0 need an exact 0.
    QCOMPARE(JoystickAxis::normalizeAxisValue(value, calibration, withDeadband), expected);
}

void JoystickAxisTest::rcPwm_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<AxisCalibration_t>("calibration");
    QTest::addColumn<int>("expected");

    const AxisCalibration_t full = calibration(-32768, 32767, 0);
    QTest::newRow("centre") << 0 << full << 1500;
    // 500 * 16384 / 32767 is about 250.008 above the centre's 1500, which gives 1750 as a whole
    // number.
    QTest::newRow("upper half") << 16384 << full << 1750;
    QTest::newRow("low end") << -32768 << full << 1000;
    QTest::newRow("high end") << 32767 << full << 2000;
    // A lever uses the full 1000 steps for its one-sided travel: 1000 + 1000 * 32768 / 65535 is
    // about 1500. The scale of a centred stick would give 1750 here.
    QTest::newRow("lever spans 1000..2000") << 0 << calibration(-32768, 32767, -32768) << 1500;
    QTest::newRow("lever at rest") << -32768 << calibration(-32768, 32767, -32768) << 1000;
    // The normalised value is about -0.5, which the lever's scale would put near 500, so the
    // result has to stop at 1000.
    QTest::newRow("lever with centre at max stays at 1000") << 0 << calibration(-32768, 32767, 32767) << 1000;
}

void JoystickAxisTest::rcPwm()
{
    QFETCH(int, value);
    QFETCH(AxisCalibration_t, calibration);
    QFETCH(int, expected);

    QCOMPARE(int(JoystickAxis::axisValueToRcPwm(value, calibration, false)), expected);
}

void JoystickAxisTest::shaping_data()
{
    QTest::addColumn<bool>("circle");
    QTest::addColumn<double>("exponentialPct");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("expected");

    // Half linear and half cubic: 0.5 * 0.5 + 0.5 * 0.125 = 0.3125. At full stick both parts add
    // up to 1, so the end is kept.
    QTest::newRow("exponential 50: half stick") << false << 50.0 << 0.5F << 0.3125F;
    QTest::newRow("exponential 50: full stick stays") << false << 50.0 << 1.0F << 1.0F;
    QTest::newRow("exponential 50: negative") << false << 50.0 << -0.5F << -0.3125F;
    QTest::newRow("circle: half is tan 30") << true << 0.0 << 0.5F << 0.57735026F;
    // Read as the sine of an angle, 0.75 has a tangent of about 1.13, which is held at 1.
    QTest::newRow("circle: 0.75 reaches the edge") << true << 0.0 << 0.75F << 1.0F;
    QTest::newRow("circle: negative edge") << true << 0.0 << -1.0F << -1.0F;
}

void JoystickAxisTest::shaping()
{
    QFETCH(bool, circle);
    QFETCH(double, exponentialPct);
    QFETCH(float, value);
    QFETCH(float, expected);

    // The circle rows carry an exponential of 0.0 just to fill the column; it is not used for
    // them.
    const float shaped =
        circle ? JoystickAxis::circleCorrection(value) : JoystickAxis::exponential(value, exponentialPct);
    QCOMPARE(shaped, expected);
}

void JoystickAxisTest::transmitterModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("positions");

    // The list holds the functions of stick positions 1 to 4 in that order, so index 0 belongs to
    // position 1.
    QTest::newRow("mode 1") << 1 << QList<int>{yawFunction, pitchFunction, rollFunction, throttleFunction};
    QTest::newRow("mode 2") << 2 << QList<int>{yawFunction, throttleFunction, rollFunction, pitchFunction};
    QTest::newRow("mode 3") << 3 << QList<int>{rollFunction, pitchFunction, yawFunction, throttleFunction};
    QTest::newRow("mode 4") << 4 << QList<int>{rollFunction, throttleFunction, yawFunction, pitchFunction};
    // The setting has no limits: anything else is read as the default mode.
    QTest::newRow("mode 0 counts as 2") << 0 << QList<int>{yawFunction, throttleFunction, rollFunction, pitchFunction};
    QTest::newRow("mode 7 counts as 2") << 7 << QList<int>{yawFunction, throttleFunction, rollFunction, pitchFunction};
}

void JoystickAxisTest::transmitterModes()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, positions);

    QList<int> functions;
    // Stick positions count from 1, not from 0.
    for (int position = 1; position <= 4; ++position) {
        functions.append(JoystickAxis::stickPositionFunction(mode, position));
    }
    QCOMPARE(functions, positions);
}

OBK_REGISTER_TEST(JoystickAxisTest);
#include "JoystickAxisTest.moc"
