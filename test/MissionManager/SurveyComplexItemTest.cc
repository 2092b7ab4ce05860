/*
 * Builds surveys over rectangles of known size and compares the results with numbers worked out by
 * hand. The helpers turn metres into coordinates, write them as GeoJSON, let ogr2ogr convert that
 * to KML or a shapefile, and give the path to a survey whose settings are pinned. The tests then
 * look at its transects, mission items, saved JSON or presets. init() makes a new plan for each
 * test row, and a survey is handed a raw pointer to it, so the survey has to be gone before
 * cleanup() drops the plan. The temporary folder and the application settings are shared by the
 * whole run.
 */
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanHooks.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SurveyComplexItem.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/GeoTestTools.h"
#include "Utilities/Geo/OBKGeo.h"

#include "MAVLinkLib.h"

#include <QtCore/QCborMap>
#include <QtCore/QCborValue>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

// Origin for the metre offsets in both directions: the corners are laid out from it and the
// transect entries are measured from it, so the offsets in the expected lists are plain metres
// east.
const QGeoCoordinate kSurveyCenter(47.4, 8.5);

// A rectangle around kSurveyCenter, laid out in the plane the survey computes in.
QList<QGeoCoordinate> surveyRectangle(double eastWest, double northSouth)
{
    const auto at = [](double north, double east) {
        QGeoCoordinate corner;
        OBKGeo::convertNedToGeodetic(north, east, 0, kSurveyCenter, corner);
        return corner;
    };
    // Corners run clockwise from the north-west one and the ring is left open. For 100 by 50 they
    // lie at (25, -50), (25, 50), (-25, 50) and (-25, -50), north first.
    return {at(northSouth / 2, -eastWest / 2), at(northSouth / 2, eastWest / 2), at(-northSouth / 2, eastWest / 2),
            at(-northSouth / 2, -eastWest / 2)};
}

// East offsets from kSurveyCenter of each transect's entry, in flight order.
QList<double> surveyEntryEastOffsets(const SurveyComplexItem &survey)
{
    QList<double> offsets;
    for (const auto &transect : survey.transects()) {
        for (const auto &point : transect) {
            // Only entries count, so a transect that also has turnaround or hover points still
            // adds a single offset.
            if (point.kind == TransectStyleComplexItem::PointTransectEntry) {
                double north = 0, east = 0, down = 0;
                OBKGeo::convertGeodeticToNed(point.coordinate, kSurveyCenter, north, east, down);
                // Rounded to centimetres, which absorbs the small errors of the trip through
                // geodetic coordinates and lets the expected lists be written with two decimals.
                offsets.append(std::round(east * 100) / 100);
            }
        }
    }
    return offsets;
}

// Each item as "command:param1"; what the golden tables hold.
QStringList surveyItemSummary(SurveyComplexItem &survey)
{
    // The parent given for the items lives only in this function, so the summary carries plain
    // strings out and no item pointers.
    QObject parent;
    QList<MissionItem *> items;
    survey.appendMissionItems(items, &parent);
    QStringList summary;
    for (const MissionItem *item : std::as_const(items)) {
        // A camera trigger every 10 m reads "206:10" and the command that stops it "206:0"; a
        // waypoint without hold time reads "16:0".
        summary.append(QStringLiteral("%1:%2").arg(item->command()).arg(item->param1()));
    }
    return summary;
}

} // namespace

// The area survey: the transects it lays over polygons drawn by the GIS tools, the mission items
// it expands into, its plan file formats and its presets.
class SurveyComplexItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration. It calls init() and cleanup() around
    // each data row, not just around each test, and a slot ending in _data fills the table for the
    // test it is named after.
    void initTestCase();
    void init();
    void cleanup();
    void transectsFromFiles_data();
    void transectsFromFiles();
    void insertFromFile_data();
    void insertFromFile();
    void gridAngle_data();
    void gridAngle();
    void alternateTransects();
    void missionItems_data();
    void missionItems();
    void loadVersions_data();
    void loadVersions();
    void presets();
    void terrainCollisionCount();

