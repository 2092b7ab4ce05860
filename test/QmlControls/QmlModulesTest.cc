#include "FactSystem/Fact.h"
#include "QmlControls/ScreenToolsController.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtGui/QFontDatabase>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// The compiled-in QML modules as the program's engine sees them (import path
// "qrc:/qml"): their qmldir files, and the screen metrics of the control library.
class QmlModulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void qmldirLines_data();
    void qmldirLines();
    void screenMetrics();
    void fakeMobileScreen();
    void vectorImageRendersAtDevicePixels();

private:
    std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml);
};

void QmlModulesTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
    SettingsManager::instance()->appSettings()->qLocaleLanguage()->setRawValue(75);
    // The application loads these at start-up.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans")) >= 0);
}

std::unique_ptr<QObject> QmlModulesTest::create(QQmlEngine &engine, const QByteArray &qml)
{
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning() << component.errorString();
    }
    return object;
}

void QmlModulesTest::qmldirLines_data()
{
    QTest::addColumn<QString>("qmldir");
    QTest::addColumn<QStringList>("head"); // the first lines, in order
    QTest::addColumn<QString>("last");

    QTest::newRow("OBK") << ":/qml/OBK/qmldir"
                         << QStringList{"module OBK", "typeinfo OBK-Brakka-Mod.qmltypes", "import QtQuick",
                                        "import QtQuick.Controls", "import QtQuick.Dialogs", "import QtQuick.Layouts",
                                        "prefer :/qml/OBK/", "depends QtQuick"}
                         << "depends QtQuick";
    QTest::newRow("Orbisk") << ":/qml/Orbisk/qmldir"
                            << QStringList{"module Orbisk", "typeinfo OrbiskModule.qmltypes", "import OBK",
                                           "prefer :/qml/Orbisk/", "MainWindow 1.0 MainWindow.qml"}
                            << "MainWindowSavedState 1.0 MainWindow/MainWindowSavedState.qml";
    QTest::newRow("Orbisk.Controls") << ":/qml/Orbisk/Controls/qmldir"
                                     << QStringList{"module Orbisk.Controls", "typeinfo OrbiskControlsModule.qmltypes",
                                                    "prefer :/qml/Orbisk/Controls/", "OBKVectorImage 1.0 OBKVectorImage.qml"}
                                     << "singleton ScreenTools 1.0 ScreenTools.qml";
    QTest::newRow("Orbisk.FirstRunPromptDialogs")
        << ":/qml/Orbisk/FirstRunPromptDialogs/qmldir"
        << QStringList{"module Orbisk.FirstRunPromptDialogs", "typeinfo FirstRunPromptDialogsModule.qmltypes",
                       "prefer :/qml/Orbisk/FirstRunPromptDialogs/", "FirstRunPrompt 1.0 FirstRunPrompt.qml"}
        << "InitialSetupPrompt 1.0 InitialSetupPrompt.qml";
    QTest::newRow("Orbisk.LogManager") << ":/qml/Orbisk/LogManager/qmldir"
                                       << QStringList{"module Orbisk.LogManager", "typeinfo LogManagerModule.qmltypes",
                                                      "prefer :/qml/Orbisk/LogManager/"}
                                       << "LoggingCategoriesDialog 1.0 LoggingCategoriesDialog.qml";
    QTest::newRow("Orbisk.AppSettings") << ":/qml/Orbisk/AppSettings/qmldir"
                                        << QStringList{"module Orbisk.AppSettings", "typeinfo AppSettingsModule.qmltypes",
                                                       "depends Orbisk.Controls", "depends Orbisk.LogManager",
                                                       "depends Orbisk.FlightMap", "depends Orbisk.GPS.NTRIP",
                                                       "prefer :/qml/Orbisk/AppSettings/"}
                                        << "SettingsFactRow 1.0 SettingsFactRow.qml";
}

void QmlModulesTest::qmldirLines()
{
    QFETCH(QString, qmldir);
    QFETCH(QStringList, head);
    QFETCH(QString, last);

    QFile file(qmldir);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= head.size());
    QCOMPARE(lines.mid(0, head.size()), head);
    if (!last.isEmpty()) {
        QCOMPARE(lines.last(), last);
    }
}

