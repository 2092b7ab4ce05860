/*
 * Drives the fence controller of an offline plan through its public calls and checks the shapes,
 * the return point, the dirty flag and the JSON it writes. init fixes the settings first, then
 * builds and starts a new PlanMasterController for each test and takes the fence controller from
 * it. Most tests load kFence, change one thing and look at the result, so the numbers in that text
 * and in the checks belong together. Nothing here talks to a vehicle: transfers are tested just
 * for being refused.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/OBKFenceCircle.h"
#include "QmlControls/OBKFencePolygon.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Two polygons (one exclusion), one circle and a return point at 40 m.
const QByteArray kFence = R"({
    "version": 2,
    "polygons": [
        {"version": 1, "inclusion": true, "polygon": [[47.0, 8.0], [47.0, 8.01], [46.99, 8.01], [46.99, 8.0]]},
        {"version": 1, "inclusion": false, "polygon": [[47.001, 8.001], [47.001, 8.002], [47.0, 8.002]]}
    ],
    "circles": [
        {"version": 1, "inclusion": false, "circle": {"center": [46.995, 8.005], "radius": 150}}
    ],
    "breachReturn": [46.996, 8.004, 40]
})";

// Text that does not parse yields an empty object. load() accepts a fence without a version and
// ignores its contents, so a typo in a fixture shows up as missing shapes, not as a load error.
QJsonObject fenceJson(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// The fence part of an offline plan: the plan file's fence object, new shapes sized to the map,
// deleting shapes and the dirty flag.
class GeoFenceControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void load_data();
    void load();
    void breachReturnAltitude();
    void saveWritesEditedAltitude();
    void addInclusionPolygon_data();
    void addInclusionPolygon();
    void addInclusionCircle();
    void deleteOutOfRangeIgnored();
    void loadedFenceIsCleanUntilEdited();
    void offlineTransfersRefused();

private:
    static AppSettings *settings() { return SettingsManager::instance()->appSettings(); }
    OBKFencePolygon *polygon(int index) const { return _fence->polygons()->value<OBKFencePolygon *>(index); }
    OBKFenceCircle *circle(int index) const { return _fence->circles()->value<OBKFenceCircle *>(index); }

    std::unique_ptr<PlanMasterController> _master;
    // Taken from _master in init and not reset in cleanup, so use it only between the two.
    GeoFenceController *_fence = nullptr;
};

void GeoFenceControllerTest::initTestCase()
{
    // Has to run before init, which writes to the settings this makes available.
    SettingsManager::instance()->init();
}

void GeoFenceControllerTest::init()
{
    // The settings are written before the plan is created, so each test starts from the same
    // values whatever an earlier one left.
    settings()->offlineEditingFirmwareClass()->setRawValue(12);
    settings()->offlineEditingVehicleClass()->setRawValue(2);
    // An altitude that kFence does not use: when it turns up in breachReturnAltitude(), it can
    // only come from this setting.
    settings()->defaultMissionItemAltitude()->setRawValue(57.0);
    _master = std::make_unique<PlanMasterController>();
    // The view is chosen before start, and the fence controller is fetched from the started plan.
    _master->setFlyView(false);
    _master->start();
    _fence = _master->geoFenceController();
}

void GeoFenceControllerTest::cleanup()
{
    // Ends the plan that _fence was taken from. The next init builds another, so no shapes or
    // dirty flags carry over.
    _master.reset();
}

void GeoFenceControllerTest::load_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    // A piece of text the error must contain, left empty for rows that load.
    QTest::addColumn<QString>("error");
    // The shapes expected in the lists after the call, which also holds for a refused load.
    QTest::addColumn<int>("polygons");
    QTest::addColumn<int>("circles");

    // A valid polygon, so that the rows for older versions have a shape to leave out: their count
    // of 0 would mean nothing with an empty list.
    const QByteArray polygonEntry = R"({"version": 1, "inclusion": true, "polygon": [[47.0, 8.0], [47.0, 8.01], [46.99, 8.01]]})";
    QTest::newRow("no version: older fence ignored")
        << QByteArray(R"({"polygons": [)" + polygonEntry + R"(], "circles": []})") << true << QString() << 0 << 0;
    QTest::newRow("version 1 ignored") << QByteArray(R"({"version": 1, "polygons": [)" + polygonEntry + R"(], "circles": []})")
                                       << true << QString() << 0 << 0;
    // A newer version is refused with an error, whereas a missing version or version 1 counts as
    // success without shapes.
    QTest::newRow("version 3") << QByteArray(R"({"version": 3, "polygons": [], "circles": []})") << false
                               << QStringLiteral("GeoFence supports version 2") << 0 << 0;
    QTest::newRow("circles missing") << QByteArray(R"({"version": 2, "polygons": []})") << false
                                     << QStringLiteral("circles") << 0 << 0;
    // Entries are taken in order and the load stops at the first bad one: the polygon before the 5
    // stays, so the call returns false with one polygon in the list.
    QTest::newRow("polygon as number keeps those before")
        << QByteArray(R"({"version": 2, "polygons": [)" + polygonEntry + R"(, 5], "circles": []})") << false
        << QStringLiteral("GeoFence polygon not stored as object") << 1 << 0;
    // A shape has a version of its own, checked apart from the fence's version 2. Polygons and
    // circles both need 1.
    QTest::newRow("polygon version 2")
        << QByteArray(R"({"version": 2, "polygons": [{"version": 2, "inclusion": true, "polygon": []}], "circles": []})")
        << false << QStringLiteral("GeoFence Polygon only supports version 1") << 0 << 0;
    QTest::newRow("circle version 2")
        << QByteArray(R"({"version": 2, "polygons": [], "circles": [{"version": 2, "inclusion": true, "circle": {"center": [47, 8], "radius": 5}}]})")
        << false << QStringLiteral("GeoFence Circle only supports version 1") << 0 << 0;
    QTest::newRow("circle without radius")
        << QByteArray(R"({"version": 2, "polygons": [], "circles": [{"version": 1, "inclusion": true, "circle": {"center": [47, 8]}}]})")
        << false << QStringLiteral("radius") << 0 << 0;
    QTest::newRow("full fence") << kFence << true << QString() << 2 << 1;
}

void GeoFenceControllerTest::load()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, polygons);
    QFETCH(int, circles);

    // A shape from before the load. No row counts it, so each load has to clear the old fence,
    // even one that is ignored or refused: "version 3" expects 0 circles.
    _fence->addInclusionCircle(QGeoCoordinate(47.01, 7.99), QGeoCoordinate(46.99, 8.01));
    QString errorString;
    QCOMPARE(_fence->load(fenceJson(text), errorString), ok);
    // A successful load must leave the error string empty. A failed one need only mention the
    // expected piece.
    QVERIFY2(ok ? errorString.isEmpty() : errorString.contains(error), qPrintable(errorString));
    QCOMPARE(_fence->polygons()->count(), polygons);
    QCOMPARE(_fence->circles()->count(), circles);
    // This follows the shapes that are left, not the result of the load: the row that keeps one
    // polygon fails to load and still contains items.
    QCOMPARE(_fence->containsItems(), polygons + circles > 0);
    // Just the full fence has two polygons, so the values of kFence can be checked here.
    if (polygons == 2) {
        QVERIFY(polygon(0)->inclusion());
        QVERIFY(!polygon(1)->inclusion());
        QCOMPARE(polygon(1)->count(), 3);
        QVERIFY(!circle(0)->inclusion());
        QCOMPARE(circle(0)->radius()->rawValue().toDouble(), 150.0);
        QCOMPARE(circle(0)->center(), QGeoCoordinate(46.995, 8.005));
        // Loaded shapes are not open for editing on the map, unlike one just added, as
        // addInclusionPolygon() checks.
        QVERIFY(!circle(0)->interactive());
    }
}

void GeoFenceControllerTest::breachReturnAltitude()
{
    QString errorString;
    QVERIFY(_fence->load(fenceJson(kFence), errorString));
    QCOMPARE(_fence->breachReturnPoint(), QGeoCoordinate(46.996, 8.004, 40));
    // The third number of breachReturn ends up in two places, the coordinate and this Fact, and
    // both have to agree after a load.
    QCOMPARE(_fence->breachReturnAltitude()->rawValue().toDouble(), 40.0);

    // Loading over the first fence shows that an absent return point clears the old one and puts
    // the altitude back to the 57 m default set in init.
    QVERIFY(_fence->load(fenceJson(R"({"version": 2, "polygons": [], "circles": []})"), errorString));
    QVERIFY(!_fence->breachReturnPoint().isValid());
    QCOMPARE(_fence->breachReturnAltitude()->rawValue().toDouble(), 57.0);
}

void GeoFenceControllerTest::saveWritesEditedAltitude()
{
    QString errorString;
    QVERIFY(_fence->load(fenceJson(kFence), errorString));
    // Only the Fact is edited, as an operator would do it. The coordinate loaded with 40 m is not
    // touched here.
    _fence->breachReturnAltitude()->setRawValue(55.5);

    QJsonObject saved;
    _fence->save(saved);
    // The whole object is compared against the loaded text with one value replaced, so a lost key
    // or a changed shape fails too.
    QJsonObject expected = fenceJson(kFence);
    expected["breachReturn"] = QJsonArray{46.996, 8.004, 55.5};
    QCOMPARE(saved, expected);
    // After saving, the coordinate carries the edited altitude as well and no longer the 40 m it
    // was loaded with.
    QCOMPARE(_fence->breachReturnPoint().altitude(), 55.5);
}

void GeoFenceControllerTest::addInclusionPolygon_data()
{
    QTest::addColumn<double>("areaWidth");
    QTest::addColumn<double>("areaHeight");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // A new polygon takes three quarters of the map area in each direction, up to 3000 m. 10000 m
    // would give 7500 m and is cut to 3000 m, 4000 m gives 3000 m, and 2000 m by 1000 m gives 1500
    // m by 750 m.
    QTest::newRow("10 km by 4 km: both capped") << 10000.0 << 4000.0 << 3000.0 << 3000.0;
    QTest::newRow("2 km by 1 km") << 2000.0 << 1000.0 << 1500.0 << 750.0;
}

void GeoFenceControllerTest::addInclusionPolygon()
{
    QFETCH(double, areaWidth);
    QFETCH(double, areaHeight);
    QFETCH(double, width);
    QFETCH(double, height);

    const QGeoCoordinate topLeft(47.0, 8.0);
    // The corner is put together from two steps, one south for the latitude and one east for the
    // longitude.
    const QGeoCoordinate bottomRight(topLeft.atDistanceAndAzimuth(areaHeight, 180).latitude(),
                                     topLeft.atDistanceAndAzimuth(areaWidth, 90).longitude());
    // The circle comes first so that there is an interactive shape for the new polygon to take
    // over from: one shape at a time is interactive.
    _fence->addInclusionCircle(topLeft, bottomRight);
    QVERIFY(circle(0)->interactive());

    _fence->addInclusionPolygon(topLeft, bottomRight);

    QCOMPARE(_fence->polygons()->count(), 1);
    QVERIFY(polygon(0)->inclusion());
    QVERIFY(polygon(0)->interactive());
    QVERIFY(!circle(0)->interactive());
    const QList<QGeoCoordinate> vertices = polygon(0)->coordinateList();
    QCOMPARE(vertices.count(), 4);
    // Top-left, top-right, bottom-right, bottom-left.
    QVERIFY(qAbs(vertices[0].distanceTo(vertices[1]) - width) < 1.0);
    // The width is measured along the top edge and the height down the right one. Metres are
    // turned into degrees and back on the way, hence the tolerance of 1 m.
    QVERIFY(qAbs(vertices[1].distanceTo(vertices[2]) - height) < 1.0);
    // Distances have no sign, so the direction is checked apart: the second vertex lies east of
    // the first and the third south of the second.
    QVERIFY(vertices[1].longitude() > vertices[0].longitude());
    QVERIFY(vertices[2].latitude() < vertices[1].latitude());
    QVERIFY(_fence->dirty());
}

void GeoFenceControllerTest::addInclusionCircle()
{
    const QGeoCoordinate topLeft(47.0, 8.0);
    const QGeoCoordinate bottomRight(topLeft.atDistanceAndAzimuth(1000, 180).latitude(),
                                     topLeft.atDistanceAndAzimuth(2000, 90).longitude());
    _fence->addInclusionCircle(topLeft, bottomRight);
    QCOMPARE(_fence->circles()->count(), 1);
    QVERIFY(circle(0)->inclusion());
    // Three quarters of the shorter side, 1000 m, is a diameter of 750 m and so a radius of 375 m.
    QVERIFY(qAbs(circle(0)->radius()->rawValue().toDouble() - 375.0) < 0.5);
    // The reference point is the middle of the left edge. The middle of the area lies 1000 m east
    // of it, so the limit leaves 1 m to spare.
    QVERIFY(circle(0)->center().distanceTo(topLeft.atDistanceAndAzimuth(500, 180)) < 1001);
}

void GeoFenceControllerTest::deleteOutOfRangeIgnored()
{
    QString errorString;
    QVERIFY(_fence->load(fenceJson(kFence), errorString));
    // With two polygons and one circle, -1, 2 and 1 are the nearest indexes outside the lists.
    _fence->deletePolygon(-1);
    _fence->deletePolygon(2);
    _fence->deleteCircle(1);
    QCOMPARE(_fence->polygons()->count(), 2);
    QCOMPARE(_fence->circles()->count(), 1);

    // Kept from before the deletion: comparing pointers shows that the second polygon moved down
    // to index 0 as the same object and was not rebuilt.
    OBKFencePolygon *second = polygon(1);
    _fence->deletePolygon(0);
    _fence->deleteCircle(0);
    QCOMPARE(_fence->polygons()->count(), 1);
    QCOMPARE(polygon(0), second);
    QCOMPARE(_fence->circles()->count(), 0);
}

void GeoFenceControllerTest::loadedFenceIsCleanUntilEdited()
{
    QString errorString;
    QVERIFY(_fence->load(fenceJson(kFence), errorString));
    QVERIFY(!_fence->dirty());
    // The shapes come back clean too: a later save has nothing to clean.
    QVERIFY(!polygon(0)->dirty());
    QVERIFY(!circle(0)->dirty());

    // Created after the load, so the count of 1 below covers the vertex edit alone.
    QSignalSpy dirty(_fence, &PlanElementController::dirtyChanged);
    // The edit is made on the shape itself. It has to travel from the polygon up to the fence, and
    // be signalled once.
    polygon(0)->adjustVertex(0, QGeoCoordinate(47.0005, 8.0));
    QCOMPARE(dirty.count(), 1);
    QVERIFY(_fence->dirty());

    // Cleaning the fence cleans its shapes, and that does not dirty it again (departs from marking
    // the fence on every report of its lists: the shapes' cleaning would dirty the fence it cleans).
    _fence->setDirty(false);
    QVERIFY(!_fence->dirty());
    QVERIFY(!polygon(0)->dirty());
    circle(0)->setCenter(QGeoCoordinate(46.9, 8.1));
    QVERIFY(_fence->dirty());
    // Each kind of edit starts from a clean fence, so the dirty flag that follows can come from
    // that edit alone.
    _fence->setDirty(false);
    QVERIFY(!circle(0)->dirty());
    QVERIFY(!_fence->dirty());

    _fence->breachReturnAltitude()->setRawValue(12.0);
    QVERIFY(_fence->dirty());
    _fence->setDirty(false);
    // A default-constructed coordinate is invalid, so this takes the return point away, which
    // counts as an edit like any other.
    _fence->setBreachReturnPoint(QGeoCoordinate());
    QVERIFY(_fence->dirty());
}

void GeoFenceControllerTest::offlineTransfersRefused()
{
    QVERIFY(_master->offline());
    // The plan's own offline vehicle announces the fence capability.
    QVERIFY(_fence->supported());
    QCOMPARE(_fence->paramCircularFence(), 0.0);
    // Gives the refused calls something to lose: one circle and a set dirty flag, both checked
    // again at the end.
    _fence->addInclusionCircle(QGeoCoordinate(47.01, 7.99), QGeoCoordinate(46.99, 8.01));
    QVERIFY(_fence->dirty());
    // Must exist before the calls, since it can only record lines logged during its lifetime.
    const LogLineRecorder log(QStringLiteral("PlanManager.GeoFenceController"));
    _fence->sendToVehicle();
    _fence->loadFromVehicle();
    _fence->removeAllFromVehicle();
    // Alone among the four calls this one returns a value, and it is true when refused offline.
    QVERIFY(_fence->showPlanFromManagerVehicle());
    // The full list is compared, so the order counts and a further critical line in this category
    // would fail the test.
    QCOMPARE(log.linesAtLeast(QtCriticalMsg),
             QStringList({QStringLiteral("GeoFenceController::sendToVehicle called while offline"),
                          QStringLiteral("GeoFenceController::loadFromVehicle called while offline"),
                          QStringLiteral("GeoFenceController::removeAllFromVehicle called while offline"),
                          QStringLiteral("GeoFenceController::showPlanFromManagerVehicle called while offline")}));
    // An accepted send clears the flag as soon as it starts, so a flag still set shows that the
    // upload was refused before it began.
    QVERIFY(_fence->dirty());
    QVERIFY(!_fence->syncInProgress());
    QCOMPARE(_fence->circles()->count(), 1);
}

OBK_REGISTER_TEST(GeoFenceControllerTest);
#include "GeoFenceControllerTest.moc"