private:
    // Returns the path of the written file, or an empty string after a failed write or conversion.
    QString _polygonFile(double eastWest, double northSouth, const QString &driver, const QString &suffix);
    std::unique_ptr<SurveyComplexItem> _survey(const QString &file = QString());

    // One folder serves all the tests, so each caller of _polygonFile() passes its own suffix to
    // keep the files apart.
    QTemporaryDir _dir;
    // Has to exist before _survey() is called and to outlive the survey made from it.
    std::unique_ptr<PlanMasterController> _plan;
};

void SurveyComplexItemTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_dir.isValid());
}

void SurveyComplexItemTest::init()
{
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
}

void SurveyComplexItemTest::cleanup()
{
    // The settings object is shared by the process, so a row that switched the condition gate on
    // would change the items of later rows. Done here and not at the end of the test because a
    // failed check leaves the test early, while cleanup() still runs.
    SettingsManager::instance()->planViewSettings()->useConditionGate()->setRawValue(false);
    _plan.reset();
}

QString SurveyComplexItemTest::_polygonFile(double eastWest, double northSouth, const QString &driver,
                                            const QString &suffix)
{
    QStringList ring;
    QList<QGeoCoordinate> corners = surveyRectangle(eastWest, northSouth);
    // GeoJSON wants a closed ring, with the first position repeated at the end: four corners give
    // five positions. The survey is still expected to count four vertices.
    corners.append(corners.first());
    for (const QGeoCoordinate &corner : std::as_const(corners)) {
        // GeoJSON puts longitude before latitude. Nine decimals of a degree are about a tenth of a
        // millimetre, well below the centimetre the offsets are rounded to.
        ring.append(QStringLiteral("[%1,%2]").arg(corner.longitude(), 0, 'f', 9).arg(corner.latitude(), 0, 'f', 9));
    }
    const QString geoJson = _dir.filePath(QStringLiteral("area%1.geojson").arg(suffix));
    const QByteArray text = QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                           R"("properties":{},"geometry":{"type":"Polygon","coordinates":[[%1]]}}]})")
                                .arg(ring.join(QLatin1Char(',')))
                                .toUtf8();
    if (!GeoTestTools::writeFile(geoJson, text)) {
        return {};
    }
    // Any driver other than KML gets the shp ending, so a further format needs its own case here.
    const QString out = _dir.filePath(QStringLiteral("area%1.%2").arg(suffix, driver == QLatin1String("KML")
                                                                                   ? QStringLiteral("kml")
                                                                                   : QStringLiteral("shp")));
    QByteArray output;
    QString error;
    if (!GeoTestTools::run(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), driver, out, geoJson}, {}, output,
                           error)) {
        qWarning() << error;
        return {};
    }
    return out;
}

std::unique_ptr<SurveyComplexItem> SurveyComplexItemTest::_survey(const QString &file)
{
    // The file goes in through the constructor and the settings follow, so the transects the tests
    // read are those recomputed after the last change here.
    auto survey = std::make_unique<SurveyComplexItem>(_plan.get(), false, file);
    // From here on the values that the expected results depend on are set one by one, so that
    // defaults or stored settings cannot shift them.
    survey->cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    survey->cameraCalc()->setDistanceMode(MissionController::AltitudeFrameRelative);
    survey->turnAroundDistance()->setRawValue(0);
    survey->hoverAndCapture()->setRawValue(false);
    survey->refly90Degrees()->setRawValue(false);
    survey->cameraTriggerInTurnAround()->setRawValue(true);
    survey->gridAngle()->setRawValue(0);
    survey->flyAlternateTransects()->setRawValue(false);
    // With this camera the frontal footprint is the distance between pictures, seen as "206:10" in
    // the item tables, and the side footprint is the distance between transects, seen as the 20 m
    // steps in the offsets.
    survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(10.0);
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(20.0);
    return survey;
}

void SurveyComplexItemTest::transectsFromFiles_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("KML") << "KML";
    QTest::newRow("shapefile") << "ESRI Shapefile";
}

