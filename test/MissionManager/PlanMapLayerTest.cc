#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMapLayer.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/OBKMarkerItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "TableTerrainQuery.h"

#include "MAVLinkLib.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

class MissionController;
class OBKTiledMapItem;
// An edit of a plan (or of the view on it) that a layer follows.
using PlanEdit = std::function<void(MissionController *, OBKTiledMapItem *)>;
Q_DECLARE_METATYPE(PlanEdit)

// The layer that draws a long plan on the map: it places coordinates where the map does, draws
// what is in view, leaves the current item and items with more than a marker to their own
// visuals, takes clicks on its markers, its markers look as the item indicators do, and after
// any edit it draws what a layer made afresh on the plan draws.
class PlanMapLayerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placesAsTheMap_data();
    void placesAsTheMap();
    void ownVisualsAndCulling();
    void flownItemHasItsOwnVisual();
    void legsGoTheShortWay_data();
    void legsGoTheShortWay();
    void clickOnMarker();
    void markerLooksAsTheIndicator_data();
    void markerLooksAsTheIndicator();
    void editsDrawAsAFreshLayer_data();
    void editsDrawAsAFreshLayer();
    void drawnOnScreen();
    void crowdedMarkersAreDots_data();
    void crowdedMarkersAreDots();

private:
    QTemporaryDir _dir;
    struct Scene
    {
        std::unique_ptr<QQuickWindow> window;
        OBKTiledMapItem *map = nullptr;
        PlanMapLayer *layer = nullptr;
    };
    static Scene scene(const QGeoCoordinate &centre, qreal zoom);
    static void follow(PlanMapLayer *layer, MissionController *mission);
};

namespace {

const QGeoCoordinate kCentre(47.3977, 8.5456);

// The sequence numbers of the items the layer leaves to their own visuals.
QList<int> ownSequences(PlanMapLayer *layer)
{
    QList<int> sequences;
    for (int i = 0; i < layer->ownItems()->count(); ++i) {
        sequences.append(layer->ownItems()->value<VisualMissionItem *>(i)->sequenceNumber());
    }
    return sequences;
}

} // namespace

