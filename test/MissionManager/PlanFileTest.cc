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
    QDir(_dir.path()).removeRecursively();
    // Archives are extracted under the temporary directory: here, so that nothing escapes unseen.
    QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("tmp"))));
    qputenv("TMPDIR", _dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
}

std::unique_ptr<PlanMasterController> PlanFileTest::planView()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    return plan;
}

std::unique_ptr<PlanMasterController> PlanFileTest::threeItemPlan()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    mission->insertTakeoffItem(QGeoCoordinate(), -1);
    mission->insertSimpleMissionItem(QGeoCoordinate(47.1, 8.5), -1);
    mission->insertSimpleMissionItem(QGeoCoordinate(47.11, 8.51), -1);
    return plan;
}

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
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
        for (const char *key : {"AltitudeMode", "Altitude", "AMSLAltAboveTerrain"}) {
            QVERIFY2(item.toObject().contains(QLatin1String(key)), key);
        }
    }

    auto reloaded = planView();
    QSignalSpy loaded(reloaded.get(), &PlanMasterController::currentPlanFileChanged);
    reloaded->loadFromFile(first + QStringLiteral(".plan"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(reloaded->missionController()->visualItems()->count(), 4);
    QVERIFY(reloaded->dirtyForUpload());
    const QString second = _dir.filePath(QStringLiteral("second.plan"));
    QVERIFY(reloaded->saveToFile(second));
    int exitCode = -1;
    const QByteArray firstText = run(QStringLiteral("jq"), {QStringLiteral("-S"), QStringLiteral("."), first + ".plan"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY(!firstText.isEmpty());
    QCOMPARE(run(QStringLiteral("jq"), {QStringLiteral("-S"), QStringLiteral("."), second}), firstText);
}

void PlanFileTest::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QByteArray objects = R"("mission": {}, "geoFence": {}, "rallyPoints": {})";
    QTest::newRow("newer version") << "v2.plan"
                                   << QByteArray(R"({"fileType": "Plan", "version": 2, "groundStation": "x", )") + objects + "}"
                                   << "File version 2 is newer than current supported version 1";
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
}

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

void PlanFileTest::legacyWaypointFile()
{
    QFETCH(QByteArray, lineEnd);
    const QString path = _dir.filePath(QStringLiteral("x.waypoints"));
    QByteArray content = "OBK WPL 120\n"
                         "0\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\n"
                         "1\t0\t2\t177\t3\t2\t0\t0\t0\t0\t0\t1\n";
    QVERIFY(write(path, content.replace("\n", lineEnd)));
    auto plan = planView();
    plan->loadFromFile(path);

    QmlObjectListModel *items = plan->missionController()->visualItems();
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
    QVERIFY(!plan->dirtyForSave());
    QVERIFY(plan->dirtyForUpload());
}

void PlanFileTest::compressedPlanWithCarriageReturnBytes()
{
    // Waypoints are added until the compressed plan holds 0x0D bytes, which a read as text would drop.
    auto plan = threeItemPlan();
    const QString source = _dir.filePath(QStringLiteral("source.plan"));
    QByteArray compressed;
    int waypoints = 2;
    for (; waypoints < 60 && !compressed.contains('\r'); ++waypoints) {
        plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.2 + waypoints * 0.0013, 8.6), -1);
        QVERIFY(plan->saveToFile(source));
        int exitCode = -1;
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
    limit.rlim_cur = 512;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    AppMessageRecorder messages;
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
    QVERIFY(document.setContent(&file, true));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.namespaceURI(), QStringLiteral("http://www.opengis.net/kml/2.2"));
    const QDomElement documentElement = root.firstChildElement(QStringLiteral("Document"));
    QCOMPARE(documentElement.firstChildElement(QStringLiteral("name")).text(), QStringLiteral("Orbisk Plan KML"));
    QStringList styles;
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
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("loadedName");

    QTest::newRow("nested plan") << "plan.zip" << QStringList{QStringLiteral("a/b/m.plan=PLAN")} << QString()
                                 << QStringLiteral("m");
    QTest::newRow("no plan") << "empty.zip" << QStringList{QStringLiteral("notes.txt=hello")}
                             << QStringLiteral("No plan file found in archive") << QString();
    QTest::newRow("compressed file, not an archive") << "m.plan.gz" << QStringList() << QStringLiteral("Not a supported archive format: ")
                                                     << QString();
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

    const QString work = _dir.filePath(QStringLiteral("work/inner"));
    QVERIFY(QDir().mkpath(work));
    const QString path = QDir(work).filePath(archive);
    if (archive.endsWith(QStringLiteral(".gz"))) {
        int exitCode = -1;
        (void) run(QStringLiteral("gzip"), {QStringLiteral("-k"), source}, &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY(QFile::rename(source + QStringLiteral(".gz"), path));
    } else {
        QString script = QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n");
        for (const QString &entry : entries) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString content = entry.section(QLatin1Char('='), 1);
            script += QStringLiteral("z.writestr(%1, open(sys.argv[2]).read() if %2 == 'PLAN' else %2)\n")
                          .arg(QStringLiteral("'%1'").arg(name), QStringLiteral("'%1'").arg(content));
        }
        script += QStringLiteral("z.close()\n");
        int exitCode = -1;
        (void) run(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, source}, &exitCode);
        QCOMPARE(exitCode, 0);
    }

    const QStringList before = QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto plan = planView();
    AppMessageRecorder messages;
    QSignalSpy names(plan.get(), &PlanMasterController::currentPlanFileNameChanged);
    plan->loadFromArchive(path);
    if (!loadedName.isEmpty()) {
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