void SurveyComplexItemTest::transectsFromFiles()
{
    QFETCH(QString, driver);
    // The first three letters of the row name become the suffix, giving areaKML.kml and
    // areasha.shp, so the second row cannot pick up the file of the first.
    const QString file = _polygonFile(100, 50, driver, QString::fromLatin1(QTest::currentDataTag()).left(3));
    QVERIFY(!file.isEmpty());
    auto survey = _survey(file);
    QCOMPARE(survey->surveyAreaPolygon()->count(), 4);

    // Nine north-south lines from 83.85 m west of the centre, every 20 m; five cross.
    const QList<double> offsets = surveyEntryEastOffsets(*survey);
    // The third line lies at -83.85 + 2 * 20 = -43.85, the first one inside the 50 m half width.
    // Four more steps reach 36.15, and the next would be 56.15, already outside.
    QCOMPARE(offsets, QList<double>({-43.85, -23.85, -3.85, 16.15, 36.15}));
    // Back and forth: the second flies the other way.
    const auto &first = survey->transects().at(0);
    const auto &second = survey->transects().at(1);
    // The lines run north-south, so comparing latitudes gives the direction of flight. The check
    // asks only that the two differ, not which of them goes north.
    QVERIFY((first.last().coordinate.latitude() > first.first().coordinate.latitude())
            != (second.last().coordinate.latitude() > second.first().coordinate.latitude()));
    QVERIFY(!survey->isIncomplete());
    // With a turnaround distance of 0 a transect adds just its entry and its exit: 5 * 2 = 10.
    QCOMPARE(survey->visualTransectPoints().size(), 10);
    QCOMPARE(survey->entryCoordinate(), first.first().coordinate);
}

void SurveyComplexItemTest::insertFromFile_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("file"); // "area": a 100 m by 50 m rectangle written as KML
    QTest::addColumn<QString>("message");

    QTest::newRow("survey from KML") << "Survey" << "area" << QString();
    QTest::newRow("survey from a file that is no shape")
        << "Survey" << "notes.txt" << "Shape file load failed. Unsupported file type. Only kml and shp are supported.";
    // The star stands for one message of any wording, since the text for a missing file is not
    // pinned here.
    QTest::newRow("corridor from a missing KML") << "Corridor Scan" << "missing.kml" << "*";
}

void SurveyComplexItemTest::insertFromFile()
{
    QFETCH(QString, pattern);
    QFETCH(QString, file);
    QFETCH(QString, message);
    const QString path = file == QLatin1String("area") ? _polygonFile(100, 50, QStringLiteral("KML"), QStringLiteral("ins"))
                                                       : _dir.filePath(file);
    QVERIFY(!path.isEmpty());
    // This file has to exist, so that the row fails on the file type and not on a missing file.
    // The row for missing.kml leaves its file unwritten on purpose.
    if (file == QLatin1String("notes.txt")) {
        QVERIFY(GeoTestTools::writeFile(path, "a list, not a shape\n"));
    }
    _plan->start();
    MissionController *mission = _plan->missionController();
    // Created after start(), so that it counts only what the insertion itself reports.
    AppMessageRecorder messages;
    VisualMissionItem *item = mission->insertComplexMissionItemFromKMLOrSHP(pattern, path, -1, false);
    if (message.isEmpty()) {
        QVERIFY(messages.texts().isEmpty());
        auto *survey = qobject_cast<SurveyComplexItem *>(item);
        QVERIFY(survey);
        QCOMPARE(survey->surveyAreaPolygon()->count(), 4);
        // A started plan already holds one item, the count the failing rows expect below; the
        // survey makes it two.
        QCOMPARE(mission->visualItems()->count(), 2);
        return;
    }
    // The reader says why once; the plan is left as it was.
    QCOMPARE(messages.texts().size(), 1);
    if (message != QLatin1String("*")) {
        QCOMPARE(messages.texts().constFirst(), message);
    }
    QVERIFY(!item);
    QCOMPARE(mission->visualItems()->count(), 1);
}

void SurveyComplexItemTest::gridAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("lineAzimuth");
    // A line has no direction, so angles 180 degrees apart mean the same grid: 300 - 180 = 120,
    // and in the next row -100 + 180 = 80.
    QTest::newRow("300 acts as 120") << 300.0 << 120.0;
    QTest::newRow("-100 acts as 80") << -100.0 << 80.0;
    QTest::newRow("90: east-west") << 90.0 << 90.0;
}

