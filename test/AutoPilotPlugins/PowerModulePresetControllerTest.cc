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
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("extra key") << QByteArray(R"({"name":"A","voltMult":1,"ampPerVolt":2,"ampOffset":0,"x":1})");
    QTest::newRow("missing key") << QByteArray(R"({"name":"A","voltMult":1,"ampPerVolt":2})");
    QTest::newRow("text for a number") << QByteArray(R"({"name":"A","voltMult":"1","ampPerVolt":2,"ampOffset":0})");
}

void PowerModulePresetControllerTest::wrongForm()
{
    QFETCH(QByteArray, entry);
    QTemporaryDir dir;
    QFile file(dir.filePath("presets.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"fileType":"PowerModulePresets","version":1,"powerModules":[{"name":"Good","voltMult":1,"ampPerVolt":2,"ampOffset":0},)"
               + entry + "]}");
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bad power module entry"));
    QVERIFY(PowerModulePresetController::presetsFromFile(file.fileName()).isEmpty());
}

OBK_REGISTER_TEST(PowerModulePresetControllerTest);
#include "PowerModulePresetControllerTest.moc"
