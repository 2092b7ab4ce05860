/*
 * Checks how a takeoff item and the launch position, which is kept in the mission's settings item,
 * move together or apart. Each test builds a plan, then the settings item, then the takeoff item
 * with pointers to both, and that order matters because the locals are destroyed in reverse. A
 * launch is then clicked, taken from a vehicle's home or set before a load, and the test compares
 * the takeoff point with the coordinate in the settings item. A manual clock installed around each
 * test row keeps timed work from running by itself.
 */
#include "common/OBKTestMain.h"
#include "Vehicle/PeerVehicleFixture.h"

#include "FactSystem/Fact.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SpeedSection.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace TakeoffMissionItemTestData {
// Where the user clicks the launch.
const QGeoCoordinate kLaunchClick(47.3, 8.55);
} // namespace TakeoffMissionItemTestData

using namespace TakeoffMissionItemTestData;

// A new takeoff item and the launch (the planned home of the mission's settings item): the
// wizard for an unknown home, where the takeoff point goes for each kind of vehicle once the
// launch is clicked, and a known vehicle home taken as launch.
class TakeoffMissionItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void multirotorWizard();
    void placement_data();
    void placement();
    void knownVehicleHome();
    void launchCoupling();
    void loadDerivesSameLocation_data();
    void loadDerivesSameLocation();

private:
    // Declared before the scope that points to it, so that it is also destroyed after it.
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _clockScope;
};

void TakeoffMissionItemTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void TakeoffMissionItemTest::init()
{
    // Terrain queries wait on this clock and never run: placement needs no terrain.
    _clock = std::make_unique<OBKManualClock>();
    _clockScope = std::make_unique<OBKClockScope>(_clock.get());
}

void TakeoffMissionItemTest::cleanup()
{
    // The scope goes first, because it was given a raw pointer to the clock.
    _clockScope.reset();
    _clock.reset();
}

void TakeoffMissionItemTest::multirotorWizard()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem settings(&plan, false);
    TakeoffMissionItem takeoff(MAV_CMD_NAV_TAKEOFF, &plan, false, &settings, false);

    QVERIFY(takeoff.isTakeoffItem());
    QVERIFY(takeoff.wizardMode());
    QCOMPARE(takeoff.readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
    QVERIFY(takeoff.launchTakeoffAtSameLocation());
    // Without a launch neither position is known yet, which is why the item is in wizard mode and
    // not ready to be saved.
    QVERIFY(!takeoff.coordinate().isValid());
    QVERIFY(!takeoff.launchCoordinate().isValid());
    QCOMPARE(takeoff.altitudeFrame(), MissionController::AltitudeFrameRelative);
    QVERIFY(!takeoff.dirty());

    QSignalSpy launchMoved(&takeoff, &TakeoffMissionItem::launchCoordinateChanged);
    // One click sets both places: the settings item gets the launch, and the takeoff point follows
    // because the two share a location.
    takeoff.updateLaunchCoordinate(kLaunchClick);
    QCOMPARE(launchMoved.count(), 1);
    QCOMPARE(settings.coordinate(), kLaunchClick);
    QCOMPARE(takeoff.coordinate(), kLaunchClick);

    // Launch and takeoff stay one place: moving the takeoff moves the planned home.
    const QGeoCoordinate moved = kLaunchClick.atDistanceAndAzimuth(40, 90);
    takeoff.setCoordinate(moved);
    QCOMPARE(settings.coordinate(), moved);
}

void TakeoffMissionItemTest::placement_data()
{
    // Type and command are stored as int, since the rows mix values of different enums and the
    // test passes them on as int.
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("altitudeFrame");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("distance");

    // A fixed wing climbs out at 30 degrees: 50 / tan 30.
    QTest::newRow("fixed wing, relative 50") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_TAKEOFF)
                                             << MissionController::AltitudeFrameRelative << 50.0 << 86.6025;
    // In the absolute frame the altitude counts from sea level, so the number is not a climb above
    // the launch and the relative rule is not simply applied to it.
    QTest::newRow("fixed wing, absolute 400") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_TAKEOFF)
                                              << MissionController::AltitudeFrameAbsolute << 400.0 << 600.0;
    // Nothing to climb to: the transition distance setting.
    QTest::newRow("fixed wing, relative 0") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_TAKEOFF)
                                            << MissionController::AltitudeFrameRelative << 0.0 << 300.0;
    // Both VTOL rows expect the same 300 m as the fixed wing with nothing to climb: neither
    // altitude nor frame changes the distance.
    QTest::newRow("VTOL, relative 50") << int(MAV_TYPE_VTOL_TILTROTOR) << int(MAV_CMD_NAV_VTOL_TAKEOFF)
                                       << MissionController::AltitudeFrameRelative << 50.0 << 300.0;
    QTest::newRow("VTOL, absolute 400") << int(MAV_TYPE_VTOL_TILTROTOR) << int(MAV_CMD_NAV_VTOL_TAKEOFF)
                                        << MissionController::AltitudeFrameAbsolute << 400.0 << 300.0;
}

