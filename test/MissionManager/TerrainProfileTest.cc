#include "common/OBKTestMain.h"
#include "TableTerrainQuery.h"

#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/TerrainProfile.h"
#include "QmlControls/QmlObjectListModel.h"

#include "MAVLinkLib.h"

#include <QtCharts/QLineSeries>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
const QGeoCoordinate kPlanStart(47.0, 8.0);

// One leg of `length` metres over the given heights (none: no terrain), flown from alt1 to alt2.
struct Leg
{
    QList<double> heights;
    double alt1 = 100;
    double alt2 = 100;
    double length = 100;
    int type = FlightPathSegment::SegmentTypeGeneric;
};

QString pointsText(const QList<QPointF> &points)
{
    QStringList texts;
    for (const QPointF &point : points) {
        texts.append(QStringLiteral("(%1,%2)").arg(point.x(), 0, 'f', 1).arg(point.y(), 0, 'f', 1));
    }
    return texts.join(QLatin1Char(' '));
}
} // namespace

// The profile of a plan made of legs over terrain from a table: the chart's
// range and scale, and the four series drawn from the legs.
class TerrainProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rangeAndScale_data();
    void rangeAndScale();
    void series();
    void complexItemSegments();
    void heldUntilReleased();

private:
    // A plan of simple items, each with its leg to the next one.
    void buildPlan(const QList<Leg> &legs);
    bool updated(TerrainProfile &profile);

    std::unique_ptr<TableTerrainQuery::Scope> _queries;
    std::unique_ptr<PlanMasterController> _plan;
    MissionController *_controller = nullptr;
};

void TerrainProfileTest::init()
{
    _queries = std::make_unique<TableTerrainQuery::Scope>();
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    _controller = _plan->missionController();
}

void TerrainProfileTest::cleanup()
{
    _controller = nullptr;
    _plan.reset();
    _queries.reset();
}

void TerrainProfileTest::buildPlan(const QList<Leg> &legs)
{
    auto *items = new QmlObjectListModel(_controller);
    QGeoCoordinate from = kPlanStart;
    double total = 0;
    for (const Leg &leg : legs) {
        const qsizetype count = leg.heights.size();
        const double spacing = count > 1 ? leg.length / double(count - 1) : 0;
        TableTerrainQuery::table = {leg.heights, spacing, spacing, count > 0};
        // Settings items are the plan items that stand here for any item with a leg after it.
        auto *item = new MissionSettingsItem(_plan.get(), false);
        const QGeoCoordinate to = from.atDistanceAndAzimuth(leg.length, 90);
        item->setNextLegSegment(new FlightPathSegment(static_cast<FlightPathSegment::SegmentType>(leg.type), from,
                                                      leg.alt1, to, leg.alt2, true, item));
        items->append(item);
        from = to;
        total += leg.length;
    }
    items->append(new MissionSettingsItem(_plan.get(), false));
    _controller->setMissionTotalDistance(total);
    _controller->setVisualItems(items);
}

bool TerrainProfileTest::updated(TerrainProfile &profile)
{
    QSignalSpy profileChanged(&profile, &TerrainProfile::profileChanged);
    return profileChanged.wait(10000);
}

void TerrainProfileTest::rangeAndScale_data()
{
    QTest::addColumn<double>("minPlanned");
    QTest::addColumn<double>("maxPlanned");
    QTest::addColumn<QList<double>>("terrain");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("minAlt");
    QTest::addColumn<double>("maxAlt");
    QTest::addColumn<double>("pixelsPerMeter");

    QTest::newRow("terrain below and above the plan")
        << 100.0 << 200.0 << QList<double>{20, 150, 60} << 2000.0 << 2.0 << 218.0 << 0.4;
    QTest::newRow("no terrain, below sea level") << -10.0 << 90.0 << QList<double>{} << 2000.0 << -10.0 << 100.0 << 0.4;
    QTest::newRow("zero length") << 100.0 << 200.0 << QList<double>{} << 0.0 << 90.0 << 210.0 << 0.0;
}

void TerrainProfileTest::rangeAndScale()
{
    QFETCH(double, minPlanned);
    QFETCH(double, maxPlanned);
    QFETCH(QList<double>, terrain);
    QFETCH(double, length);
    QFETCH(double, minAlt);
    QFETCH(double, maxAlt);
    QFETCH(double, pixelsPerMeter);

    buildPlan({{terrain, minPlanned, maxPlanned, length}});
    _controller->setAMSLAltitudeRange(minPlanned, maxPlanned);
    TerrainProfile profile;
    profile.setVisibleWidth(800);
    profile.setMissionController(_controller);
    QVERIFY(updated(profile));

    QCOMPARE(profile.minAMSLAlt(), minAlt);
    QCOMPARE(profile.maxAMSLAlt(), maxAlt);
    QCOMPARE(profile.pixelsPerMeter(), pixelsPerMeter);
    QCOMPARE(profile.width(), 800.0);
}

