/*
 * Calls the methods of OBKFileDialogController directly, and one of them from QML, and compares
 * the results with fixed expectations. Listing, existence and deletion work on files in a
 * temporary folder, while the name and URL tests handle only text, so their paths need not exist.
 * The controllers are created per test, but the hook that supplies a test file is set through the
 * class and shared by them, so a test that arms it also has to use it up.
 */
#include "QmlControls/OBKFileDialogController.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <memory>

// The file operations behind the program's file dialog and file lists.
class OBKFileDialogControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void getFiles_data();
    void getFiles();
    void fullyQualifiedFilename_data();
    void fullyQualifiedFilename();
    void existsAndDelete();
    void urlToLocalFile_data();
    void urlToLocalFile();
    void desktopOnlyCalls();
    void reachableFromQml();
};

void OBKFileDialogControllerTest::getFiles_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("expected");

    // The folder holds a.json, A.json, B.json, b.txt, .hidden.json and a folder c.json.
    QTest::newRow("json only, case-sensitive order") << QStringList{"*.json"}
                                                     << QStringList{"A.json", "B.json", "a.json"};
    // Both filters feed one sorted list, and their order does not matter: the *.txt match comes
    // last although its filter is first. Sorting goes by character code, with A (65) and B (66)
    // before a (97) and b (98).
    QTest::newRow("two filters") << QStringList{"*.txt", "*.json"}
                                 << QStringList{"A.json", "B.json", "a.json", "b.txt"};
    QTest::newRow("nothing matches") << QStringList{"*.plan"} << QStringList{};
}

void OBKFileDialogControllerTest::getFiles()
{
    QFETCH(QStringList, filters);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // Empty files are enough, since only names are compared. The test needs a file system that
    // tells a.json from A.json; otherwise the two are one file and the list is shorter.
    for (const char *name : {"a.json", "A.json", "B.json", "b.txt", ".hidden.json"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder whose name matches the filter; it is missing from the expected lists because only
    // files are returned.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("c.json")));

    OBKFileDialogController controller;
    QCOMPARE(controller.getFiles(dir.path(), filters), expected);
    // A folder that does not exist gives an empty list, not an error.
    QCOMPARE(controller.getFiles(dir.filePath(QStringLiteral("missing")), filters), QStringList{});
}

void OBKFileDialogControllerTest::fullyQualifiedFilename_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("expected");
    // Start of the warning the call must print, or empty if none is expected.
    QTest::addColumn<QString>("warning");

    QTest::newRow("extension added") << "/data/Missions" << "survey" << QStringList{"*.plan"}
                                     << "/data/Missions/survey.plan" << "";
    QTest::newRow("extension present") << "/data/Missions" << "survey.plan" << QStringList{"*.plan"}
                                       << "/data/Missions/survey.plan" << "";
    QTest::newRow("no filters: as typed") << "/data/Missions" << "survey" << QStringList{}
                                          << "/data/Missions/survey" << "";
    // The name already fits one of the filters, though not the first, so nothing is added.
    QTest::newRow("second filter matches") << "/d" << "mission.waypoints" << QStringList{"*.plan", "*.waypoints"}
                                           << "/d/mission.waypoints" << "";
    // No filter fits, so the first one supplies the extension: mission becomes mission.plan, not
    // mission.waypoints.
    QTest::newRow("first filter's extension") << "/d" << "mission" << QStringList{"*.plan", "*.waypoints"}
                                              << "/d/mission.plan" << "";
    QTest::newRow("ends with the extension without a dot") << "/d" << "myplan" << QStringList{"*.plan"}
                                                           << "/d/myplan" << "";
    QTest::newRow("extension compared with case") << "/d" << "x.PLAN" << QStringList{"*.plan"}
                                                  << "/d/x.PLAN.plan" << "";
    // "*.*" holds no extension that could be added, so the next filter is used and x becomes
    // x.kml.
    QTest::newRow("any extension skipped") << "/d" << "x" << QStringList{"*.*", "*.kml"} << "/d/x.kml" << "";
    QTest::newRow("folder with a slash") << "/d/" << "x" << QStringList{"*.plan"} << "/d//x.plan" << "";
    // A filter with a description in front is passed over with a warning, and the plain one after
    // it supplies .plan.
    QTest::newRow("described filter not understood")
        << "/d" << "x" << QStringList{"Plan files (*.plan)", "*.plan"} << "/d/x.plan"
        << "unsupported name filter format";
}

void OBKFileDialogControllerTest::fullyQualifiedFilename()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QStringList, filters);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    if (!warning.isEmpty()) {
        // Must be set up before the call. It keeps the warning out of the output and also demands
        // it: the test fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + warning));
    }
    OBKFileDialogController controller;
    QCOMPARE(controller.fullyQualifiedFilename(folder, name, filters), expected);
}

