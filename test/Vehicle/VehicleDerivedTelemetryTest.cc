/*
 * Starts a scripted vehicle for a test, gives the vehicle object inputs such as a position, a
 * home, a ground-station fix, a MISSION_CURRENT frame or a manager's signal, and reads back the
 * facts, messages and pictures that result. The fixture is configured before startPeer();
 * vehicle() and fact() are for use once that has succeeded. A frame sent by the peer is followed
 * by a flush, so the checks run after the vehicle has taken it. The ground station's position
 * lives in a singleton shared by the tests, so it is cleared before and after each of them.
 */
#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MAVLink/ImageProtocolManager.h"
#include "OBKApplication.h"
#include "QmlControls/OBKImageProvider.h"
#include "PositionManager/OBKPositionManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/ParameterManager.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/RallyPointManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleDerivedTelemetry.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// The values the vehicle derives from its position, home, the ground station and its mission,
// with the mission's current item and the plan upload going through the scripted vehicle over
// UDP; the plan managers' errors and first loads; the load progress.
class VehicleDerivedTelemetryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void homeDistanceAndHeadings_data();
    void homeDistanceAndHeadings();
    void groundStationDistanceAndHeading();
    void missionItemIndexCountsHome_data();
    void missionItemIndexCountsHome();
    void headingToNextWaypoint_data();
    void headingToNextWaypoint();
    void transferErrorsShown_data();
    void transferErrorsShown();
    void initialPlanRequestCompletesOnce();
    void parameterProgressWaitsForConnectSequence();
    void picturesKeptUnderTheirVehiclesId();

private:
    // The autopilot goes both into the peer's own configuration and into the fixture's start, so
    // the two sides agree on it.
    bool startPeer(MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_PX4);
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    // Read as a double because a value that cannot be derived is NaN, which the tests look for
    // with std::isnan.
    double fact(const QString &name) const { return vehicle()->getFact(name)->rawValue().toDouble(); }
    // Makes the peer report seq as its current mission item and returns once that frame has been
    // flushed through to the vehicle.
    bool missionCurrent(int seq);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

const QGeoCoordinate kHome(47.3977419, 8.5455938, 488);

// An azimuth of 0, which may come out just below 360.
bool northward(double azimuth)
{
    // The distance to north from either side: 359.995 gives min(359.995, 0.005) = 0.005 and
    // passes. NaN fails the comparison, so a missing heading never counts as northward.
    return qMin(azimuth, 360.0 - azimuth) < 0.01;
}

} // namespace

void VehicleDerivedTelemetryTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
    // An invalid coordinate means no ground-station fix. One left over in the singleton would give
    // distanceToGCS a value before a test has set any.
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate());
}

void VehicleDerivedTelemetryTest::cleanup()
{
    // The fixture goes first, while the recorder still exists for whatever is reported during its
    // teardown.
    _fixture.reset();
    _messages.reset();
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate());
}

bool VehicleDerivedTelemetryTest::startPeer(MAV_AUTOPILOT autopilot)
{
    QString error;
    if (!_fixture->start({{"autopilot", int(autopilot)}}, &error, false, autopilot)) {
        // The reason is logged here because the callers only see false in their QVERIFY.
        qWarning() << error;
        return false;
    }
    return true;
}

bool VehicleDerivedTelemetryTest::missionCurrent(int seq)
{
    _fixture->peer().command({{"do", "send"}, {"name", "MISSION_CURRENT"}, {"fields", QJsonObject{{"seq", seq}}}});
    return _fixture->flushFromPeer();
}

void VehicleDerivedTelemetryTest::homeDistanceAndHeadings_data()
{
    QTest::addColumn<double>("metres"); // east of home; NaN: no home
    QTest::addColumn<bool>("headings");

    // The distance is still expected at 0.5 m; only the two headings are missing so close to home.
    QTest::newRow("0.5 m: no headings") << 0.5 << false;
    QTest::newRow("2 m: opposite headings") << 2.0 << true;
    QTest::newRow("1 km") << 1000.0 << true;
    QTest::newRow("no home") << qQNaN() << false;
}

