/*
 * Feeds made-up readings through a fake sensor backend into the pressure, temperature and compass
 * wrappers and checks which ones get through. Each test builds a wrapper, pushes one reading into
 * the backend's latest instance and counts the update signals. A refused reading must leave no
 * trace: no signal, and the stored values still at their initial zero. The factories are shared by
 * all tests and must exist before a wrapper is built.
 */
#include "common/FakeSensorBackend.h"
#include "common/OBKTestMain.h"

#include "Utilities/Sensors/OBKAmbientTemperature.h"
#include "Utilities/Sensors/OBKCompass.h"
#include "Utilities/Sensors/OBKPressure.h"

#include <QtSensors/QAmbientTemperatureReading>
#include <QtSensors/QCompassReading>
#include <QtSensors/QPressureReading>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The station's own sensors behind their plausibility filters, on a backend the test drives.
class OBKSensorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pressure_data();
    void pressure();
    void ambientTemperature_data();
    void ambientTemperature();
    void compass_data();
    void compass();
    // Has to stay the last test. QtTest runs the slots in the order of declaration, and this one
    // destroys the pressure factory that the pressure test dereferences.
    void noBackend();

private:
    std::unique_ptr<FakeSensorBackendFactory<QPressureReading>> _pressure;
    std::unique_ptr<FakeSensorBackendFactory<QAmbientTemperatureReading>> _temperature;
    std::unique_ptr<FakeSensorBackendFactory<QCompassReading>> _compass;
};

void OBKSensorsTest::initTestCase()
{
    // The name is the sensor type the fake is offered under; it has to match the type of the Qt
    // sensor class behind the wrapper.
    _pressure = std::make_unique<FakeSensorBackendFactory<QPressureReading>>("QPressureSensor");
    _temperature = std::make_unique<FakeSensorBackendFactory<QAmbientTemperatureReading>>("QAmbientTemperatureSensor");
    _compass = std::make_unique<FakeSensorBackendFactory<QCompassReading>>("QCompass");
}

void OBKSensorsTest::pressure_data()
{
    QTest::addColumn<double>("pascals");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<bool>("kept");

    // The limits themselves are still accepted: 45000 to 110000 Pa and -40 to 85 C. The rows after
    // these two step just outside one limit at a time and keep the other value ordinary, so that
    // only one check can be the cause of the refusal.
    QTest::newRow("45000 Pa at 85 C") << 45000.0 << 85.0 << true;
    QTest::newRow("110000 Pa at -40 C") << 110000.0 << -40.0 << true;
    QTest::newRow("44999 Pa") << 44999.0 << 20.0 << false;
    QTest::newRow("110001 Pa") << 110001.0 << 20.0 << false;
    QTest::newRow("85.1 C") << 101325.0 << 85.1 << false;
    QTest::newRow("-40.1 C") << 101325.0 << -40.1 << false;
    // Refused: a NaN is no reading, and a vehicle taking off would keep it as its ground pressure.
    QTest::newRow("NaN pressure") << qQNaN() << 20.0 << false;
    // One bad value refuses the whole reading, even though the pressure beside it is fine.
    QTest::newRow("NaN temperature") << 101325.0 << qQNaN() << false;
}

void OBKSensorsTest::pressure()
{
    QFETCH(double, pascals);
    QFETCH(double, celsius);
    QFETCH(bool, kept);

    OBKSensors::OBKPressure barometer;
    // Set once the wrapper has connected to the fake backend; without it there would be nothing to
    // push into.
    QVERIFY(_pressure->last);
    QCOMPARE(barometer.pressure(), 0.0);
    QCOMPARE(barometer.temperature(), 0.0);
    // A pressure of 0.0 alone does not tell whether a reading has come, so the wrapper reports
    // that separately.
    QVERIFY(!barometer.hasReading());
    QSignalSpy updates(&barometer, &OBKSensors::OBKPressure::pressureUpdated);
    _pressure->last->push([&](QPressureReading &reading) {
        reading.setPressure(pascals);
        reading.setTemperature(celsius);
    });
    // The signal count is compared right after the push, with no event loop in between, so
    // delivery has to be synchronous.
    QCOMPARE(updates.size(), kept ? 1 : 0);
    QCOMPARE(barometer.hasReading(), kept);
    QCOMPARE(barometer.pressure(), kept ? pascals : 0.0);
    QCOMPARE(barometer.temperature(), kept ? celsius : 0.0);
    if (kept) {
        // The signal carries the pressure first and the temperature second.
        QCOMPARE(updates.first().at(0).toDouble(), pascals);
        QCOMPARE(updates.first().at(1).toDouble(), celsius);
    }
}

