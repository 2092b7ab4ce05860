/*
 * Drives the object that QML pages know as Orbisk, partly through small QML documents compiled in
 * the test and partly by calling OrbiskQmlGlobal directly. init() empties the settings file ahead
 * of each case, but the map view outlives an OrbiskQmlGlobal instance, so cases that move the view
 * affect those after them. The saving cases replace real time with a manual clock and read the
 * result back from the file through storedView(). The table-driven cases pair a _data() slot,
 * which lists inputs and expected results, with a slot that checks one row.
 */
#include "API/OBKCorePlugin.h"
#include "API/OrbiskQmlGlobal.h"
#include "MapEngine/OBKMapEngineManager.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtTextToSpeech/QTextToSpeech>

#include <memory>

// The QML global object as pages reach it: "Orbisk" in the module OBK.
class OrbiskQmlGlobalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void servicesFromQml();
    // Qt Test runs the slots in the order they are declared here. This one has to stay above
    // burstOfZoomsIsSavedOnce(), the first to move the shared view, or it would no longer find the
    // defaults.
    void freshSettingsGiveDefaultView();
    void burstOfZoomsIsSavedOnce();
    void unchangedPositionStartsNoSave();
    void storedViewIsRestoredWithoutAltitude();
    void pendingSaveIsWrittenWhenGlobalGoes();
    void globalSettingsKeepValues();
    void linesIntersect_data();
    void linesIntersect();
    void altitudeFrameTexts_data();
    void altitudeFrameTexts();
    void audioTestSaysVolume();
    void messageDialogRequests_data();
    void messageDialogRequests();
};

namespace {

// The flight map's stored view, as the settings file has it.
QVariantList storedView()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("FlightMapPosition"));
    // The zoom key stands for the whole view: without it the list is empty, which is how the cases
    // recognise that nothing has been saved. Otherwise the order is latitude, longitude, zoom, so
    // the zoom is at index 2.
    if (!settings.contains(QStringLiteral("FlightMapZoom"))) {
        return {};
    }
    return {settings.value(QStringLiteral("Latitude")).toDouble(), settings.value(QStringLiteral("Longitude")).toDouble(),
            settings.value(QStringLiteral("FlightMapZoom")).toDouble()};
}

} // namespace

void OrbiskQmlGlobalTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    // The speech output picks its engine when first made: the test engine must be found by then.
    QCoreApplication::addLibraryPath(QStringLiteral(OBK_TEST_BINARY_DIR "/plugins"));
}

void OrbiskQmlGlobalTest::init()
{
    // Qt Test calls this before each data row as well as before each plain case. It clears the
    // file and not the view held in memory.
    SettingsTestHelpers::clearSettingsFile();
}

void OrbiskQmlGlobalTest::servicesFromQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import OBK
        QtObject {
            property var settingsManager: Orbisk.settingsManager
            property var corePlugin: Orbisk.corePlugin
            property var mapEngineManager: Orbisk.mapEngineManager
            property bool hasVehicles: Orbisk.multiVehicleManager !== null && Orbisk.linkManager !== null
                                       && Orbisk.videoManager !== null
            property var windowColor: Orbisk.globalPalette.window
            property bool oneFirmware: Orbisk.singleFirmwareSupport
            property bool oneVehicle: Orbisk.singleVehicleSupport
            property bool px4: Orbisk.px4ProFirmwareSupported
            property int apm: Orbisk.apmFirmwareSupported
            property string feet: Orbisk.unitsConversion.metersToAppSettingsHorizontalDistanceUnitsString(10)
            property string tlog: Orbisk.telemetryFileExtension
        })",
                      QUrl());
    // create() returns null when the document has an error, such as a property name Orbisk lacks
    // at type-check time, and the next line then prints the QML error. The object is declared
    // after the engine and the component, so it is destroyed before them.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // These three compare addresses: QML has to receive the same instances that C++ code gets from
    // instance(), not objects of its own.
    QCOMPARE(object->property("settingsManager").value<QObject *>(), SettingsManager::instance());
    QCOMPARE(object->property("corePlugin").value<QObject *>(), OBKCorePlugin::instance());
    QCOMPARE(object->property("mapEngineManager").value<QObject *>(), OBKMapEngineManager::instance());
    QVERIFY(object->property("hasVehicles").toBool());
    QVERIFY(object->property("windowColor").value<QColor>().isValid());
    QVERIFY(!object->property("oneFirmware").toBool());
    QVERIFY(!object->property("oneVehicle").toBool());
    QVERIFY(object->property("px4").toBool());
    // The QML property is an int, so this asks for exactly 1, where toBool() would accept any
    // non-zero number.
    QCOMPARE(object->property("apm").toInt(), 1);
    QCOMPARE(object->property("feet").toString(), QStringLiteral("10.0 m"));
    QCOMPARE(object->property("tlog").toString(), QStringLiteral("tlog"));
}