void PlanMapLayerTest::initTestCase()
{
    SettingsManager::instance()->init();
    // No tiles: a refused local port stands for the tile server.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"));
    SettingsManager::instance()->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
    SettingsManager::instance()->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Custom"));
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

PlanMapLayerTest::Scene PlanMapLayerTest::scene(const QGeoCoordinate &centre, qreal zoom)
{
    Scene s;
    s.window = std::make_unique<QQuickWindow>();
    s.window->resize(640, 480);
    s.map = new OBKTiledMapItem(s.window->contentItem());
    s.map->setSize(QSizeF(640, 480));
    s.map->setCenter(centre);
    s.map->setZoomLevel(zoom);
    // The custom provider's tiles (none: its port refuses), not a host on the network.
    for (QObject *type : s.map->supportedMapTypes()) {
        if (type->property("name").toString() == QLatin1String("CustomURL Custom")) {
            s.map->setActiveMapType(type);
        }
    }
    s.layer = new PlanMapLayer(s.map);
    s.layer->setSize(s.map->size());
    return s;
}

void PlanMapLayerTest::placesAsTheMap_data()
{
    QTest::addColumn<QGeoCoordinate>("centre");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<QGeoCoordinate>("point");
    QTest::newRow("near, level 17") << kCentre << 17.0 << kCentre.atDistanceAndAzimuth(180, 35);
    QTest::newRow("fractional level") << kCentre << 12.37 << kCentre.atDistanceAndAzimuth(4000, 250);
    QTest::newRow("across the date line") << QGeoCoordinate(-16.5, 179.9) << 9.0 << QGeoCoordinate(-16.7, -179.8);
    QTest::newRow("far north, off the view") << QGeoCoordinate(78.2, 15.6) << 6.0 << QGeoCoordinate(71.0, 25.8);
    QTest::newRow("south, deep zoom") << QGeoCoordinate(-35.36, 149.16) << 21.5 << QGeoCoordinate(-35.36003, 149.16002);
}

void PlanMapLayerTest::placesAsTheMap()
{
    QFETCH(QGeoCoordinate, centre);
    QFETCH(qreal, zoom);
    QFETCH(QGeoCoordinate, point);
    const Scene s = scene(centre, zoom);
    const QPointF expected = s.map->fromCoordinate(point, false);
    const QPointF placed = s.layer->project(point);
    QVERIFY2(QLineF(expected, placed).length() < 1e-3,
             qPrintable(QStringLiteral("(%1, %2) against (%3, %4)").arg(placed.x()).arg(placed.y()).arg(expected.x()).arg(expected.y())));
}

void PlanMapLayerTest::ownVisualsAndCulling()
{
    // A plane: its loiters show their circles.
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    // Six waypoints in view, three 5 km away, a loiter in view.
    QList<QGeoCoordinate> near;
    for (int i = 0; i < 6; ++i) {
        near.append(kCentre.atDistanceAndAzimuth(40.0 * (i + 1), 60.0 * i));
        (void) mission->insertSimpleMissionItem(near.last(), -1, true);
    }
    for (int i = 0; i < 3; ++i) {
        (void) mission->insertSimpleMissionItem(kCentre.atDistanceAndAzimuth(5000 + 70.0 * i, 180), -1, true);
    }
    auto *loiter = qobject_cast<SimpleMissionItem *>(
        mission->insertSimpleMissionItem(kCentre.atDistanceAndAzimuth(90, 300), -1, true));
    QVERIFY(loiter);
    loiter->setCommand(MAV_CMD_NAV_LOITER_UNLIM);
    QVERIFY(loiter->showLoiterRadius());
    QmlObjectListModel *items = mission->visualItems();
    mission->setCurrentPlanViewSeqNum(3, true);

    Scene s = scene(kCentre, 17);
    s.layer->setItems(items);
    s.layer->setSegments(mission->simpleFlightPathSegments());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));

    const auto own = [&] { return ownSequences(s.layer); };
    // Home, the current item and the loiter have visuals of their own; five waypoints are drawn
    // here, the far ones are out of the view.
    QTRY_COMPARE(own(), QList<int>({0, 3, 10}));
    QTRY_COMPARE(s.layer->drawnMarkers(), 5);
    // The legs from 1 to 6 are in view, the two between the far waypoints are not; the ones to
    // and from the far ones cross the view. (Without a home there is no leg from it.)
    QTRY_COMPARE(s.layer->drawnLegs(), 7);

    // Another item current: the first goes back to the layer.
    mission->setCurrentPlanViewSeqNum(5, true);
    QTRY_COMPARE(own(), QList<int>({0, 5, 10}));
    QTRY_COMPARE(s.layer->drawnMarkers(), 5);

    // The map moved to the far ones: those are drawn, the near ones not.
    s.map->setCenter(kCentre.atDistanceAndAzimuth(5070, 180));
    QTRY_COMPARE(s.layer->drawnMarkers(), 3);
    QTRY_COMPARE(s.layer->drawnLegs(), 4);
}

void PlanMapLayerTest::flownItemHasItsOwnVisual()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    for (int i = 0; i < 6; ++i) {
        (void) mission->insertSimpleMissionItem(kCentre.atDistanceAndAzimuth(50.0 + 30 * i, 55.0 * i), -1, true);
    }
    mission->setCurrentPlanViewSeqNum(2, true);
    Scene s = scene(kCentre, 17);
    s.layer->setItems(mission->visualItems());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    const auto own = [&] { return ownSequences(s.layer); };
    QTRY_COMPARE(s.layer->drawnMarkers(), 5);
    // The item the vehicle flies to, as the Fly view tells it, apart from the plan's current one.
    s.layer->setCurrentSequence(5);
    QTRY_COMPARE(own(), QList<int>({0, 2, 5}));
    QTRY_COMPARE(s.layer->drawnMarkers(), 4);
    s.layer->setCurrentSequence(4);
    QTRY_COMPARE(own(), QList<int>({0, 2, 4}));
    s.layer->setCurrentSequence(-1);
    QTRY_COMPARE(own(), QList<int>({0, 2}));
    QTRY_COMPARE(s.layer->drawnMarkers(), 5);
}

void PlanMapLayerTest::legsGoTheShortWay_data()
{
    QTest::addColumn<QGeoCoordinate>("centre");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<bool>("drawn");
    // From 179.2 E to 179.4 W: across the date line, not round the world through the view.
    QTest::newRow("seen across the date line") << QGeoCoordinate(-16.42, 179.9) << 9.0 << true;
    QTest::newRow("seen from the other side of the world") << QGeoCoordinate(-16.42, -0.3) << 3.0 << false;
}

