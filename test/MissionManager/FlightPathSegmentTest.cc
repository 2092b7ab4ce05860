/*
 * Builds 100 m legs over terrain heights served from a table and checks when they report a
 * collision, when they send a terrain query and which answers they keep. init and cleanup put a
 * table scope and a manual clock around each test, so the query delay passes only as far as a test
 * advances the clock. The tests steer the static state of TableTerrainQuery: table is the answer
 * given, hold leaves queries open, requested lists the queries sent. table and hold must be set
 * before a leg is built if they are to affect its first query, which goes out during construction.
 */
#include "common/OBKTestMain.h"
#include "TableTerrainQuery.h"

#include "MissionManager/FlightPathSegment.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
const QGeoCoordinate kLegStart(47.0, 8.0);

// `count` terrain heights evenly spaced along a leg of `length` metres.
TableTerrainQuery::Table evenTable(const QList<double> &heights, double length)
{
    // n heights enclose n - 1 gaps: 3 heights over 100 m lie 50 m apart, 21 lie 5 m apart. At
    // least two heights are needed, since one alone divides by zero.
    const double spacing = length / double(heights.size() - 1);
    return {heights, spacing, spacing, true};
}

QList<double> flatWithPeak(int count, int peakIndex, double peak)
{
    // peakIndex must lie within 0 to count - 1. Apart from the peak the ground is at 0 m, far
    // below a line that starts at 50 m, so no other point can collide.
    QList<double> heights(count, 0.0);
    heights[peakIndex] = peak;
    return heights;
}
} // namespace

// Legs over terrain answered from a table: the collision test per leg type,
// the debounced terrain query and the answers it keeps or drops.
class FlightPathSegmentTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void collision_data();
    void collision();
    void altitudeEditRetestsStoredHeights();
    void movesWithinDelaySendOneQuery();
    void replacedQueryAnswerIgnored();
    void withoutTerrainQueryNoHeights();

private:
    std::unique_ptr<FlightPathSegment> segment(FlightPathSegment::SegmentType type, bool queryTerrainData = true);

    // init creates these three in the order declared here and cleanup releases them in reverse.
    std::unique_ptr<TableTerrainQuery::Scope> _queries;
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _clockScope;
};

void FlightPathSegmentTest::init()
{
    _queries = std::make_unique<TableTerrainQuery::Scope>();
    _clock = std::make_unique<OBKManualClock>();
    // The scope gets a raw pointer, so the clock has to exist first and outlive it.
    _clockScope = std::make_unique<OBKClockScope>(_clock.get());
}

void FlightPathSegmentTest::cleanup()
{
    // The scope must go before the clock it points to is freed.
    _clockScope.reset();
    _clock.reset();
    _queries.reset();
}

// The line climbs one metre per metre, so at distance d it stands at 50 + d metres: 55 m at 5 m,
// 100 m half way, 145 m at 95 m. The peaks and expected results in collision_data rest on this
// slope.
std::unique_ptr<FlightPathSegment> FlightPathSegmentTest::segment(FlightPathSegment::SegmentType type,
                                                                  bool queryTerrainData)
{
    // 100 m east, from 50 m to 150 m above mean sea level.
    return std::make_unique<FlightPathSegment>(type, kLegStart, 50.0, kLegStart.atDistanceAndAzimuth(100, 90), 150.0,
                                               queryTerrainData, nullptr);
}

