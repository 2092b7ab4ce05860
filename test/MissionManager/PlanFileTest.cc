/*
 * Saves plans to disk and loads files back through the plan master, checking the visual items, the
 * messages shown, the current file name and the dirty flags. Small JSON builders make the plan
 * texts, and the data functions pair each file with the outcome expected of it. The tests share
 * one temporary directory, which is emptied before each test function and data row, so none
 * depends on files left by another. Several tests run jq, gzip, xmllint or python3 as outside
 * tools, so these have to be installed.
 */
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtXml/QDomDocument>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// The params array holds four command parameters and then latitude, longitude and altitude; the
// null stands at the fourth parameter. With a local frame the same places carry metres, which is
// why the frame can be chosen. Each waypoint gets the same doJumpId, so a mission of several holds
// duplicates.
QJsonObject waypoint(double latitude, double longitude, double altitude, int frame = MAV_FRAME_GLOBAL_RELATIVE_ALT)
{
    return {{"type", "SimpleItem"},
            {"frame", frame},
            {"command", MAV_CMD_NAV_WAYPOINT},
            {"params", QJsonArray{0, 0, 0, QJsonValue(), latitude, longitude, altitude}},
            {"autoContinue", true},
            {"doJumpId", 1}};
}

QJsonObject fence(const QJsonArray &polygons, const QJsonArray &circles = {})
{
    return {{"version", 2}, {"polygons", polygons}, {"circles", circles}};
}

QJsonObject fencePolygon(const QJsonArray &vertices)
{
    return {{"version", 1}, {"inclusion", true}, {"polygon", vertices}};
}

// Circles are written as exclusion zones and polygons as inclusion zones, so both kinds of fence
// occur in the files built here.
QJsonObject fenceCircle(const QJsonArray &centre, double radius)
{
    return {{"version", 1}, {"inclusion", false}, {"circle", QJsonObject{{"center", centre}, {"radius", radius}}}};
}

QJsonObject rally(const QJsonArray &points)
{
    return {{"version", 2}, {"points", points}};
}

// A polygon with the least number of vertices allowed, for rows where a later shape has to be the
// one refused.
const QJsonArray kTriangle{QJsonArray{47.1, 8.5}, QJsonArray{47.11, 8.5}, QJsonArray{47.1, 8.51}};

// A plan file around the given parts; the home is apart from every other place in it.
QByteArray planText(const QJsonArray &items, const QJsonObject &geoFence = {},
                    const QJsonObject &rallyPoints = rally({}), const QJsonArray &home = {47.05, 8.45, 400})
{
    // The text has to stay compact: refusedFiles_data() looks for pieces such as {"type":"@"} in
    // it, and these would not match if the output were indented.
    const QJsonObject mission{{"version", 2},
                              {"firmwareType", MAV_AUTOPILOT_PX4},
                              {"vehicleType", MAV_TYPE_QUADROTOR},
                              {"plannedHomePosition", home},
                              {"items", items}};
    return QJsonDocument(QJsonObject{{"fileType", "Plan"},
                                     {"version", 1},
                                     {"groundStation", "x"},
                                     {"mission", mission},
                                     {"geoFence", geoFence},
                                     {"rallyPoints", rallyPoints}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Plan files as the plan master writes and reads them: the JSON plan, legacy waypoint files,
// the KML export and plan archives.
class PlanFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void savedPlanReloadsIdentically();
    void refusedFiles_data();
    void refusedFiles();
    void legacyWaypointFile_data();
    void legacyWaypointFile();
    void compressedPlanWithCarriageReturnBytes();
    void placesAtTheirBoundsLoad();
    void legacyVersion110();
    void brokenFenceKeepsMission();
    void saveNameEnding_data();
    void saveNameEnding();
    void failedSaveKeepsOldFile();
    void kmlExport();
    void archives_data();
    void archives();

private:
    // An offline PX4 multirotor plan in Plan view: takeoff and two waypoints.
    std::unique_ptr<PlanMasterController> threeItemPlan();
    static std::unique_ptr<PlanMasterController> planView();
    static QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
    static bool write(const QString &path, const QByteArray &bytes);

    // Lives as long as the test object; init() empties it and makes it again, while the path stays
    // the same.
    QTemporaryDir _dir;
};

void PlanFileTest::initTestCase()
{
    // As the program's main names it: messages and the KML name carry it.
    QCoreApplication::setApplicationName(QStringLiteral("Orbisk"));
    SettingsManager::instance()->init();
    QVERIFY(_dir.isValid());
}

void PlanFileTest::init()
{
    // This removes the directory itself too; the mkpath() below brings it back together with its
    // tmp subdirectory. Files left by an earlier row would otherwise show up in the directory
    // listings that failedSaveKeepsOldFile() and archives() compare.
    QDir(_dir.path()).removeRecursively();
    // Archives are extracted under the temporary directory: here, so that nothing escapes unseen.
    QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("tmp"))));
    // On Unix QDir::tempPath() reads TMPDIR, and the processes started by run() inherit it.
    qputenv("TMPDIR", _dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
}