void PlanMapLayerTest::legsGoTheShortWay()
{
    QFETCH(QGeoCoordinate, centre);
    QFETCH(qreal, zoom);
    QFETCH(bool, drawn);
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    const QGeoCoordinate west(-16.35, 179.2);
    const QGeoCoordinate east(-16.51, -179.4);
    (void) mission->insertSimpleMissionItem(west, -1, true);
    (void) mission->insertSimpleMissionItem(east, -1, true);
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 1);

    Scene s = scene(centre, zoom);
    s.layer->setLineWidth(5);
    s.layer->setSegments(mission->simpleFlightPathSegments());
    QSignalSpy swapped(s.window.get(), &QQuickWindow::frameSwapped);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    // A frame made with the leg.
    QVERIFY(swapped.count() > 0 || swapped.wait());
    QCOMPARE(s.layer->drawnLegs(), drawn ? 1 : 0);
    // Between the ends as the map places them, give or take the line's width.
    const qreal left = s.layer->project(west).x() - 5;
    const qreal right = s.layer->project(east).x() + 5;
    for (const QString &triangle : s.layer->frameDescription()) {
        for (const QString &field : triangle.split(QLatin1Char(' '))) {
            if (field.contains(QLatin1Char(',')) && !field.startsWith(QLatin1String("rgba"))) {
                const qreal x = field.section(QLatin1Char(','), 0, 0).toDouble();
                QVERIFY2(x >= left && x <= right, qPrintable(QStringLiteral("%1 outside %2 to %3").arg(x).arg(left).arg(right)));
            }
        }
    }
}

void PlanMapLayerTest::clickOnMarker()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    const QGeoCoordinate second = kCentre.atDistanceAndAzimuth(120, 90);
    (void) mission->insertSimpleMissionItem(kCentre.atDistanceAndAzimuth(120, 270), -1, true);
    (void) mission->insertSimpleMissionItem(second, -1, true);
    (void) mission->insertSimpleMissionItem(kCentre.atDistanceAndAzimuth(120, 0), -1, true);
    // Half over the second, about 17 pixels to its right.
    const QGeoCoordinate over = second.atDistanceAndAzimuth(14, 90);
    (void) mission->insertSimpleMissionItem(over, -1, true);
    mission->setCurrentPlanViewSeqNum(1, true);

    Scene s = scene(kCentre, 17);
    s.layer->setItems(mission->visualItems());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QTRY_COMPARE(s.layer->drawnMarkers(), 3);

    QSignalSpy clicked(s.layer, &PlanMapLayer::clicked);
    const QPoint onSecond = s.layer->mapToScene(s.layer->project(second)).toPoint();
    QCOMPARE(s.layer->markerAt(s.layer->project(second)), 2);
    // Where they overlap, the one drawn last, on top.
    const QPointF between = (s.layer->project(second) + s.layer->project(over)) / 2;
    QCOMPARE(s.layer->markerAt(between), 4);
    // Off every marker the press goes on to the map, and nothing is clicked.
    QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, s.layer->mapToScene(QPointF(20, 20)).toPoint());
    QCOMPARE(s.layer->markerAt(QPointF(20, 20)), -1);
    // Pressed on a marker and let go elsewhere: no click.
    QTest::mousePress(s.window.get(), Qt::LeftButton, {}, onSecond);
    QTest::mouseRelease(s.window.get(), Qt::LeftButton, {}, onSecond + QPoint(60, 60));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, onSecond + QPoint(3, -2));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 2);
}

void PlanMapLayerTest::markerLooksAsTheIndicator_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("one digit") << "7" << 1.0;
    QTest::newRow("four digits, a capsule") << "9384" << 1.0;
    QTest::newRow("abbreviation") << "ROI" << 1.0;
    QTest::newRow("two device pixels a pixel") << "52" << 2.0;
}