void OBKFileDialogControllerTest::existsAndDelete()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mission.plan"));
    OBKFileDialogController controller;
    QVERIFY(!controller.fileExists(path));
    {
        // The inner block closes the file before it is looked up and deleted, as some systems
        // refuse to delete an open file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(controller.fileExists(path));
    controller.deleteFile(path);
    QVERIFY(!controller.fileExists(path));
    // Nothing to delete: nothing happens.
    controller.deleteFile(path);
}

void OBKFileDialogControllerTest::urlToLocalFile_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");

    // The escape %20 is decoded to a space, as a local path needs it.
    QTest::newRow("file url") << QUrl(QStringLiteral("file:///tmp/my%20mission.plan")) << "/tmp/my mission.plan";
    // An address that is not a local file comes back as it was, query included, instead of being
    // cut down to its path.
    QTest::newRow("web url") << QUrl(QStringLiteral("https://example.com/a.plan?x=1")) << "https://example.com/a.plan?x=1";
    QTest::newRow("resource url") << QUrl(QStringLiteral("qrc:/res/a.plan")) << "qrc:/res/a.plan";
}

void OBKFileDialogControllerTest::urlToLocalFile()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    OBKFileDialogController controller;
    QCOMPARE(controller.urlToLocalFile(url), expected);
}

void OBKFileDialogControllerTest::desktopOnlyCalls()
{
    OBKFileDialogController controller;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("should only be used in mobile builds")));
    // Outside mobile builds the call warns and hands the path back unchanged.
    QCOMPARE(controller.fullFolderPathToShortMobilePath(QStringLiteral("/home/me/Orbisk")), QStringLiteral("/home/me/Orbisk"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("only supported on Android")));
    // Away from Android this prints the warning expected above and starts no import.
    controller.importFromNativePicker();
    QVERIFY(!controller.testHookArmed());
    // Taking from a hook that is not armed is allowed and gives an empty name.
    QCOMPARE(controller.takeTestNextFile(), QString());
    // Armed by a test, the hook gives its file once.
    OBKFileDialogController::setTestNextFile(QStringLiteral("/tmp/a.plan"));
    QVERIFY(controller.testHookArmed());
    // Taking the file also disarms the hook, so a dialog opened later does not receive it again.
    QCOMPARE(controller.takeTestNextFile(), QStringLiteral("/tmp/a.plan"));
    QVERIFY(!controller.testHookArmed());
}

void OBKFileDialogControllerTest::reachableFromQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The QML text calls the method on the type name without creating an object, so this works
    // only if the controller is registered as a singleton in the OBK module.
    component.setData(R"(
        import QtQml
        import OBK
        QtObject {
            property string path: OBKFileDialogController.fullyQualifiedFilename("/d", "mission", ["*.plan"])
        })",
                      QUrl());
    // create() passes ownership to the caller. The object is declared after the engine and is
    // therefore destroyed before it.
    std::unique_ptr<QObject> object(component.create());
    // If the import or the type cannot be resolved, create() returns null and the component's
    // error text says why.
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("path").toString(), QStringLiteral("/d/mission.plan"));
}

OBK_REGISTER_TEST(OBKFileDialogControllerTest);
#include "OBKFileDialogControllerTest.moc"
