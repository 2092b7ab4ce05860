/*
 * Checks the QML modules built into the program's resources, both as text and through a QML
 * engine. One part reads qmldir files and compares their first and last lines with a table of
 * expected text. The other creates small QML objects whose properties are bound to the ScreenTools
 * singleton or belong to an image item, so C++ can read the values by property name and read them
 * again after a change. The methods share one SettingsManager, so a setting left changed by one is
 * seen by the next. Settings and fonts have to be ready before the first engine is made.
 */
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
    // QtTest pairs this slot with qmldirLines() by the _data suffix: it runs first, and the test
    // then runs once for each row it adds.
    void qmldirLines_data();
    void qmldirLines();
    void screenMetrics();
    void fakeMobileScreen();
    void vectorImageRendersAtDevicePixels();

private:
    std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml);
};

// QtTest calls this once, before the other test slots. If the check in it fails, they are not run.
void QmlModulesTest::initTestCase()
{
    // Has to come before init(), so that the settings are already directed to the INI file when
    // the manager sets itself up.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
    SettingsManager::instance()->appSettings()->qLocaleLanguage()->setRawValue(75);
    // The application loads these at start-up.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans")) >= 0);
}

// Compiles a piece of QML text and returns its root object, or null after logging the errors, so
// callers check the result before reading from it. The caller owns the object but the engine must
// outlive it; the tests get this by declaring the engine first, as locals are destroyed in reverse
// order.
std::unique_ptr<QObject> QmlModulesTest::create(QQmlEngine &engine, const QByteArray &qml)
{
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    // The text has no base URL, so a relative path in it would have nothing to resolve against.
    // This is why the image test names its source with a full qrc: URL.
    component.setData(qml, QUrl());
    // With the component made from in-memory text, create() can follow setData() directly. The
    // created object stays valid when the local component goes out of scope.
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning() << component.errorString();
    }
    return object;
}

