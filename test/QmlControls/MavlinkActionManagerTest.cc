/*
 * Writes JSON action files to the folder named by the app settings, points a MavlinkActionManager
 * at the fly view's file name fact, and compares the resulting action list, messages and log lines
 * with what is expected. The fact comes from the settings singleton and is shared by the tests, so
 * init() empties it and the folder before a test, and cleanup() empties the fact again. Counts are
 * read straight after the fact is set or changed, without running an event loop, so loading has to
 * be synchronous. The last test also sends loaded actions to a vehicle and reads what arrived at
 * its peer.
 */
#include "common/OBKTestMain.h"

#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "Vehicle/PeerVehicleFixture.h"

#include "FactSystem/Fact.h"
#include "QmlControls/MavlinkAction.h"
#include "QmlControls/MavlinkActionManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/MavlinkActionsSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Actions files in the save folder's "MavlinkActions" folder, loaded through the fly view's
// settings fact, and one action sent to the scripted vehicle.
class MavlinkActionManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsFile_data();
    void loadsFile();
    void refusesNamesOutsideFolder_data();
    void refusesNamesOutsideFolder();
    void followsFileNameChanges();
    void actionReachesVehicleWithDefaults();

private:
    void writeActions(const QString &name, const QByteArray &json);
    QString actionsFolder() const;

    // Borrowed from the settings singleton and fetched again in init(); the test must not delete
    // it.
    Fact *_fileName = nullptr;
};

// Two valid actions that leave out different fields: Lights has no compId and Winch has no param1.
// actionReachesVehicleWithDefaults() relies on these gaps, so filling them in would take the
// defaults out of the test.
static const QByteArray kTwoActions = R"({"fileType": "MavlinkActions", "version": 1, "actions": [
    {"label": "Lights", "description": "lamp on", "mavCmd": 31010, "param1": 2.5},
    {"label": "Winch", "description": "winch down", "mavCmd": 31011, "compId": 25}]})";

void MavlinkActionManagerTest::initTestCase()
{
    // Comes before the settings manager is initialised, so that the choice of settings file is
    // already made when the manager starts.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
}

void MavlinkActionManagerTest::init()
{
    QSettings().clear();
    _fileName = SettingsManager::instance()->mavlinkActionsSettings()->flyViewActionsFile();
    // The fact object outlives a single test and keeps its value in memory, so clearing the stored
    // settings alone would not reset it.
    _fileName->setRawValue(QString());
    // Tests reuse names such as a.json, so files from an earlier test must go. mkpath() then
    // creates the folder again, with any parents that are missing.
    QDir(actionsFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(actionsFolder()));
}

void MavlinkActionManagerTest::cleanup()
{
    // The managers are locals of the test functions and are gone by now, so this change no longer
    // makes one of them load.
    _fileName->setRawValue(QString());
}

QString MavlinkActionManagerTest::actionsFolder() const
{
    return SettingsManager::instance()->appSettings()->mavlinkActionsSavePath();
}

void MavlinkActionManagerTest::writeActions(const QString &name, const QByteArray &json)
{
    // The name may hold a sub folder, as in sub/inside.json, but that folder must exist already,
    // since QFile creates none. Opening for writing truncates an older file, and the destructor
    // closes it, so the whole text is on disk before a manager reads it.
    QFile file(QDir(actionsFolder()).absoluteFilePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(json), json.size());
}