std::unique_ptr<PlanMasterController> PlanFileTest::planView()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// The visual items number four, not three, because a settings item stands before the takeoff.
// Tests that expect a count of 4 rely on this.
std::unique_ptr<PlanMasterController> PlanFileTest::threeItemPlan()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    mission->insertTakeoffItem(QGeoCoordinate(), -1);
    mission->insertSimpleMissionItem(QGeoCoordinate(47.1, 8.5), -1);
    mission->insertSimpleMissionItem(QGeoCoordinate(47.11, 8.51), -1);
    return plan;
}

// Returns the standard output of a program, waiting up to 30 seconds. If the program can't be
// started or doesn't finish in time, the result is empty and exitCode isn't touched. Callers
// therefore set it to -1 first, so that a program that never ran can't look like one that ended
// with 0.
QByteArray PlanFileTest::run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        return {};
    }
    if (exitCode) {
        *exitCode = process.exitCode();
    }
    return process.readAllStandardOutput();
}

bool PlanFileTest::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening for writing truncates a file that is already there. A short write counts as failure,
    // so a test doesn't go on with half a file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Saves a plan, checks the JSON written, loads it into a second controller and saves again. Both
// files have to hold the same content, so a value lost or changed by the reading side shows up as
// a difference even if no check here names it.
void PlanFileTest::savedPlanReloadsIdentically()
{
    auto plan = threeItemPlan();
    const QString first = _dir.filePath(QStringLiteral("first"));
    QVERIFY(plan->saveToFile(first));
    // A name without an extension gets the plan's.
    QCOMPARE(plan->currentPlanFile(), first + QStringLiteral(".plan"));
    QVERIFY(!plan->dirtyForSave());

    QFile file(first + QStringLiteral(".plan"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(json.value("groundStation").toString(), QStringLiteral("Orbisk"));
    QCOMPARE(json.value("fileType").toString(), QStringLiteral("Plan"));
    const QJsonObject mission = json.value("mission").toObject();
    QCOMPARE(mission.value("globalPlanAltitudeMode").toInt(), 1);
    QCOMPARE(mission.value("firmwareType").toInt(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(mission.value("plannedHomePosition").toArray().count(), 3);
    const QJsonArray items = mission.value("items").toArray();
    QCOMPARE(items.count(), 3);
    QCOMPARE(items.at(0).toObject().value("command").toInt(), int(MAV_CMD_NAV_TAKEOFF));
    for (const QJsonValue &item : items) {
        // The key is passed on as the failure message, so a failed run tells which of the three is
        // absent.
        for (const char *key : {"AltitudeMode", "Altitude", "AMSLAltAboveTerrain"}) {
            QVERIFY2(item.toObject().contains(QLatin1String(key)), key);
        }
    }

    auto reloaded = planView();
    // Connected before the load, because the count is read directly after loadFromFile() returns,
    // without running an event loop.
    QSignalSpy loaded(reloaded.get(), &PlanMasterController::currentPlanFileChanged);
    reloaded->loadFromFile(first + QStringLiteral(".plan"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(reloaded->missionController()->visualItems()->count(), 4);
    // A plan read from a file counts as not yet on the vehicle, although nothing in it has been
    // edited.
    QVERIFY(reloaded->dirtyForUpload());
    const QString second = _dir.filePath(QStringLiteral("second.plan"));
    QVERIFY(reloaded->saveToFile(second));
    int exitCode = -1;
    // jq -S sorts the keys of each object and lays both texts out alike, so the comparison is
    // about content and not key order. The exit code and the check for empty output matter: if jq
    // were absent, two empty results would compare as equal.
    const QByteArray firstText = run(QStringLiteral("jq"), {QStringLiteral("-S"), QStringLiteral("."), first + ".plan"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY(!firstText.isEmpty());
    QCOMPARE(run(QStringLiteral("jq"), {QStringLiteral("-S"), QStringLiteral("."), second}), firstText);
}

// Each row gives a file name, its bytes and the message expected. The message is the part after
// "Error loading Plan file (path). ", which refusedFiles() puts in front. The limit rows go just
// past one limit and stay below the others, so the message shows which check refused the file.
void PlanFileTest::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // The three parts are present but empty, so the header rows differ from each other just in the
    // keys before them.
    const QByteArray objects = R"("mission": {}, "geoFence": {}, "rallyPoints": {})";
    QTest::newRow("newer version") << "v2.plan"
                                   << QByteArray(R"({"fileType": "Plan", "version": 2, "groundStation": "x", )") + objects + "}"
                                   << "File version 2 is newer than current supported version 1";
    // QJsonValue::toInt() gives its default, 0, for a number that isn't whole, which agrees with
    // the version named in the message.
    QTest::newRow("fractional version reads as 0")
        << "v15.plan" << QByteArray(R"({"fileType": "Plan", "version": 1.5, "groundStation": "x", )") + objects + "}"
        << "File version 0 is no longer supported";
    QTest::newRow("no ground station") << "nogcs.plan"
                                       << QByteArray(R"({"fileType": "Plan", "version": 1, )") + objects + "}"
                                       << "The following required keys are missing: groundStation";
    QTest::newRow("legacy trailing blank line")
        << "blank.waypoints" << QByteArray("OBK WPL 120\n0\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\n\n")
        << "Mission: The mission file is corrupted.";
    QTest::newRow("legacy of another program")
        << "other.waypoints" << QByteArray("XYZ WPL 120\n0\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\n")
        << "Mission: The mission file is not compatible with this version of Orbisk.";

    // What one file may hold. Each is refused before its items are built, with a message that
    // quotes nothing of its size.
    QByteArray hugeType = planText({QJsonObject{{"type", "@"}}});
    // The long text is put in after serialising. At 50 MiB it is below the 64 MiB allowed for a
    // whole file, so the length of the type is what gets refused.
    hugeType.replace("\"@\"", "\"" + QByteArray(50 * 1024 * 1024, 'x') + "\"");
    QTest::newRow("50 MB item type") << "type.plan" << hugeType
                                     << "Text at /mission/items/0/type is longer than 4096 characters.";
    QByteArray longKey = planText({}, QJsonObject{{"@", 1}});
    // 4097 characters is one more than a key name may have.
    longKey.replace("\"@\"", "\"" + QByteArray(4097, 'k') + "\"");
    QTest::newRow("key name") << "key.plan" << longKey << "A key name at /geoFence is longer than 4096 characters.";
    // Of the 100 characters, the message quotes the first 32 and then an ellipsis, so a long value
    // from the file can't fill the message.
    QTest::newRow("long unknown type quoted in part")
        << "quoted.plan" << planText({QJsonObject{{"type", QString(100, QLatin1Char('T'))}}})
        << QStringLiteral("Mission: Unknown item type: %1…").arg(QString(32, QLatin1Char('T')));
    QTest::newRow("long file type quoted in part")
        << "filetype.plan"
        << QByteArray(R"({"fileType": ")") + QByteArray(100, 'F') + R"(", "version": 1, "groundStation": "x", )" + objects + "}"
        << QStringLiteral("Incorrect file type key expected:Plan actual:%1…").arg(QString(32, QLatin1Char('F')));
    QByteArray manyItems = planText({QJsonObject{{"type", "@"}}});
    const QByteArray one = QJsonDocument(waypoint(47.1, 8.5, 30)).toJson(QJsonDocument::Compact);
    QByteArray items = one;
    items.reserve(200000 * (one.size() + 1));
    // The text already holds one waypoint, so the loop starts at 1 and ends with 200,000. At about
    // 112 bytes each with the comma, they come to some 22 MB, well under the size limit, which
    // leaves the item count as the reason for refusal.
    for (int i = 1; i < 200000; ++i) {
        items += ',' + one;
    }
    manyItems.replace(R"({"type":"@"})", items);
    QTest::newRow("200,000 items") << "many.plan" << manyItems
                                   << "The mission has more than 65535 items, the most a plan file may hold.";
    QByteArray oversized = planText({});
    // Spaces after the closing brace are valid JSON, so the content is fine and just the size is
    // wrong: 64 MiB of padding plus the plan itself is over the limit.
    oversized.append(64 * 1024 * 1024, ' ');
    QTest::newRow("over 64 MiB") << "big.plan" << oversized
                                 << "The file is larger than 64 MiB, the most a plan file may hold.";
    // The plan is followed by 65 MiB of spaces, which gzip shrinks to a small file. That file
    // passes the limit on its own size, so the limit on the expanded size has to catch it. If
    // python3 can't be run, the content is empty and the row fails on its message.
    const QByteArray expands = run(QStringLiteral("python3"),
                                   {QStringLiteral("-c"), QStringLiteral("import gzip, sys; sys.stdout.buffer.write("
                                                                         "gzip.compress(sys.argv[1].encode() + b' ' * (65 << 20)))"),
                                    QString::fromUtf8(planText({}))});
    QTest::newRow("compressed past 64 MiB") << "bomb.plan" << expands
                                            << "The file expands to more than 64 MiB, the most a plan file may hold.";
    QByteArray legacyLines("OBK WPL 120\n");
    // Counting from 0 up to and including 65535 gives 65,536 lines, one more than allowed. The
    // ring below is counted in the same way.
    for (int i = 0; i <= 65535; ++i) {
        legacyLines += "0\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\n";
    }
    QJsonArray ring;
    for (int i = 0; i <= 65535; ++i) {
        // Steps of a millionth of a degree keep the last vertex near 47.1655, inside the latitude
        // range, so the number of vertices is the sole thing wrong with the ring.
        ring.append(QJsonArray{47.1 + i * 1e-6, 8.5});
    }
    QTest::newRow("fence of 65,536 vertices") << "fence.plan" << planText({}, fence({fencePolygon(ring)}))
                                              << "Fence polygon 1 has more than 65535 vertices, the most one shape may have.";
    ring = QJsonArray();
    for (int i = 0; i < 60000; ++i) {
        ring.append(QJsonArray{47.1 + i * 1e-6, 8.5});
    }
    // Each polygon stays under the 65,535 allowed for one shape, but five make 300,000 vertices,
    // past the total of 262,144. Four would make 240,000 and still fit.
    const QJsonObject wide = fencePolygon(ring);
    QTest::newRow("five fences of 60,000 vertices")
        << "fences.plan" << planText({}, fence({wide, wide, wide, wide, wide}))
        << "The plan has more than 262144 vertices in all.";
    QTest::newRow("legacy, 65,536 item lines")
        << "many.waypoints" << legacyLines << "Mission: The mission has more than 65535 items, the most a plan file may hold.";

    // Places outside their ranges.
    QTest::newRow("waypoint latitude") << "lat.plan" << planText({waypoint(1e308, 8.5, 30)})
                                       << "Mission item 1: latitude 1e+308 is outside -90 to 90.";
    // 1e308 is near the top of what a double can hold but still finite, so it can be written as a
    // JSON number and reaches the range check. Messages number the items from 1, so the second
    // waypoint is item 2.
    QTest::newRow("waypoint longitude") << "lon.plan" << planText({waypoint(47.1, 8.5, 30), waypoint(47.1, -1e308, 30)})
                                        << "Mission item 2: longitude -1e+308 is outside -180 to 180.";
    QTest::newRow("waypoint altitude") << "alt.plan" << planText({waypoint(47.1, 8.5, 1e308)})
                                       << "Mission item 1: altitude 1e+308 m is outside -100000 to 100000 m.";
    QTest::newRow("home position") << "home.plan" << planText({}, {}, rally({}), {1e308, 8.45, 400})
                                   << "Planned home position: latitude 1e+308 is outside -90 to 90.";
    QTest::newRow("fence vertex")
        << "fv.plan" << planText({}, fence({fencePolygon({QJsonArray{47.1, 8.5}, QJsonArray{47.11, 1e308}, QJsonArray{47.1, 8.51}})}))
        << "Fence polygon 1 vertex 2: longitude 1e+308 is outside -180 to 180.";
    // The valid triangle comes first so that the message has to name polygon 2, which shows that
    // the number follows the position in the file.
    QTest::newRow("fence of two vertices")
        << "f2.plan" << planText({}, fence({fencePolygon(kTriangle), fencePolygon({QJsonArray{47.1, 8.5}, QJsonArray{47.11, 8.5}})}))
        << "Fence polygon 2 has 2 vertices; a polygon needs at least 3.";
    QTest::newRow("fence circle centre") << "fc.plan" << planText({}, fence({}, {fenceCircle({-1e308, 8.5}, 50)}))
                                         << "Fence circle 1: latitude -1e+308 is outside -90 to 90.";
    QTest::newRow("fence circle radius") << "fr.plan" << planText({}, fence({}, {fenceCircle({47.1, 8.5}, 1e308)}))
                                         << "Fence circle 1: radius 1e+308 m is not above 0 and at most 1000000 m.";
    // The lower bound is exclusive and the upper one inclusive: 0 is refused here, while
    // placesAtTheirBoundsLoad() loads a radius of exactly 1000000.
    QTest::newRow("fence circle of no radius") << "f0.plan" << planText({}, fence({}, {fenceCircle({47.1, 8.5}, 0)}))
                                               << "Fence circle 1: radius 0 m is not above 0 and at most 1000000 m.";
    const auto survey = [](const QJsonArray &polygon) {
        return QJsonObject{{"type", "ComplexItem"}, {"complexItemType", "survey"}, {"polygon", polygon}};
    };
    QTest::newRow("survey vertex")
        << "sv.plan" << planText({survey({QJsonArray{47.1, 8.5}, QJsonArray{47.11, 8.5}, QJsonArray{1e308, 8.51}})})
        << "Mission item 1 polygon vertex 3: latitude 1e+308 is outside -90 to 90.";
    // The QJsonValue wrapper keeps this a list of one vertex. Without it, braces around a single
    // QJsonArray may be taken as a copy of that array, giving two plain numbers instead. The
    // single rally point in placesAtTheirBoundsLoad() is wrapped for the same reason.
    QTest::newRow("survey of one vertex") << "s1.plan" << planText({survey({QJsonValue(QJsonArray{47.1, 8.5})})})
                                          << "Mission item 1 polygon has 1 vertices; a polygon needs at least 3.";
    QTest::newRow("rally point altitude")
        << "ra.plan" << planText({}, {}, rally({QJsonArray{47.1, 8.5, 10}, QJsonArray{47.1, 8.5, -1e308}}))
        << "Rally point 2: altitude -1e+308 m is outside -100000 to 100000 m.";
    // The legacy reader's messages start with "Mission: ", so here it comes before the usual
    // "Mission item 1".
    QTest::newRow("legacy waypoint latitude")
        << "lat.waypoints" << QByteArray("OBK WPL 120\n0\t0\t3\t16\t0\t0\t0\t0\t1e308\t8.5\t30\t1\n")
        << "Mission: Mission item 1: latitude 1e+308 is outside -90 to 90.";
}

// Tries to load each file over a plan that has been built and saved, so a refusal that had already
// cleared or replaced the items would change the count at the end.
void PlanFileTest::refusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    auto plan = threeItemPlan();
    const QString kept = _dir.filePath(QStringLiteral("kept.plan"));
    QVERIFY(plan->saveToFile(kept));
    const QString path = _dir.filePath(name);
    QVERIFY(write(path, content));

    // Created after the save, so the list holds messages of the load alone. Comparing the whole
    // list also fails if the same refusal is reported twice.
    AppMessageRecorder messages;
    plan->loadFromFile(path);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Error loading Plan file (%1). %2").arg(path, message)});
    // The plan on screen stays.
    QCOMPARE(plan->missionController()->visualItems()->count(), 4);
}

void PlanFileTest::legacyWaypointFile_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("LF") << QByteArray("\n");
    // Written on another system: the file is read as bytes, the lines still end where they should.
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void PlanFileTest::placesAtTheirBoundsLoad()
{
    // Every place at the edge of its range, and metres where a local frame gives them.
    const QString path = _dir.filePath(QStringLiteral("edges.plan"));
    // Each range includes its ends, so these values have to load without a message. The third
    // waypoint uses a local frame: 500 and -700 are metres there and would be refused as a
    // latitude and longitude. Three waypoints and the settings item make the four items expected.
    QVERIFY(write(path, planText({waypoint(-90, -180, 100000), waypoint(90, 180, -100000),
                                  waypoint(500, -700, 30, MAV_FRAME_LOCAL_NED)},
                                 fence({fencePolygon({QJsonArray{89.9, 180}, QJsonArray{90, -180}, QJsonArray{-90, 0}})},
                                       {fenceCircle({-90, 180}, 1000000)}),
                                 rally({QJsonValue(QJsonArray{47.2, 8.6, -100000})}), {90, -180, 100000})));
    auto plan = planView();
    AppMessageRecorder messages;
    plan->loadFromFile(path);
    // On failure the recorded messages are printed, which tells which place was refused.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(plan->missionController()->visualItems()->count(), 4);
    QCOMPARE(plan->currentPlanFileName(), QStringLiteral("edges"));
}

void PlanFileTest::legacyWaypointFile()
{
    QFETCH(QByteArray, lineEnd);
    const QString path = _dir.filePath(QStringLiteral("x.waypoints"));
    // The fields of a line are index, current flag, frame, command, four parameters, three
    // position values and the autocontinue flag. Command 16 is a waypoint and 177 a jump, whose
    // first parameter is the target, 3 in this file.
    QByteArray content = "OBK WPL 120\n"
                         "0\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\n"
                         "1\t0\t2\t177\t3\t2\t0\t0\t0\t0\t0\t1\n";
    // replace() changes the array in place and returns it; for the LF row it puts in the same
    // bytes again.
    QVERIFY(write(path, content.replace("\n", lineEnd)));
    auto plan = planView();
    plan->loadFromFile(path);

    QmlObjectListModel *items = plan->missionController()->visualItems();
    // The settings item and one item for each of the two lines: version 120 has no home line,
    // unlike version 110, where the first line goes to the home position.
    QCOMPARE(items->count(), 3);
    auto *waypoint = items->value<SimpleMissionItem *>(1);
    QCOMPARE(waypoint->command(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(waypoint->altitudeFrame(), MissionController::AltitudeFrameRelative);
    QCOMPARE(waypoint->altitude()->rawValue().toDouble(), 30.0);
    // Version 120 numbers jump targets one lower than this program does.
    QCOMPARE(items->value<SimpleMissionItem *>(2)->missionItem().param1(), 4.0);
    QCOMPARE(plan->missionController()->globalAltitudeFrame(), MissionController::AltitudeFrameMixed);
    // A later save writes a plan file beside it.
    QCOMPARE(plan->currentPlanFile(), _dir.filePath(QStringLiteral("x.plan")));
    QCOMPARE(plan->currentPlanFileName(), QStringLiteral("x"));
    // Nothing has been edited, so there is nothing to save, but the vehicle doesn't have this plan
    // yet.
    QVERIFY(!plan->dirtyForSave());
    QVERIFY(plan->dirtyForUpload());
}

void PlanFileTest::compressedPlanWithCarriageReturnBytes()
{
    // Waypoints are added until the compressed plan holds 0x0D bytes, which a read as text would drop.
    auto plan = threeItemPlan();
    const QString source = _dir.filePath(QStringLiteral("source.plan"));
    QByteArray compressed;
    // Starts at 2 because threeItemPlan() already holds two waypoints. Each pass adds one and then
    // counts it, so after the loop the variable equals the waypoints in the last file saved, which
    // the final item count relies on.
    int waypoints = 2;
    // The first pass runs because the array is still empty. The bound of 60 ends the search if no
    // such byte turns up, and the check after the loop then fails the test instead of letting it
    // pass without its subject.
    for (; waypoints < 60 && !compressed.contains('\r'); ++waypoints) {
        plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.2 + waypoints * 0.0013, 8.6), -1);
        QVERIFY(plan->saveToFile(source));
        int exitCode = -1;
        // With -n gzip leaves the file name and time out of its header, so the bytes depend on the
        // plan and not on when the test runs.
        compressed = run(QStringLiteral("gzip"), {QStringLiteral("-n"), QStringLiteral("-c"), source}, &exitCode);
        QCOMPARE(exitCode, 0);
    }
    QVERIFY(compressed.contains('\r'));
    const QString path = _dir.filePath(QStringLiteral("compressed.plan"));
    QVERIFY(write(path, compressed));

    auto reloaded = planView();
    AppMessageRecorder messages;
    reloaded->loadFromFile(path);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(reloaded->currentPlanFile(), path);
    // The settings item, the takeoff and every waypoint.
    QCOMPARE(reloaded->missionController()->visualItems()->count(), waypoints + 2);
}

void PlanFileTest::legacyVersion110()
{
    // The first item line is the home; jump targets are this program's numbers already. Such
    // files often end in .txt.
    const QString path = _dir.filePath(QStringLiteral("old.txt"));
    // The home line becomes the planned home position and not an item, so three lines still give
    // three visual items: the settings item, the waypoint and the jump. The jump target 1 has to
    // stay 1, where the version 120 file turns 3 into 4.
    QVERIFY(write(path, "OBK WPL 110\n"
                        "0\t1\t0\t16\t0\t0\t0\t0\t46.5\t7.5\t500\t1\n"
                        "1\t0\t3\t16\t0\t0\t0\t0\t46.6\t7.6\t40\t1\n"
                        "2\t0\t2\t177\t1\t2\t0\t0\t0\t0\t0\t1\n"));
    auto plan = planView();
    plan->loadFromFile(path);

    MissionController *mission = plan->missionController();
    QmlObjectListModel *items = mission->visualItems();
    QCOMPARE(items->count(), 3);
    QCOMPARE(mission->plannedHomePosition().latitude(), 46.5);
    QCOMPARE(mission->plannedHomePosition().longitude(), 7.5);
    QCOMPARE(items->value<SimpleMissionItem *>(1)->coordinate(), QGeoCoordinate(46.6, 7.6));
    QCOMPARE(items->value<SimpleMissionItem *>(2)->command(), int(MAV_CMD_DO_JUMP));
    QCOMPARE(items->value<SimpleMissionItem *>(2)->missionItem().param1(), 1.0);
}

// Builds a file whose mission is fine but whose fence has a version that can't be read, then loads
// it over another plan. The file's mission is one waypoint shorter than the plan already open, so
// the count tells them apart: 4 would mean the old plan stayed, 3 means the new mission was taken.
void PlanFileTest::brokenFenceKeepsMission()
{
    auto source = threeItemPlan();
    const QString good = _dir.filePath(QStringLiteral("good.plan"));
    QVERIFY(source->saveToFile(good));
    QFile file(good);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject mission = object.value("mission").toObject();
    QJsonArray items = mission.value("items").toArray();
    items.removeLast();
    mission.insert("items", items);
    object.insert("mission", mission);
    object.insert("geoFence", QJsonObject{{"version", 99}});
    const QString broken = _dir.filePath(QStringLiteral("broken.plan"));
    QVERIFY(write(broken, QJsonDocument(object).toJson()));

    auto plan = threeItemPlan();
    // Gives the plan a current file first; otherwise the check for an empty name at the end would
    // pass without the load having cleared anything.
    QVERIFY(plan->saveToFile(_dir.filePath(QStringLiteral("before.plan"))));
    AppMessageRecorder messages;
    plan->loadFromFile(broken);
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().constFirst().startsWith(QStringLiteral("Error loading Plan file (%1). ").arg(broken)),
             qPrintable(messages.texts().constFirst()));
    // The mission read before the fence stays; the plan is no longer the file's.
    QCOMPARE(plan->missionController()->visualItems()->count(), 3);
    QVERIFY(plan->currentPlanFile().isEmpty());
}

// The ending is added just where the name has none. A name such as day.2.flight already ends in
// something after a dot and is kept as it is.
void PlanFileTest::saveNameEnding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");

    QTest::newRow("no ending") << "flight" << "flight.plan";
    QTest::newRow("own ending") << "flight.plan" << "flight.plan";
    QTest::newRow("another ending") << "flight.json" << "flight.json";
    QTest::newRow("a dot inside") << "day.2.flight" << "day.2.flight";
}

void PlanFileTest::saveNameEnding()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    auto plan = threeItemPlan();
    QVERIFY(plan->saveToFile(_dir.filePath(name)));
    QVERIFY(QFileInfo::exists(_dir.filePath(written)));
    QCOMPARE(plan->currentPlanFile(), _dir.filePath(written));
}

// Makes a save fail partway and checks that the file already at that path keeps its bytes, that
// one message is shown and that the plan doesn't take the path as its current file.
void PlanFileTest::failedSaveKeepsOldFile()
{
    const QString path = _dir.filePath(QStringLiteral("old.plan"));
    const QByteArray old = "{\"old\": true}";
    QVERIFY(write(path, old));
    auto plan = threeItemPlan();

    // The disk fills up in the middle of the new plan.
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
    const rlimit saved = limit;
    // Just the soft limit is lowered, since a process without privileges can't raise its hard
    // limit again.
    limit.rlim_cur = 512;
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error instead, so it has to be ignored before the
    // limit is lowered and restored after the limit is.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    AppMessageRecorder messages;
    // The result is kept and checked later: a failed QVERIFY returns at once, which would leave
    // the limit of 512 bytes in force for the tests that follow.
    const bool saved512 = plan->saveToFile(path);
    (void) setrlimit(RLIMIT_FSIZE, &saved);
    (void) std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved512);
    QCOMPARE(messages.texts().count(), 1);
    QVERIFY(messages.texts().constFirst().startsWith(QStringLiteral("Plan save error %1 : ").arg(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QVERIFY(plan->currentPlanFile().isEmpty());
    // The filter lists files alone, so the tmp directory made by init() doesn't count.
    QCOMPARE(QDir(_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.plan")});
}

void PlanFileTest::kmlExport()
{
    auto plan = threeItemPlan();
    const QString path = _dir.filePath(QStringLiteral("mission"));
    plan->saveToKml(path);
    const QString kml = path + QStringLiteral(".kml");
    int exitCode = -1;
    (void) run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), kml}, &exitCode);
    QCOMPARE(exitCode, 0);

    QFile file(kml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    // The second argument turns on namespace processing; without it namespaceURI() would be empty.
    QVERIFY(document.setContent(&file, true));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.namespaceURI(), QStringLiteral("http://www.opengis.net/kml/2.2"));
    const QDomElement documentElement = root.firstChildElement(QStringLiteral("Document"));
    QCOMPARE(documentElement.firstChildElement(QStringLiteral("name")).text(), QStringLiteral("Orbisk Plan KML"));
    QStringList styles;
    // Ids are collected in document order, so the comparison below fixes the order of the styles
    // as well as their names.
    for (QDomElement style = documentElement.firstChildElement(QStringLiteral("Style")); !style.isNull();
         style = style.nextSiblingElement(QStringLiteral("Style"))) {
        styles.append(style.attribute(QStringLiteral("id")));
    }
    QCOMPARE(styles, (QStringList{QStringLiteral("BalloonStyle"), QStringLiteral("MissionLineStyle"),
                                  QStringLiteral("SurveyPolygonStyle")}));
    // The mission path: the home, the takeoff and the two waypoints that have places.
    QVERIFY(document.toString().contains(QStringLiteral("8.5000000,47.1000000")));
}

void PlanFileTest::archives_data()
{
    QTest::addColumn<QString>("archive");
    // Entries as name=content, built with Python's zipfile (names are kept as given, "../" too).
    QTest::addColumn<QStringList>("entries");
    // The start of the first message expected. An asterisk accepts whatever message comes, and the
    // row that loads a plan leaves this empty. archives() chooses its branch by loadedName first:
    // if that is set, the load has to succeed.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("loadedName");

    QTest::newRow("nested plan") << "plan.zip" << QStringList{QStringLiteral("a/b/m.plan=PLAN")} << QString()
                                 << QStringLiteral("m");
    QTest::newRow("no plan") << "empty.zip" << QStringList{QStringLiteral("notes.txt=hello")}
                             << QStringLiteral("No plan file found in archive") << QString();
    // This row has no entries because the file is made by gzip from the saved plan.
    QTest::newRow("compressed file, not an archive") << "m.plan.gz" << QStringList() << QStringLiteral("Not a supported archive format: ")
                                                     << QString();
    // Two levels above work/inner, where the archive lies, is the test directory itself, so
    // archives() looks for the name there and also in work.
    QTest::newRow("entry climbing out") << "escape.zip" << QStringList{QStringLiteral("../../escape=x")}
                                        << QStringLiteral("*") << QString();
}

void PlanFileTest::archives()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    QFETCH(QString, loadedName);

    const QString source = _dir.filePath(QStringLiteral("source.plan"));
    QVERIFY(threeItemPlan()->saveToFile(source));

    // Placed two directories down, so that even a path going up twice from the archive stays
    // inside the test directory, where it can be seen.
    const QString work = _dir.filePath(QStringLiteral("work/inner"));
    QVERIFY(QDir().mkpath(work));
    const QString path = QDir(work).filePath(archive);
    if (archive.endsWith(QStringLiteral(".gz"))) {
        // With -k gzip keeps source.plan and writes source.plan.gz beside it, which is then moved
        // to the archive's place.
        int exitCode = -1;
        (void) run(QStringLiteral("gzip"), {QStringLiteral("-k"), source}, &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY(QFile::rename(source + QStringLiteral(".gz"), path));
    } else {
        QString script = QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n");
        for (const QString &entry : entries) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            // Takes all that follows the first equals sign, so the content may contain further
            // ones.
            const QString content = entry.section(QLatin1Char('='), 1);
            // Content given as PLAN is replaced by the text of the saved plan. Names and contents
            // go between single quotes in the Python source, so a row must not use quotes or
            // backslashes in them. Passing both values to one arg() call keeps a percent sign in
            // the first from being taken as a place for the second.
            script += QStringLiteral("z.writestr(%1, open(sys.argv[2]).read() if %2 == 'PLAN' else %2)\n")
                          .arg(QStringLiteral("'%1'").arg(name), QStringLiteral("'%1'").arg(content));
        }
        script += QStringLiteral("z.close()\n");
        int exitCode = -1;
        (void) run(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, source}, &exitCode);
        QCOMPARE(exitCode, 0);
    }

    // Taken once the archive exists but before it is loaded, so it already holds source.plan, tmp
    // and work, and a later difference comes from the load.
    const QStringList before = QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto plan = planView();
    AppMessageRecorder messages;
    QSignalSpy names(plan.get(), &PlanMasterController::currentPlanFileNameChanged);
    plan->loadFromArchive(path);
    if (!loadedName.isEmpty()) {
        // wait() needs a signal that arrives after it starts, so the plan has to be loaded later,
        // from the event loop, and not inside loadFromArchive().
        QVERIFY(names.wait(20000));
        QCOMPARE(plan->currentPlanFileName(), loadedName);
        QCOMPARE(plan->missionController()->visualItems()->count(), 4);
        // The extracted file went with its directory: a save must be given a place.
        QVERIFY(plan->currentPlanFile().isEmpty());
        QVERIFY(!plan->saveToCurrent());
    } else if (message == QLatin1String("*")) {
        // Whatever the extraction says, nothing lands outside the private directory.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.texts().isEmpty(), 20000);
    } else {
        // Messages too may come after the call has returned, so the list is polled for up to 20
        // seconds. Just the start is compared, since the format message goes on after its colon.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.texts().isEmpty(), 20000);
        QVERIFY2(messages.texts().constFirst().startsWith(message), qPrintable(messages.texts().constFirst()));
    }
    QCOMPARE(QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFile::exists(_dir.filePath(QStringLiteral("escape"))));
    QVERIFY(!QFile::exists(_dir.filePath(QStringLiteral("work/escape"))));
    // The private extraction directory goes once the archive is read.
    QTRY_VERIFY(QDir(_dir.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

OBK_REGISTER_TEST(PlanFileTest);
#include "PlanFileTest.moc"
