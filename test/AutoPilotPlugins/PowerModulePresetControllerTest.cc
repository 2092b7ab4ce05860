/*
 * Checks PowerModulePresetController from two sides. One test asks a controller for the built-in
 * list and pins its size and its first and last entries. The other writes a small JSON file to a
 * temporary directory, row by row, and passes its path to the static presetsFromFile, which must
 * log a matching critical message and return an empty list.
 */
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/Common/PowerModulePresetController.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// The power-module presets shipped with the program, and files of the wrong form.
class PowerModulePresetControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void shippedPresets();
    void wrongForm_data();
    void wrongForm();
};

void PowerModulePresetControllerTest::shippedPresets()
{
    PowerModulePresetController controller;
    const QVariantList presets = controller.powerModulePresets();
    // The size check comes before first() and last(): QCOMPARE leaves the function when it fails,
    // so neither is called on an empty list.
    QCOMPARE(presets.size(), 8);
    const QVariantMap first = presets.first().toMap();
    QCOMPARE(first.value("name").toString(), QStringLiteral("3DR/Pixhawk Power Module"));
    QCOMPARE(first.value("voltMult").toDouble(), 10.1);
    QCOMPARE(first.value("ampPerVolt").toDouble(), 17.0);
    const QVariantMap last = presets.last().toMap();
    QCOMPARE(last.value("name").toString(), QStringLiteral("Navigator w/ Blue Robotics PSM"));
    QCOMPARE(last.value("ampOffset").toDouble(), 0.33);
}

void PowerModulePresetControllerTest::wrongForm_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    // Ends inside the open array, after one valid entry and a comma. A row that uses it adds the
    // second entry and the closing "]}", so its fault lies at index 1, and the good entry at index
    // 0 must be dropped too.
    const QByteArray head = R"({"fileType":"PowerModulePresets","version":1,"powerModules":[{"name":"Good","voltMult":1,"ampPerVolt":2,"ampOffset":0},)";
    QTest::newRow("extra key") << head + R"({"name":"A","voltMult":1,"ampPerVolt":2,"ampOffset":0,"x":1}]})"
                               << QStringLiteral("^powerModules\\[1\\]: .*x");
    QTest::newRow("missing key") << head + R"({"name":"A","voltMult":1,"ampPerVolt":2}]})"
                                 << QStringLiteral("^powerModules\\[1\\]: .*ampOffset");
    QTest::newRow("text for a number") << head + R"({"name":"A","voltMult":1,"ampPerVolt":2,"ampOffset":"0"}]})"
                                       << QStringLiteral("^powerModules\\[1\\]: .*ampOffset");
    QTest::newRow("not an object") << head + "5]}" << QStringLiteral("^powerModules\\[1\\] is not an object$");
    QTest::newRow("no module array") << QByteArray(R"({"fileType":"PowerModulePresets","version":1,"powerModules":{}})")
                                     << QStringLiteral("^Missing or invalid 'powerModules' array$");
    QTest::newRow("other file type") << QByteArray(R"({"fileType":"Other","version":1,"powerModules":[]})")
                                     << QStringLiteral("PowerModulePresets");
    QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("presets.json");
}

void PowerModulePresetControllerTest::wrongForm()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile file(dir.filePath("presets.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    // Has to be set up before the call that logs. Qt Test also fails the row if no critical
    // message matches the pattern.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(message));
    QVERIFY(PowerModulePresetController::presetsFromFile(file.fileName()).isEmpty());
}

OBK_REGISTER_TEST(PowerModulePresetControllerTest);
#include "PowerModulePresetControllerTest.moc"