void MavlinkActionManagerTest::loadsFile_data()
{
    // What the fact is set to. The json column is written to a.json whatever this says.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("labels");
    // Empty: no message expected.
    QTest::addColumn<QStringList>("messageFragments");

    QTest::newRow("two actions") << "a.json" << kTwoActions << QStringList{"Lights", "Winch"} << QStringList();
    // A valid a.json is in the folder here too, so the empty list shows that an empty name loads
    // nothing, and does so without a message.
    QTest::newRow("no file name") << "" << kTwoActions << QStringList() << QStringList();
    QTest::newRow("empty actions")
        << "a.json" << QByteArray(R"({"fileType": "MavlinkActions", "version": 1, "actions": []})")
        << QStringList() << QStringList();
    // The two entries before the broken one are valid, yet no label is expected: one bad entry
    // discards the whole file.
    QTest::newRow("third without label")
        << "a.json"
        << QByteArray(R"({"fileType": "MavlinkActions", "version": 1, "actions": [
            {"label": "A", "description": "a", "mavCmd": 1}, {"label": "B", "description": "b", "mavCmd": 2},
            {"description": "c", "mavCmd": 3}]})")
        << QStringList() << QStringList{"Custom actions file - incorrect format: ", "label"};
    QTest::newRow("param of the wrong type")
        << "a.json"
        << QByteArray(R"({"fileType": "MavlinkActions", "version": 1, "actions": [
            {"label": "A", "description": "a", "mavCmd": 1, "param3": "high"}]})")
        << QStringList() << QStringList{"Custom actions file - incorrect format: ", "param3"};
    QTest::newRow("not an object")
        << "a.json" << QByteArray(R"({"fileType": "MavlinkActions", "version": 1, "actions": [
            {"label": "A", "description": "a", "mavCmd": 1}, 7]})")
        << QStringList() << QStringList{"Custom actions file - incorrect format: JsonValue not an object"};
    QTest::newRow("actions not an array")
        << "a.json" << QByteArray(R"({"fileType": "MavlinkActions", "version": 1, "actions": {}})")
        << QStringList() << QStringList{"Custom actions file - incorrect format: ", "actions"};
    // Failures of the file as a whole (version, file type, unparsable text) use this other
    // message, which here must also hold the file name and the reason. Wrong contents inside a
    // good header give "incorrect format" instead.
    QTest::newRow("newer version")
        << "a.json" << QByteArray(R"({"fileType": "MavlinkActions", "version": 2, "actions": []})")
        << QStringList() << QStringList{"Failed to load custom actions file: `", "a.json` error: `", "newer"};
    QTest::newRow("other file type")
        << "a.json" << QByteArray(R"({"fileType": "Plan", "version": 1, "actions": []})") << QStringList()
        << QStringList{"Failed to load custom actions file: `"};
    // The text stops after the first key, so parsing itself fails and no file type is ever seen.
    QTest::newRow("not json") << "a.json" << QByteArray("{\"fileType\": ") << QStringList()
                              << QStringList{"Failed to load custom actions file: `"};
}

void MavlinkActionManagerTest::loadsFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, messageFragments);

    writeActions(QStringLiteral("a.json"), json);
    // Created before the manager, so that a message raised during loading is caught.
    AppMessageRecorder messages;
    MavlinkActionManager manager;
    // Attached while the list is still empty: it watches the model's signals during the load and
    // reports broken ones as test failures.
    QAbstractItemModelTester tester(manager.actions(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The name is set before the manager knows the fact, so the load has to happen inside
    // setActionFileNameFact(). followsFileNameChanges() covers the opposite order.
    _fileName->setRawValue(fileName);
    manager.setActionFileNameFact(_fileName);

    QStringList loaded;
    for (int i = 0; i < manager.actions()->count(); ++i) {
        loaded.append(manager.actions()->value<MavlinkAction *>(i)->label());
    }
    QCOMPARE(loaded, labels);
    if (messageFragments.isEmpty()) {
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    } else {
        // One message per failed load, however many fragments there are: for "newer version" the
        // same text must contain all three.
        QCOMPARE(messages.texts().size(), 1);
        for (const QString &fragment : messageFragments) {
            QVERIFY2(messages.texts().first().contains(fragment), qPrintable(messages.texts().first()));
        }
    }
}

void MavlinkActionManagerTest::refusesNamesOutsideFolder_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("parent folder") << "../outside.json";
    // This file does lie below the actions folder, but it is refused as well: a name has to stand
    // directly in the folder.
    QTest::newRow("sub folder") << "sub/inside.json";
    // Stands for the absolute path of a temporary file, which is known only at run time; the test
    // puts it in.
    QTest::newRow("absolute") << "%1";
    QTest::newRow("backslash") << "sub\\inside.json";
    // The name itself looks harmless, with no separator in it. Only following the link shows that
    // the target is elsewhere.
    QTest::newRow("link leaving the folder") << "link.json";
}