void OrbiskQmlGlobalTest::freshSettingsGiveDefaultView()
{
    // Runs before the cases that move the view, which is shared by every instance.
    OrbiskQmlGlobal global;
    QCOMPARE(global.flightMapPosition(), QGeoCoordinate(0, 0));
    QCOMPARE(global.flightMapZoom(), 2.0);
    QCOMPARE(global.property("flightMapInitialZoom").toDouble(), 17.0);
    // Making the global and reading its view must not write anything to the file.
    QVERIFY(storedView().isEmpty());
}

void OrbiskQmlGlobalTest::burstOfZoomsIsSavedOnce()
{
    OBKManualClock clock;
    // The scope is set up before the global is made, so that the global's save timer runs on the
    // manual clock. Being destroyed in reverse order, the global also goes while that clock is
    // still in place.
    OBKClockScope scope(&clock);
    OrbiskQmlGlobal global;
    QSignalSpy zoomChanged(&global, &OrbiskQmlGlobal::flightMapZoomChanged);

    global.setFlightMapZoom(12.5);
    clock.advance(300);
    global.setFlightMapZoom(13);
    clock.advance(300);
    global.setFlightMapZoom(13.5);
    global.setFlightMapZoom(13.5);
    // The four calls give three signals, since the second 13.5 changes nothing.
    QCOMPARE(zoomChanged.count(), 3);
    // The changes came at 0, 300 and 600 ms, so the clock now stands at 999. If each change
    // restarted the delay, the save would come at 1600; finding it at 1000 shows that the first
    // change starts the delay and later ones leave it running.
    clock.advance(399);
    QVERIFY(storedView().isEmpty());

    // One second after the first change, with the value current then; nothing further is owed.
    clock.advance(1);
    // value(2) gives an invalid variant on an empty list, which reads as 0, so a missing save
    // fails this comparison instead of reading past the end.
    QCOMPARE(storedView().value(2).toDouble(), 13.5);
    QCOMPARE(clock.pendingTimers(), 0);
    // With the file emptied again, a second save during the next five seconds would show up as a
    // new entry.
    SettingsTestHelpers::clearSettingsFile();
    clock.advance(5000);
    QVERIFY(storedView().isEmpty());
}

void OrbiskQmlGlobalTest::unchangedPositionStartsNoSave()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OrbiskQmlGlobal global;
    QSignalSpy positionChanged(&global, &OrbiskQmlGlobal::flightMapPositionChanged);
    // Handing back what the getters return makes the case independent of the view that earlier
    // cases left behind. The spy watches the position; a needless save from either setter would
    // show as a pending timer.
    global.setFlightMapPosition(global.flightMapPosition());
    global.setFlightMapZoom(global.flightMapZoom());
    QCOMPARE(positionChanged.count(), 0);
    QCOMPARE(clock.pendingTimers(), 0);
}

void OrbiskQmlGlobalTest::storedViewIsRestoredWithoutAltitude()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    {
        OrbiskQmlGlobal global;
        global.setFlightMapPosition(QGeoCoordinate(47.3977, 8.5456, 488));
        global.setFlightMapZoom(15.25);
        // The full delay passes while the global is alive, so it is the timer that saves here and
        // not the destruction at the end of the block.
        clock.advance(OrbiskQmlGlobal::kFlightMapSaveDelayMs);
    }
    QCOMPARE(storedView(), (QVariantList{47.3977, 8.5456, 15.25}));
    QSettings settings;
    settings.beginGroup(QStringLiteral("FlightMapPosition"));
    // Three keys are latitude, longitude and zoom: the altitude of 488 given above is not stored.
    QCOMPARE(settings.childKeys().size(), 3);

    // A later run starts from what the file holds, whatever this one had.
    settings.setValue(QStringLiteral("Latitude"), -33.86);
    settings.setValue(QStringLiteral("Longitude"), 151.21);
    settings.setValue(QStringLiteral("FlightMapZoom"), 9.0);
    settings.sync();
    OrbiskQmlGlobal later;
    QCOMPARE(later.flightMapPosition(), QGeoCoordinate(-33.86, 151.21));
    // Coordinate2D is the type of a valid coordinate that has no altitude at all, so a restored
    // altitude of 0 would fail here.
    QCOMPARE(later.flightMapPosition().type(), QGeoCoordinate::Coordinate2D);
    QCOMPARE(later.flightMapZoom(), 9.0);
}

