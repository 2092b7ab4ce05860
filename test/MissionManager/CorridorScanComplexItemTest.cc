/*
 * Flies a straight corridor of nearly 1000 m due east through the complex item and checks the
 * geometry and the commands that come out of it. The helper _corridor() sets up a manual camera
 * with given spacings, so that the number of transects and pictures can be worked out by hand.
 * Offsets are read back as metres north of the line's start, where positive is left of the line
 * and negative right. The tests then vary one thing each: width and spacing, trigger and
 * turnaround, entry point, or a save and load.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/OBKGeo.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <memory>

namespace {

// The first vertex of the line and the origin of the local frame are the same point, so a
// transect's north value is directly its offset from the centre line.
const QGeoCoordinate kCorridorStart(47.4, 8.5);

// North offsets (left of the eastward centre line) of each transect's entry, in flight order.
QList<double> corridorEntryNorthOffsets(const CorridorScanComplexItem &corridor)
{
    QList<double> offsets;
    for (const auto &transect : corridor.transects()) {
        for (const auto &point : transect) {
            // Exit and turnaround points are skipped, which leaves the entries alone, whichever
            // end of the corridor a transect starts from.
            if (point.kind == TransectStyleComplexItem::PointTransectEntry) {
                double north = 0, east = 0, down = 0;
                OBKGeo::convertGeodeticToNed(point.coordinate, kCorridorStart, north, east, down);
                // Rounding to 0.1 m absorbs the error of the geodetic conversions and still
                // separates transects one metre apart, the closest used here.
                offsets.append(std::round(north * 10) / 10);
            }
        }
    }
    return offsets;
}

} // namespace

// The corridor scan: transects as offset copies of the drawn line, their count and order, the
// pictures along them and the plan file object.
class CorridorScanComplexItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void transects_data();
    void transects();
    void cameraShots();
    void entryPoint();
    void saveAndLoad();

private:
    std::unique_ptr<CorridorScanComplexItem> _corridor(double width, double spacing);

    std::unique_ptr<PlanMasterController> _plan;
};

void CorridorScanComplexItemTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void CorridorScanComplexItemTest::init()
{
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
}

// Needs the plan from init(), which the returned item keeps pointing at. The caller owns the item
// and must let go of it before the plan is replaced.
std::unique_ptr<CorridorScanComplexItem> CorridorScanComplexItemTest::_corridor(double width, double spacing)
{
    auto corridor = std::make_unique<CorridorScanComplexItem>(_plan.get(), false);
    // The manual camera comes first, because with any other one the spacings set below would be
    // open to recalculation.
    corridor->cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    corridor->cameraCalc()->setDistanceMode(MissionController::AltitudeFrameRelative);
    corridor->turnAroundDistance()->setRawValue(0);
    corridor->hoverAndCapture()->setRawValue(false);
    corridor->cameraTriggerInTurnAround()->setRawValue(true);
    // The frontal spacing is the distance between pictures and the side spacing the distance
    // between transects, so pictures fall 100 m apart in every test.
    corridor->cameraCalc()->adjustedFootprintFrontal()->setRawValue(100.0);
    corridor->cameraCalc()->adjustedFootprintSide()->setRawValue(spacing);
    corridor->corridorWidth()->setRawValue(width);
    // Just under 1000 m due east, so that rounding of the distance cannot add a picture.
    corridor->corridorPolyline()->appendVertices({kCorridorStart, kCorridorStart.atDistanceAndAzimuth(999.9, 90)});
    return corridor;
}

void CorridorScanComplexItemTest::transects_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("firstOffsets");

    // The number is the width over the spacing, rounded up: 50 / 30 gives 2. The first transect
    // lies half a spacing inside the left edge, at 25 - 15 = 10 m, and the next one spacing
    // further right, at -20 m.
    QTest::newRow("width 50, spacing 30") << 50.0 << 30.0 << 2 << QList<double>{10.0, -20.0};
    // With no width the division gives 0, yet a corridor still needs one pass, and a single pass
    // lies on the line itself.
    QTest::newRow("width 0: one pass on the line") << 0.0 << 30.0 << 1 << QList<double>{0.0};
    // A spacing of 0.5 m would ask for 2000 transects. Raised to 1000 / 1000 = 1 m it gives 1000,
    // with the first at 500 - 0.5 = 499.5 m. This limits the amount of work for a tiny spacing.
    QTest::newRow("spacing raised to width / 1000") << 1000.0 << 0.5 << 1000 << QList<double>{499.5, 498.5};
}

void CorridorScanComplexItemTest::transects()
{
    QFETCH(double, width);
    QFETCH(double, spacing);
    QFETCH(int, count);
    QFETCH(QList<double>, firstOffsets);

    auto corridor = _corridor(width, spacing);
    QCOMPARE(corridor->transects().size(), count);
    // Only as many offsets as the row lists are compared, so the row with 1000 transects needs
    // just its first two.
    QCOMPARE(corridorEntryNorthOffsets(*corridor).mid(0, firstOffsets.size()), firstOffsets);
    // Back and forth: the first flies east, a second west.
    const auto &first = corridor->transects().first();
    QVERIFY(first.last().coordinate.longitude() > first.first().coordinate.longitude());
    if (count > 1) {
        const auto &second = corridor->transects().at(1);
        QVERIFY(second.last().coordinate.longitude() < second.first().coordinate.longitude());
        // Turning a transect round must also keep its point kinds in flight order: the first point
        // flown is the entry, not the former exit.
        QCOMPARE(second.first().kind, TransectStyleComplexItem::PointTransectEntry);
    }
    // The outline spans the width.
    QCOMPARE(corridor->surveyAreaPolygon()->count(), 4);
}

void CorridorScanComplexItemTest::cameraShots()
{
    auto corridor = _corridor(60, 20);
    QCOMPARE(corridor->transects().size(), 3);
    corridor->cameraTriggerInTurnAround()->setRawValue(false);
    // Three transects of about 1000 m, a picture every 100 m, stopping at every exit.
    QCOMPARE(corridor->cameraShots(), 30);

    // With turnarounds the mission stops the trigger at each exit and starts it at each entry.
    corridor->turnAroundDistance()->setRawValue(20);
    QObject parent;
    QList<MissionItem *> items;
    corridor->appendMissionItems(items, &parent);
    int starts = 0, stops = 0;
    for (const MissionItem *item : std::as_const(items)) {
        // Start and stop are the same command: a positive distance starts the trigger and 0 stops
        // it.
        if (item->command() == MAV_CMD_DO_SET_CAM_TRIGG_DIST) {
            (item->param1() > 0 ? starts : stops)++;
        }
    }
    QCOMPARE(starts, 3);
    QCOMPARE(stops, 3);
    // The corridor starts at sequence number 0, so the last number is one less than the number of
    // items. The forecast has to match the items really built.
    QCOMPARE(corridor->lastSequenceNumber(), int(items.size()) - 1);
}

void CorridorScanComplexItemTest::entryPoint()
{
    auto corridor = _corridor(50, 30);
    // A new corridor begins at entry point 0, and four steps lead back to it.
    const QList<int> cycle{1, 2, 3, 0};
    for (int expected : cycle) {
        corridor->rotateEntryPoint();
        QCOMPARE(corridor->entryPoint(), expected);
    }
    // Entry point 1 starts on the right-most transect.
    corridor->rotateEntryPoint();
    // From entry point 0 the first offset would be 10.0, as in the transect table; now the order
    // across the corridor is reversed.
    QCOMPARE(corridorEntryNorthOffsets(*corridor).first(), -20.0);

    // A single transect has no other side to start from, so the rotation goes from 0 to 2 and
    // back, leaving out 1 and 3.
    auto single = _corridor(0, 30);
    single->rotateEntryPoint();
    QCOMPARE(single->entryPoint(), 2);
    single->rotateEntryPoint();
    QCOMPARE(single->entryPoint(), 0);
}

void CorridorScanComplexItemTest::saveAndLoad()
{
    auto corridor = _corridor(50, 30);
    QJsonArray saved;
    corridor->save(saved);
    QJsonObject object = saved.first().toObject();
    QCOMPARE(object.value("version").toInt(), 2);
    QCOMPARE(object.value("CorridorWidth").toDouble(), 50.0);

    CorridorScanComplexItem loaded(_plan.get(), false);
    QString error;
    // The second argument is the sequence number the loaded item starts at. The saved corridor
    // started at 0, so after taking off 4 both must end at the same number.
    QVERIFY2(loaded.load(object, 4, error), qPrintable(error));
    // The loaded item reports mission items taken from the file. The checks that follow compare it
    // with the source corridor, which built its own.
    QVERIFY(loaded.hasLoadedMissionItems());
    QCOMPARE(loaded.corridorPolyline()->count(), 2);
    QCOMPARE(loaded.sequenceNumber(), 4);
    QCOMPARE(loaded.lastSequenceNumber() - 4, corridor->lastSequenceNumber());
    QCOMPARE(loaded.visualTransectPoints().size(), corridor->visualTransectPoints().size());
    QCOMPARE(loaded.entryCoordinate().latitude(), corridor->entryCoordinate().latitude());

    // The object is a copy out of the array, so changing its version leaves the saved data alone.
    // The load must fail and replace the text in error, which is still the variable of the first
    // load.
    object.insert("version", 1);
    CorridorScanComplexItem old(_plan.get(), false);
    QVERIFY(!old.load(object, 0, error));
    QCOMPARE(error, QStringLiteral("CorridorScan complex item version 1 not supported"));
}

OBK_REGISTER_TEST(CorridorScanComplexItemTest);
#include "CorridorScanComplexItemTest.moc"