void MavlinkActionManagerTest::refusesNamesOutsideFolder()
{
    QFETCH(QString, fileName);
    // Valid files everywhere the name could lead.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outsidePath = elsewhere.filePath(QStringLiteral("outside.json"));
    QFile outside(outsidePath);
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write(kTwoActions);
    // Closed before the copy below, so that the buffered text has reached the disk.
    outside.close();
    // QFile::copy() does not overwrite. A copy left by an earlier run that stopped before the
    // removal at the end makes it fail, and the existing file then serves as well.
    QVERIFY(QFile::copy(outsidePath, QDir(actionsFolder()).absoluteFilePath(QStringLiteral("../outside.json"))) ||
            QFile::exists(QDir(actionsFolder()).absoluteFilePath(QStringLiteral("../outside.json"))));
    QVERIFY(QDir(actionsFolder()).mkpath(QStringLiteral("sub")));
    writeActions(QStringLiteral("sub/inside.json"), kTwoActions);
    QVERIFY(QFile::link(outsidePath, QDir(actionsFolder()).absoluteFilePath(QStringLiteral("link.json"))));
    if (fileName == QStringLiteral("%1")) {
        fileName = outsidePath;
    }

    AppMessageRecorder messages;
    LogLineRecorder log(QStringLiteral("QMLControls.MavlinkActionManager"));
    MavlinkActionManager manager;
    _fileName->setRawValue(fileName);
    manager.setActionFileNameFact(_fileName);

    QCOMPARE(manager.actions()->count(), 0);
    // A refused name shows no message to the user; the log line checked next is the one trace of
    // it.
    QVERIFY(messages.texts().isEmpty());
    QVERIFY2(log.contains(QStringLiteral("outside the actions folder")), qPrintable(log.lines().join('\n')));
    // This file lies above the folder that init() empties, so it has to be removed by hand.
    QFile::remove(QDir(actionsFolder()).absoluteFilePath(QStringLiteral("../outside.json")));
}

void MavlinkActionManagerTest::followsFileNameChanges()
{
    writeActions(QStringLiteral("a.json"), kTwoActions);
    writeActions(QStringLiteral("b.json"), R"({"fileType": "MavlinkActions", "version": 1, "actions": [
        {"label": "Horn", "description": "horn", "mavCmd": 31012}]})");
    MavlinkActionManager manager;
    // The fact is still empty here, so the loads below can come only from the manager noticing
    // later changes of its value.
    manager.setActionFileNameFact(_fileName);
    QCOMPARE(manager.actions()->count(), 0);

    _fileName->setRawValue(QStringLiteral("a.json"));
    QCOMPARE(manager.actions()->count(), 2);
    _fileName->setRawValue(QStringLiteral("b.json"));
    // The new file replaces the old list; appending would give 3.
    QCOMPARE(manager.actions()->count(), 1);
    QCOMPARE(manager.actions()->value<MavlinkAction *>(0)->label(), QStringLiteral("Horn"));
    // A file that does not exist must also clear the list, not leave Horn from b.json in it.
    _fileName->setRawValue(QStringLiteral("missing.json"));
    QCOMPARE(manager.actions()->count(), 0);
}

void MavlinkActionManagerTest::actionReachesVehicleWithDefaults()
{
    writeActions(QStringLiteral("a.json"), kTwoActions);
    PeerVehicleFixture fixture;
    QString error;
    QVERIFY2(fixture.start({}, &error), qPrintable(error));
    MavlinkActionManager manager;
    _fileName->setRawValue(QStringLiteral("a.json"));
    manager.setActionFileNameFact(_fileName);
    QCOMPARE(manager.actions()->count(), 2);

    MavlinkAction *lights = manager.actions()->value<MavlinkAction *>(0);
    // Without a vehicle the call must send nothing; the count of 1 below covers both calls.
    lights->sendTo(nullptr);
    lights->sendTo(fixture.vehicle());
    // Commands are counted at the peer's end, so what was sent has to get there first.
    QVERIFY(fixture.flushToPeer());
    const QList<QJsonObject> frames = fixture.commandsAtPeer(31010);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().value("name").toString(), QStringLiteral("COMMAND_LONG"));
    const QJsonObject fields = frames.first().value("fields").toObject();
    // Lights names no compId, so component 1 is the default. Its param1 comes from the file, and
    // param5, which the file leaves out, goes out as 0.
    QCOMPARE(fields.value("target_component").toInt(), 1);
    QCOMPARE(fields.value("param1").toDouble(), 2.5);
    QCOMPARE(fields.value("param5").toDouble(), 0.0);

    manager.actions()->value<MavlinkAction *>(1)->sendTo(fixture.vehicle());
    QVERIFY(fixture.flushToPeer());
    QCOMPARE(fixture.commandsAtPeer(31011).size(), 1);
    QCOMPARE(fixture.commandsAtPeer(31011).first().value("fields").toObject().value("target_component").toInt(), 25);
}

OBK_REGISTER_TEST(MavlinkActionManagerTest);
#include "MavlinkActionManagerTest.moc"