// A view saved only by the timer would be lost at shut-down: the global writes a pending save as it goes.
void OrbiskQmlGlobalTest::pendingSaveIsWrittenWhenGlobalGoes()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    // Held by pointer so that the case decides when the global is destroyed, in the middle of the
    // delay: 500 ms have passed and the file is still empty.
    auto global = std::make_unique<OrbiskQmlGlobal>();
    global->setFlightMapPosition(QGeoCoordinate(1.5, 2.5));
    global->setFlightMapZoom(11);
    clock.advance(500);
    QVERIFY(storedView().isEmpty());
    global.reset();
    QCOMPARE(storedView(), (QVariantList{1.5, 2.5, 11.0}));
    // The timer has to go with the global, or it would still be due after its owner is gone.
    QCOMPARE(clock.pendingTimers(), 0);
}

void OrbiskQmlGlobalTest::globalSettingsKeepValues()
{
    {
        OrbiskQmlGlobal global;
        // The file is empty at this point, so both loads return the default passed in.
        QCOMPARE(global.loadGlobalSetting(QStringLiteral("panel"), QStringLiteral("left")), QStringLiteral("left"));
        QVERIFY(global.loadBoolGlobalSetting(QStringLiteral("pip"), true));
        global.saveGlobalSetting(QStringLiteral("panel"), QStringLiteral("right"));
        global.saveBoolGlobalSetting(QStringLiteral("pip"), false);
        // Does nothing in this build.
        global.startPX4MockLink(true, false, false);
    }
    OrbiskQmlGlobal later;
    // The defaults passed here are the opposite of the saved values, so "right" and false can only
    // have come from storage.
    QCOMPARE(later.loadGlobalSetting(QStringLiteral("panel"), QStringLiteral("left")), QStringLiteral("right"));
    QVERIFY(!later.loadBoolGlobalSetting(QStringLiteral("pip"), true));
    QSettings settings;
    // Fixes the group the keys live under. Under another group name, values already in an
    // operator's settings file would no longer be found.
    QCOMPARE(settings.value(QStringLiteral("OBKQml/panel")).toString(), QStringLiteral("right"));
}

// A touch at either end of the first line does not count, while a touch at an end of the second
// line does if it falls inside the first, as at (5, 5). In the last row the extended lines meet at
// (2.5, 2.5), beyond the first line's end at (1, 1) and outside the second, so the answer is
// false.
void OrbiskQmlGlobalTest::linesIntersect_data()
{
    QTest::addColumn<QLineF>("first");
    QTest::addColumn<QLineF>("second");
    QTest::addColumn<bool>("intersect");

    QTest::newRow("crossing in the middles") << QLineF(0, 0, 10, 10) << QLineF(0, 10, 10, 0) << true;
    QTest::newRow("sharing the first line's start") << QLineF(0, 0, 10, 10) << QLineF(0, 0, 10, 0) << false;
    QTest::newRow("touching the first line's end") << QLineF(0, 0, 10, 10) << QLineF(10, 10, 20, 0) << false;
    QTest::newRow("first line's middle on the second's end") << QLineF(0, 0, 10, 10) << QLineF(5, 5, 10, 0) << true;
    QTest::newRow("parallel") << QLineF(0, 0, 10, 0) << QLineF(0, 1, 10, 1) << false;
    QTest::newRow("extensions meet outside") << QLineF(0, 0, 1, 1) << QLineF(5, 0, 4, 1) << false;
}

void OrbiskQmlGlobalTest::linesIntersect()
{
    QFETCH(QLineF, first);
    QFETCH(QLineF, second);
    QFETCH(bool, intersect);

    OrbiskQmlGlobal global;
    QCOMPARE(global.linesIntersect(first.p1(), first.p2(), second.p1(), second.p2()), intersect);
}

void OrbiskQmlGlobalTest::altitudeFrameTexts_data()
{
    // The column is an int rather than the enumeration so that the last row can pass 42, a value
    // with no enumerator. It has to give empty texts, just as AltitudeFrameNone does.
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("description");

    using G = OrbiskQmlGlobal;
    QTest::newRow("mixed") << int(G::AltitudeFrameMixed) << "Mixed" << "Mixed";
    QTest::newRow("relative") << int(G::AltitudeFrameRelative) << "Rel" << "Relative (Rel)";
    QTest::newRow("absolute") << int(G::AltitudeFrameAbsolute) << "AMSL" << "Absolute (AMSL)";
    QTest::newRow("calculated above terrain") << int(G::AltitudeFrameCalcAboveTerrain) << "AGLC" << "Above Terrain Calced (AGLC)";
    QTest::newRow("terrain") << int(G::AltitudeFrameTerrain) << "AGL" << "Above Terrain (AGL)";
    QTest::newRow("none") << int(G::AltitudeFrameNone) << "" << "";
    QTest::newRow("outside the enumeration") << 42 << "" << "";
}

