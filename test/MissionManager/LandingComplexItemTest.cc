/*
 * Checks fixed-wing and VTOL landing patterns from their geometry to the mission items they write
 * and back again. A test sets a pattern's facts, places it with a landing coordinate and reads the
 * derived points, or wraps the written items as simple items and hands them to the recogniser,
 * which folds them back into one pattern. Tables of altered items show which details make the
 * recogniser refuse. Mission items belong to a local QObject parent, while the simple items made
 * from them are deleted through their list. Settings are a process-wide singleton, initialised
 * once before the tests.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

const QGeoCoordinate kTouchdown(47.4, 8.5, 0);
// A land item's param4 left as the pattern writes it.
constexpr double kAsWritten = -1000;

// QGeoCoordinate::distanceTo ignores altitude, so this compares places on the ground and a height
// needs its own check. The default limit is 1 cm.
bool landingNear(const QGeoCoordinate &a, const QGeoCoordinate &b, double meters = 0.01)
{
    return a.distanceTo(b) < meters;
}

QString landingCommands(const QList<MissionItem *> &items)
{
    // The command numbers in mission order, joined by blanks, let one string comparison cover the
    // commands, their order and their count.
    QStringList list;
    for (const MissionItem *item : items) {
        list.append(QString::number(item->command()));
    }
    return list.join(QLatin1Char(' '));
}

// The items as plain simple items, as a download or an old plan file gives them.
void appendAsSimpleItems(PlanMasterController &plan, const QList<MissionItem *> &items, QmlObjectListModel &visualItems)
{
    // The simple items are created without a parent here, so a caller has to end with
    // clearAndDeleteContents on the list. Changes to a mission item must be made before this call,
    // since the simple item is built from it at this point.
    for (const MissionItem *item : items) {
        visualItems.append(new SimpleMissionItem(&plan, false, *item));
    }
}

// A PX4 plan for a fixed wing or a VTOL, with a new landing pattern of that kind.
struct LandingFixture
{
    explicit LandingFixture(bool vtol)
        : vtol(vtol)
        , plan(MAV_AUTOPILOT_PX4, vtol ? MAV_TYPE_VTOL_TILTROTOR : MAV_TYPE_FIXED_WING)
    {
        if (vtol) {
            pattern = std::make_unique<VTOLLandingComplexItem>(&plan, false);
        } else {
            pattern = std::make_unique<FixedWingLandingComplexItem>(&plan, false);
        }
    }

    // The recogniser of the pattern's own kind.
    bool scan(QmlObjectListModel *visualItems)
    {
        // Both recognisers are static and work on the list in place: on success the landing items
        // are replaced by one pattern and the result is true.
        return vtol ? VTOLLandingComplexItem::scanForItem(visualItems, false, &plan)
                    : FixedWingLandingComplexItem::scanForItem(visualItems, false, &plan);
    }

    const bool vtol;
    // The pattern is built with a pointer to the plan. Members are destroyed in reverse order of
    // declaration, so with the plan declared first the pattern goes before it; swapping the two
    // would leave the pattern with a dead plan during its own destruction.
    PlanMasterController plan;
    std::unique_ptr<LandingComplexItem> pattern;
};

} // namespace

// The landing patterns: the approach geometry, the landing sequence they expand into, and its
// recognition among plain items from a vehicle or a file.
class LandingComplexItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once for each row.
    void initTestCase();
    void newPattern();
    void geometry();
    void radiusBeyondApproach();
    void missionItems();
    void landStartPosition_data();
    void landStartPosition();
    void scanBack_data();
    void scanBack();
    void vtolTransitionDistance();
    void landMatch_data();
    void landMatch();
    void fixedWingScannedFirst();
    void flightPath_data();
    void flightPath();
    void saveAndLoad();
};

void LandingComplexItemTest::initTestCase()
{
    SettingsManager::instance()->init();
}

// A pattern that has not been placed already has its default distance: 40 m / tan 6° = 380.57 m,
// compared here in whole centimetres. Without a landing coordinate it must refuse to be saved, and
// setting its defaults must not mark it as changed.
void LandingComplexItemTest::newPattern()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(&plan, false);
    // 40 m down a 6° glide slope.
    QCOMPARE(qRound(pattern.landingDistance()->rawValue().toDouble() * 100), 38057);
    QCOMPARE(pattern.readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
    QVERIFY(!pattern.dirty());
}

void LandingComplexItemTest::geometry()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(&plan, false);
    // The distance is made the governing value, so 300 m is kept as given and the approach stays
    // at 40 m, although that slope is about 7.6° and not the default 6°.
    pattern.valueSetIsDistance()->setRawValue(true);
    pattern.landingHeading()->setRawValue(270.0);
    pattern.landingDistance()->setRawValue(300.0);
    pattern.loiterRadius()->setRawValue(75.0);
    pattern.loiterClockwise()->setRawValue(true);
    pattern.useLoiterToAlt()->setRawValue(true);
    // The spies are attached after the facts are set, so they count just what the first placement
    // emits: one signal for the coordinate and one for the pattern becoming placed.
    QSignalSpy coordSpy(&pattern, &LandingComplexItem::landingCoordinateChanged);
    QSignalSpy setSpy(&pattern, &LandingComplexItem::landingCoordSetChanged);

    pattern.setCoordinate(kTouchdown);
    QCOMPARE(coordSpy.count(), 1);
    QCOMPARE(setSpy.count(), 1);
    const QGeoCoordinate slope = pattern.slopeStartCoordinate();
    const QGeoCoordinate approach = pattern.finalApproachCoordinate();
    // Flying 270° to the landing point means starting 300 m to the east of it, at azimuth 90. A
    // clockwise circle is flown westwards at its southern edge, so its centre lies 75 m north of
    // the slope start and the aircraft leaves the loiter on the landing heading.
    QVERIFY(landingNear(slope, kTouchdown.atDistanceAndAzimuth(300, 90)));
    QVERIFY(landingNear(approach, slope.atDistanceAndAzimuth(75, 0)));
    QCOMPARE(approach.altitude(), 40.0);
    QCOMPARE(pattern.readyForSaveState(), VisualMissionItem::ReadyForSave);

    // Moving the placed pattern keeps heading and distance.
    const QGeoCoordinate moved = kTouchdown.atDistanceAndAzimuth(1000, 0);
    pattern.setCoordinate(moved);
    QVERIFY(landingNear(pattern.slopeStartCoordinate(), moved.atDistanceAndAzimuth(300, 90)));
    QCOMPARE(qRound(pattern.landingHeading()->rawValue().toDouble()), 270);

    // Dragging the approach within the radius: the slope starts there.
    pattern.setFinalApproachCoordinate(moved.atDistanceAndAzimuth(50, 90));
    QVERIFY(landingNear(pattern.slopeStartCoordinate(), pattern.finalApproachCoordinate()));
    QCOMPARE(qRound(pattern.landingDistance()->rawValue().toDouble()), 50);
}

// The slope start is where the line to the landing point touches the loiter circle. With a slope
// of 100 m and a radius of 75 m at a right angle, the centre is √(100² + 75²) = 125 m from the
// landing point. Raised to 200 m, the radius exceeds that and no tangent exists, so the slope has
// to start at the approach point itself.
void LandingComplexItemTest::radiusBeyondApproach()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(&plan, false);
    pattern.valueSetIsDistance()->setRawValue(true);
    pattern.landingHeading()->setRawValue(270.0);
    pattern.landingDistance()->setRawValue(100.0);
    pattern.loiterRadius()->setRawValue(75.0);
    pattern.setCoordinate(kTouchdown);
    const QGeoCoordinate approach = pattern.finalApproachCoordinate();
    // 125 m from the landing point: a 200 m circle would reach it.
    pattern.loiterRadius()->setRawValue(200.0);
    QVERIFY(landingNear(pattern.slopeStartCoordinate(), approach));
    // The heading is flown from the slope start to the landing point, as after a drag; the reverse
    // (landing point to slope start) would put the next slope start across the landing point.
    const double fromApproach = approach.azimuthTo(kTouchdown);
    // The heading turns from 270° to about 233°, because it now points from the circle's former
    // centre to the landing point. It is compared in tenths of a degree.
    QCOMPARE(qRound(pattern.landingHeading()->rawValue().toDouble() * 10), qRound(fromApproach * 10));
    // The next recalculation keeps the approach on the side it was.
    pattern.landingDistance()->setRawValue(150.0);
    const double sideBefore = kTouchdown.azimuthTo(approach);
    const double sideAfter = kTouchdown.azimuthTo(pattern.slopeStartCoordinate());
    // The new slope start is 150 m out, but its azimuth from the landing point must stay near the
    // approach's, about 53°. A heading stored the wrong way round would show up here as a
    // difference of about 180°.
    QVERIFY2(std::abs(sideAfter - sideBefore) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(sideBefore).arg(sideAfter)));
}

// With the options on, the pattern expands to seven items: land start (189), speed change (178),
// the stops for photos (206 and 2001) and video (2501), loiter to altitude (31) and land (21).
// Numbered from 10, they end at 16, which lastSequenceNumber must agree with.
void LandingComplexItemTest::missionItems()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(&plan, false);
    pattern.setCoordinate(kTouchdown);
    pattern.useDoChangeSpeed()->setRawValue(true);
    pattern.finalApproachSpeed()->setRawValue(9.7);
    pattern.stopTakingPhotos()->setRawValue(true);
    pattern.stopTakingVideo()->setRawValue(true);
    pattern.setSequenceNumber(10);

    QObject parent;
    QList<MissionItem *> items;
    pattern.appendMissionItems(items, &parent);
    QCOMPARE(landingCommands(items), QStringLiteral("189 178 206 2001 2501 31 21"));
    QCOMPARE(items.first()->sequenceNumber(), 10);
    QCOMPARE(items.last()->sequenceNumber(), 16);
    QCOMPARE(pattern.lastSequenceNumber(), 16);
    // The speed is cut to whole metres per second, not rounded: 9.7 is written as 9.
    QCOMPARE(items.at(1)->param2(), 9.0);
    // PX4's land start has no place.
    QCOMPARE(items.first()->frame(), int(MAV_FRAME_MISSION));
    QCOMPARE(items.first()->param5(), 0.0);
    // Item 5 is the loiter, whose param2 is the radius; in MAVLink a positive value means
    // clockwise.
    QCOMPARE(items.at(5)->param2(), 75.0);
    QCOMPARE(items.last()->frame(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
}

void LandingComplexItemTest::landStartPosition_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");
    QTest::addColumn<bool>("positioned");
    QTest::newRow("ArduPilot 4.2.0") << 2 << 0 << true;
    QTest::newRow("ArduPilot 4.2.1") << 2 << 1 << false;
    QTest::newRow("ArduPilot 4.3.0") << 3 << 0 << false;
}

void LandingComplexItemTest::landStartPosition()
{
    QFETCH(int, minor);
    QFETCH(int, patch);
    QFETCH(bool, positioned);
    PlanMasterController plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    // The firmware version decides the form of the land start, so it is set on the plan's vehicle
    // before the pattern writes its items.
    plan.managerVehicle()->setFirmwareVersion(4, minor, patch);
    FixedWingLandingComplexItem pattern(&plan, false);
    pattern.setCoordinate(kTouchdown);
    QObject parent;
    QList<MissionItem *> items;
    pattern.appendMissionItems(items, &parent);
    const MissionItem *landStart = items.first();
    QCOMPARE(landStart->command(), int(MAV_CMD_DO_LAND_START));
    QCOMPARE(landStart->frame(), positioned ? int(MAV_FRAME_GLOBAL_RELATIVE_ALT) : int(MAV_FRAME_MISSION));
    // Up to 4.2.0 in this table, the land start carries the approach point's coordinates in a
    // global frame; from 4.2.1 it has the mission frame and zeros.
    QCOMPARE(landStart->param5(), positioned ? pattern.finalApproachCoordinate().latitude() : 0.0);
    // ArduPilot patterns start without camera stops.
    QCOMPARE(items.size(), 3);

    // A land start with a place is read back as plain items.
    QmlObjectListModel visualItems;
    appendAsSimpleItems(plan, items, visualItems);
    QCOMPARE(FixedWingLandingComplexItem::scanForItem(&visualItems, false, &plan), !positioned);
    visualItems.clearAndDeleteContents();
}

// The rows vary the approach item and the loiter direction. The remaining options are fixed in the
// test, with photos stopped and video not, so that a mix-up of the two would be noticed.
void LandingComplexItemTest::scanBack_data()
{
    QTest::addColumn<bool>("vtol");
    QTest::addColumn<bool>("loiter");
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("fixed wing, clockwise loiter") << false << true << true;
    QTest::newRow("fixed wing, counter-clockwise loiter") << false << true << false;
    QTest::newRow("fixed wing, approach waypoint") << false << false << true;
    QTest::newRow("VTOL") << true << true << true;
}

void LandingComplexItemTest::scanBack()
{
    QFETCH(bool, vtol);
    QFETCH(bool, loiter);
    QFETCH(bool, clockwise);
    LandingFixture fixture(vtol);
    const std::unique_ptr<LandingComplexItem> &pattern = fixture.pattern;
    pattern->useLoiterToAlt()->setRawValue(loiter);
    pattern->loiterClockwise()->setRawValue(clockwise);
    pattern->useDoChangeSpeed()->setRawValue(true);
    pattern->stopTakingPhotos()->setRawValue(true);
    pattern->stopTakingVideo()->setRawValue(false);
    pattern->setCoordinate(kTouchdown);
    // The numbering continues after the two waypoints, which are 0 and 1.
    pattern->setSequenceNumber(2);

    // Two plain waypoints before the landing, as a download gives them.
    QObject parent;
    QList<MissionItem *> items = {
        new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, NAN, 47.41, 8.5, 50, true,
                        false, &parent),
        new MissionItem(1, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, NAN, 47.42, 8.5, 50, true,
                        false, &parent)};
    pattern->appendMissionItems(items, &parent);
    QmlObjectListModel visualItems;
    appendAsSimpleItems(fixture.plan, items, visualItems);
    QVERIFY(fixture.scan(&visualItems));
    // The whole landing sequence becomes one entry behind the untouched waypoints. For a fixed
    // wing with loiter, 2 + 6 items shrink to 3, and the pattern sits at index 2.
    QCOMPARE(visualItems.count(), 3);
    auto *scanned = qobject_cast<LandingComplexItem *>(visualItems.get(2));
    QVERIFY(scanned);
    QVERIFY(landingNear(scanned->landingCoordinate(), pattern->landingCoordinate()));
    QVERIFY(landingNear(scanned->finalApproachCoordinate(), pattern->finalApproachCoordinate()));
    // The slope start is not among the written items. With a loiter it is worked out again from
    // the circle and the landing point, so it is given 5 cm instead of 1 cm.
    QVERIFY(landingNear(scanned->slopeStartCoordinate(), pattern->slopeStartCoordinate(), 0.05));
    QCOMPARE(scanned->useLoiterToAlt()->rawValue().toBool(), loiter);
    // Without a loiter no item carries a radius or direction, so there is nothing to compare. With
    // one, the radius reads back as a positive 75 in both directions; the turn is held in
    // loiterClockwise alone.
    if (loiter) {
        QCOMPARE(scanned->loiterClockwise()->rawValue().toBool(), clockwise);
        QCOMPARE(scanned->loiterRadius()->rawValue().toDouble(), 75.0);
    }
    QCOMPARE(scanned->useDoChangeSpeed()->rawValue().toBool(), true);
    QCOMPARE(scanned->stopTakingPhotos()->rawValue().toBool(), true);
    QCOMPARE(scanned->stopTakingVideo()->rawValue().toBool(), false);
    QVERIFY(!scanned->dirty());
    QCOMPARE(qRound(scanned->landingHeading()->rawValue().toDouble()),
             qRound(pattern->landingHeading()->rawValue().toDouble()));
    visualItems.clearAndDeleteContents();
}

void LandingComplexItemTest::landMatch_data()
{
    QTest::addColumn<bool>("vtol");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<int>("frame"); // -1: as written
    QTest::addColumn<double>("landYaw");
    QTest::addColumn<bool>("found");

    // Qt Test needs a row's values to have exactly the column's type. NAN is a float and the
    // frames are enum values, hence the casts to double and int.
    QTest::newRow("VTOL, relative, no yaw") << true << true << -1 << double(NAN) << true;
    QTest::newRow("VTOL, absolute, no yaw") << true << false << -1 << double(NAN) << true;
    // A yaw is the operator's own landing, not one this pattern wrote.
    QTest::newRow("VTOL, yaw 0") << true << true << -1 << 0.0 << false;
    QTest::newRow("fixed wing, as written") << false << true << -1 << kAsWritten << true;
    QTest::newRow("fixed wing, absolute") << false << false << -1 << kAsWritten << true;
    QTest::newRow("fixed wing, param4 2") << false << true << -1 << 2.0 << false;
    QTest::newRow("fixed wing, mission frame") << false << true << int(MAV_FRAME_MISSION) << kAsWritten << false;
}

void LandingComplexItemTest::landMatch()
{
    QFETCH(bool, vtol);
    QFETCH(bool, relative);
    QFETCH(int, frame);
    QFETCH(double, landYaw);
    QFETCH(bool, found);
    LandingFixture fixture(vtol);
    const std::unique_ptr<LandingComplexItem> &pattern = fixture.pattern;
    pattern->setAltitudesAreRelative(relative);
    pattern->setCoordinate(kTouchdown);
    pattern->setSequenceNumber(1);
    QObject parent;
    QList<MissionItem *> items = {new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, NAN,
                                                  47.42, 8.5, 50, true, false, &parent)};
    pattern->appendMissionItems(items, &parent);
    MissionItem *land = items.last();
    QCOMPARE(land->command(), int(vtol ? MAV_CMD_NAV_VTOL_LAND : MAV_CMD_NAV_LAND));
    QCOMPARE(land->frame(), int(relative ? MAV_FRAME_GLOBAL_RELATIVE_ALT : MAV_FRAME_GLOBAL));
    // MAVLink frame numbers start at 0, so -1 is free to mean that the frame stays as the pattern
    // wrote it.
    if (frame >= 0) {
        land->setFrame(frame);
    }
    // NaN differs from every number, kAsWritten included, so the rows without a yaw do write NaN
    // into param4 here.
    if (landYaw != kAsWritten) {
        land->setParam4(landYaw);
    }
    QmlObjectListModel visualItems;
    appendAsSimpleItems(fixture.plan, items, visualItems);
    const int before = visualItems.count();
    QCOMPARE(fixture.scan(&visualItems), found);
    // A match leaves the waypoint and the pattern, 2 entries. A refusal must leave the list at its
    // former length, with no items removed by the failed attempt.
    QCOMPARE(visualItems.count(), found ? 2 : before);
    visualItems.clearAndDeleteContents();
}

// Once a fixed-wing landing has been recognised on load, the VTOL sequence after it is not turned
// into a second pattern, even though the plan is for a VTOL. Its land command must survive as a
// plain item.
void LandingComplexItemTest::fixedWingScannedFirst()
{
    // A fixed-wing landing sequence, then a VTOL one, as plain items of a plan file.
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TILTROTOR);
    plan.setFlyView(false);
    plan.start();
    FixedWingLandingComplexItem fixedWing(&plan, false);
    fixedWing.setCoordinate(kTouchdown);
    fixedWing.setSequenceNumber(1);
    VTOLLandingComplexItem vtol(&plan, false);
    vtol.setCoordinate(kTouchdown.atDistanceAndAzimuth(2000, 90));
    // Both sequences go into one list, so the second is numbered on from the last item of the
    // first. Numbering starts at 1 because home takes 0.
    vtol.setSequenceNumber(fixedWing.lastSequenceNumber() + 1);
    QObject parent;
    QList<MissionItem *> items;
    fixedWing.appendMissionItems(items, &parent);
    vtol.appendMissionItems(items, &parent);
    QJsonArray jsonItems;
    for (const MissionItem *item : std::as_const(items)) {
        QJsonObject object;
        item->save(object);
        jsonItems.append(object);
    }
    const QJsonObject mission{{"version", 2}, {"firmwareType", int(MAV_AUTOPILOT_PX4)},
                              {"vehicleType", int(MAV_TYPE_VTOL_TILTROTOR)}, {"cruiseSpeed", 15.0}, {"hoverSpeed", 5.0},
                              {"plannedHomePosition", QJsonArray{47.39, 8.5, 400}}, {"items", jsonItems}};
    QString error;
    QVERIFY2(plan.missionController()->load(mission, error), qPrintable(error));

    QmlObjectListModel *loaded = plan.missionController()->visualItems();
    int fixedWingPatterns = 0;
    int vtolPatterns = 0;
    int vtolLands = 0;
    // qobject_cast gives null for another type, so each row adds to the counter of its own kind.
    // The VTOL land is looked for among the simple items.
    for (int row = 0; row < loaded->count(); ++row) {
        fixedWingPatterns += qobject_cast<FixedWingLandingComplexItem *>(loaded->get(row)) ? 1 : 0;
        vtolPatterns += qobject_cast<VTOLLandingComplexItem *>(loaded->get(row)) ? 1 : 0;
        auto *simple = qobject_cast<SimpleMissionItem *>(loaded->get(row));
        vtolLands += simple && simple->command() == MAV_CMD_NAV_VTOL_LAND ? 1 : 0;
    }
    QCOMPARE(fixedWingPatterns, 1);
    QCOMPARE(vtolPatterns, 0);
    QCOMPARE(vtolLands, 1);
}

void LandingComplexItemTest::flightPath_data()
{
    QTest::addColumn<bool>("vtol");
    QTest::addColumn<bool>("loiter");
    QTest::addColumn<QList<int>>("types");

    // The enum values are held as int to match the QList<int> column. In both kinds of aircraft, a
    // loiter adds one generic segment ahead of the others.
    const int generic = FlightPathSegment::SegmentTypeGeneric;
    const int land = FlightPathSegment::SegmentTypeLand;
    // A VTOL flies level to the landing point, then straight down.
    QTest::newRow("VTOL, no loiter") << true << false << QList<int>{generic, land};
    QTest::newRow("VTOL, loiter") << true << true << QList<int>{generic, generic, land};
    // A fixed wing glides from the approach point down to the landing point.
    QTest::newRow("fixed wing, no loiter") << false << false << QList<int>{land};
    QTest::newRow("fixed wing, loiter") << false << true << QList<int>{generic, land};
}

void LandingComplexItemTest::flightPath()
{
    QFETCH(bool, vtol);
    QFETCH(bool, loiter);
    QFETCH(QList<int>, types);
    LandingFixture fixture(vtol);
    const std::unique_ptr<LandingComplexItem> &pattern = fixture.pattern;
    pattern->useLoiterToAlt()->setRawValue(loiter);
    pattern->setCoordinate(kTouchdown);
    QmlObjectListModel *segments = pattern->flightPathSegments();
    // The lambda reads the list afresh at each call. QTRY_COMPARE repeats it while events are
    // processed, so segments that are rebuilt later through the event loop are still seen.
    const auto segmentTypes = [segments] {
        QList<int> found;
        for (int i = 0; i < segments->count(); ++i) {
            found.append(segments->value<FlightPathSegment *>(i)->segmentType());
        }
        return found;
    };
    QTRY_COMPARE(segmentTypes(), types);
    auto *last = segments->value<FlightPathSegment *>(segments->count() - 1);
    QVERIFY(landingNear(last->coordinate2(), pattern->landingCoordinate()));
    if (vtol) {
        // The VTOL's last segment is a vertical descent, so it begins and ends at the same
        // coordinate.
        QCOMPARE(last->coordinate1(), last->coordinate2());
    }
}

void LandingComplexItemTest::vtolTransitionDistance()
{
    // A new VTOL pattern takes its landing distance from this setting, so the setting must be
    // changed before the pattern is created. It is shared by the whole process and is therefore
    // put back afterwards.
    Fact *transition = SettingsManager::instance()->planViewSettings()->vtolTransitionDistance();
    const QVariant saved = transition->rawValue();
    transition->setRawValue(500.0);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TILTROTOR);
    VTOLLandingComplexItem pattern(&plan, false);
    QCOMPARE(pattern.landingDistance()->rawValue().toDouble(), 500.0);
    pattern.setCoordinate(kTouchdown);
    QVERIFY(landingNear(pattern.slopeStartCoordinate(), kTouchdown.atDistanceAndAzimuth(500, 90)));
    transition->setRawValue(saved);

    QObject parent;
    QList<MissionItem *> items;
    pattern.appendMissionItems(items, &parent);
    QCOMPARE(items.last()->command(), int(MAV_CMD_NAV_VTOL_LAND));
    // The land item has NaN in param4, meaning no yaw is asked for. The recogniser insists on this
    // for a VTOL, as the yaw 0 row of landMatch shows.
    QVERIFY(std::isnan(items.last()->param4()));
}

void LandingComplexItemTest::saveAndLoad()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(&plan, false);
    // Counter-clockwise is not the default, so reading back false proves that the direction was
    // stored and loaded.
    pattern.loiterClockwise()->setRawValue(false);
    pattern.setCoordinate(kTouchdown);
    QJsonArray saved;
    pattern.save(saved);
    QJsonObject object = saved.first().toObject();

    FixedWingLandingComplexItem loaded(&plan, false);
    QString error;
    QVERIFY2(loaded.load(object, 6, error), qPrintable(error));
    QVERIFY(landingNear(loaded.finalApproachCoordinate(), pattern.finalApproachCoordinate()));
    QVERIFY(landingNear(loaded.slopeStartCoordinate(), pattern.slopeStartCoordinate(), 0.05));
    QCOMPARE(loaded.loiterClockwise()->rawValue().toBool(), false);
    // The sequence number comes from the argument of load, not from the saved object.
    QCOMPARE(loaded.sequenceNumber(), 6);

    object.insert("version", 3);
    QVERIFY(!loaded.load(object, 0, error));
    QCOMPARE(error, QStringLiteral("fwLandingPattern complex item version 3 not supported"));
    // The version goes back to the accepted 2 first; otherwise load would stop at the version and
    // never reach the missing key, which the error has to name.
    object.insert("version", 2);
    object.remove("landingApproachCoordinate");
    QVERIFY(!loaded.load(object, 0, error));
    QVERIFY2(error.contains("landingApproachCoordinate"), qPrintable(error));
}

OBK_REGISTER_TEST(LandingComplexItemTest);
#include "LandingComplexItemTest.moc"