void VehicleDerivedTelemetryTest::homeDistanceAndHeadings()
{
    QFETCH(double, metres);
    QFETCH(bool, headings);
    QVERIFY(startPeer());

    // NaN compares unequal even to itself, so the "no home" row can only be told by isnan.
    const bool haveHome = !std::isnan(metres);
    if (haveHome) {
        vehicle()->_setHomePosition(kHome);
    }
    // Without a home the vehicle is still given a position, 10 m east of kHome, so a NaN distance
    // comes from the missing home and not from a missing position.
    vehicle()->_setCoordinate(kHome.atDistanceAndAzimuth(haveHome ? metres : 10, 90));

    if (haveHome) {
        QVERIFY(qAbs(fact("distanceToHome") - metres) < 1e-6);
    } else {
        QVERIFY(std::isnan(fact("distanceToHome")));
    }
    // Both headings must be present or absent together, as the row says.
    QCOMPARE(!std::isnan(fact("headingToHome")), headings);
    QCOMPARE(!std::isnan(fact("headingFromHome")), headings);
    if (headings) {
        QVERIFY(qAbs(fact("headingFromHome") - 90.0) < 0.01);
        // Meridians converge, so the great-circle bearing back from 1 km east is about 270.0098 at
        // this latitude, just inside the tolerance. A row much farther out would need a wider one.
        QVERIFY(qAbs(fact("headingToHome") - 270.0) < 0.01);
    }
}

void VehicleDerivedTelemetryTest::groundStationDistanceAndHeading()
{
    QVERIFY(startPeer());
    const QGeoCoordinate position = kHome.atDistanceAndAzimuth(250, 0);
    vehicle()->_setCoordinate(position);
    // A vehicle position alone gives no distance: the other end, the ground station, is still
    // unknown.
    QVERIFY(std::isnan(fact("distanceToGCS")));
    QVERIFY(std::isnan(fact("headingFromGCS")));

    // A fix of the ground station's own updates the values.
    OBKPositionManager::instance()->setGcsPosition(kHome);
    // The vehicle has not moved since, so the new value can only come from the ground station's
    // change. The vehicle lies 250 m due north of kHome, hence the bearing of about 0.
    QVERIFY(qAbs(fact("distanceToGCS") - 250.0) < 0.01);
    QVERIFY(northward(fact("headingFromGCS")));

    // Losing it again leaves no stale distance behind.
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate());
    QVERIFY(std::isnan(fact("distanceToGCS")));
}

void VehicleDerivedTelemetryTest::missionItemIndexCountsHome_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("shown");

    // The same sequence number, 3, is shown as 3 + 1 = 4 for PX4 and as 3 for ArduPilot.
    QTest::newRow("PX4 counts home in") << int(MAV_AUTOPILOT_PX4) << 4;
    QTest::newRow("ArduPilot has home as item 0") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 3;
}

void VehicleDerivedTelemetryTest::missionItemIndexCountsHome()
{
    QFETCH(int, autopilot);
    QFETCH(int, shown);
    QVERIFY(startPeer(MAV_AUTOPILOT(autopilot)));

    QVERIFY(missionCurrent(3));
    // The manager keeps the number as it came over the wire for both autopilots; only the fact is
    // shifted.
    QCOMPARE(vehicle()->missionManager()->currentIndex(), 3);
    QCOMPARE(int(fact("missionItemIndex")), shown);
}

void VehicleDerivedTelemetryTest::headingToNextWaypoint_data()
{
    QTest::addColumn<double>("latitude"); // of the current item
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("heading");

    const QGeoCoordinate north = kHome.atDistanceAndAzimuth(100, 0);
    const QGeoCoordinate near = kHome.atDistanceAndAzimuth(4, 0);
    QTest::newRow("100 m north") << north.latitude() << north.longitude() << 1 << true;
    // The latitude is a good one here, so a zero longitude alone is enough to make the item count
    // as having no position.
    QTest::newRow("longitude 0: no position") << north.latitude() << 0.0 << 1 << false;
    QTest::newRow("within 5 m") << near.latitude() << near.longitude() << 1 << false;
    // The uploaded mission has two items, takeoff at index 0 and waypoint at index 1, so 2 is the
    // first index with no item behind it.
    QTest::newRow("index past the end") << north.latitude() << north.longitude() << 2 << false;
}