void TakeoffMissionItemTest::placement()
{
    QFETCH(int, vehicleType);
    QFETCH(int, command);
    QFETCH(int, altitudeFrame);
    QFETCH(double, altitude);
    QFETCH(double, distance);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, vehicleType);
    MissionSettingsItem settings(&plan, false);
    TakeoffMissionItem takeoff(command, &plan, false, &settings, false);
    QCOMPARE(takeoff.command(), command);
    QVERIFY(takeoff.wizardMode());
    // For these vehicles the takeoff point lies away from the launch from the start, unlike the
    // quadrotor in multirotorWizard().
    QVERIFY(!takeoff.launchTakeoffAtSameLocation());

    // Frame and altitude have to be set before the launch is clicked, because the click places the
    // takeoff point and the distance depends on them.
    takeoff.setAltitudeFrame(altitudeFrame);
    takeoff.altitude()->setRawValue(altitude);
    takeoff.updateLaunchCoordinate(kLaunchClick);

    QCOMPARE(settings.coordinate(), kLaunchClick);
    const QGeoCoordinate point = takeoff.coordinate();
    QVERIFY(point.isValid());
    // The tolerance of 0.1 m covers the rounding of the expected values: 50 / 0.57735 is 86.6025
    // only to four decimals.
    QVERIFY2(qAbs(kLaunchClick.distanceTo(point) - distance) < 0.1, qPrintable(QString::number(kLaunchClick.distanceTo(point))));
    // Azimuth 0 means that the takeoff point is placed due north of the launch.
    QVERIFY2(qAbs(kLaunchClick.azimuthTo(point)) < 0.01, qPrintable(QString::number(kLaunchClick.azimuthTo(point))));

    // Apart, a move of the takeoff point leaves the launch where it is.
    takeoff.setCoordinate(point.atDistanceAndAzimuth(50, 90));
    QCOMPARE(settings.coordinate(), kLaunchClick);
}

void TakeoffMissionItemTest::knownVehicleHome()
{
    PeerVehicleFixture fixture;
    QString error;
    QVERIFY2(fixture.start({}, &error), qPrintable(error));
    const QGeoCoordinate home(47.2, 8.6, 488.0);
    // HOME_POSITION carries degrees times 1e7 and millimetres, so 47.2 is sent as 472000000 and
    // 488 m as 488000. Rounding matters here, since a cast would cut a product that falls just
    // below the whole number.
    fixture.peer().command({{"do", "send"},
                            {"name", "HOME_POSITION"},
                            {"fields", QJsonObject{{"latitude", qRound(home.latitude() * 1e7)},
                                                   {"longitude", qRound(home.longitude() * 1e7)},
                                                   {"altitude", qRound(home.altitude() * 1000)}}}});
    // The message has to be delivered before the home can be read from the vehicle.
    QVERIFY(fixture.flushFromPeer());
    QCOMPARE(fixture.vehicle()->homePosition(), home);
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    manager->setActiveVehicle(fixture.vehicle());
    // Changing the active vehicle takes effect in delayed phases, so the clock has to move on
    // before the manager reports the new one.
    fixture.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QCOMPARE(manager->activeVehicle(), fixture.vehicle());

    {
        // The block ends the life of the plan and its items before the active vehicle is taken
        // away below.
        PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        MissionSettingsItem settings(&plan, false);
        TakeoffMissionItem takeoff(MAV_CMD_NAV_TAKEOFF, &plan, false, &settings, false);

        // A known home answers the question the wizard would ask, so the item is ready to be saved
        // without a click.
        QVERIFY(!takeoff.wizardMode());
        QCOMPARE(takeoff.readyForSaveState(), VisualMissionItem::ReadyForSave);
        QCOMPARE(settings.coordinate(), home);
        QCOMPARE(takeoff.launchCoordinate(), home);
        // The takeoff point takes over only latitude and longitude. QGeoCoordinate also compares
        // altitude, so the expected value is built without the 488 m that the launch keeps.
        QCOMPARE(takeoff.coordinate(), QGeoCoordinate(home.latitude(), home.longitude()));
        QVERIFY(takeoff.launchTakeoffAtSameLocation());
    }

    // The manager is a singleton that outlives the fixture, so it has to let go of the vehicle
    // first, and again only the advanced clock completes the change.
    manager->setActiveVehicle(nullptr);
    fixture.advance(MultiVehicleManager::kPhaseDelayMsecs);
}

