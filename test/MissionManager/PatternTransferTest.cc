/*
 * Uploads a plan of one survey and one landing pattern to a scripted vehicle, compares the stored
 * items with the patterns' own expansion, then loads the plan back and compares the landing
 * pattern it finds with the one sent. The test function runs once for each data row, fixed-wing
 * and VTOL; the row gives the vehicle type for the plan controller and the last command expected
 * on the vehicle. The active vehicle is cleared after each row, so the next one starts without it.
 */
#include "PlanTransferPeer.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Patterns sent to the scripted vehicle as the items they expand into, and a landing sequence
// fetched back folded into one landing pattern again.
class PatternTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void uploadAndDownload_data();
    void uploadAndDownload();
};

void PatternTransferTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void PatternTransferTest::cleanup()
{
    // QtTest calls this after each row, also after one cut short by a failed QVERIFY, which
    // returns from the test function.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
}

void PatternTransferTest::uploadAndDownload_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("landCommand");
    QTest::newRow("fixed-wing landing") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_LAND);
    QTest::newRow("VTOL landing") << int(MAV_TYPE_VTOL_TILTROTOR) << int(MAV_CMD_NAV_VTOL_LAND);
}

void PatternTransferTest::uploadAndDownload()
{
    QFETCH(int, vehicleType);
    QFETCH(int, landCommand);

    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    MultiVehicleManager::instance()->setActiveVehicle(fixture.vehicle());
    fixture.advance(1000);
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, vehicleType);
    plan->setFlyView(false);
    plan->start();
    MissionController *missions = plan->missionController();

    const QGeoCoordinate center(47.4, 8.5);
    auto *survey = qobject_cast<SurveyComplexItem *>(
        missions->insertComplexMissionItem(QString::fromLatin1(SurveyComplexItem::name), center, -1));
    QVERIFY(survey);
    survey->cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(20.0);
    survey->turnAroundDistance()->setRawValue(0);
    // Bearings 315, 45, 135 and 225 at 40 m are the corners of a square with sides of about 56.6
    // m. The landing point, 800 m to the north, lies well outside it.
    survey->surveyAreaPolygon()->setPath({center.atDistanceAndAzimuth(40, 315), center.atDistanceAndAzimuth(40, 45),
                                          center.atDistanceAndAzimuth(40, 135), center.atDistanceAndAzimuth(40, 225)});
    const QGeoCoordinate landing = center.atDistanceAndAzimuth(800, 0);
    auto *pattern = qobject_cast<LandingComplexItem *>(missions->insertLandItem(landing, -1));
    QVERIFY(pattern);
    pattern->useDoChangeSpeed()->setRawValue(true);

    QObject parent;
    // The expected items come from the same objects that are sent below, so the settings above
    // have to be made before this expansion.
    QList<MissionItem *> golden;
    survey->appendMissionItems(golden, &parent);
    pattern->appendMissionItems(golden, &parent);

    plan->sendToVehicle();
    const QJsonArray stored = PlanTransferPeer::stored(fixture, 0);
    // The home item goes first.
    QCOMPARE(stored.size(), golden.size() + 1);
    for (qsizetype i = 0; i < golden.size(); i++) {
        // Stored item 0 is the home, so expected item i is at i + 1; the size comparison above
        // keeps that index in range.
        const QJsonObject item = stored.at(i + 1).toObject();
        QCOMPARE(item.value("command").toInt(), golden.at(i)->command());
        QCOMPARE(item.value("frame").toInt(), golden.at(i)->frame());
    }
    QCOMPARE(stored.last().toObject().value("command").toInt(), landCommand);

    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return !plan->syncInProgress(); }, 30000));
    // The spy exists before the load is requested, so a signal sent during the call itself is
    // counted too.
    QSignalSpy newItems(missions, &MissionController::newItemsFromVehicle);
    plan->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return newItems.count() == 1; }, 30000));
    QmlObjectListModel *items = missions->visualItems();
    QList<LandingComplexItem *> landings;
    for (int i = 0; i < items->count(); i++) {
        if (auto *found = qobject_cast<LandingComplexItem *>(items->get(i))) {
            landings.append(found);
        }
    }
    // A landing sequence left as separate simple items would give 0 here.
    QCOMPARE(landings.size(), 1);
    LandingComplexItem *back = landings.first();
    // For the fixed-wing row the cast has to give null, for the VTOL row a pointer.
    QCOMPARE(bool(qobject_cast<VTOLLandingComplexItem *>(back)), vehicleType != MAV_TYPE_FIXED_WING);
    // Compared as distances below 5 cm instead of for equality, which leaves room for coordinates
    // rounded on the way.
    QVERIFY(back->landingCoordinate().distanceTo(pattern->landingCoordinate()) < 0.05);
    QVERIFY(back->finalApproachCoordinate().distanceTo(pattern->finalApproachCoordinate()) < 0.05);
    QCOMPARE(back->useDoChangeSpeed()->rawValue().toBool(), true);
    QCOMPARE(back->loiterClockwise()->rawValue().toBool(), pattern->loiterClockwise()->rawValue().toBool());
    QCOMPARE(back->stopTakingPhotos()->rawValue().toBool(), pattern->stopTakingPhotos()->rawValue().toBool());
}

OBK_REGISTER_TEST(PatternTransferTest);
#include "PatternTransferTest.moc"