void TerrainProfileTest::series()
{
    using Type = FlightPathSegment::SegmentType;
    // Terrain, a leg without it, a terrain-frame leg, a colliding leg, a clear one, a colliding one.
    buildPlan({{{10, 20, 30}, 50, 50},
               {{}, 50, 60},
               {{10, 12, 15}, 60, 0, 100, Type::SegmentTypeTerrainFrame},
               {{0, 200, 0}, 100, 100},
               {{0, 0, 0}, 100, 100},
               {{0, 200, 0}, 100, 100}});
    _controller->setAMSLAltitudeRange(0, 100);
    TerrainProfile profile;
    profile.setVerticalScale(2);
    profile.setMissionController(_controller);
    QVERIFY(updated(profile));
    QCOMPARE(profile.minAMSLAlt(), 0.0);

    QLineSeries terrain;
    QLineSeries flight;
    QLineSeries missing;
    QLineSeries collision;
    collision.append(1, 1);
    profile.updateSeries(&terrain, &flight, &missing, nullptr);

    // The terrain line breaks over the leg without heights.
    QCOMPARE(terrain.count(), 3 + 1 + 3 * 4);
    QVERIFY(std::isnan(terrain.at(3).x()) && std::isnan(terrain.at(3).y()));
    QCOMPARE(pointsText(terrain.points().mid(0, 3)), QStringLiteral("(0.0,20.0) (50.0,40.0) (100.0,60.0)"));
    QCOMPARE(pointsText(terrain.points().mid(4, 3)), QStringLiteral("(200.0,20.0) (250.0,24.0) (300.0,30.0)"));
    // The flight line stays continuous; the terrain-frame leg follows the terrain from 60 m.
    QCOMPARE(pointsText(flight.points().mid(0, 7)),
             QStringLiteral("(0.0,100.0) (100.0,100.0) (100.0,100.0) (200.0,120.0) (200.0,120.0) (250.0,124.0) "
                            "(300.0,130.0)"));
    for (const QPointF &point : flight.points()) {
        QVERIFY(!std::isnan(point.y()));
    }
    // The leg without terrain lies along the bottom of the chart.
    QCOMPARE(pointsText(missing.points()), QStringLiteral("(100.0,0.0) (200.0,0.0)"));
    // A null series is left alone.
    QCOMPARE(collision.count(), 1);

    profile.updateSeries(nullptr, nullptr, nullptr, &collision);
    QCOMPARE(collision.count(), 5);
    QCOMPARE(pointsText(collision.points()),
             QStringLiteral("(300.0,200.0) (400.0,200.0) (500.0,nan) (500.0,200.0) (600.0,200.0)"));
}

void TerrainProfileTest::complexItemSegments()
{
    auto *items = new QmlObjectListModel(_controller);
    TableTerrainQuery::table = {{5, 5}, 50, 50, true};
    auto *pattern = new MissionSettingsItem(_plan.get(), false);
    pattern->flightPathSegments()->append(new FlightPathSegment(FlightPathSegment::SegmentTypeGeneric, kPlanStart, 20,
                                                                kPlanStart.atDistanceAndAzimuth(50, 90), 20, true, pattern));
    auto *empty = new MissionSettingsItem(_plan.get(), false);
    empty->setNextLegSegment(new FlightPathSegment(FlightPathSegment::SegmentTypeGeneric, kPlanStart, 40,
                                                   kPlanStart.atDistanceAndAzimuth(50, 90), 40, true, empty));
    items->append(pattern);
    items->append(empty);
    _controller->setMissionTotalDistance(100);
    _controller->setVisualItems(items);

    TerrainProfile profile;
    profile.setMissionController(_controller);
    QVERIFY(updated(profile));
    QLineSeries flight;
    profile.updateSeries(nullptr, &flight, nullptr, nullptr);
    // The pattern's inner leg, then the leg after the item without inner legs (the settings item
    // flies no distance of its own).
    QCOMPARE(pointsText(flight.points()), QStringLiteral("(0.0,20.0) (50.0,20.0) (50.0,40.0) (100.0,40.0)"));
}

void TerrainProfileTest::heldUntilReleased()
{
    buildPlan({{{10, 20, 30}, 50, 50}});
    _controller->setAMSLAltitudeRange(50, 50);
    TerrainProfile profile;
    profile.setMissionController(_controller);
    QVERIFY(updated(profile));
    const double heldTop = profile.maxAMSLAlt();
    const double heldScale = profile.pixelsPerMeter();

    // A change reaches the profile through two queued hops: three passes deliver all waiting.
    const auto deliverQueued = [] {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
        }
    };
    deliverQueued();

    // Changes while held leave the profile as it was, however many there are.
    QSignalSpy profileChanged(&profile, &TerrainProfile::profileChanged);
    profile.setHeld(true);
    for (const double top : {150.0, 250.0}) {
        _controller->setAMSLAltitudeRange(50, top);
        emit _controller->recalcTerrainProfile();
        deliverQueued();
    }
    profile.setVisibleWidth(500);
    deliverQueued();
    QCOMPARE(profileChanged.count(), 0);
    QCOMPARE(profile.maxAMSLAlt(), heldTop);
    QCOMPARE(profile.pixelsPerMeter(), heldScale);

    // Released, it takes in the last of them, once: the same as a profile never held.
    profile.setHeld(false);
    QVERIFY(profileChanged.wait(10000));
    deliverQueued();
    QCOMPARE(profileChanged.count(), 1);
    TerrainProfile unheld;
    unheld.setVisibleWidth(500);
    unheld.setMissionController(_controller);
    QVERIFY(updated(unheld));
    QVERIFY(unheld.maxAMSLAlt() > heldTop);
    QCOMPARE(profile.maxAMSLAlt(), unheld.maxAMSLAlt());
    QCOMPARE(profile.pixelsPerMeter(), unheld.pixelsPerMeter());

    // Held and released with nothing changed in between, it has nothing to redo.
    profile.setHeld(true);
    profile.setHeld(false);
    deliverQueued();
    QCOMPARE(profileChanged.count(), 1);
}

OBK_REGISTER_TEST(TerrainProfileTest);
#include "TerrainProfileTest.moc"