void VehicleDerivedTelemetryTest::headingToNextWaypoint()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, current);
    QFETCH(bool, heading);
    QVERIFY(startPeer());
    vehicle()->_setCoordinate(kHome);

    // The mission arrives as a plan file uploaded through the vehicle.
    const QJsonObject takeoff{{"type", "SimpleItem"}, {"autoContinue", true}, {"command", 22}, {"frame", 3},
                              {"params", QJsonArray{0, 0, 0, QJsonValue(), 0, 0, 20}}};
    // The row's position goes into the fifth and sixth parameters, followed by the altitude. As
    // the second item this is index 1, the one most rows make current.
    const QJsonObject waypoint{{"type", "SimpleItem"}, {"autoContinue", true}, {"command", 16}, {"frame", 3},
                               {"params", QJsonArray{0, 0, 0, QJsonValue(), latitude, longitude, 30}}};
    const QJsonObject mission{{"version", 2}, {"firmwareType", 12}, {"vehicleType", 2},
                              {"plannedHomePosition", QJsonArray{kHome.latitude(), kHome.longitude(), 0}},
                              {"items", QJsonArray{takeoff, waypoint}}};
    // The fence and rally sections are there but empty, so the plan has only mission items to
    // offer.
    const QJsonObject plan{{"fileType", "Plan"}, {"version", 1}, {"groundStation", "Orbisk"}, {"mission", mission},
                           {"geoFence", QJsonObject{{"version", 2}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}}},
                           {"rallyPoints", QJsonObject{{"version", 2}, {"points", QJsonArray()}}}};
    // Removes its directory when the test function ends, so it has to stay in scope while the plan
    // is read.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("mission.plan")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(plan).toJson());
    // Closing writes out what is still buffered; sendPlan() opens the file by name and must find
    // all of it.
    file.close();
    // Set up before the upload starts, so that its completion cannot be missed.
    QSignalSpy sent(vehicle()->missionManager(), &MissionManager::sendComplete);
    vehicle()->sendPlan(file.fileName());
    QVERIFY(sent.wait(10000));
    // The planned home is not among the items: only takeoff and waypoint are counted.
    QCOMPARE(vehicle()->missionManager()->missionItems().size(), 2);

    // Sent after the upload, so the index refers to the new list of items.
    QVERIFY(missionCurrent(current));
    QCOMPARE(!std::isnan(fact("headingToNextWP")), heading);
    if (heading) {
        QVERIFY(northward(fact("headingToNextWP")));
    }
}

void VehicleDerivedTelemetryTest::transferErrorsShown_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("shown");

    QTest::newRow("mission") << "mission" << "Mission transfer failed. Error: no answer";
    QTest::newRow("fence") << "fence" << "GeoFence transfer failed. Error: no answer";
    QTest::newRow("rally") << "rally" << "Rally Point transfer failed. Error: no answer";
}

void VehicleDerivedTelemetryTest::transferErrorsShown()
{
    QFETCH(QString, manager);
    QFETCH(QString, shown);
    QVERIFY(startPeer());

    const QString errorMsg = QStringLiteral("no answer");
    if (manager == "mission") {
        // Emitting the manager's signal directly stands in for a failed transfer, so the peer need
        // not be made to fail one.
        emit vehicle()->missionManager()->error(17, errorMsg);
    } else if (manager == "fence") {
        emit vehicle()->geoFenceManager()->error(17, errorMsg);
    } else {
        emit vehicle()->rallyPointManager()->error(17, errorMsg);
    }
    // The code is the manager's business, not the operator's.
    QCOMPARE(_messages->texts(), QStringList{shown});
}