void PlanMapLayerTest::markerLooksAsTheIndicator()
{
    QFETCH(QString, label);
    QFETCH(qreal, scale);
    PlanMapLayer layer;
    const QColor colour(0x2a, 0x5c, 0xa8);
    QFont font;
    font.setPointSize(11);
    layer.setMarkerSize(27);
    layer.setFont(font);
    layer.setColor(colour);
    const QImage drawn = layer.markerPicture(label, scale);
    const qreal width = std::max(27.0, QFontMetricsF(font).horizontalAdvance(label) + 27.0 / 2);
    const QImage indicator = OBKMarkerItem::pictureOf(QSizeF(width, 27), colour, Qt::white, 1, label, Qt::white, font, scale);
    QCOMPARE(drawn.size(), indicator.size());
    if (qEnvironmentVariableIsSet("PLANMAPLAYER_PICTURES")) {
        drawn.save(QStringLiteral("/tmp/layer-%1-%2.png").arg(label).arg(scale));
        indicator.save(QStringLiteral("/tmp/indicator-%1-%2.png").arg(label).arg(scale));
    }
    // The same picture but for the text's fraction of a pixel: the glyphs may sit a device pixel
    // apart, nothing more.
    int differing = 0;
    int textPixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // Alike where the indicator has a like pixel at most a device pixel away.
            const QColor a = drawn.pixelColor(x, y);
            bool alike = false;
            for (int dy = -1; dy <= 1 && !alike; ++dy) {
                for (int dx = -1; dx <= 1 && !alike; ++dx) {
                    const QColor c = indicator.pixelColor(std::clamp(x + dx, 0, drawn.width() - 1),
                                                          std::clamp(y + dy, 0, drawn.height() - 1));
                    alike = std::max({std::abs(a.red() - c.red()), std::abs(a.green() - c.green()),
                                      std::abs(a.blue() - c.blue()), std::abs(a.alpha() - c.alpha())}) <= 96;
                }
            }
            differing += alike ? 0 : 1;
            const QColor b = indicator.pixelColor(x, y);
            if (b.alpha() == 255 && b.red() > 200 && x > 3 * scale && x < drawn.width() - 3 * scale) {
                ++textPixels;
            }
        }
    }
    QVERIFY(textPixels > 0);
    QVERIFY2(differing <= textPixels / 4, qPrintable(QStringLiteral("%1 of %2 differ").arg(differing).arg(textPixels)));
}

void PlanMapLayerTest::follow(PlanMapLayer *layer, MissionController *mission)
{
    layer->setSize(QSizeF(640, 480));
    // Small markers of a large font: two digits make a capsule, which turns with the vehicle.
    layer->setMarkerSize(18);
    QFont font;
    font.setPointSize(13);
    layer->setFont(font);
    layer->setColor(QColor(0x3b, 0x6e, 0x1f));
    layer->setLineColor(QColor(0xd0, 0x90, 0x20, 0xc0));
    layer->setLineWidth(4);
    layer->setArrowSize(14);
    layer->setItems(mission->visualItems());
    layer->setSegments(mission->simpleFlightPathSegments());
    layer->setArrows(mission->directionArrows());
}

namespace {

// A plan across the date line, in view at level 14 but for the last waypoint but one, 80 km away,
// whose legs cross the view in pieces.
const QGeoCoordinate kDateLine(-16.5, 179.985);

void moveItem(MissionController *mission, int sequence, const QGeoCoordinate &to)
{
    for (int i = 0; i < mission->visualItems()->count(); ++i) {
        auto *item = mission->visualItems()->value<VisualMissionItem *>(i);
        if (item->sequenceNumber() == sequence) {
            item->setCoordinate(to);
            return;
        }
    }
    QFAIL("no such item");
}

SimpleMissionItem *simpleItem(MissionController *mission, int index)
{
    return mission->visualItems()->value<SimpleMissionItem *>(index);
}

} // namespace

