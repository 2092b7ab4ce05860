/*
 * Sends plan files through a load and a save and compares the resulting bytes. savedAsBefore_data
 * fills the table with whole files: JSON pieced together by the text helpers, plans made with a
 * controller's editing calls, and one tab-separated text. savedAsBefore writes a row's bytes to
 * the temporary folder, opens them with a new controller, saves, compares with the reference named
 * after the row, then opens and saves that output once more. initTestCase has to run before the
 * table is filled, because two rows already create controllers and write to the folder while it is
 * being built.
 */
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/SurveyComplexItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <functional>
#include <memory>

// Plan files opened in the Plan view and saved again come out byte for byte as the program wrote
// them before the plan items were made lighter: the references under plans/ were written by that
// code from the same inputs (OBK_RECORD_PLAN_REFERENCES=<folder> writes them again).
class PlanRoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedAsBefore_data();
    void savedAsBefore();

private:
    // Holds the inputs, the built plans and both saved outputs; the folder is deleted along with
    // the test object.
    QTemporaryDir _dir;
};

namespace {

// The same position as plannedHomePosition in missionText. The built plans place their items by
// distance and bearing from here.
const QGeoCoordinate kHome(47.3977420, 8.5455940, 488.0);

// Gives a started controller that is set up for editing rather than flying. savedAsBefore uses the
// defaults for whatever row it opens, so the rover and fixed-wing plans are loaded by a controller
// created for a PX4 quadrotor.
std::unique_ptr<PlanMasterController> planView(int firmware = MAV_AUTOPILOT_PX4, int vehicle = MAV_TYPE_QUADROTOR)
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT(firmware), MAV_TYPE(vehicle));
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// A file that cannot be opened gives an empty array, just as an empty file does, so callers have
// to treat empty as failure.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the file opened and took all the bytes; a short write or an error value of -1 differs
// from the size and gives false. The QFile is closed on return, so the content is flushed before a
// controller opens the path.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Joins the three parts as raw text without parsing them, so each must be a complete JSON object.
// A row that passes just a mission gets an empty fence and an empty rally list.
QByteArray planText(const QByteArray &mission, const QByteArray &fence = R"({"circles": [], "polygons": [], "version": 2})",
                    const QByteArray &rally = R"({"points": [], "version": 2})")
{
    return R"({"fileType": "Plan", "version": 1, "groundStation": "Orbisk", "mission": )" + mission
           + R"(, "geoFence": )" + fence + R"(, "rallyPoints": )" + rally + "}";
}

// Expects items as JSON objects already separated by commas, without the surrounding brackets.
// With the defaults the text begins with firmwareType 12 and vehicleType 2, the MAVLink values of
// the two enums.
QByteArray missionText(const QByteArray &items, int firmware = MAV_AUTOPILOT_PX4, int vehicle = MAV_TYPE_QUADROTOR)
{
    return R"({"version": 2, "firmwareType": )" + QByteArray::number(firmware) + R"(, "vehicleType": )"
           + QByteArray::number(vehicle)
           + R"(, "cruiseSpeed": 15, "hoverSpeed": 5, "globalPlanAltitudeMode": 1,
                "plannedHomePosition": [47.397742, 8.545594, 488], "items": [)" + items + "]}";
}

// params is a JSON array with its brackets. altitude goes in directly after it, so it must be
// empty or start with its own comma, as the text from altitudeKeys does. The speed change with
// jump id 3, for example, becomes "command": 178, "frame": 2, "doJumpId": 3, followed by its
// params and no altitude keys.
QByteArray simpleItem(int command, int frame, const QByteArray &params, int jumpId, const QByteArray &altitude = {})
{
    return R"({"type": "SimpleItem", "autoContinue": true, "command": )" + QByteArray::number(command)
           + R"(, "frame": )" + QByteArray::number(frame) + R"(, "doJumpId": )" + QByteArray::number(jumpId)
           + R"(, "params": )" + params + altitude + "}";
}

// Starts with a comma so that it can follow the params in simpleItem. amsl is text rather than a
// number because it may be the bare word null: (3, 40, "512.25") gives AltitudeMode 3, Altitude 40
// and AMSLAltAboveTerrain 512.25. QByteArray::number keeps six significant digits of a double, so
// a longer altitude would be rounded here.
QByteArray altitudeKeys(int mode, double altitude, const QByteArray &amsl = "null")
{
    return R"(, "AltitudeMode": )" + QByteArray::number(mode) + R"(, "Altitude": )" + QByteArray::number(altitude)
           + R"(, "AMSLAltAboveTerrain": )" + amsl;
}