// The order of lines is part of what is expected, as head is matched from the file's first line
// on. Lines between head and last are not compared, so a row can leave out the middle of a long
// file.
void QmlModulesTest::qmldirLines_data()
{
    QTest::addColumn<QString>("qmldir");
    QTest::addColumn<QStringList>("head"); // the first lines, in order
    QTest::addColumn<QString>("last");

    // Here last repeats the end of head. A file with anything after the eighth line passes only if
    // its final line is again "depends QtQuick".
    QTest::newRow("OBK") << ":/qml/OBK/qmldir"
                         << QStringList{"module OBK", "typeinfo OBK-Brakka-Mod.qmltypes", "import QtQuick",
                                        "import QtQuick.Controls", "import QtQuick.Dialogs", "import QtQuick.Layouts",
                                        "prefer :/qml/OBK/", "depends QtQuick"}
                         << "depends QtQuick";
    QTest::newRow("Orbisk") << ":/qml/Orbisk/qmldir"
                            << QStringList{"module Orbisk", "typeinfo OrbiskModule.qmltypes", "import OBK",
                                           "prefer :/qml/Orbisk/", "MainWindow 1.0 MainWindow.qml",
                                           "MainWindowSavedState 1.0 MainWindow/MainWindowSavedState.qml"}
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
    // The longest head: it fixes the module's header lines, the order of its dependencies and the
    // order in which its types are listed.
    QTest::newRow("Orbisk.AppSettings") << ":/qml/Orbisk/AppSettings/qmldir"
        << QStringList{"module Orbisk.AppSettings", "typeinfo AppSettingsModule.qmltypes", "depends Orbisk.Controls",
                       "depends Orbisk.LogManager", "depends Orbisk.Sarvo", "prefer :/qml/Orbisk/AppSettings/",
                       // The pages and their blocks, in the settings window's order.
                       "ADSBServerSettings 1.0 ADSBServerSettings.qml",
                       "CommLinksSettings 1.0 CommLinksSettings.qml",
                       "FlyViewSettings 1.0 FlyViewSettings.qml",
                       "GeneralSettings 1.0 GeneralSettings.qml",
                       "LoggingSettings 1.0 LoggingSettings.qml",
                       "MapsSettings 1.0 MapsSettings.qml",
                       "NTRIPSettings 1.0 NTRIPSettings.qml",
                       "PlanViewSettings 1.0 PlanViewSettings.qml",
                       "PX4LogTransferSettings 1.0 PX4LogTransferSettings.qml",
                       "RemoteIDSettings 1.0 RemoteIDSettings.qml",
                       "SettingsPagesModel 1.0 SettingsPagesModel.qml",
                       "TelemetrySettings 1.0 TelemetrySettings.qml",
                       "VideoSettings 1.0 VideoSettings.qml",
                       "Viewer3DSettings 1.0 Viewer3DSettings.qml",
                       "AppLogging 1.0 AppLogging.qml",
                       "AppUpdateSettings 1.0 AppUpdateSettings.qml",
                       "BluetoothSettings 1.0 BluetoothSettings.qml",
                       "DebugWindow 1.0 DebugWindow.qml",
                       "GcsPositionStatus 1.0 GcsPositionStatus.qml",
                       "HelpSettings 1.0 HelpSettings.qml",
                       "LinkConfigurationManager 1.0 LinkConfigurationManager.qml",
                       "LogReplaySettings 1.0 LogReplaySettings.qml",
                       "MapProviderSettings 1.0 MapProviderSettings.qml",
                       "MavlinkActionSettings 1.0 MavlinkActionSettings.qml",
                       "MavlinkLinkStatus 1.0 MavlinkLinkStatus.qml",
                       "SigningKeyManager 1.0 SigningKeyManager.qml",
                       "MockLink 1.0 MockLink.qml",
                       "MockLinkSettings 1.0 MockLinkSettings.qml",
                       "NmeaGpsSettings 1.0 NmeaGpsSettings.qml",
                       "NtripConnectionSettings 1.0 NtripConnectionSettings.qml",
                       "NtripMountpointBrowser 1.0 NtripMountpointBrowser.qml",
                       "NtripServerSettings 1.0 NtripServerSettings.qml",
                       "OfflineMapEditor 1.0 OfflineMapEditor.qml",
                       "OfflineMapInfo 1.0 OfflineMapInfo.qml",
                       "OfflineMapSettings 1.0 OfflineMapSettings.qml",
                       "PX4LogControl 1.0 PX4LogControl.qml",
                       "PX4LogFileManager 1.0 PX4LogFileManager.qml",
                       "PX4LogUploadSettings 1.0 PX4LogUploadSettings.qml",
                       "QmlTest 1.0 QmlTest.qml",
                       "RemoteIDGpsLocation 1.0 RemoteIDGpsLocation.qml",
                       "SarvoMappingPage 1.0 SarvoMappingPage.qml",
                       "SarvoSettings 1.0 SarvoSettings.qml",
                       "SerialSettings 1.0 SerialSettings.qml",
                       "SettingsPage 1.0 SettingsPage.qml",
                       "TcpSettings 1.0 TcpSettings.qml",
                       "UdpSettings 1.0 UdpSettings.qml",
                       "VideoSourceHistory 1.0 VideoSourceHistory.qml"}
        // The frame's own building blocks follow the window's types.
        << "PortField 1.0 PortField.qml";
}

void QmlModulesTest::qmldirLines()
{
    QFETCH(QString, qmldir);
    QFETCH(QStringList, head);
    QFETCH(QString, last);

    QFile file(qmldir);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Skipping empty parts drops blank lines and the empty piece after a final newline. Without
    // that, lines.last() would be an empty string for a file that ends in a newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A failed QVERIFY leaves the method. As no row has an empty head, getting past this line also
    // means that lines.last() below has an element to return.
    QVERIFY(lines.size() >= head.size());
    QCOMPARE(lines.mid(0, head.size()), head);
    if (!last.isEmpty()) {
        QCOMPARE(lines.last(), last);
    }
}