void PlanMapLayerTest::editsDrawAsAFreshLayer_data()
{
    QTest::addColumn<PlanEdit>("edit");
    const auto near = [](double distance, double azimuth) { return kDateLine.atDistanceAndAzimuth(distance, azimuth); };
    // The last leg has an arrow.
    const PlanEdit move = [near](MissionController *m, OBKTiledMapItem *) { moveItem(m, 13, near(1700, 200)); };
    // The heading to it kept: only its coordinate tells of the move.
    const PlanEdit moveAlong = [](MissionController *m, OBKTiledMapItem *) {
        const QGeoCoordinate from = simpleItem(m, 12)->coordinate();
        const QGeoCoordinate to = simpleItem(m, 13)->coordinate();
        moveItem(m, 13, from.atDistanceAndAzimuth(from.distanceTo(to) * 1.01, from.azimuthTo(to)));
    };
    // Their vertices are more or fewer (a marker culled, a leg in pieces): those of the objects
    // after them move.
    const PlanEdit outOfView = [near](MissionController *m, OBKTiledMapItem *) { moveItem(m, 3, near(62000, 250)); };
    const PlanEdit intoView = [near](MissionController *m, OBKTiledMapItem *) { moveItem(m, 12, near(1300, 160)); };
    const PlanEdit moveCurrent = [near](MissionController *m, OBKTiledMapItem *) { moveItem(m, 6, near(2100, 320)); };
    const PlanEdit acrossTheDateLine = [](MissionController *m, OBKTiledMapItem *) {
        moveItem(m, 9, QGeoCoordinate(-16.506, -179.992));
    };
    // Onto the one after it: both become dots, which a frame of the same view draws as well.
    const PlanEdit crowd = [](MissionController *m, OBKTiledMapItem *) {
        moveItem(m, 4, simpleItem(m, 5)->coordinate().atDistanceAndAzimuth(6, 30));
    };
    const PlanEdit insert = [near](MissionController *m, OBKTiledMapItem *) {
        (void) m->insertSimpleMissionItem(near(900, 15), 5, false);
    };
    const PlanEdit remove = [](MissionController *m, OBKTiledMapItem *) { m->removeVisualItem(8); };
    const PlanEdit current = [](MissionController *m, OBKTiledMapItem *) { m->setCurrentPlanViewSeqNum(11, true); };
    const PlanEdit loiter = [](MissionController *m, OBKTiledMapItem *) {
        simpleItem(m, 3)->setCommand(MAV_CMD_NAV_LOITER_UNLIM);
    };
    const PlanEdit roi = [](MissionController *m, OBKTiledMapItem *) {
        simpleItem(m, 10)->setCommand(MAV_CMD_DO_SET_ROI_LOCATION);
    };
    const PlanEdit collision = [](MissionController *m, OBKTiledMapItem *) {
        // The terrain under one leg, far above its ends.
        auto *leg = m->simpleFlightPathSegments()->value<FlightPathSegment *>(7);
        const auto query = [leg] {
            for (const QPointer<TableTerrainQuery> &asked : TableTerrainQuery::requested) {
                if (asked && asked->parent() == leg) {
                    return asked.data();
                }
            }
            return static_cast<TableTerrainQuery *>(nullptr);
        };
        QTRY_VERIFY(query());
        query()->answer({{4200, 4600, 4100}, 300, 250, true});
        QVERIFY(leg->terrainCollision());
    };
    const PlanEdit pan = [](MissionController *, OBKTiledMapItem *map) {
        map->pan(170, -60);
        map->setZoomLevel(13.6);
    };
    QTest::newRow("a waypoint moved") << move;
    QTest::newRow("the last waypoint moved along its leg") << moveAlong;
    QTest::newRow("a waypoint moved out of the view") << outOfView;
    QTest::newRow("the far waypoint moved into the view, its legs in one piece") << intoView;
    QTest::newRow("the current item moved") << moveCurrent;
    QTest::newRow("a waypoint moved across the date line") << acrossTheDateLine;
    QTest::newRow("a waypoint moved onto another") << crowd;
    QTest::newRow("a waypoint inserted") << insert;
    QTest::newRow("an item deleted") << remove;
    QTest::newRow("another item current") << current;
    QTest::newRow("a loiter, which shows its circle") << loiter;
    QTest::newRow("a region of interest, which has a label") << roi;
    QTest::newRow("a leg into the terrain") << collision;
    QTest::newRow("the view panned and zoomed") << pan;
    QTest::newRow("all of them in turn") << PlanEdit([=](MissionController *m, OBKTiledMapItem *map) {
        for (const PlanEdit &edit : {pan, move, outOfView, current, moveCurrent, loiter, acrossTheDateLine, roi, insert,
                                     remove, collision, intoView, move}) {
            edit(m, map);
            QCoreApplication::sendPostedEvents();
        }
    });
}