// A plan made by the program's own editing calls and saved: its patterns as the editor lays them out.
using Builder = std::function<void(PlanMasterController *)>;

// Sets the home position before build runs, then saves and returns the file's bytes. The
// controller is destroyed on return, so savedAsBefore has nothing but those bytes to work from. A
// failed save gives an empty array, which the row's first check turns into a test failure.
QByteArray builtPlan(const QString &path, int firmware, int vehicle, const Builder &build)
{
    auto plan = planView(firmware, vehicle);
    plan->missionController()->setHomePosition(kHome);
    build(plan.get());
    return plan->saveToFile(path) ? readAll(path) : QByteArray();
}

} // namespace

void PlanRoundTripTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orbisk"));
    SettingsManager::instance()->init();
    // When this fails Qt Test does not go on to the test functions, so no row runs without a
    // folder to write to.
    QVERIFY(_dir.isValid());
}

// suffix becomes the extension of the input file and input its whole content. The two built plans
// are made here, before the first row is tested.
void PlanRoundTripTest::savedAsBefore_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("input");

    // In MAVLink, frame 3 is a height above home, 0 above sea level, 10 above terrain, and 2 marks
    // a command without a position. Modes 2 and 3 both come with frame 0, so the frame alone does
    // not tell them apart. Item 4 carries two different heights: Altitude 40, and 512.25 as both
    // its seventh parameter and its AMSL value. The fourth parameter is null in some items and a
    // number in others, so both forms have to survive.
    const QByteArray waypoints =
        simpleItem(MAV_CMD_NAV_TAKEOFF, 3, "[15, 0, 0, null, 47.3978, 8.5456, 30]", 1, altitudeKeys(1, 30))
        + "," + simpleItem(MAV_CMD_NAV_WAYPOINT, 3, "[2.5, 0, 0, null, 47.3985, 8.5461, 45.5]", 2, altitudeKeys(1, 45.5))
        + "," + simpleItem(MAV_CMD_NAV_WAYPOINT, 0, "[0, 3, 0, 90, 47.3991, 8.5470, 530]", 3, altitudeKeys(2, 530))
        + "," + simpleItem(MAV_CMD_NAV_WAYPOINT, 0, "[0, 0, 0, null, 47.3995, 8.5476, 512.25]", 4, altitudeKeys(3, 40, "512.25"))
        + "," + simpleItem(MAV_CMD_NAV_WAYPOINT, 10, "[0, 0, 0, null, 47.4001, 8.5481, 35]", 5, altitudeKeys(4, 35))
        + "," + simpleItem(MAV_CMD_NAV_LOITER_TIME, 3, "[20, 0, 25, 1, 47.4004, 8.5490, 50]", 6, altitudeKeys(1, 50))
        + "," + simpleItem(MAV_CMD_NAV_RETURN_TO_LAUNCH, 2, "[0, 0, 0, 0, 0, 0, 0]", 7);
    QTest::newRow("waypoints in each altitude frame") << "plan" << planText(missionText(waypoints));

    // Camera and speed commands behind a waypoint become its sections; a jump names its target by
    // jump id; a land, a region of interest and a command the editor does not know stay as they are.
    const QByteArray commands =
        simpleItem(MAV_CMD_NAV_TAKEOFF, 3, "[0, 0, 0, null, 47.3978, 8.5456, 20]", 1, altitudeKeys(1, 20))
        + "," + simpleItem(MAV_CMD_NAV_WAYPOINT, 3, "[0, 0, 0, null, 47.3985, 8.5461, 40]", 2, altitudeKeys(1, 40))
        + "," + simpleItem(MAV_CMD_DO_CHANGE_SPEED, 2, "[1, 7.5, -1, 0, 0, 0, 0]", 3)
        + "," + simpleItem(MAV_CMD_DO_MOUNT_CONTROL, 2, "[-45, 0, 30, 0, 0, 0, 2]", 4)
        + "," + simpleItem(MAV_CMD_DO_SET_CAM_TRIGG_DIST, 2, "[25, 0, 1, 0, 0, 0, 0]", 5)
        + "," + simpleItem(MAV_CMD_DO_SET_ROI_LOCATION, 3, "[0, 0, 0, 0, 47.3990, 8.5470, 0]", 6, altitudeKeys(1, 0))
        + "," + simpleItem(MAV_CMD_NAV_WAYPOINT, 3, "[0, 0, 0, null, 47.3992, 8.5466, 40]", 7, altitudeKeys(1, 40))
        + "," + simpleItem(MAV_CMD_DO_JUMP, 2, "[2, 3, 0, 0, 0, 0, 0]", 8)
        + "," + simpleItem(31010, 2, "[1, 2, 3, 4, 5, 6, 7]", 9)
        + "," + simpleItem(MAV_CMD_NAV_LAND, 3, "[0, 0, 0, null, 47.3979, 8.5457, 0]", 10, altitudeKeys(1, 0));
    // The jump's first parameter is 2, the jump id of the waypoint that items 3 to 5 follow, and
    // its second asks for 3 repeats. Folding those items into sections must not lose the ids: a
    // changed number or jump target shows up as a byte difference.
    QTest::newRow("sections, jump, land and raw commands") << "plan" << planText(missionText(commands));

    // The two older item layouts: parameters as keys of their own, a coordinate array; no altitude keys.
    const QByteArray older =
        R"({"type": "SimpleItem", "autoContinue": true, "command": 22, "frame": 3, "doJumpId": 1,
            "param1": 10, "param2": 0, "param3": 0, "param4": 0, "coordinate": [47.3978, 8.5456, 25]},
           {"type": "SimpleItem", "autoContinue": false, "command": 16, "frame": 3, "doJumpId": 2,
            "params": [1, 0, 0, 0], "coordinate": [47.3986, 8.5462, 35]},
           {"type": "SimpleItem", "autoContinue": true, "command": 16, "frame": 0, "doJumpId": 3,
            "params": [0, 0, 0, null, 47.3990, 8.5468, 520]})";
    // Commands 22 and 16 are takeoff and waypoint. The first item uses param1 to param4, the
    // second a four-element params array with autoContinue off, both next to a coordinate. The
    // third already has all seven parameters with the position in the last three, and lacks just
    // the altitude keys.
    QTest::newRow("older item layouts") << "plan" << planText(missionText(older));

    // One circle to stay out of and one polygon to stay inside, so both values of inclusion are
    // covered. The polygon lists its four corners without repeating the first.
    const QByteArray fence =
        R"({"version": 2, "circles": [{"circle": {"center": [47.3990, 8.5460], "radius": 120.5}, "inclusion": false, "version": 1}],
            "polygons": [{"inclusion": true, "version": 1, "polygon": [[47.396, 8.543], [47.396, 8.549], [47.401, 8.549], [47.401, 8.543]]}]})";
    const QByteArray rally = R"({"version": 2, "points": [[47.3970, 8.5440, 30], [47.3975, 8.5450, 45.5]]})";
    // The fence row needs a mission item as well, since savedAsBefore counts the mission's visual
    // items and wants more than one.
    const QByteArray fenceMission = simpleItem(MAV_CMD_NAV_TAKEOFF, 3, "[0, 0, 0, null, 47.3978, 8.5456, 20]", 1, altitudeKeys(1, 20));
    QTest::newRow("fence and rally points") << "plan" << planText(missionText(fenceMission), fence, rally);

    // Firmware and vehicle type differ here from those of the controller that opens the file, so
    // the saved values depend on what was read.
    QTest::newRow("ArduPilot rover") << "plan"
                                     << planText(missionText(simpleItem(MAV_CMD_NAV_WAYPOINT, 3, "[0, 0, 0, 0, 47.3985, 8.5461, 0]", 1,
                                                                        altitudeKeys(1, 0)),
                                                             MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_GROUND_ROVER));

    // Both built rows use this path. The second overwrites the first, which does no harm because
    // builtPlan has read the bytes into its row by then.
    const QString built = _dir.filePath(QStringLiteral("built.plan"));
    QTest::newRow("survey and corridor scan")
        << "plan" << builtPlan(built, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR, [](PlanMasterController *plan) {
               MissionController *mission = plan->missionController();
               // A default QGeoCoordinate is invalid, so no takeoff position is given here.
               mission->insertTakeoffItem(QGeoCoordinate(), -1);
               // Distance is in metres and azimuth in degrees clockwise from north, so this lies
               // 300 m north-north-east of home. The altitude stays at kHome's 488, as no height
               // difference is passed.
               mission->insertComplexMissionItem(QString::fromLatin1(SurveyComplexItem::name), kHome.atDistanceAndAzimuth(300, 30), -1);
               mission->insertComplexMissionItem(QString::fromLatin1(CorridorScanComplexItem::name), kHome.atDistanceAndAzimuth(600, 80), -1);
               mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(200, 200), -1);
           });
    QTest::newRow("structure scan and fixed-wing landing")
        << "plan" << builtPlan(built, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING, [](PlanMasterController *plan) {
               MissionController *mission = plan->missionController();
               mission->insertTakeoffItem(QGeoCoordinate(), -1);
               mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(500, 10), -1);
               mission->insertComplexMissionItem(QString::fromLatin1(StructureScanComplexItem::name), kHome.atDistanceAndAzimuth(400, 120), -1);
               mission->insertComplexMissionItem(QString::fromLatin1(FixedWingLandingComplexItem::name), kHome.atDistanceAndAzimuth(900, 250), -1);
           });

    QTest::newRow("legacy waypoint file") << "waypoints"
                                          << QByteArray("OBK WPL 110\n"
                                                        "0\t1\t0\t16\t0\t0\t0\t0\t47.397742\t8.545594\t488\t1\n"
                                                        "1\t0\t3\t22\t0\t0\t0\t0\t47.3978\t8.5456\t20\t1\n"
                                                        "2\t0\t3\t16\t2\t0\t0\t0\t47.3985\t8.5461\t35.5\t1\n"
                                                        "3\t0\t3\t178\t1\t6\t-1\t0\t0\t0\t0\t1\n"
                                                        "4\t0\t0\t16\t0\t0\t0\t0\t47.3991\t8.5469\t520\t0\n"
                                                        "5\t0\t2\t20\t0\t0\t0\t0\t0\t0\t0\t1\n");
}

