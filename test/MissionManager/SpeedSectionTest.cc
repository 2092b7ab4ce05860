/*
 * Checks how a SpeedSection behaves for different vehicle types and that the speed command it
 * writes can be read back in. Each test builds a PlanMasterController for one vehicle type and
 * hands it to a fresh section, so no section state passes between rows. Values go in through
 * flightSpeed() and setSpecifyFlightSpeed() and come out as a MissionItem from
 * appendSectionItems(). In the other direction scanForSection() looks at one list entry and either
 * absorbs it or leaves it. The last test pins the order in which the section's signals arrive.
 */
#include "common/OBKTestMain.h"

#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/SpeedSection.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>

// The speed section: which vehicles take it, the item it uploads, and which loaded speed items it
// takes back into itself.
class SpeedSectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs the _data slot of a test first, then the test once per row. The names and types
    // in QFETCH must match the columns added there.
    void availableByClass_data();
    void availableByClass();
    void scan_data();
    void scan();
    void specifyOrder();
};

void SpeedSectionTest::initTestCase()
{
    // The simple items ask the command tree, which asks the plug-ins' settings.
    SettingsManager::instance()->init();
}

void SpeedSectionTest::availableByClass_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<bool>("available");
    QTest::addColumn<double>("speedType");

    QTest::newRow("multirotor: ground speed") << int(MAV_TYPE_QUADROTOR) << true << 1.0;
    QTest::newRow("fixed wing: airspeed") << int(MAV_TYPE_FIXED_WING) << true << 0.0;
    QTest::newRow("VTOL") << int(MAV_TYPE_VTOL_TILTROTOR) << false << 0.0;
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << false << 0.0;
}

void SpeedSectionTest::availableByClass()
{
    QFETCH(int, vehicleType);
    QFETCH(bool, available);
    QFETCH(double, speedType);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, vehicleType);
    SpeedSection section(&plan);
    // Multirotors start from the hover speed, every other class from the cruise speed.
    Vehicle *vehicle = plan.controllerVehicle();
    // With equal defaults the next comparison would pass whichever speed the section had picked.
    QVERIFY(vehicle->defaultHoverSpeed() != vehicle->defaultCruiseSpeed());
    QCOMPARE(section.flightSpeed()->rawValue().toDouble(),
             speedType == 1.0 ? vehicle->defaultHoverSpeed() : vehicle->defaultCruiseSpeed());
    section.setAvailable(true);
    QCOMPARE(section.available(), available);

    section.flightSpeed()->setRawValue(7.5);
    // Writing the item depends on this flag and not on availability: the VTOL and rover rows read
    // as unavailable, yet they too yield one item below.
    section.setSpecifyFlightSpeed(true);
    QObject parent;
    QList<MissionItem *> items;
    // Passed by reference as the next free number: the item takes 4 and the counter comes back as
    // 5.
    int seqNum = 4;
    section.appendSectionItems(items, &parent, seqNum);
    QCOMPARE(seqNum, 5);
    QCOMPARE(items.size(), 1);
    const MissionItem *item = items.first();
    QCOMPARE(item->sequenceNumber(), 4);
    QCOMPARE(item->command(), int(MAV_CMD_DO_CHANGE_SPEED));
    QCOMPARE(item->frame(), int(MAV_FRAME_MISSION));
    QCOMPARE(item->param1(), speedType);
    QCOMPARE(item->param2(), 7.5);
    // MAVLink reads a throttle of -1 as no change, so the command alters the speed alone.
    QCOMPARE(item->param3(), -1.0);
}