// Follows the metrics through three scales: an unusable 250, the 100 that replaces it, and 150.
// The expected values are worked out from the measured font height, not written as fixed pixels,
// so they don't depend on the screen's resolution.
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
    // Reading the Fact after create() matters: the correction happens while the QML object's
    // bindings bring ScreenTools to life, not in setRawValue().
    QCOMPARE(scale->rawValue().toInt(), 100);

    // Asks the object for the property's present value at each call, so the same lambda shows the
    // new metrics after the scale changes. A misspelt name would give an invalid variant and so 0.
    const auto read = [&metrics](const char *name) { return metrics->property(name).toDouble(); };
    QCOMPARE(read("pointSize"), read("platformPointSize"));
    const double height = read("fontHeight");
    // Height and width have to be even, positive numbers. The height is kept in a variable because
    // it is compared with the rescaled one further down.
    QVERIFY(height > 0 && std::fmod(height, 2.0) == 0.0);
    QVERIFY(read("fontWidth") > 0 && std::fmod(read("fontWidth"), 2.0) == 0.0);
    // For a font height of 16 this expects 16 * 1.6 = 25.6, rounded to 26.
    QCOMPARE(read("buttonHeight"), std::round(height * 1.6));
    // The result is an odd number: a height of 16 gives 2 * 8 + 1 = 17.
    QCOMPARE(read("indicator"), 2 * std::floor(height / 2) + 1);
    QCOMPARE(read("toolbarHeight"), height * 3);
    QCOMPARE(read("largePointSize"), read("pointSize") * 1.5);
    QCOMPARE(metrics->property("family").toString(), QStringLiteral("Open Sans"));
    QVERIFY(metrics->property("linux").toBool());
    QVERIFY(!metrics->property("windows").toBool());

    // A new scale rescales at once.
    scale->setRawValue(150);
    // No new object is created here. The bindings update when the Fact changes, so a platform size
    // of 10 points would now read as 15.
    QCOMPARE(read("pointSize"), read("platformPointSize") * 1.5);
    QVERIFY(read("fontHeight") > height);
    // Puts the shared setting back, as fakeMobileScreen() compares the font size with fixed
    // numbers.
    scale->setRawValue(100);
}

void QmlModulesTest::fakeMobileScreen()
{
    // Set before the engine exists, so the answer is in place when ScreenTools is first evaluated.
    // A QML singleton belongs to its engine, so the new engine below gets its own instance and not
    // the metrics of an earlier test.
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
    // Cleared before the first check, because a failing QVERIFY returns at once and would leave
    // the fake source set for later tests.
    ScreenToolsController::setFakeMobileSource({});
    QVERIFY(metrics);
    QCOMPARE(metrics->property("width").toInt(), 731);
    QCOMPARE(metrics->property("height").toInt(), 411);
    // 411 / 731 is a short shape; the size classes still look at the real screen.
    QVERIFY(metrics->property("realShape").toBool());
    // The check above is the precondition for this one. The fake shape is about 0.56, below the
    // 0.6 limit, so with a real screen at or above 0.6 a false result shows that the fake size was
    // not used.
    QVERIFY(!metrics->property("shortScreen").toBool());
    // A mobile screen's base font comes from its width in millimetres.
    QCOMPARE(metrics->property("pointSize").toDouble(), metrics->property("wideScreen").toBool() ? 14.0 : 11.0);
}

// Checks that sourceSize is tied to the item's size and not just set once: widening the item from
// 40 to 64 must give 64 by 20, with the height kept and no reload of the QML.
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

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cc file,
// so its generated meta-object code has to be compiled here too.
OBK_REGISTER_TEST(QmlModulesTest);
#include "QmlModulesTest.moc"