void OBKSensorsTest::ambientTemperature_data()
{
    QTest::addColumn<double>("celsius");
    QTest::addColumn<bool>("kept");

    QTest::newRow("85 C") << 85.0 << true;
    QTest::newRow("-40 C") << -40.0 << true;
    // Half a degree above the limit of 85 is already refused.
    QTest::newRow("85.5 C") << 85.5 << false;
    QTest::newRow("NaN") << qQNaN() << false;
}

void OBKSensorsTest::ambientTemperature()
{
    QFETCH(double, celsius);
    QFETCH(bool, kept);

    OBKSensors::OBKAmbientTemperature thermometer;
    QVERIFY(_temperature->last);
    QSignalSpy updates(&thermometer, &OBKSensors::OBKAmbientTemperature::temperatureUpdated);
    _temperature->last->push([&](QAmbientTemperatureReading &reading) { reading.setTemperature(celsius); });
    QCOMPARE(updates.size(), kept ? 1 : 0);
    QCOMPARE(thermometer.temperature(), kept ? celsius : 0.0);
}

void OBKSensorsTest::compass_data()
{
    QTest::addColumn<double>("calibration");
    QTest::addColumn<bool>("kept");

    // The lowest calibration level still accepted; 0.64 falls below it. The azimuth stays the same
    // in all rows, so only the calibration decides.
    QTest::newRow("0.65") << 0.65 << true;
    QTest::newRow("0.64") << 0.64 << false;
    QTest::newRow("NaN") << qQNaN() << false;
}

void OBKSensorsTest::compass()
{
    QFETCH(double, calibration);
    QFETCH(bool, kept);

    OBKSensors::OBKCompass compass;
    QVERIFY(_compass->last);
    QSignalSpy azimuths(&compass, &OBKSensors::OBKCompass::compassUpdated);
    QSignalSpy positions(&compass, &OBKSensors::OBKCompass::positionUpdated);
    // Taken before the push, as the lower bound for the timestamp checked below.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    _compass->last->push([&](QCompassReading &reading) {
        reading.setAzimuth(271.5);
        reading.setCalibrationLevel(calibration);
    });
    // One kept reading is announced twice, as a plain azimuth and as a position info, and a
    // refused one must trigger neither.
    QCOMPARE(azimuths.size(), kept ? 1 : 0);
    QCOMPARE(positions.size(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(azimuths.first().at(0).toDouble(), 271.5);
        const QGeoPositionInfo info = positions.first().at(0).value<QGeoPositionInfo>();
        QCOMPARE(info.attribute(QGeoPositionInfo::Direction), 271.5);
        // The calibration level is passed on unchanged as the direction accuracy, so 0.65 arrives
        // as 0.65 and not as an angle in degrees.
        QCOMPARE(info.attribute(QGeoPositionInfo::DirectionAccuracy), calibration);
        QVERIFY(info.timestamp() >= before && info.timestamp().timeSpec() == Qt::UTC);
    }
}

void OBKSensorsTest::noBackend()
{
    // A sensor type nobody offers: the wrapper stays usable and silent.
    _pressure.reset();
    OBKSensors::OBKPressure barometer;
    // With the factory gone, init() reports the failure by its return value, and the getters can
    // still be called and give zero.
    QVERIFY(!barometer.init());
    QCOMPARE(barometer.pressure(), 0.0);
}

OBK_REGISTER_TEST(OBKSensorsTest);
#include "OBKSensorsTest.moc"
