#include "common/OBKTestMain.h"

#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <malloc.h>

#include <memory>

// Named rather than anonymous: the unity build shares one translation unit between files.
namespace WideAreaPlan {
const QGeoCoordinate kLaunch(46.5, 7.25, 610.0);

std::unique_ptr<PlanMasterController> planView()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// Bytes the heap has handed out and not taken back.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A plan of `items` waypoints 25 m apart, each the program's own saved waypoint moved.
bool writePlan(const QString &path, int items)
{
    auto plan = planView();
    plan->missionController()->setHomePosition(kLaunch);
    plan->missionController()->insertSimpleMissionItem(kLaunch.atDistanceAndAzimuth(40, 10), -1);
    if (!plan->saveToFile(path)) {
        return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject mission = json.value("mission").toObject();
    const QJsonObject waypoint = mission.value("items").toArray().at(0).toObject();
    QJsonArray array;
    for (int i = 0; i < items; ++i) {
        const QGeoCoordinate at = kLaunch.atDistanceAndAzimuth(25.0 * (i % 50), 90).atDistanceAndAzimuth(25.0 * (i / 50), 0);
        QJsonObject item = waypoint;
        QJsonArray params = item.value("params").toArray();
        params[4] = at.latitude();
        params[5] = at.longitude();
        item["params"] = params;
        item["doJumpId"] = i + 1;
        array.append(item);
    }
    mission["items"] = array;
    json["mission"] = mission;
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(QJsonDocument(json).toJson()) > 0;
}
} // namespace WideAreaPlan

// Plans of thousands of items, as mapping flights make them.
class WideAreaPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heapPerItem();
    void loadedItemsTellTheirLegs_data();
    void loadedItemsTellTheirLegs();
};

void WideAreaPlanTest::initTestCase()
{
    SettingsManager::instance()->init();
}

// What an opened plan keeps of the heap for each simple waypoint, with the work the load queued
// done: a mapping flight's plan of 10,000 items must open in under 100 MB.
void WideAreaPlanTest::heapPerItem()
{
    constexpr int kItems = 2000;
    QTemporaryDir dir;
    const QString warmUp = dir.filePath("warm-up.plan");
    const QString big = dir.filePath("big.plan");
    QVERIFY(WideAreaPlan::writePlan(warmUp, 3));
    QVERIFY(WideAreaPlan::writePlan(big, kItems));

    auto plan = WideAreaPlan::planView();
    // The one-time costs (command metadata, the first item's set-up) go with a small plan first.
    plan->loadFromFile(warmUp);
    QCoreApplication::sendPostedEvents();
    const size_t before = WideAreaPlan::heapInUse();
    plan->loadFromFile(big);
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::sendPostedEvents();
    }
    const size_t after = WideAreaPlan::heapInUse();
    QCOMPARE(plan->missionController()->visualItems()->count(), kItems + 1);
    const double perItem = double(after - before) / kItems;
    qInfo("heap kept per item: %.0f bytes", perItem);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checkers keep their own heap beside glibc's: the bound is the normal build's to check.
    Q_UNUSED(perItem)
#else
    QVERIFY2(perItem < 9 * 1024, qPrintable(QStringLiteral("%1 bytes an item").arg(perItem, 0, 'f', 0)));
#endif
}

// The items of an opened plan follow nothing of their own: each tells its legs and its plan of an
// edit where it makes it. The legs on both sides of the middle waypoint of three, after an edit.
void WideAreaPlanTest::loadedItemsTellTheirLegs_data()
{
    QTest::addColumn<int>("edit");
    QTest::newRow("moved") << 0;
    QTest::newRow("home raised") << 1;
    QTest::newRow("altitude edited") << 2;
    QTest::newRow("altitude made absolute") << 3;
    QTest::newRow("raw altitude set") << 4;
}

void WideAreaPlanTest::loadedItemsTellTheirLegs()
{
    QFETCH(int, edit);
    QTemporaryDir dir;
    const QString path = dir.filePath("three.plan");
    QVERIFY(WideAreaPlan::writePlan(path, 3));
    auto plan = WideAreaPlan::planView();
    plan->loadFromFile(path);
    QCoreApplication::sendPostedEvents();
    MissionController *mission = plan->missionController();
    QmlObjectListModel *items = mission->visualItems();
    QCOMPARE(items->count(), 4);
    auto *first = items->value<VisualMissionItem *>(1);
    auto *middle = items->value<SimpleMissionItem *>(2);
    auto *last = items->value<VisualMissionItem *>(3);
    FlightPathSegment *in = mission->segmentFor(first, middle);
    FlightPathSegment *out = mission->segmentFor(middle, last);
    QVERIFY(in && out);
    QCOMPARE(middle->altitudeFrame(), int(MissionController::AltitudeFrameRelative));
    const double altitude = middle->altitude()->rawValue().toDouble();

    QGeoCoordinate place = middle->coordinate();
    double amsl = altitude + WideAreaPlan::kLaunch.altitude();
    switch (edit) {
    case 0:
        place = place.atDistanceAndAzimuth(70, 200);
        middle->setCoordinate(place);
        break;
    case 1: {
        QGeoCoordinate home = mission->plannedHomePosition();
        home.setAltitude(WideAreaPlan::kLaunch.altitude() + 35);
        mission->setHomePosition(home);
        amsl += 35;
        break;
    }
    case 2:
        middle->altitude()->setRawValue(altitude + 12);
        amsl += 12;
        break;
    case 3:
        middle->setAltitudeFrame(MissionController::AltitudeFrameAbsolute);
        amsl = altitude;
        break;
    case 4:
        middle->missionItem().setParam7(altitude + 21);
        amsl += 21;
        break;
    }
    QCOMPARE(in->coordinate2(), place);
    QCOMPARE(out->coordinate1(), place);
    QCOMPARE(in->coord2AMSLAlt(), amsl);
    QCOMPARE(out->coord1AMSLAlt(), amsl);
    QCOMPARE(middle->amslEntryAlt(), amsl);
}

OBK_REGISTER_TEST(WideAreaPlanTest);
#include "WideAreaPlanTest.moc"