void FlightPathSegmentTest::collision_data()
{
    // The segment type travels as an int and collision() casts it back to the enum.
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("heights");
    // Metres between the points, and between the last two; 0 spaces the points evenly.
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("finalSpacing");
    QTest::addColumn<bool>("collides");

    const int generic = FlightPathSegment::SegmentTypeGeneric;
    const int takeoff = FlightPathSegment::SegmentTypeTakeoff;
    const int land = FlightPathSegment::SegmentTypeLand;
    const int terrainFrame = FlightPathSegment::SegmentTypeTerrainFrame;
    // The line is at 100 m half way.
    QTest::newRow("above the line half way") << generic << QList<double>{40, 110, 140} << 0.0 << 0.0 << true;
    // 40, 90 and 140 m lie under 50, 100 and 150 m, so each point is 10 m below the line.
    QTest::newRow("below the line") << generic << QList<double>{40, 90, 140} << 0.0 << 0.0 << false;
    // Same heights as the first row, so the segment type alone makes the difference.
    QTest::newRow("terrain frame never") << terrainFrame << QList<double>{40, 110, 140} << 0.0 << 0.0 << false;
    // 21 points 5 m apart: a peak at 5 m (line 55 m) and one at 95 m (line 145 m).
    const QList<double> earlyPeak = flatWithPeak(21, 1, 100);
    const QList<double> latePeak = flatWithPeak(21, 19, 200);
    QTest::newRow("take-off ignores the first 10 m") << takeoff << earlyPeak << 0.0 << 0.0 << false;
    QTest::newRow("generic over the early peak") << generic << earlyPeak << 0.0 << 0.0 << true;
    // Index 3 is 15 m along, past the first 10 m. The line is at 65 m there and the 100 m peak
    // rises above it.
    QTest::newRow("take-off tests beyond 10 m") << takeoff << flatWithPeak(21, 3, 100) << 0.0 << 0.0 << true;
    QTest::newRow("landing ignores the last 10 m") << land << latePeak << 0.0 << 0.0 << false;
    QTest::newRow("generic over the late peak") << generic << latePeak << 0.0 << 0.0 << true;
    // Index 17 is 85 m along, 15 m before the end. The line is at 135 m there, under the 200 m
    // peak.
    QTest::newRow("landing tests before the last 10 m") << land << flatWithPeak(21, 17, 200) << 0.0 << 0.0 << true;
    // Points at 0, 45, 90 and 100 m: the line is at 95, 140 and 150 m at the last three.
    QTest::newRow("last point at the final spacing") << generic << QList<double>{40, 80, 130, 160} << 45.0 << 10.0
                                                     << true;
    // Spread evenly, the third point would sit at 66.7 m, where the line is at 116.7 m, and its
    // 130 m would collide. At 90 m the line is at 140 m and it does not. The row before needs the
    // final spacing likewise: at 135 m along, its 160 m would be under the line.
    QTest::newRow("inner points at the normal spacing") << generic << QList<double>{40, 80, 130, 140} << 45.0 << 10.0
                                                        << false;
}

void FlightPathSegmentTest::collision()
{
    QFETCH(int, type);
    QFETCH(QList<double>, heights);
    QFETCH(double, spacing);
    QFETCH(double, finalSpacing);
    QFETCH(bool, collides);

    // Set before the leg is built, because the constructor's query is answered from it at once.
    // Zero spacing selects the even layout.
    TableTerrainQuery::table = spacing > 0 ? TableTerrainQuery::Table{heights, spacing, finalSpacing, true}
                                           : evenTable(heights, 100);
    auto leg = segment(static_cast<FlightPathSegment::SegmentType>(type));
    QCOMPARE(TableTerrainQuery::requested.size(), 1);
    QCOMPARE(leg->amslTerrainHeights().size(), heights.size());
    // The end point is computed from a distance and an azimuth, so the distance measured back is
    // compared within 1 cm instead of exactly.
    QVERIFY(qAbs(leg->totalDistance() - 100) < 0.01);
    QCOMPARE(leg->terrainCollision(), collides);
}

void FlightPathSegmentTest::altitudeEditRetestsStoredHeights()
{
    TableTerrainQuery::table = evenTable({40, 90, 140}, 100);
    auto leg = segment(FlightPathSegment::SegmentTypeGeneric);
    QVERIFY(!leg->terrainCollision());
    // The spies start after construction, so they count just what the edits below cause.
    QSignalSpy collisionChanged(leg.get(), &FlightPathSegment::terrainCollisionChanged);
    QSignalSpy altChanged(leg.get(), &FlightPathSegment::coord2AMSLAltChanged);

    // Doubles near 150 are about 3e-14 apart, so this is a different value and a plain inequality
    // would report a change. The setter has to treat it as equal.
    leg->setCoord2AMSLAlt(150.0 + 1e-13);
    QCOMPARE(altChanged.count(), 0);

    // The line half way drops to 85 m: the 90 m point is above it.
    leg->setCoord2AMSLAlt(120);
    QCOMPARE(altChanged.count(), 1);
    QCOMPARE(collisionChanged.count(), 1);
    QVERIFY(leg->terrainCollision());
    // Still the constructor's query alone: an altitude edit tests the stored heights again and
    // asks for no terrain.
    QCOMPARE(TableTerrainQuery::requested.size(), 1);
}