void OrbiskQmlGlobalTest::altitudeFrameTexts()
{
    QFETCH(int, frame);
    QFETCH(QString, units);
    QFETCH(QString, description);

    OrbiskQmlGlobal global;
    const auto altFrame = static_cast<OrbiskQmlGlobal::AltitudeFrame>(frame);
    QCOMPARE(global.altitudeFrameExtraUnits(altFrame), units);
    QCOMPARE(global.altitudeFrameShortDescription(altFrame), description);
}

void OrbiskQmlGlobalTest::audioTestSaysVolume()
{
    OrbiskQmlGlobal global;
    {
        // Before the output is set up nothing is spoken; the log says why.
        LogLineRecorder log(QStringLiteral("Utilities.AudioOutput"));
        // This has to come before the init() call below, because the output is a single shared
        // instance and would then no longer be uninitialised.
        global.testAudioOutput();
        QVERIFY(log.contains(QStringLiteral("AudioOutput not initialized. Call init() before using testAudioOutput().")));
    }

    QVERIFY(QTextToSpeech::availableEngines().contains(QStringLiteral("obktest")));
    SettingsTestHelpers::restartSettingsManager();
    // Fetched after the restart, so that the volume and mute facts set here are those of the
    // current settings manager. Both are set before init() receives them.
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->audioVolume()->setRawValue(100);
    settings->audioMuted()->setRawValue(false);
    AudioOutput::instance()->init(settings->audioVolume(), settings->audioMuted());
    // Looked up anew at each poll, since the property is empty until the test engine has been
    // made.
    const auto engine = [] { return QCoreApplication::instance()->property("obkTestSpeechEngine").value<QObject *>(); };
    QTRY_VERIFY_WITH_TIMEOUT(engine(), 10000);
    const auto said = [&engine] { return engine()->property("said").toStringList(); };

    // Called by name through the meta-object, which works only if the method is exposed there, as
    // QML needs it to be.
    QVERIFY(QMetaObject::invokeMethod(&global, "testAudioOutput"));
    QTRY_COMPARE_WITH_TIMEOUT(said(), QStringList{QStringLiteral("Audio test. Volume is 100.0 percent")}, 10000);
}

void OrbiskQmlGlobalTest::messageDialogRequests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("close");

    // The text is run as JavaScript inside ask(), where root is the document's object and f a
    // local function. The rows drop arguments from the right, and the last expects the default
    // buttons value, 1024.
    QTest::newRow("all given") << "Orbisk.showMessageDialog(root, 'T', 'X', 0x400000, f, f)" << 0x400000 << true << true;
    QTest::newRow("without close") << "Orbisk.showMessageDialog(root, 'T', 'X', 0x400000, f)" << 0x400000 << true << false;
    QTest::newRow("without functions") << "Orbisk.showMessageDialog(root, 'T', 'X', 0x400000)" << 0x400000 << false << false;
    QTest::newRow("without buttons: Ok") << "Orbisk.showMessageDialog(root, 'T', 'X')" << 1024 << false << false;
}

void OrbiskQmlGlobalTest::messageDialogRequests()
{
    QFETCH(QString, call);
    QFETCH(int, buttons);
    QFETCH(bool, accept);
    QFETCH(bool, close);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQml\nimport OBK\nQtObject {\nid: root\n"
                                     "property var global: Orbisk\n"
                                     "function ask() { var f = function() {}; %1 }\n}")
                          .arg(call)
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The global is taken from the document's own property, so that the spy watches the very
    // instance the script calls.
    auto *global = qobject_cast<OrbiskQmlGlobal *>(object->property("global").value<QObject *>());
    QVERIFY(global);

    QSignalSpy requested(global, &OrbiskQmlGlobal::showMessageDialogRequested);
    // The call runs directly on this thread, so the signal has been recorded by the time it
    // returns and no waiting is needed.
    QVERIFY(QMetaObject::invokeMethod(object.get(), "ask"));
    QCOMPARE(requested.size(), 1);
    const QList<QVariant> args = requested.first();
    QCOMPARE(args.at(0).value<QObject *>(), object.get());
    QCOMPARE(args.at(1).toString(), QStringLiteral("T"));
    QCOMPARE(args.at(2).toString(), QStringLiteral("X"));
    QCOMPARE(args.at(3).toInt(), buttons);
    QCOMPARE(args.at(4).value<QJSValue>().isCallable(), accept);
    QCOMPARE(args.at(5).value<QJSValue>().isCallable(), close);
    // A close function left out has to arrive as undefined, not merely as something that cannot be
    // called, such as null. Rows that pass one skip this check.
    QVERIFY(close || args.at(5).value<QJSValue>().isUndefined());
}

OBK_REGISTER_TEST(OrbiskQmlGlobalTest);
#include "OrbiskQmlGlobalTest.moc"
