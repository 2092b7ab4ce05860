#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/TerrainProfileMarkers.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
const QGeoCoordinate kHome(47.0, 8.0, 400.0);
}

// The height strip's markers: which are drawn, and which one a click there picks.
class TerrainProfileMarkersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SettingsManager::instance()->init();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    void drawnAndPicked_data();
    void drawnAndPicked();
};

void TerrainProfileMarkersTest::drawnAndPicked_data()
{
    // Waypoints at metres east of home on a plot of 0-400 m at about a pixel a metre, the current
    // item, for each waypoint the number of the marker on top at its place (-1: none there), and
    // how many markers are drawn and how many of them with their numbers (the others, which a
    // drawn marker would overlap, as dots).
    QTest::addColumn<QList<double>>("east");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("onTop");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<int>("labelled");
    QTest::newRow("apart") << QList<double>{100, 200, 300} << 0 << QList<int>{1, 2, 3} << 3 << 3;
    QTest::newRow("one on another") << QList<double>{100, 100, 300} << 0 << QList<int>{2, 2, 3} << 2 << 2;
    QTest::newRow("current above the later one") << QList<double>{100, 100, 300} << 1 << QList<int>{1, 1, 3} << 3 << 2;
    QTest::newRow("past the plot's end") << QList<double>{120, 250, 900} << 3 << QList<int>{1, 2, -1} << 2 << 2;
    QTest::newRow("crowded") << QList<double>{100, 110, 300, 318} << 0 << QList<int>{1, 2, 3, 4} << 4 << 2;
}

void TerrainProfileMarkersTest::drawnAndPicked()
{
    QFETCH(QList<double>, east);
    QFETCH(int, current);
    QFETCH(QList<int>, onTop);
    QFETCH(int, drawn);
    QFETCH(int, labelled);
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    for (const double metres : east) {
        (void) mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(metres, 90), -1);
    }
    QmlObjectListModel *items = mission->visualItems();
    QTRY_VERIFY(items->value<VisualMissionItem *>(items->count() - 1)->distanceFromStart() > 0);
    mission->setCurrentPlanViewSeqNum(current, true);

    QQuickWindow window;
    window.resize(500, 200);
    TerrainProfileMarkers markers(window.contentItem());
    markers.setMarkerSize(16);
    markers.setSize(QSizeF(400 + 2 * markers.margin(), 100 + 2 * markers.margin()));
    markers.setXMin(0);
    markers.setXMax(400);
    markers.setYMin(kHome.altitude());
    markers.setYMax(kHome.altitude() + 200);
    markers.setMissionController(mission);
    window.show();
    QVERIFY(OBKTest::waitForFrameSwap(&window, 10000));

    QList<int> seen;
    for (int i = 0; i < east.size(); ++i) {
        const QPointF place = markers.placeOf(i + 1);
        QVERIFY(!qIsNaN(place.x()) && !qIsNaN(place.y()));
        seen.append(markers.sequenceNumberAt(place));
    }
    QCOMPARE(seen, onTop);
    QCOMPARE(markers.drawnCount(), drawn);
    QCOMPARE(markers.labelledCount(), labelled);

    // Held, the markers keep their places while the plan changes; let go, they follow it.
    auto *second = items->value<VisualMissionItem *>(2);
    const double distance = second->distanceFromStart();
    const QPointF before = markers.placeOf(2);
    markers.setHeld(true);
    second->setCoordinate(kHome.atDistanceAndAzimuth(east.at(1) + 60, 90));
    QTRY_VERIFY(std::abs(second->distanceFromStart() - distance) > 40);
    markers.refresh();
    QVERIFY(OBKTest::waitForFrameSwap(&window, 10000));
    QCOMPARE(markers.placeOf(2), before);
    markers.setHeld(false);
    QTRY_VERIFY(std::abs(markers.placeOf(2).x() - before.x()) > 40);
}

OBK_REGISTER_TEST(TerrainProfileMarkersTest);
#include "TerrainProfileMarkersTest.moc"