void PlanRoundTripTest::savedAsBefore()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, input);
    // Catches a built plan that could not be saved or read back.
    QVERIFY(!input.isEmpty());
    // Each run of other characters becomes one dash: "sections, jump, land and raw commands" gives
    // "sections-jump-land-and-raw-commands". Renaming a row therefore means renaming its
    // reference, and two names that differ just in punctuation would share one file.
    const QString name =
        QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString inputPath = _dir.filePath(name + QLatin1Char('.') + suffix);
    QVERIFY(writeAll(inputPath, input));

    auto opened = planView();
    AppMessageRecorder messages;
    opened->loadFromFile(inputPath);
    // Stops the row before anything is saved or recorded when the load brought in no items, and
    // prints the messages the program showed meanwhile. The recorder has to exist before the load
    // for that.
    QVERIFY2(opened->missionController()->visualItems()->count() > 1, qPrintable(messages.texts().join(QLatin1Char('\n'))));
    const QString savedPath = _dir.filePath(name + QStringLiteral(".saved.plan"));
    QVERIFY(opened->saveToFile(savedPath));
    const QByteArray saved = readAll(savedPath);

    const QString reference = QStringLiteral(OBK_TEST_SOURCE_DIR "/MissionManager/plans/") + name + QStringLiteral(".plan");
    const QByteArray recordDir = qgetenv("OBK_RECORD_PLAN_REFERENCES");
    // Recording ends the row here without a comparison. The folder must already exist, because
    // opening a file for writing does not create its directory.
    if (!recordDir.isEmpty()) {
        QVERIFY(writeAll(QDir(QString::fromLocal8Bit(recordDir)).filePath(name + QStringLiteral(".plan")), saved));
        return;
    }
    // A missing reference reads as empty, so a new row fails until its file has been recorded.
    QCOMPARE(saved, readAll(reference));

    // What was saved opens and saves again unchanged.
    auto reopened = planView();
    // A new controller has no memory of the first load, so a value that the save left out cannot
    // be filled in from there.
    reopened->loadFromFile(savedPath);
    const QString againPath = _dir.filePath(name + QStringLiteral(".again.plan"));
    QVERIFY(reopened->saveToFile(againPath));
    QCOMPARE(readAll(againPath), saved);
}

OBK_REGISTER_TEST(PlanRoundTripTest);
#include "PlanRoundTripTest.moc"
