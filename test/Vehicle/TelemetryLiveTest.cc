/*
 * Has the peer send wind, battery and radio messages, waits until they have been handled, then
 * compares the vehicle's facts with the expected values. The three commands are queued first and
 * one flush covers them all, so the facts may be read only after it. Several expected values
 * differ from the sent ones, because units and ranges change on the way.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "PeerVehicleFixture.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonObject>
#include <QtTest/QTest>

// Telemetry from the scripted vehicle over real UDP reaches the facts of the running vehicle.
class TelemetryLiveTest : public QObject
{
    Q_OBJECT

private slots:
    void telemetryReachesFacts();
};

void TelemetryLiveTest::telemetryReachesFacts()
{
    PeerVehicleFixture fixture;
    QString error;
    QVERIFY2(fixture.start(QJsonObject(), &error), qPrintable(error));

    // The angle is negative on purpose: -90 must be stored as -90 + 360 = 270.
    fixture.peer().command({{"do", "send"},
                            {"name", "WIND"},
                            {"fields", QJsonObject{{"direction", -90}, {"speed", 4}, {"speed_z", 1}}}});
    // MAVLink carries current in hundredths of an ampere, so 1550 must read 15.5. The id also
    // names the group: id 2 is found under battery2, although it is the single entry in the
    // battery list.
    fixture.peer().command({{"do", "send"},
                            {"name", "BATTERY_STATUS"},
                            {"fields", QJsonObject{{"id", 2}, {"current_battery", 1550}}}});
    // A telemetry radio on the link speaks as its own system and component.
    fixture.peer().command({{"do", "send"},
                            {"name", "RADIO_STATUS"},
                            {"sysid", 51},
                            {"compid", 68},
                            {"fields", QJsonObject{{"rssi", 200}, {"remrssi", 0}}}});
    QVERIFY(fixture.flushFromPeer());

    Vehicle *vehicle = fixture.vehicle();
    QCOMPARE(vehicle->getFact(QStringLiteral("wind.direction"))->rawValue().toDouble(), 270.0);
    QCOMPARE(vehicle->getFact(QStringLiteral("wind.verticalSpeed"))->rawValue().toDouble(), 1.0);
    QVERIFY(vehicle->windFactGroup()->telemetryAvailable());
    QCOMPARE(vehicle->batteries()->count(), 1);
    // Raw signal values are converted, not copied: 200 must read -22 and 0 must read -120.
    QCOMPARE(vehicle->getFact(QStringLiteral("radioStatus.lrssi"))->rawValue().toInt(), -22);
    QCOMPARE(vehicle->getFact(QStringLiteral("radioStatus.rrssi"))->rawValue().toInt(), -120);
    QCOMPARE(vehicle->getFact(QStringLiteral("battery2.current"))->rawValue().toDouble(), 15.5);
}

OBK_REGISTER_TEST(TelemetryLiveTest);
#include "TelemetryLiveTest.moc"