void PlanMapLayerTest::editsDrawAsAFreshLayer()
{
    QFETCH(PlanEdit, edit);
    // The legs' terrain queries wait for the test.
    TableTerrainQuery::Scope terrain;
    TableTerrainQuery::hold = true;
    // A plane: a loiter shows its circle.
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    for (int i = 0; i < 13; ++i) {
        const QGeoCoordinate at = i == 11 ? kDateLine.atDistanceAndAzimuth(80000, 100)
                                         : kDateLine.atDistanceAndAzimuth(400.0 + 160.0 * i, 47.0 * i);
        (void) mission->insertSimpleMissionItem(at, -1, true);
    }
    mission->setCurrentPlanViewSeqNum(6, true);

    Scene s = scene(kDateLine, 14);
    follow(s.layer, mission);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QTRY_VERIFY(s.layer->drawnMarkers() > 0);

    edit(mission, s.map);
    QCoreApplication::sendPostedEvents();
    // Made now, it has all of the plan at once.
    auto *fresh = new PlanMapLayer(s.map);
    follow(fresh, mission);
    QTRY_VERIFY(!fresh->frameDescription().isEmpty());
    const auto own = [](PlanMapLayer *layer) {
        QList<QObject *> objects;
        for (int i = 0; i < layer->ownItems()->count(); ++i) {
            objects.append(layer->ownItems()->get(i));
        }
        return objects;
    };
    QCOMPARE(own(s.layer), own(fresh));
    QCOMPARE(s.layer->drawnMarkers(), fresh->drawnMarkers());
    QCOMPARE(s.layer->drawnLegs(), fresh->drawnLegs());
    QCOMPARE(s.layer->drawnArrows(), fresh->drawnArrows());
    QCOMPARE(s.layer->frameDescription(), fresh->frameDescription());
}

void PlanMapLayerTest::drawnOnScreen()
{
    // Whatever renders the window (the tests' own is Qt Quick's software one): a marker, a dot of
    // two crowded ones and a leg are on the screen in their colours.
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    const QGeoCoordinate first = kCentre.atDistanceAndAzimuth(60, 250);
    const QGeoCoordinate second = kCentre.atDistanceAndAzimuth(70, 80);
    const QGeoCoordinate third = second.atDistanceAndAzimuth(9, 20);
    for (const QGeoCoordinate &at : {first, second, third, kCentre.atDistanceAndAzimuth(3000, 180)}) {
        (void) mission->insertSimpleMissionItem(at, -1, true);
    }
    Scene s = scene(kCentre, 17);
    // Off the window's corner: the layer paints where the scene places it.
    s.map->setPosition(QPointF(37, 23));
    const QColor marker(0x2a, 0x5c, 0xa8);
    const QColor line(0xd0, 0x30, 0x90);
    s.layer->setColor(marker);
    s.layer->setLineColor(line);
    s.layer->setLineWidth(6);
    s.layer->setItems(mission->visualItems());
    s.layer->setSegments(mission->simpleFlightPathSegments());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QTRY_COMPARE(s.layer->drawnMarkers(), 3);
    QTRY_VERIFY(s.layer->drawnLegs() > 0);
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 && std::abs(a.blue() - b.blue()) <= 12;
    };
    const auto pixel = [&](const QImage &picture, const QGeoCoordinate &at, const QPointF &offset) {
        return picture.pixelColor(s.layer->mapToScene(s.layer->project(at) + offset).toPoint());
    };
    // Left of the label, inside the disc; the dot's centre; a third of the way along the leg.
    const QGeoCoordinate onLeg = first.atDistanceAndAzimuth(first.distanceTo(second) / 3, first.azimuthTo(second));
    QImage picture;
    QTRY_VERIFY2([&] {
        picture = s.window->grabWindow();
        return near(pixel(picture, first, {-7, 0}), marker) && near(pixel(picture, third, {}), marker)
               && near(pixel(picture, onLeg, {}), line);
    }(), qPrintable(pixel(picture, first, {-7, 0}).name() + QLatin1Char(' ') + pixel(picture, third, {}).name() + QLatin1Char(' ')
                    + pixel(picture, onLeg, {}).name()));
}

