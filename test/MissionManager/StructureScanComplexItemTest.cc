/*
 * Checks the geometry, mission items, signals and JSON form of a StructureScanComplexItem, mostly
 * against numbers that can be worked out by hand. init() makes a new plan for each test row, and
 * _scan() builds on it an item with known camera and height values, to which a test adds an
 * outline. The outline leads to the flight polygon, the heights and the frontal footprint lead to
 * the layers, and appendMissionItems() turns both into a flat command list. The last test loads a
 * scan with following items through a MissionController, to see that numbering and a jump target
 * survive an outline edit.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "QmlControls/OBKMapPolygon.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

const QGeoCoordinate kStructureCenter(47.4, 8.5);

// A square of the given side around kStructureCenter, clockwise or counter-clockwise from the north-west.
QList<QGeoCoordinate> structureSquare(double side, bool clockwise)
{
    // Half the diagonal, the distance from centre to corner: 28.28 m for a side of 40.
    const double half = side / 2 * std::sqrt(2.0);
    QList<QGeoCoordinate> corners = {kStructureCenter.atDistanceAndAzimuth(half, 315), kStructureCenter.atDistanceAndAzimuth(half, 45),
                                     kStructureCenter.atDistanceAndAzimuth(half, 135), kStructureCenter.atDistanceAndAzimuth(half, 225)};
    if (!clockwise) {
        // Reversed, the corners run south-west, south-east, north-east, north-west.
        std::reverse(corners.begin(), corners.end());
    }
    return corners;
}

} // namespace

// The structure scan: its layers, the loops it flies around the outline and its plan file object.
class StructureScanComplexItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and every data row, while initTestCase() runs
    // once ahead of them all.
    void init();
    void layers_data();
    void layers();
    void missionItems();
    void outlineOffsetOutward_data();
    void outlineOffsetOutward();
    void saveAndLoad();
    void shotsDistanceAndSegments_data();
    void shotsDistanceAndSegments();
    void cameraAndMoves();
    void homeMoveSignals();
    void collisionTimingAndClear();
    void outlineEditRenumbersFollowingItems_data();
    void outlineEditRenumbersFollowingItems();

private:
    // The scan keeps working with the plan behind the raw pointer it is given, so it must not
    // outlive _plan. The tests hold it in a local, which is gone before the next init() replaces
    // the plan.
    std::unique_ptr<StructureScanComplexItem> _scan();

    std::unique_ptr<PlanMasterController> _plan;
};

void StructureScanComplexItemTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void StructureScanComplexItemTest::init()
{
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
}

std::unique_ptr<StructureScanComplexItem> StructureScanComplexItemTest::_scan()
{
    // These values carry the expected numbers of the tests: 10 m is the offset from outline to
    // flight path, 12 m the distance between shots, and 50 to 100 m the height range that is split
    // into layers.
    auto scan = std::make_unique<StructureScanComplexItem>(_plan.get(), false);
    scan->cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    scan->cameraCalc()->distanceToSurface()->setRawValue(10.0);
    scan->cameraCalc()->adjustedFootprintSide()->setRawValue(12.0);
    scan->startFromTop()->setRawValue(true);
    scan->scanBottomAlt()->setRawValue(50.0);
    scan->structureHeight()->setRawValue(100.0);
    return scan;
}

void StructureScanComplexItemTest::layers_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<bool>("fromTop");
    QTest::addColumn<QList<double>>("altitudes");

    // The layer count is the height range over the spacing, rounded up: (100 - 50) / 15 = 3.33
    // gives 4. The first layer lies half a spacing inside its starting edge, here 100 - 7.5 =
    // 92.5, and the others follow 15 m apart. Rounding up lets the last one pass the far edge,
    // here 47.5 below the scan bottom of 50.
    QTest::newRow("from the top") << 100.0 << 15.0 << true << QList<double>{92.5, 77.5, 62.5, 47.5};
    QTest::newRow("from the bottom") << 100.0 << 15.0 << false << QList<double>{57.5, 72.5, 87.5, 102.5};
    // A range of zero still gives one layer, half a spacing below the top: 50 - 7.5 = 42.5.
    QTest::newRow("height at the bottom: one layer") << 50.0 << 15.0 << true << QList<double>{42.5};
}

void StructureScanComplexItemTest::layers()
{
    QFETCH(double, height);
    QFETCH(double, spacing);
    QFETCH(bool, fromTop);
    QFETCH(QList<double>, altitudes);

    auto scan = _scan();
    scan->startFromTop()->setRawValue(fromTop);
    scan->structureHeight()->setRawValue(height);
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(spacing);
    QCOMPARE(scan->layers()->rawValue().toInt(), int(altitudes.size()));
    // The top and bottom altitudes do not depend on the flying direction, so they are compared
    // with the extremes of the list and not with its ends.
    QCOMPARE(scan->topFlightAlt(), *std::max_element(altitudes.begin(), altitudes.end()));
    QCOMPARE(scan->bottomFlightAlt(), *std::min_element(altitudes.begin(), altitudes.end()));

    scan->structurePolygon()->setPath(structureSquare(40, true));
    QObject parent;
    QList<MissionItem *> items;
    scan->appendMissionItems(items, &parent);
    QList<double> flown;
    // Each layer starts its camera trigger right after its first waypoint, so the item before a
    // trigger with a positive distance holds the layer's altitude in param7. Triggers that stop
    // the camera are passed over by the check on param1. The loop starts at 1 because it reads the
    // item before.
    for (qsizetype i = 1; i < items.size(); i++) {
        if (items[i]->command() == MAV_CMD_DO_SET_CAM_TRIGG_DIST && items[i]->param1() > 0) {
            flown.append(items[i - 1]->param7());
        }
    }
    QCOMPARE(flown, altitudes);
}

void StructureScanComplexItemTest::missionItems()
{
    auto scan = _scan();
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(25.0);
    scan->entranceAlt()->setRawValue(30.0);
    scan->gimbalPitch()->setRawValue(-20.0);
    scan->structurePolygon()->setPath(structureSquare(40, true));
    // The number belongs to the first item, so 18 items occupy 5 to 22.
    scan->setSequenceNumber(5);
    QCOMPARE(scan->layers()->rawValue().toInt(), 2);
    QCOMPARE(scan->flightPolygon()->count(), 4);

    QObject parent;
    QList<MissionItem *> items;
    scan->appendMissionItems(items, &parent);
    // 4 + 2 layers × (4 vertices + 3).
    QCOMPARE(items.size(), 18);
    QCOMPARE(scan->lastSequenceNumber(), 5 + 17);
    QCOMPARE(items.first()->sequenceNumber(), 5);
    QStringList commands;
    for (const MissionItem *item : std::as_const(items)) {
        commands.append(QString::number(item->command()));
    }
    // Entrance waypoint and gimbal command come first, the region-of-interest reset and exit
    // waypoint last. Between them each layer is a waypoint, trigger on, three more vertices, the
    // closing waypoint and trigger off, which makes seven items.
    QCOMPARE(commands.join(QLatin1Char(' ')),
             QStringLiteral("16 196 16 206 16 16 16 16 206 16 206 16 16 16 16 206 197 16"));
    QCOMPARE(items.at(1)->param5(), -20.0);
    // The yaw offset of 90 degrees turns the camera to the right of the flight direction. On a
    // clockwise loop that side faces the structure, so this value and the direction of the loop
    // belong together.
    QCOMPARE(items.at(1)->param7(), 90.0);
    QCOMPARE(items.at(3)->param1(), 12.0);
    QCOMPARE(items.first()->param7(), 30.0);
    // Each loop closes at the entry vertex.
    QCOMPARE(items.at(7)->coordinate(), items.at(2)->coordinate());

    // A new entry vertex starts the loops there; past the last it wraps to the first.
    const QGeoCoordinate firstEntry = scan->coordinate();
    for (int i = 0; i < 4; i++) {
        scan->rotateEntryPoint();
    }
    QCOMPARE(scan->entryVertex(), 0);
    QCOMPARE(scan->coordinate(), firstEntry);
}

void StructureScanComplexItemTest::outlineOffsetOutward_data()
{
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("clockwise outline") << true;
    QTest::newRow("counter-clockwise outline") << false;
}

void StructureScanComplexItemTest::outlineOffsetOutward()
{
    QFETCH(bool, clockwise);
    // A counter-clockwise outline is turned clockwise before the offset: offset as drawn, its loops
    // would run inside the structure.
    auto scan = _scan();
    scan->structurePolygon()->setPath(structureSquare(40, clockwise));
    const QList<QGeoCoordinate> flight = scan->flightPolygon()->coordinateList();
    QCOMPARE(flight.size(), 4);
    // 10 m out from each side of the 40 m structureSquare: the corners lie 30 √2 m from the centre.
    for (const QGeoCoordinate &vertex : flight) {
        // An inward offset would put the corners at 10 √2, about 14.1 m, far outside the
        // tolerance. Distance from the centre also makes the check independent of the vertex
        // order, so both rows can share it.
        QVERIFY2(std::abs(kStructureCenter.distanceTo(vertex) - 30 * std::sqrt(2.0)) < 0.1,
                 qPrintable(QString::number(kStructureCenter.distanceTo(vertex))));
    }
}

void StructureScanComplexItemTest::saveAndLoad()
{
    auto scan = _scan();
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(25.0);
    scan->structurePolygon()->setPath(structureSquare(40, true));
    QJsonArray saved;
    // save() appends to the array it is given, so the scan's object is its first entry.
    scan->save(saved);
    QJsonObject object = saved.first().toObject();
    QCOMPARE(object.value("version").toInt(), 3);

    // Built without _scan(), so the helper's settings cannot hide a value that load() failed to
    // restore.
    StructureScanComplexItem loaded(_plan.get(), false);
    QString error;
    QVERIFY2(loaded.load(object, 9, error), qPrintable(error));
    QCOMPARE(loaded.sequenceNumber(), 9);
    QCOMPARE(loaded.layers()->rawValue().toInt(), 2);
    QCOMPARE(loaded.structurePolygon()->count(), 4);
    // Two layers and four vertices make 18 items, so the last number is 17 above the one passed to
    // load().
    QCOMPARE(loaded.lastSequenceNumber(), 9 + 17);

    // Inserting under an existing key replaces its value, so the object differs from the one just
    // loaded in its version alone.
    object.insert("version", 2);
    StructureScanComplexItem old(_plan.get(), false);
    QVERIFY(!old.load(object, 0, error));
    QCOMPARE(error, QStringLiteral("StructureScan version 2 not supported"));
}

void StructureScanComplexItemTest::shotsDistanceAndSegments_data()
{
    QTest::addColumn<int>("outlineVertices");
    QTest::addColumn<int>("shots");
    QTest::addColumn<double>("distance");
    QTest::addColumn<int>("segments");

    // A 20 m outline flown 10 m out: a 40 m square, 3 layers of 160 m, a shot every 12 m.
    // Segments: in, 3 loops of 4 sides, 2 steps between layers, out.
    QTest::newRow("square") << 4 << 39 << 50.0 + 3 * 160.0 << 16;
    // Two vertices enclose no area, so there is no flight path and all results must be zero.
    QTest::newRow("two vertices") << 2 << 0 << 0.0 << 0;
}

void StructureScanComplexItemTest::shotsDistanceAndSegments()
{
    QFETCH(int, outlineVertices);
    QFETCH(int, shots);
    QFETCH(double, distance);
    QFETCH(int, segments);
    auto scan = _scan();
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(20.0);
    QCOMPARE(scan->layers()->rawValue().toInt(), 3);
    // mid(0, 4) keeps the whole square and mid(0, 2) only its two northern corners.
    scan->structurePolygon()->setPath(structureSquare(20, true).mid(0, outlineVertices));
    QCOMPARE(scan->cameraShots(), shots);
    // The offset corners land a few centimetres off the exact square.
    QVERIFY2(std::abs(scan->complexDistance() - distance) < 1.0, qPrintable(QString::number(scan->complexDistance())));
    // QTRY_COMPARE runs the event loop until the count fits or the wait times out, so segments
    // that are rebuilt later are accepted too.
    QTRY_COMPARE(scan->flightPathSegments()->count(), segments);
}

void StructureScanComplexItemTest::cameraAndMoves()
{
    auto scan = _scan();
    scan->structurePolygon()->setPath(structureSquare(20, true).mid(0, 2));
    const QList<QGeoCoordinate> twoVertices = scan->structurePolygon()->coordinateList();
    // With fewer than three vertices there is no entry to measure a move from, so the outline must
    // stay as it is.
    scan->setCoordinate(kStructureCenter.atDistanceAndAzimuth(100, 0));
    QCOMPARE(scan->structurePolygon()->coordinateList(), twoVertices);

    // A whole outline moves by the entry's distance and azimuth.
    scan->structurePolygon()->setPath(structureSquare(20, true));
    const QGeoCoordinate firstVertex = scan->structurePolygon()->vertexCoordinate(0);
    // The target lies 100 m east of the present entry point, so every outline vertex should shift
    // by the same 100 m. The first vertex is checked as a sample.
    const QGeoCoordinate target = scan->coordinate().atDistanceAndAzimuth(100, 90);
    scan->setCoordinate(target);
    QVERIFY(scan->coordinate().distanceTo(target) < 0.1);
    QVERIFY(std::abs(scan->structurePolygon()->vertexCoordinate(0).distanceTo(firstVertex) - 100) < 0.1);

    // A new distance to the surface keeps the entry vertex of an outline of the same count.
    scan->rotateEntryPoint();
    scan->rotateEntryPoint();
    // This rebuilds the flight polygon with four vertices again. Resetting the entry vertex here
    // would undo the choice made by the two rotations above.
    scan->cameraCalc()->distanceToSurface()->setRawValue(15.0);
    QCOMPARE(scan->entryVertex(), 2);
    QCOMPARE(scan->coordinate(), scan->flightPolygon()->vertexCoordinate(2));

    // A camera that is not the manual one points the gimbal level.
    scan->gimbalPitch()->setRawValue(-30.0);
    scan->cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::customCameraName));
    QCOMPARE(scan->gimbalPitch()->rawValue().toDouble(), 0.0);
}

void StructureScanComplexItemTest::homeMoveSignals()
{
    _plan->setFlyView(false);
    _plan->start();
    auto scan = _scan();
    QStringList heard;
    // Both signals are members of VisualMissionItem and so share one pointer type, which the list
    // needs. The min and max signals belong to ComplexMissionItem and are connected separately.
    // Each lambda holds its own QString copy of the name, as it runs long after the loop variable
    // is gone.
    for (const auto &[signal, name] :
         {std::pair{&VisualMissionItem::amslEntryAltChanged, "entry"}, std::pair{&VisualMissionItem::amslExitAltChanged, "exit"}}) {
        (void) connect(scan.get(), signal, scan.get(), [&heard, name = QString::fromLatin1(name)] { heard.append(name); });
    }
    (void) connect(scan.get(), &ComplexMissionItem::minAMSLAltitudeChanged, scan.get(), [&heard] { heard.append("min"); });
    (void) connect(scan.get(), &ComplexMissionItem::maxAMSLAltitudeChanged, scan.get(), [&heard] { heard.append("max"); });
    // The listeners were attached after _scan() had set its values, so the list holds only what
    // this move of home causes.
    _plan->missionController()->setHomePosition(QGeoCoordinate(47.39, 8.5, 420));
    // The scan's own forwarding of entry to exit altitude runs before this listener hears the entry.
    QCOMPARE(heard, (QStringList{"exit", "entry", "exit", "min", "max"}));
    // The entrance altitude is relative to home, so the altitude above sea level is that value
    // plus home's 420 m.
    QCOMPARE(scan->amslEntryAlt(), scan->entranceAlt()->rawValue().toDouble() + 420);
}

void StructureScanComplexItemTest::collisionTimingAndClear()
{
    auto scan = _scan();
    scan->structurePolygon()->setPath(structureSquare(40, true));
    // No flight status has been set yet, so the speed is unknown and the interval is NaN, not
    // zero.
    QVERIFY(std::isnan(scan->timeBetweenShots()));

    // Entry vertices in turn, back to the first after the last.
    QList<QGeoCoordinate> entries;
    // The entry vertex starts at 0 and the coordinate is stored after each step, so the five
    // entries are vertices 1, 2, 3, 0 and 1.
    for (int i = 0; i < 5; i++) {
        scan->rotateEntryPoint();
        entries.append(scan->coordinate());
    }
    for (int i = 0; i < 4; i++) {
        QCOMPARE(entries.at(i), scan->flightPolygon()->vertexCoordinate((i + 1) % 4));
    }
    QCOMPARE(entries.at(4), entries.at(0));

    // The outline takes the alternate colour while any leg of the scan collides with terrain.
    const auto collide = [&scan](bool collision) {
        // Invoked by name through the meta-object system, which finds the slot at run time; a
        // wrong name or argument type makes the call return false.
        QVERIFY(QMetaObject::invokeMethod(scan.get(), "_segmentTerrainCollisionChanged", Q_ARG(bool, collision)));
    };
    // Collisions are counted, not kept as a single flag: two reports of true and one of false
    // leave one leg colliding. The second false brings the count to zero and clears the colour.
    collide(true);
    collide(true);
    collide(false);
    QVERIFY(scan->terrainCollision());
    QVERIFY(scan->structurePolygon()->showAltColor());
    collide(false);
    QVERIFY(!scan->terrainCollision());
    QVERIFY(!scan->structurePolygon()->showAltColor());

    MissionFlightStatusRecord status;
    status.vehicleSpeed = 4;
    scan->setMissionFlightStatus(status);
    // The shot distance over the speed: 12 m / 4 m/s = 3 s.
    QCOMPARE(scan->timeBetweenShots(), 3.0);
    status.vehicleSpeed = 0;
    scan->setMissionFlightStatus(status);
    // At zero speed the division is avoided and the interval is 0, not infinity.
    QCOMPARE(scan->timeBetweenShots(), 0.0);

    // Building the scan has already marked it dirty, so the flag is cleared to show that the clear
    // itself sets it.
    scan->setDirty(false);
    // The spies are created only now and count the signals of the clear alone, each of which must
    // arrive exactly once.
    QSignalSpy lastSpy(scan.get(), &VisualMissionItem::lastSequenceNumberChanged);
    QSignalSpy coordinateSpy(scan.get(), &VisualMissionItem::specifiesCoordinateChanged);
    QVERIFY(QMetaObject::invokeMethod(scan.get(), "_clearInternal"));
    QVERIFY(scan->dirty());
    QCOMPARE(coordinateSpy.count(), 1);
    QCOMPARE(lastSpy.count(), 1);
}

void StructureScanComplexItemTest::outlineEditRenumbersFollowingItems_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("vertex");
    QTest::addColumn<int>("vertices");

    QTest::newRow("side split") << "split" << 0 << 6;
    // Vertex 4 is the last of the pentagon, so its side runs back to vertex 0 and the split has to
    // wrap around.
    QTest::newRow("closing side split") << "split" << 4 << 6;
    QTest::newRow("vertex removed") << "remove" << 2 << 4;
}

void StructureScanComplexItemTest::outlineEditRenumbersFollowingItems()
{
    QFETCH(QString, edit);
    QFETCH(int, vertex);
    QFETCH(int, vertices);

    // A two-layer scan of a pentagon, a waypoint after it and a jump back to that waypoint.
    auto scan = _scan();
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(25.0);
    QList<QGeoCoordinate> pentagon;
    for (int corner = 0; corner < 5; ++corner) {
        pentagon.append(kStructureCenter.atDistanceAndAzimuth(30, corner * 72));
    }
    scan->structurePolygon()->setPath(pentagon);
    QJsonArray items;
    scan->save(items);
    const QGeoCoordinate after = kStructureCenter.atDistanceAndAzimuth(200, 0);
    // Builds the JSON of one simple item; for the jump, param1 names the doJumpId of its target.
    // The empty QJsonValue is a JSON null and leaves the fourth parameter without a number.
    const auto simple = [](int command, int doJumpId, double param1, const QGeoCoordinate &at) {
        return QJsonObject{{"type", "SimpleItem"}, {"command", command}, {"frame", 3}, {"autoContinue", true},
                           {"doJumpId", doJumpId},
                           {"params", QJsonArray{param1, 0, 0, QJsonValue(), at.latitude(), at.longitude(), 40}}};
    };
    items.append(simple(MAV_CMD_NAV_WAYPOINT, 50, 0, after));
    items.append(simple(MAV_CMD_DO_JUMP, 51, 50, after));
    const QJsonObject mission{{"firmwareType", int(MAV_AUTOPILOT_PX4)}, {"vehicleType", int(MAV_TYPE_QUADROTOR)},
                              {"plannedHomePosition", QJsonArray{47.39, 8.5, 400}}, {"items", items}};
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan.setFlyView(false);
    plan.start();
    MissionController *controller = plan.missionController();
    QString error;
    QVERIFY2(controller->load(mission, error), qPrintable(error));
    QmlObjectListModel *visualItems = controller->visualItems();
    // The settings item at index 0 is followed by the scan, the waypoint and the jump.
    QCOMPARE(visualItems->count(), 4);
    auto *loaded = visualItems->value<StructureScanComplexItem *>(1);
    auto *waypoint = visualItems->value<SimpleMissionItem *>(2);
    auto *jump = visualItems->value<SimpleMissionItem *>(3);
    // value() casts to the requested type and gives null when the entry is of another type, so
    // this also confirms the order of the items.
    QVERIFY(loaded && waypoint && jump);
    QCOMPARE(loaded->layers()->rawValue().toInt(), 2);

    if (edit == QLatin1String("split")) {
        loaded->structurePolygon()->splitPolygonSegment(vertex);
    } else {
        loaded->structurePolygon()->removeVertex(vertex);
    }
    QTRY_COMPARE(loaded->flightPolygon()->count(), vertices);
    // 1 + 4 + 2 layers × (vertices + 3) items before the waypoint.
    QCOMPARE(waypoint->sequenceNumber(), 5 + 2 * (vertices + 3));
    // The operator points the jump at the number the plan now shows for the waypoint.
    jump->missionItem().setParam1(waypoint->sequenceNumber());

    QObject parent;
    QList<MissionItem *> uploaded;
    (void) MissionController::_convertToMissionItems(visualItems, uploaded, &parent);
    // Each item's number must equal its position in the upload, which is what allows the jump's
    // param1 to be used as an index below.
    for (qsizetype i = 0; i < uploaded.size(); ++i) {
        QCOMPARE(uploaded.at(i)->sequenceNumber(), int(i));
    }
    const MissionItem *target = uploaded.value(int(jump->missionItem().param1()));
    // value() returns null for an index outside the list, so a jump past the end fails here and
    // does not read out of bounds.
    QVERIFY(target);
    QCOMPARE(target->command(), int(MAV_CMD_NAV_WAYPOINT));
    // The scan emits waypoints as well, so the command alone would accept a jump into the scan.
    // The position tells the following waypoint apart.
    QVERIFY(target->coordinate().distanceTo(after) < 0.01);

    QJsonObject saved;
    controller->save(saved);
    QList<int> savedIds;
    // The scan is saved as another type and is passed over; only the waypoint and the jump carry
    // the ids of interest.
    for (const QJsonValue &item : saved.value("items").toArray()) {
        if (item.toObject().value("type").toString() == QLatin1String("SimpleItem")) {
            savedIds.append(item.toObject().value("doJumpId").toInt());
        }
    }
    // The ids written are the present sequence numbers and not the 50 and 51 of the loaded plan,
    // so a saved jump target matches the number shown for the waypoint.
    QCOMPARE(savedIds, (QList<int>{waypoint->sequenceNumber(), waypoint->sequenceNumber() + 1}));
}

OBK_REGISTER_TEST(StructureScanComplexItemTest);
#include "StructureScanComplexItemTest.moc"