void SurveyComplexItemTest::gridAngle()
{
    QFETCH(double, angle);
    QFETCH(double, lineAzimuth);
    auto survey = _survey(_polygonFile(100, 50, QStringLiteral("KML"), QStringLiteral("angle")));
    survey->gridAngle()->setRawValue(angle);
    QVERIFY(survey->transects().size() >= 2);
    for (const auto &transect : survey->transects()) {
        // Neighbouring transects are flown in opposite directions, so at 120 degrees the azimuths
        // are near 120 and near 300. The remainder by 180 brings both to 120. A row with line
        // azimuth 0 would not fit this check, because 359.9 leaves 179.9.
        const double azimuth = transect.first().coordinate.azimuthTo(transect.last().coordinate);
        QVERIFY2(std::abs(std::fmod(azimuth, 180.0) - lineAzimuth) < 0.5, qPrintable(QString::number(azimuth)));
    }
}

void SurveyComplexItemTest::alternateTransects()
{
    // Replaces the quadrotor plan from init(). This has to come before _survey(), which passes the
    // current plan to the new item.
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    auto survey = _survey(_polygonFile(100, 50, QStringLiteral("KML"), QStringLiteral("alt")));
    survey->flyAlternateTransects()->setRawValue(true);
    // Flown 0, 2, 4, 3, 1.
    QCOMPARE(surveyEntryEastOffsets(*survey), QList<double>({-43.85, -3.85, 36.15, 16.15, -23.85}));

    // The entry corner cycles 0 to 3 and back, and each turn marks the survey dirty.
    survey->setDirty(false);
    // Kept for the end of the loop: after four turns the entry has to be back at this very point.
    const QGeoCoordinate firstEntry = survey->entryCoordinate();
    for (int i = 1; i <= 4; i++) {
        survey->rotateEntryPoint();
        // Expected corners are 1, 2, 3 and then 4 % 4 = 0.
        QCOMPARE(survey->entryLocation(), i % 4);
        QVERIFY(survey->dirty());
    }
    QCOMPARE(survey->entryCoordinate(), firstEntry);
}

void SurveyComplexItemTest::missionItems_data()
{
    QTest::addColumn<double>("turnaround");
    QTest::addColumn<bool>("inTurnarounds");
    QTest::addColumn<double>("trigger");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("gate");
    // In the strings 16 is a waypoint, 206 sets the camera trigger distance, 2000 starts image
    // capture and 4501 is a condition gate. The number after the colon is the first parameter, so
    // 206:10 triggers every 10 m and 206:0 stops.
    QTest::addColumn<QString>("golden");

    // Two 50 m transects; the trigger starts and stops at the overall ends.
    QTest::newRow("no turnarounds, images in turnarounds")
        << 0.0 << true << 10.0 << false << false << "16:0 206:10 16:0 16:0 206:10 16:0 206:0";
    // Each transect now has four points: turnaround, entry, exit, turnaround. The trigger starts
    // at the first turnaround and is set again at each entry, and the only stop comes after the
    // last turnaround. That makes 8 waypoints and 4 trigger commands.
    QTest::newRow("turnarounds, images in turnarounds")
        << 10.0 << true << 10.0 << false << false
        << "16:0 206:10 16:0 206:10 16:0 16:0 16:0 16:0 206:10 16:0 16:0 206:0";
    // Each of the 4 waypoints is followed by a trigger command, start at the entry and stop at the
    // exit, so no picture is taken on the way to the next transect.
    QTest::newRow("no images in turnarounds: every exit stops the trigger")
        << 0.0 << false << 10.0 << false << false << "16:0 206:10 16:0 206:0 16:0 206:10 16:0 206:0";
    // Turnaround points are still flown, 4 for each of the 2 transects, but no trigger command
    // appears, not even a stop.
    QTest::newRow("trigger 0: waypoints only") << 10.0 << true << 0.0 << false << false
                                               << "16:0 16:0 16:0 16:0 16:0 16:0 16:0 16:0";
    // 50 m with pictures every 20 m: hover points at 20 and 40 m between entry and exit.
    QTest::newRow("hover and capture") << 0.0 << false << 20.0 << true << false
                                       << "16:4 2000:0 16:4 2000:0 16:4 2000:0 16:4 2000:0 "
                                          "16:4 2000:0 16:4 2000:0 16:4 2000:0 16:4 2000:0";
    // Only a point directly followed by a trigger command turns into a gate. The exit of the first
    // transect has no camera command after it and stays a waypoint.
    QTest::newRow("condition gate instead of a waypoint")
        << 0.0 << true << 10.0 << false << true << "4501:0 206:10 16:0 4501:0 206:10 4501:0 206:0";
}