void FlightPathSegmentTest::movesWithinDelaySendOneQuery()
{
    TableTerrainQuery::table = evenTable({40, 90, 140}, 100);
    auto leg = segment(FlightPathSegment::SegmentTypeGeneric);
    QCOMPARE(leg->amslTerrainHeights().size(), 3);
    // Held from here on, after the first answer has arrived, so that the next query stays open and
    // the emptied heights can be seen.
    TableTerrainQuery::hold = true;
    QSignalSpy totalChanged(leg.get(), &FlightPathSegment::totalDistanceChanged);

    // The moves come at 0, 60 and 120 ms and the clock stands at 180 ms after the loop. Each move
    // restarts the delay, so the query is due at 120 + 200 = 320 ms.
    for (int move = 1; move <= 3; ++move) {
        leg->setCoordinate1(kLegStart.atDistanceAndAzimuth(10.0 * move, 270));
        _clock->advance(60);
    }
    QCOMPARE(totalChanged.count(), 3);
    // The last move put the start 30 m west of its first place: 30 + 100 = 130 m.
    QVERIFY(qAbs(leg->totalDistance() - 130) < 0.01);
    QCOMPARE(TableTerrainQuery::requested.size(), 1);
    // The heights stay until the query goes out, 200 ms after the last move.
    _clock->advance(FlightPathSegment::kQueryDelayMsecs - 60 - 1);
    // The clock is at 319 ms. A delay counted from the first move would have sent the query at 200
    // ms.
    QCOMPARE(TableTerrainQuery::requested.size(), 1);
    QCOMPARE(leg->amslTerrainHeights().size(), 3);
    _clock->advance(1);
    QCOMPARE(TableTerrainQuery::requested.size(), 2);
    // Heights of the old position are dropped as the new query goes out, not when its answer
    // comes.
    QVERIFY(leg->amslTerrainHeights().isEmpty());
    QCOMPARE(leg->distanceBetween(), 0.0);
    _clock->advance(1000);
    QCOMPARE(TableTerrainQuery::requested.size(), 2);
}

void FlightPathSegmentTest::replacedQueryAnswerIgnored()
{
    TableTerrainQuery::hold = true;
    auto leg = segment(FlightPathSegment::SegmentTypeGeneric);
    // Turning the end from azimuth 90 to 80 keeps the leg 100 m long, so the tables below still
    // fit. The constructor's query is unanswered at this point and gets replaced.
    leg->setCoordinate2(kLegStart.atDistanceAndAzimuth(100, 80));
    _clock->advance(FlightPathSegment::kQueryDelayMsecs);
    QCOMPARE(TableTerrainQuery::requested.size(), 2);

    // QPointer becomes null when its object is deleted, which the last check of this test waits
    // for.
    QPointer<TableTerrainQuery> first = TableTerrainQuery::requested.at(0);
    QPointer<TableTerrainQuery> second = TableTerrainQuery::requested.at(1);
    QVERIFY(first && second);
    // 110 m half way is above the line at 100 m, so taking this outdated answer would show as
    // heights and as a collision.
    first->answer(evenTable({40, 110, 140}, 100));
    QVERIFY(leg->amslTerrainHeights().isEmpty());
    QVERIFY(!leg->terrainCollision());

    second->answer(evenTable({40, 90, 140}, 100));
    QCOMPARE(leg->amslTerrainHeights(), (QVariantList{40.0, 90.0, 140.0}));
    QCOMPARE(leg->distanceBetween(), 50.0);
    QVERIFY(!leg->terrainCollision());
    // Both queries go once answered.
    QTRY_VERIFY_WITH_TIMEOUT(!first && !second, 10000);
}

void FlightPathSegmentTest::withoutTerrainQueryNoHeights()
{
    // These heights collide on a generic leg, so the absence of a collision below shows that they
    // were not used.
    TableTerrainQuery::table = evenTable({40, 110, 140}, 100);
    auto leg = segment(FlightPathSegment::SegmentTypeGeneric, false);
    leg->setCoordinate1(kLegStart.atDistanceAndAzimuth(10, 270));
    leg->setCoord1AMSLAlt(10);
    // Far longer than the query delay, so a query started by the move above would have gone out by
    // now.
    _clock->advance(1000);
    QVERIFY(TableTerrainQuery::requested.isEmpty());
    QVERIFY(leg->amslTerrainHeights().isEmpty());
    QVERIFY(!leg->terrainCollision());

    // A failed answer leaves the leg without heights and without a collision.
    TableTerrainQuery::table.success = false;
    auto failed = segment(FlightPathSegment::SegmentTypeGeneric);
    // The first leg sent none, so this one request belongs to the failed leg.
    QCOMPARE(TableTerrainQuery::requested.size(), 1);
    QVERIFY(failed->amslTerrainHeights().isEmpty());
    QVERIFY(!failed->terrainCollision());
}

OBK_REGISTER_TEST(FlightPathSegmentTest);
#include "FlightPathSegmentTest.moc"