namespace {

// How each waypoint of `sequences` is drawn in the layer's last frame: "label" (its disc),
// "dot", or "none" where no picture of it is at its place.
QStringList drawnAs(PlanMapLayer *layer, MissionController *mission, const QList<int> &sequences)
{
    QStringList how;
    const QStringList frame = layer->frameDescription();
    for (const int sequence : sequences) {
        QPointF place;
        for (int i = 0; i < mission->visualItems()->count(); ++i) {
            auto *item = mission->visualItems()->value<VisualMissionItem *>(i);
            if (item->sequenceNumber() == sequence) {
                place = layer->project(item->coordinate());
            }
        }
        QString found = QStringLiteral("none");
        for (const QString &line : frame) {
            const bool dot = line.startsWith(QLatin1String("picture dot "));
            if (!dot && !line.startsWith(QLatin1String("picture disc "))) {
                continue;
            }
            // The picture's middle, from its first and third corners.
            const QStringList fields = line.split(QLatin1Char(' '));
            const QStringList a = fields.at(fields.size() - 4).split(QLatin1Char(','));
            const QStringList c = fields.at(fields.size() - 2).split(QLatin1Char(','));
            const QPointF middle((a.at(0).toDouble() + c.at(0).toDouble()) / 2, (a.at(1).toDouble() + c.at(1).toDouble()) / 2);
            if (QLineF(middle, place).length() < 1.5) {
                found = dot ? QStringLiteral("dot") : QStringLiteral("label");
            }
        }
        how.append(found);
    }
    return how;
}

} // namespace

void PlanMapLayerTest::crowdedMarkersAreDots_data()
{
    // Five waypoints at level 17 (0.81 m a pixel, markers of 24 pixels), metres east and north
    // of the view's centre; a sixth far off the view.
    QTest::addColumn<QList<QPointF>>("places");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QPointF>("movedTo");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("expected");
    const QList<QPointF> apart{{-150, 0}, {-60, 40}, {0, 70}, {60, 30}, {120, -40}};
    // 2, 3 and 4 on a row 17 pixels apart: 3 overlaps both, 2 and 4 not each other; 5 is 33
    // pixels below 1.
    const QList<QPointF> crowd{{-150, 0}, {50, 60}, {64, 60}, {78, 60}, {-150, -27}};
    const QStringList labels{"label", "label", "label", "label", "label"};
    const QStringList crowded{"label", "dot", "dot", "dot", "label"};
    QTest::newRow("apart") << apart << 6 << -1 << QPointF() << QStringList() << labels;
    QTest::newRow("crowded") << crowd << 6 << -1 << QPointF() << QStringList() << crowded;
    // The current one has its own visual, which makes no marker a dot: the drag of it never
    // remakes the frame. 2 and 4 overlapped only it.
    QTest::newRow("current among crowded") << crowd << 3 << -1 << QPointF() << QStringList()
                                           << QStringList{"label", "label", "none", "label", "label"};
    QTest::newRow("crowded, then moved apart") << crowd << 6 << 3 << QPointF(0, -60) << crowded << labels;
    QTest::newRow("apart, then moved onto another") << apart << 6 << 5 << QPointF(-145, 8) << labels
                                                    << QStringList{"dot", "label", "label", "label", "dot"};
}

void PlanMapLayerTest::crowdedMarkersAreDots()
{
    QFETCH(QList<QPointF>, places);
    QFETCH(int, current);
    QFETCH(int, moved);
    QFETCH(QPointF, movedTo);
    QFETCH(QStringList, before);
    QFETCH(QStringList, expected);
    const auto at = [](const QPointF &metres) {
        return kCentre.atDistanceAndAzimuth(metres.x(), 90).atDistanceAndAzimuth(metres.y(), 0);
    };
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    for (const QPointF &place : places) {
        (void) mission->insertSimpleMissionItem(at(place), -1, true);
    }
    (void) mission->insertSimpleMissionItem(kCentre.atDistanceAndAzimuth(4000, 0), -1, true);
    mission->setCurrentPlanViewSeqNum(current, true);
    Scene s = scene(kCentre, 17);
    s.layer->setItems(mission->visualItems());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    const QList<int> sequences{1, 2, 3, 4, 5};
    QTRY_COMPARE(s.layer->drawnMarkers(), current == 6 ? 5 : 4);
    if (moved >= 0) {
        // Drawn first as it was, then the frame of the same view patched for the move.
        QTRY_COMPARE(drawnAs(s.layer, mission, sequences), before);
        moveItem(mission, moved, at(movedTo));
    }
    QTRY_COMPARE(drawnAs(s.layer, mission, sequences), expected);
}

OBK_REGISTER_TEST(PlanMapLayerTest);
#include "PlanMapLayerTest.moc"