void QmlModulesTest::screenMetrics()
{
    Fact *scale = SettingsManager::instance()->appSettings()->uiScalePercent();
    // Out of range: replaced by 100 and stored when the metrics are measured.
    scale->setRawValue(250);

    QQmlEngine engine;
    const auto metrics = create(engine, R"(
        import QtQml
        import Orbisk.Controls
        QtObject {
            property real pointSize: ScreenTools.defaultFontPointSize
            property real platformPointSize: ScreenTools.platformFontPointSize
            property real fontHeight: ScreenTools.defaultFontPixelHeight
            property real fontWidth: ScreenTools.defaultFontPixelWidth
            property real buttonHeight: ScreenTools.implicitButtonHeight
            property real indicator: ScreenTools.checkBoxIndicatorSize
            property real toolbarHeight: ScreenTools.toolbarHeight
            property real largePointSize: ScreenTools.largeFontPointSize
            property string family: ScreenTools.normalFontFamily
            property bool linux: ScreenTools.isLinux
            property bool windows: ScreenTools.isWindows
        })");
    QVERIFY(metrics);
    QCOMPARE(scale->rawValue().toInt(), 100);

    const auto read = [&metrics](const char *name) { return metrics->property(name).toDouble(); };
    QCOMPARE(read("pointSize"), read("platformPointSize"));
    const double height = read("fontHeight");
    QVERIFY(height > 0 && std::fmod(height, 2.0) == 0.0);
    QVERIFY(read("fontWidth") > 0 && std::fmod(read("fontWidth"), 2.0) == 0.0);
    QCOMPARE(read("buttonHeight"), std::round(height * 1.6));
    QCOMPARE(read("indicator"), 2 * std::floor(height / 2) + 1);
    QCOMPARE(read("toolbarHeight"), height * 3);
    QCOMPARE(read("largePointSize"), read("pointSize") * 1.5);
    QCOMPARE(metrics->property("family").toString(), QStringLiteral("Open Sans"));
    QVERIFY(metrics->property("linux").toBool());
    QVERIFY(!metrics->property("windows").toBool());

    // A new scale rescales at once.
    scale->setRawValue(150);
    QCOMPARE(read("pointSize"), read("platformPointSize") * 1.5);
    QVERIFY(read("fontHeight") > height);
    scale->setRawValue(100);
}

void QmlModulesTest::fakeMobileScreen()
{
    ScreenToolsController::setFakeMobileSource([] { return true; });
    QQmlEngine engine;
    const auto metrics = create(engine, R"(
        import QtQuick
        import Orbisk.Controls
        QtObject {
            property real width: ScreenTools.screenWidth
            property real height: ScreenTools.screenHeight
            property bool shortScreen: ScreenTools.isShortScreen
            property bool realShape: Screen.height / Screen.width >= 0.6
            property real pointSize: ScreenTools.defaultFontPointSize
            property bool wideScreen: Screen.width / ScreenTools.realPixelDensity >= 120
        })");
    ScreenToolsController::setFakeMobileSource({});
    QVERIFY(metrics);
    QCOMPARE(metrics->property("width").toInt(), 731);
    QCOMPARE(metrics->property("height").toInt(), 411);
    // 411 / 731 is a short shape; the size classes still look at the real screen.
    QVERIFY(metrics->property("realShape").toBool());
    QVERIFY(!metrics->property("shortScreen").toBool());
    // A mobile screen's base font comes from its width in millimetres.
    QCOMPARE(metrics->property("pointSize").toDouble(), metrics->property("wideScreen").toBool() ? 14.0 : 11.0);
}

void QmlModulesTest::vectorImageRendersAtDevicePixels()
{
    QQmlEngine engine;
    const auto image = create(engine, R"(
        import QtQuick
        import Orbisk.Controls
        OBKVectorImage { width: 40; height: 20; source: "qrc:/res/OBKLogoWhite.svg" }
        )");
    QVERIFY(image);
    QCOMPARE(image->property("sourceSize").toSize(), QSize(40, 20));
    image->setProperty("width", 64);
    QCOMPARE(image->property("sourceSize").toSize(), QSize(64, 20));
}

OBK_REGISTER_TEST(QmlModulesTest);
#include "QmlModulesTest.moc"
