#include "Vehicle/SitlConnectFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleFlightModes.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A mode change the real ArduPilot copter in software-in-the-loop refuses right after its start
// (armed on the ground before its position estimate; disarmed it takes every mode): the operator
// reads the copter's own reason, once, instead of the command queue's bare "command failed".
class SitlModeRefusalTest : public QObject
{
    Q_OBJECT

private slots:
    void refusalToldWithCoptersReason_data();
    void refusalToldWithCoptersReason();

private:
    // A clean connect takes three seconds from the vehicle's start; a loaded machine, many times that.
    static constexpr int kConnectBoundMs = 120000;
    static constexpr int kAnswerBoundMs = 30000;
    // The link is made once the copter is up (it rewrites its parameter file through its first seconds).
    static constexpr int kHeartbeatsFirst = 5;
};

void SitlModeRefusalTest::refusalToldWithCoptersReason_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reasonPart");  // of the copter's own text

    QTest::newRow("Auto before a position estimate") << QStringLiteral("Auto") << QStringLiteral("Mode change to Auto failed");
}

void SitlModeRefusalTest::refusalToldWithCoptersReason()
{
    QFETCH(QString, mode);
    QFETCH(QString, reasonPart);

    SitlConnectFixture connect;
    QString error;
    QVERIFY2(connect.start(SitlVehicle::Kind::Copter, {0.0, 0.0}, 1, &error, kHeartbeatsFirst), qPrintable(error));
    QVERIFY2(connect.waitForParameters(kConnectBoundMs), connect.sitl().output().right(3000).constData());
    Vehicle *vehicle = connect.vehicle();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->initialConnectComplete(), kConnectBoundMs);
    QVERIFY2(vehicle->flightModes().contains(mode), qPrintable(vehicle->flightModes().join(QLatin1Char(','))));
    QVERIFY(vehicle->flightMode() != mode);
    // Disarmed, the copter takes every mode: armed (on the ground, in Stabilize) it checks them.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->flightMode() == QStringLiteral("Stabilize"), kAnswerBoundMs);
    for (int tries = 0; tries < 60 && !vehicle->armed(); ++tries) {
        vehicle->setArmed(true, false);
        (void) QTest::qWaitFor([vehicle] { return vehicle->armed(); }, 2000);
    }
    QVERIFY(vehicle->armed());

    AppMessageRecorder messages;
    QSignalSpy refusals(vehicle->flightModeControl(), &VehicleFlightModes::flightModeRefused);
    vehicle->setFlightMode(mode);
    QVERIFY(refusals.wait(kAnswerBoundMs));
    const QString prefix = QStringLiteral("Vehicle refused mode change to %1: ").arg(mode);
    QCOMPARE(messages.texts().size(), 1);
    const QString told = messages.texts().first();
    qInfo() << told;
    QVERIFY2(told.startsWith(prefix) && told.contains(reasonPart), qPrintable(told));
    QCOMPARE(refusals.first().at(1).toString(), told.mid(prefix.size()));
    QVERIFY(vehicle->flightMode() != mode);
}

OBK_REGISTER_TEST(SitlModeRefusalTest);
#include "SitlModeRefusalTest.moc"