void TakeoffMissionItemTest::launchCoupling()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem settings(&plan, false);
    TakeoffMissionItem takeoff(MAV_CMD_NAV_TAKEOFF, &plan, false, &settings, false);
    // Puts launch and takeoff at the same point; the dirty flag is then cleared so that the switch
    // below is what sets it.
    takeoff.updateLaunchCoordinate(kLaunchClick);
    takeoff.setDirty(false);

    QSignalSpy sameChanged(&takeoff, &TakeoffMissionItem::launchTakeoffAtSameLocationChanged);
    takeoff.updateLaunchTakeoffAtSameLocation(false);
    QCOMPARE(sameChanged.count(), 1);
    QVERIFY(takeoff.dirty());
    const QGeoCoordinate apart = kLaunchClick.atDistanceAndAzimuth(40, 90);
    takeoff.setCoordinate(apart);
    // The takeoff is now 40 m to the east, and the launch has not followed.
    QCOMPARE(settings.coordinate(), kLaunchClick);

    // Switched back on, the launch joins the takeoff point.
    takeoff.setDirty(false);
    takeoff.updateLaunchTakeoffAtSameLocation(true);
    QCOMPARE(sameChanged.count(), 2);
    // The takeoff point wins when the two are joined: the planned home moves 40 m east, not the
    // takeoff back to the click.
    QCOMPARE(settings.coordinate(), apart);
    QVERIFY(takeoff.dirty());

    // The takeoff's sections say nothing for the mission: the flight starts at its takeoff.
    takeoff.speedSection()->setSpecifyFlightSpeed(true);
    takeoff.cameraSection()->setSpecifyGimbal(true);
    QVERIFY(std::isnan(takeoff.specifiedFlightSpeed()));
    QVERIFY(std::isnan(takeoff.specifiedGimbalYaw()));
    QVERIFY(std::isnan(takeoff.specifiedGimbalPitch()));
}

void TakeoffMissionItemTest::loadDerivesSameLocation_data()
{
    // Distance north of the planned home at which the loaded takeoff lies.
    QTest::addColumn<double>("apartMetres");
    QTest::addColumn<bool>("sameLocation");

    QTest::newRow("at the planned home") << 0.0 << true;
    QTest::newRow("apart from the planned home") << 25.0 << false;
}

void TakeoffMissionItemTest::loadDerivesSameLocation()
{
    QFETCH(double, apartMetres);
    QFETCH(bool, sameLocation);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem settings(&plan, false);
    // The home has to be known before the load: the JSON holds no flag for a shared location, so
    // the answer can only come from comparing the two positions.
    settings.setCoordinate(kLaunchClick);
    TakeoffMissionItem takeoff(&plan, false, &settings, true);
    // For 0 m the click itself is used and not a computed point, so that rounding in the geodesic
    // formula cannot make the positions differ.
    const QGeoCoordinate at = apartMetres > 0 ? kLaunchClick.atDistanceAndAzimuth(apartMetres, 0) : kLaunchClick;
    // In the list of seven parameters the fifth and sixth are latitude and longitude and the last
    // is the altitude, here 20 m above home.
    const QJsonObject json{{"type", "SimpleItem"},
                           {"command", int(MAV_CMD_NAV_TAKEOFF)},
                           {"frame", int(MAV_FRAME_GLOBAL_RELATIVE_ALT)},
                           {"autoContinue", true},
                           {"doJumpId", 1},
                           {"params", QJsonArray{0, 0, 0, 0, at.latitude(), at.longitude(), 20}}};
    QString error;
    QVERIFY2(takeoff.load(json, 1, error), qPrintable(error));
    QCOMPARE(takeoff.launchTakeoffAtSameLocation(), sameLocation);
    QVERIFY(!takeoff.wizardMode());
    // Loading must not move the planned home, even when the takeoff lies 25 m away from it.
    QCOMPARE(settings.coordinate(), kLaunchClick);
}

OBK_REGISTER_TEST(TakeoffMissionItemTest);
#include "TakeoffMissionItemTest.moc"