void SpeedSectionTest::scan_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QList<double>>("params");
    QTest::addColumn<bool>("absorbed");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("multirotor ground speed") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 6, -1, 0, 0, 0, 0} << true;
    QTest::newRow("multirotor airspeed") << int(MAV_TYPE_QUADROTOR) << QList<double>{0, 6, -1, 0, 0, 0, 0} << false;
    QTest::newRow("fixed wing airspeed") << int(MAV_TYPE_FIXED_WING) << QList<double>{0, 6, -1, 0, 0, 0, 0} << true;
    QTest::newRow("fixed wing ground speed") << int(MAV_TYPE_FIXED_WING) << QList<double>{1, 6, -1, 0, 0, 0, 0} << false;
    // From here to the NaN row one value differs from the accepted multirotor row. The section
    // writes back only a speed of its own, so absorbing such an item would lose that value.
    QTest::newRow("throttle 0") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 6, 0, 0, 0, 0, 0} << false;
    QTest::newRow("param4 set") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 6, -1, 1, 0, 0, 0} << false;
    QTest::newRow("param7 set") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 6, -1, 0, 0, 0, 5} << false;
    // NaN does not compare equal to 0, so it counts as a value that is set.
    QTest::newRow("param5 NaN") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 6, -1, 0, nan, 0, 0} << false;
    QTest::newRow("VTOL never") << int(MAV_TYPE_VTOL_TILTROTOR) << QList<double>{1, 6, -1, 0, 0, 0, 0} << false;
}

void SpeedSectionTest::scan()
{
    QFETCH(int, vehicleType);
    QFETCH(QList<double>, params);
    QFETCH(bool, absorbed);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, vehicleType);
    SpeedSection section(&plan);
    section.setAvailable(true);
    QmlObjectListModel items;
    // A speed command as loaded from a file.
    const MissionItem raw(0, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, params[0], params[1], params[2], params[3],
                          params[4], params[5], params[6], true, false);
    // The QPointer becomes null when the object is destroyed, so the test can observe the deletion
    // of an absorbed item.
    QPointer<QObject> speedItem = new SimpleMissionItem(&plan, false, raw);
    items.append(speedItem);

    // Index 1 is one past the single entry: the scan must report false and leave the list intact
    // for the scan at 0.
    QVERIFY(!section.scanForSection(&items, 1));
    QCOMPARE(section.scanForSection(&items, 0), absorbed);
    QCOMPARE(items.count(), absorbed ? 0 : 1);
    QCOMPARE(section.specifyFlightSpeed(), absorbed);
    if (absorbed) {
        QCOMPARE(section.flightSpeed()->rawValue().toDouble(), 6.0);
        // QTRY_VERIFY keeps the event loop turning while it waits, so a deletion deferred to the
        // loop is seen as well.
        QTRY_VERIFY(speedItem.isNull());
        // The next upload writes the absorbed command back unchanged.
        QObject parent;
        QList<MissionItem *> written;
        int seqNum = 0;
        section.appendSectionItems(written, &parent, seqNum);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first()->command(), int(MAV_CMD_DO_CHANGE_SPEED));
        // paramFact() counts from 1 and params from 0: params[1], the speed 6, is compared with
        // parameter 2.
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(written.first()->paramFact(i + 1)->rawValue().toDouble(), params[i]);
        }
    }
}

void SpeedSectionTest::specifyOrder()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SpeedSection section(&plan);
    QStringList order;
    // Directly connected slots run in connection order, and these lambdas only append a tag, so
    // the one list records the order across all five signals.
    connect(&section, &SpeedSection::specifyFlightSpeedChanged, this, [&] { order << "specify"; });
    connect(&section, &Section::settingsSpecifiedChanged, this, [&] { order << "settings"; });
    connect(&section, &SpeedSection::specifiedFlightSpeedChanged, this, [&] { order << "speed"; });
    connect(&section, &Section::dirtyChanged, this, [&] { order << "dirty"; });
    connect(&section, &Section::itemCountChanged, this, [&](int count) { order << QString::number(count); });

    // While off, a speed change is neither dirty nor announced.
    section.flightSpeed()->setRawValue(3.0);
    QVERIFY(order.isEmpty());
    section.setSpecifyFlightSpeed(true);
    // The section's own connections to specifyFlightSpeedChanged run before this test's.
    QCOMPARE(order, QStringList({"settings", "speed", "specify", "dirty", "1"}));
}

// The moc include after this is needed because the Q_OBJECT class is defined in a .cc file.
OBK_REGISTER_TEST(SpeedSectionTest);
#include "SpeedSectionTest.moc"