void VehicleDerivedTelemetryTest::initialPlanRequestCompletesOnce()
{
    QVERIFY(startPeer());
    QSignalSpy spy(vehicle(), &Vehicle::initialPlanRequestCompleteChanged);

    // The fence alone does not complete the request; the rally points' load does. Their second
    // loadComplete must not announce it again, hence the count of 1 at the end.
    emit vehicle()->geoFenceManager()->loadComplete();
    QVERIFY(!vehicle()->initialPlanRequestComplete());
    emit vehicle()->rallyPointManager()->loadComplete();
    emit vehicle()->rallyPointManager()->loadComplete();
    QVERIFY(vehicle()->initialPlanRequestComplete());
    QCOMPARE(spy.count(), 1);
}

void VehicleDerivedTelemetryTest::parameterProgressWaitsForConnectSequence()
{
    // Has to be set before startPeer(), which is where the vehicle comes into being and connects.
    _fixture->setRunConnectSequence(true);
    QVERIFY(startPeer());
    QVERIFY(!vehicle()->initialConnectComplete());
    QSignalSpy progress(vehicle(), &Vehicle::loadProgressChanged);

    // While the sequence runs only its own progress counts.
    emit vehicle()->parameterManager()->loadProgressChanged(0.7f);
    QCOMPARE(progress.count(), 0);
    emit vehicle()->initialConnectStateMachine()->progressUpdate(0.25f);
    // 0.25 and 0.5 are exact in binary, so the float reported and the double read back compare
    // equal.
    QCOMPARE(vehicle()->loadProgress(), 0.25);

    // A QPointer turns null if the state machine is deleted, so the later check shows that it is
    // still there to emit its late report.
    const QPointer<InitialConnectStateMachine> sequence = vehicle()->initialConnectStateMachine();
    QVERIFY(sequence);
    sequence->stop();
    // Completion may only come from the event loop after stop(), so it is polled for. The
    // parameter manager's progress counts from then on.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle()->initialConnectComplete(), 10000);
    emit vehicle()->parameterManager()->loadProgressChanged(0.5f);
    QCOMPARE(vehicle()->loadProgress(), 0.5);
    // A late report of the ended sequence reads as nothing loading.
    QVERIFY(sequence);
    emit sequence->progressUpdate(0.9f);
    QCOMPARE(vehicle()->loadProgress(), 0.0);
}

void VehicleDerivedTelemetryTest::picturesKeptUnderTheirVehiclesId()
{
    OBKImageProvider provider;
    OBKApplication::storeVehicleImagesIn([&provider] { return &provider; });
    // Declared after the provider and so run before its destruction: the installed function holds
    // a reference to that local object and must not outlive it.
    const auto uninstall = qScopeGuard([] { VehicleDerivedTelemetry::setImageStore({}); });
    QSize size;
    // Taken before any picture is stored, so this is what the provider hands out for an id it
    // knows nothing about.
    const QImage placeholder = provider.requestImage(QStringLiteral("37/1"), &size, {});
    // The vehicle's id apart from its component's, so that neither stands in for the other.
    _fixture->setVehicleId(37);
    QVERIFY(startPeer());
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // One blue pixel in a corner makes the orientation visible. Flipped top to bottom it moves
    // from (0, 0) to (0, 1); an all-red picture would look the same either way up.
    picture.setPixel(0, 0, qRgb(0, 0, 255));

    emit vehicle()->imageProtocolManager()->imageReady(picture);

    // Kept upside down, as the image protocol's rows arrive.
    QCOMPARE(provider.requestImage(QStringLiteral("37/1"), &size, {}), picture.mirrored(false, true));
    // Still the placeholder, so the picture was not filed under 0 as well.
    QCOMPARE(provider.requestImage(QStringLiteral("0/1"), &size, {}), placeholder);
}

OBK_REGISTER_TEST(VehicleDerivedTelemetryTest);
#include "VehicleDerivedTelemetryTest.moc"