void SurveyComplexItemTest::missionItems()
{
    QFETCH(double, turnaround);
    QFETCH(bool, inTurnarounds);
    QFETCH(double, trigger);
    QFETCH(bool, hover);
    QFETCH(bool, gate);
    QFETCH(QString, golden);

    // Written for both values, and before the items are built, so that the row decides and not the
    // stored setting.
    SettingsManager::instance()->planViewSettings()->useConditionGate()->setRawValue(gate);
    // 40 m wide at spacing 20: transects 8 m west and 12 m east of the centre.
    auto survey = _survey(_polygonFile(40, 50, QStringLiteral("KML"), QStringLiteral("golden")));
    // These replace the values pinned in _survey(), so they have to follow it. They change the
    // points and commands on the transects but not the number of transects, which stays 2.
    survey->turnAroundDistance()->setRawValue(turnaround);
    survey->hoverAndCapture()->setRawValue(hover);
    survey->cameraTriggerInTurnAround()->setRawValue(inTurnarounds);
    survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(trigger);
    survey->setSequenceNumber(7);
    QCOMPARE(survey->transects().size(), 2);

    const QStringList summary = surveyItemSummary(*survey);
    QCOMPARE(summary.join(QLatin1Char(' ')), golden);
    // The last number has to match the items really produced: 7 items starting at 7 end at 13, and
    // the 16 items of the hover row end at 22.
    QCOMPARE(survey->lastSequenceNumber(), 7 + int(summary.size()) - 1);

    QObject parent;
    QList<MissionItem *> items;
    // Expanded a second time because the summary kept only strings, while the checks below need
    // sequence numbers, frames and altitudes.
    survey->appendMissionItems(items, &parent);
    QCOMPARE(items.first()->sequenceNumber(), 7);
    for (const MissionItem *item : std::as_const(items)) {
        // Only the commands that carry a position are checked for frame and altitude, with the
        // altitude in parameter 7. Camera commands have none.
        if (item->command() == MAV_CMD_NAV_WAYPOINT || item->command() == MAV_CMD_CONDITION_GATE) {
            QCOMPARE(item->frame(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
            QCOMPARE(item->param7(), survey->cameraCalc()->distanceToSurface()->rawValue().toDouble());
        }
    }
}

void SurveyComplexItemTest::loadVersions_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("entryLocation");

    // The plan format stores latitude before longitude, the reverse of the GeoJSON written in
    // _polygonFile().
    const QJsonArray polygon = [] {
        QJsonArray array;
        for (const QGeoCoordinate &corner : surveyRectangle(100, 50)) {
            array.append(QJsonArray{corner.latitude(), corner.longitude()});
        }
        return array;
    }();
    // Same spacing, angle and turnaround distance as _survey() uses, so the loaded survey has to
    // lay the same five transects over the rectangle.
    const QJsonObject grid{{"altitude", 60},    {"relativeAltitude", true}, {"angle", 0},
                           {"spacing", 20},     {"turnAroundDistance", 0}};
    // The other rows are copies of this object with only the keys that matter changed, so a
    // rejected row can be traced to that change.
    const QJsonObject v3{{"version", 3},
                         {"type", "ComplexItem"},
                         {"complexItemType", "survey"},
                         {"polygon", polygon},
                         {"grid", grid},
                         {"cameraTriggerDistance", 10},
                         {"manualGrid", true},
                         {"fixedValueIsAltitude", true}};
    QTest::newRow("version 3 without an entry location: 1") << v3 << QString() << 1;
    QJsonObject v2 = v3;
    v2.insert("version", 2);
    v2.insert("type", "survey");
    v2.remove("complexItemType");
    QTest::newRow("version 2") << v2 << QString() << 1;
    QJsonObject noCamera = v3;
    noCamera.insert("manualGrid", false);
    // The entry location in the failing rows is only a filler: the test returns before comparing
    // it.
    QTest::newRow("no camera") << noCamera << "manualGrid = false but camera object is missing" << 0;
    QJsonObject v6 = v3;
    v6.insert("version", 6);
    QTest::newRow("version 6") << v6 << "Survey items do not support version 6" << 0;
    QJsonObject v1 = v3;
    v1.insert("version", 1);
    QTest::newRow("version 1") << v1 << "Survey items do not support version 1" << 0;
}

void SurveyComplexItemTest::loadVersions()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, error);
    QFETCH(int, entryLocation);

    // Built directly and not through _survey(), so that the values checked below come from the
    // JSON and not from pinned settings.
    auto survey = std::make_unique<SurveyComplexItem>(_plan.get(), false);
    QString errorString;
    const bool loaded = survey->load(json, 3, errorString);
    // Checked for both outcomes: a successful load has to leave the error text empty, and a failed
    // one has to give exactly this text.
    QCOMPARE(errorString, error);
    QCOMPARE(loaded, error.isEmpty());
    if (!loaded) {
        return;
    }
    QCOMPARE(survey->entryLocation(), entryLocation);
    QCOMPARE(survey->sequenceNumber(), 3);
    QCOMPARE(survey->transects().size(), 5);
    QCOMPARE(survey->cameraCalc()->distanceToSurface()->rawValue().toDouble(), 60.0);

    // Saved as version 5; that loads, and so does its version 4 form, keeping the items it holds.
    QJsonArray saved;
    survey->save(saved);
    QJsonObject v5 = saved.first().toObject();
    QCOMPARE(v5.value("version").toInt(), 5);
    QJsonObject v4 = v5;
    v4.insert("version", 4);
    // The version 4 form is the saved object with a lower version number and without this key,
    // which must not be demanded from older plans.
    v4.remove("splitConcavePolygons");
    QObject parent;
    QList<MissionItem *> original;
    survey->appendMissionItems(original, &parent);
    for (const QJsonObject &current : {v5, v4}) {
        SurveyComplexItem reloaded(_plan.get(), false);
        QVERIFY2(reloaded.load(current, 3, errorString), qPrintable(errorString));
        // The reloaded survey has to use the mission items stored in the plan, so its counts and
        // end points are compared with those of the survey that wrote them.
        QVERIFY(reloaded.hasLoadedMissionItems());
        QCOMPARE(reloaded.lastSequenceNumber(), survey->lastSequenceNumber());
        QCOMPARE(reloaded.cameraShots(), survey->cameraShots());
        QList<MissionItem *> items;
        reloaded.appendMissionItems(items, &parent);
        QCOMPARE(items.size(), original.size());
        QCOMPARE(items.last()->param5(), original.last()->param5());
        QCOMPARE(reloaded.visualTransectPoints().size(), survey->visualTransectPoints().size());
        QCOMPARE(reloaded.exitCoordinate().longitude(), survey->exitCoordinate().longitude());
    }
    // Version 5 needs the concave-split key.
    v5.remove("splitConcavePolygons");
    SurveyComplexItem strict(_plan.get(), false);
    // The loop above worked on copies, so taking the key out of v5 affects only this load. The
    // error has to name the key that is absent.
    QVERIFY(!strict.load(v5, 3, errorString));
    QVERIFY2(errorString.contains("splitConcavePolygons"), qPrintable(errorString));
}

