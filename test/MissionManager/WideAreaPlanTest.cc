#include "common/OBKTestMain.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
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

OBK_REGISTER_TEST(WideAreaPlanTest);
#include "WideAreaPlanTest.moc"