void SurveyComplexItemTest::presets()
{
    auto survey = _survey(_polygonFile(100, 50, QStringLiteral("KML"), QStringLiteral("preset")));
    survey->gridAngle()->setRawValue(45.0);
    QSignalSpy namesSpy(survey.get(), &ComplexMissionItem::presetNamesChanged);
    survey->savePreset(QStringLiteral("Diagonal"));
    QCOMPARE(namesSpy.count(), 1);
    // Saving under a name already in use replaces the preset, so the list of names still holds one
    // entry.
    survey->savePreset(QStringLiteral("Diagonal"));
    QCOMPARE(survey->presetNames(), QStringList({QStringLiteral("Diagonal")}));

    // Stored in the settings file under the pattern's group, and read back as the same object.
    QJsonArray saved;
    survey->save(saved);
    // Taken while the angle is still 45, before it is changed below, so it shows what the preset
    // has to contain.
    const QJsonObject expected = saved.first().toObject();
    QSettings settings;
    settings.sync();
    // The key is made of the pattern name, the presets group and the preset name. The file is
    // opened by path and format, so the check goes through the storage and not through the survey.
    const QVariant stored = QSettings(settings.fileName(), settings.format()).value(QStringLiteral("Survey/_presets/Diagonal"));
    QVERIFY(stored.isValid());
    const QJsonObject readBack = QCborValue::fromVariant(stored).toMap().toJsonObject();
    QCOMPARE(readBack.value("angle").toDouble(), 45.0);
    QCOMPARE(readBack, expected);

    // Applying it brings back the settings, not the area.
    survey->gridAngle()->setRawValue(10.0);
    // The angle moves to 10 first, so finding 45 after loading proves that the preset was applied.
    const int vertices = survey->surveyAreaPolygon()->count();
    survey->loadPreset(QStringLiteral("Diagonal"));
    QCOMPARE(survey->gridAngle()->rawValue().toDouble(), 45.0);
    QCOMPARE(survey->surveyAreaPolygon()->count(), vertices);

    // Another pattern kind keeps its own presets.
    CorridorScanComplexItem corridor(_plan.get(), false, QString());
    QVERIFY(!corridor.presetNames().contains(QStringLiteral("Diagonal")));

    // A built-in preset stays.
    const PlanHooks::Hooks savedHooks = PlanHooks::hooks();
    // Starts from a copy of the current hooks, so that only the list of built-in names changes.
    PlanHooks::Hooks hooks = savedHooks;
    hooks.surveyBuiltInPresetNames = [] { return QStringList{QStringLiteral("Diagonal")}; };
    PlanHooks::setHooks(hooks);
    namesSpy.clear();
    {
        // Limited to this block, so the recorder sees just the one refusal.
        AppMessageRecorder messages;
        survey->deletePreset(QStringLiteral("Diagonal"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("'Diagonal' is a built-in preset which cannot be deleted.")});
    }
    QCOMPARE(namesSpy.count(), 0);
    QCOMPARE(survey->presetNames(), QStringList({QStringLiteral("Diagonal")}));
    // The hooks go back before the second delete: now the name is no longer built in and the same
    // call has to succeed.
    PlanHooks::setHooks(savedHooks);
    survey->deletePreset(QStringLiteral("Diagonal"));
    QCOMPARE(namesSpy.count(), 1);
    QVERIFY(survey->presetNames().isEmpty());
}

// Segments report their collisions one by one; the pattern collides while any of them does, and
// colours its area so.
void SurveyComplexItemTest::terrainCollisionCount()
{
    // No file is given, since the reports are sent by hand and need no transects.
    auto survey = _survey();
    QSignalSpy collision(survey.get(), &VisualMissionItem::terrainCollisionChanged);
    const auto report = [&survey](bool collides) {
        // The slot is called by its name, so renaming it still compiles. invokeMethod() then
        // returns false, which is why each call is wrapped in QVERIFY.
        return QMetaObject::invokeMethod(survey.get(), "_segmentTerrainCollisionChanged", Q_ARG(bool, collides));
    };
    // The number of colliding segments goes 1, 2, 1, so after these three reports one segment
    // still collides.
    QVERIFY(report(true));
    QVERIFY(report(true));
    QVERIFY(report(false));
    // Every report is passed on, also when the answer stays the same.
    QCOMPARE(collision.count(), 3);
    for (const QList<QVariant> &arguments : std::as_const(collision)) {
        QCOMPARE(arguments.first().toBool(), true);
    }
    QVERIFY(survey->terrainCollision());
    QVERIFY(survey->surveyAreaPolygon()->showAltColor());
    // The last colliding segment clears, the count reaches 0, and both the flag and the colour
    // have to go back.
    QVERIFY(report(false));
    QVERIFY(!survey->terrainCollision());
    QVERIFY(!survey->surveyAreaPolygon()->showAltColor());
}

OBK_REGISTER_TEST(SurveyComplexItemTest);
#include "SurveyComplexItemTest.moc"
