/*
 * Exercises the one shared core plug-in object through its C++ calls, its Qt properties and the
 * methods QML invokes by name. QtTest runs the private slots in the order they are declared, and a
 * slot with a _data partner runs once for each row that partner adds. The settings are initialised
 * first because later slots write to them. Most slots only look at the shared object, so they
 * leave it usable for the next one, while the final slot makes it go away and checks its
 * successor.
 */
#include "API/OBKCorePlugin.h"
#include "API/OBKFlyViewOptions.h"
#include "API/OBKOptions.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/OBKPalette.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include "common/OBKTestMain.h"

#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

class OBKCorePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void instanceIsShared();
    void startUpAddresses();
    void mainWindowContract();
    void firstRunPromptsToShow_data();
    void firstRunPromptsToShow();
    void firstRunPromptResource();
    void analyzePagesAreBuiltOnce();
    void adjustSettingMetaData_data();
    void adjustSettingMetaData();
    void brandingColorInRunningPalette();
    void flyViewOptionsGoWithOptions();
    // Last: it stands for the end of the application object.
    void freshPluginAfterApplicationGoes();
};

// Runs once, before the other slots. firstRunPromptsToShow reaches the application settings
// through this manager, so the initialisation has to come first.
void OBKCorePluginTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void OBKCorePluginTest::instanceIsShared()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    QVERIFY(plugin);
    QCOMPARE(OBKCorePlugin::instance(), plugin);
    // metaObject() is virtual, so this names the class of the object actually made, not the static
    // type of the pointer.
    QCOMPARE(plugin->metaObject()->className(), "BrakkaModCorePlugin");
    plugin->releaseVideoSink(nullptr); // ignored
}

void OBKCorePluginTest::startUpAddresses()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    // No stable-version file in this edition: the start-up check stops at once.
    QVERIFY(plugin->stableVersionCheckFileUrl().isEmpty());
    QVERIFY(plugin->downloadPageUrl().startsWith(QLatin1String("https://")));
    QVERIFY(plugin->downloadPageUrl().endsWith(QLatin1Char('/')));
    // The feed address is the download address with one more path part appended. The trailing
    // slash checked above keeps the parts separate: "a/" gives "a/updates", where "a" would give
    // "aupdates".
    QCOMPARE(plugin->updateFeedUrl(), plugin->downloadPageUrl() + QLatin1String("updates"));
}

// The functions and property the application object calls on the main window.
void OBKCorePluginTest::mainWindowContract()
{
    // Made without a parent, so the unique_ptr is the sole owner. The engine deletes its root
    // objects with itself, which is why the window below is used through a plain pointer and not
    // deleted.
    std::unique_ptr<QQmlApplicationEngine> engine(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QVERIFY(engine->importPathList().contains(QStringLiteral("qrc:/qml")));
    // A missing property gives an invalid QVariant, whose value is a null pointer here, so this
    // one check covers both an absent and a null manager.
    QVERIFY(engine->rootContext()->contextProperty(QStringLiteral("joystickManager")).value<QObject *>());
    // Icons and map markers are drawn by it in any engine the plug-in makes.
    QVERIFY(engine->imageProvider(QStringLiteral("coloredsvg")));

    OBKCorePlugin::instance()->createRootWindow(engine.get());
    // Also guards the first() call below, which must not be made on an empty list: a failed
    // QCOMPARE returns from the slot.
    QCOMPARE(engine->rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    QVERIFY(window);
    // Checked before closing, so that the true found at the end must come from the close. A window
    // without the property would fail here too, as an invalid QVariant does not equal false.
    QCOMPARE(window->property("_forceClose"), QVariant(false));

    // Untyped parameters of QML functions are QVariants, so the arguments are passed as QVariant.
    // invokeMethod returns false when no method has the given name and parameters, which makes a
    // renamed or changed function fail below.
    const QVariant title(QStringLiteral("Title"));
    const QVariant text(QStringLiteral("Text"));
    QVERIFY(QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, text)));
    QVERIFY(QMetaObject::invokeMethod(window, "_showRebootVehicleDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, text)));
    QVERIFY(QMetaObject::invokeMethod(window, "showCriticalVehicleMessage", Q_ARG(QVariant, text)));

    // With no unsaved work the close is allowed and marks itself forced.
    QVERIFY(window->close());
    QCOMPARE(window->property("_forceClose"), QVariant(true));
}

// Each row gives the stored comma-separated ids of prompts already shown and the list of ids still
// to be shown.
void OBKCorePluginTest::firstRunPromptsToShow_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariantList>("expected");

    QTest::newRow("none shown") << QString() << QVariantList{3};
    QTest::newRow("initial setup shown") << QStringLiteral("3") << QVariantList{};
    // Split at the commas, ",3," has the parts "", "3" and "". The result must be the same as for
    // "3" alone, an empty list.
    QTest::newRow("empty parts skipped") << QStringLiteral(",3,") << QVariantList{};
    // Ids other than 3 in the stored text do not remove 3 from the result, nor do they appear in
    // it.
    QTest::newRow("other ids shown") << QStringLiteral("1,2") << QVariantList{3};
}

void OBKCorePluginTest::firstRunPromptsToShow()
{
    QFETCH(QString, shown);
    QFETCH(QVariantList, expected);

    // Overwrites the whole stored text, so a row does not depend on the one before it. The last
    // row's value stays in the settings after the slot.
    SettingsManager::instance()->appSettings()->firstRunPromptIdsShown()->setRawValue(shown);
    QVariantList toShow;
    // Through the meta-object, as the main window calls it.
    QVERIFY(QMetaObject::invokeMethod(OBKCorePlugin::instance(), "firstRunPromptsToShow",
                                      Q_RETURN_ARG(QVariantList, toShow)));
    QCOMPARE(toShow, expected);
}

void OBKCorePluginTest::firstRunPromptResource()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    // An id that has no prompt gives an empty path.
    QVERIFY(plugin->firstRunPromptResource(0).isEmpty());
    // A path without scheme that the main window resolves inside the resources.
    const QString resource = plugin->firstRunPromptResource(plugin->initialSetupPromptId());
    QCOMPARE(resource, QStringLiteral("/qml/Orbisk/FirstRunPromptDialogs/InitialSetupPrompt.qml"));
}

// Fetches the list once by the C++ call and once as the property QML reads. Equal QmlComponentInfo
// pointers at each index show that both hand out the same page objects.
void OBKCorePluginTest::analyzePagesAreBuiltOnce()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    const QVariantList first = plugin->analyzePages();
    const QVariantList second = plugin->property("analyzePages").toList();
    QCOMPARE(first.size(), 6);
    QStringList withoutVehicle;
    for (qsizetype i = 0; i < first.size(); ++i) {
        auto *page = first.at(i).value<QmlComponentInfo *>();
        QVERIFY(page);
        QCOMPARE(second.at(i).value<QmlComponentInfo *>(), page);
        // QFile and QImage do not take qrc URLs, so the checks below put a colon before the URL's
        // path: qrc:/a/b.qml becomes :/a/b.qml. That is only right while the scheme is qrc.
        QCOMPARE(page->url().scheme(), QStringLiteral("qrc"));
        // Both name files the program carries: a button whose icon was missing showed its title alone.
        QVERIFY2(QFile::exists(QLatin1Char(':') + page->url().path()), qPrintable(page->url().toString()));
        // Stricter than an existence check: the image is also null when the file is there but
        // cannot be decoded.
        QVERIFY2(!QImage(QLatin1Char(':') + page->icon().path()).isNull(), qPrintable(page->icon().toString()));
        if (!page->requiresVehicle()) {
            withoutVehicle.append(page->title());
        }
    }
    // Titles were collected in page order, so this fixes the order of these two pages as well as
    // their number.
    QCOMPARE(withoutVehicle, (QStringList{"Log Viewer", "GeoTag Images"}));
    QCOMPARE(plugin->toolBarIndicators(), plugin->toolBarIndicators());
}

void OBKCorePluginTest::adjustSettingMetaData_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expectedDefault");
    QTest::addColumn<bool>("expectedVisible");

    // The default that adjustSettingMetaData() gives every setting beforehand. A row that expects
    // it says the plug-in must leave the default alone.
    const QVariant untouched(42);
    QTest::newRow("indoor palette") << QString() << "indoorPalette" << QVariant(1) << true;
    // The tests run with LC_ALL=C.UTF-8, which names no language: the program's own, English, where
    // a named system locale gives the edition's Ukrainian (OBKApplicationTest::language).
    QTest::newRow("language") << QString() << "qLocaleLanguage" << QVariant(75u) << true;
    QTest::newRow("SD card hidden") << QString() << "androidDontSaveToSDCard" << untouched << false;
    QTest::newRow("other application setting") << QString() << "savePath" << untouched << true;
    QTest::newRow("name compared with case") << QString() << "IndoorPalette" << untouched << true;
    // The last two rows reuse names that are special in the group with the empty name. Under
    // "Video" they must keep 42 and stay visible, so group and name have to match together.
    QTest::newRow("indoor palette of another group") << "Video" << "indoorPalette" << untouched << true;
    QTest::newRow("SD card of another group") << "Video" << "androidDontSaveToSDCard" << untouched << true;
}

void OBKCorePluginTest::adjustSettingMetaData()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QVariant, expectedDefault);
    QFETCH(bool, expectedVisible);

    FactMetaData metaData(FactMetaData::valueTypeUint32, name);
    metaData.setRawDefaultValue(42);
    // The plug-in changes both the metadata and this flag in place. Starting from true means a
    // false afterwards was written by the call.
    bool visible = true;
    OBKCorePlugin::instance()->adjustSettingMetaData(group, metaData, visible);
    // The rows hold signed and unsigned variants, such as 1 and 75u, so both sides are converted
    // to one type before comparing.
    QCOMPARE(metaData.rawDefaultValue().toUInt(), expectedDefault.toUInt());
    QCOMPARE(visible, expectedVisible);
}

// The theme is global to all palettes while the enabled group belongs to one palette, so the loops
// cover all four combinations of the two.
void OBKCorePluginTest::brandingColorInRunningPalette()
{
    OBKPalette palette;
    for (OBKPalette::Theme theme : {OBKPalette::Light, OBKPalette::Dark}) {
        OBKPalette::setGlobalTheme(theme);
        for (bool enabled : {true, false}) {
            palette.setColorGroupEnabled(enabled);
            QCOMPARE(palette.property("brandingPurple").value<QColor>(), QColor(QStringLiteral("#005bbb")));
        }
    }
    // Other colours keep the table's defaults.
    OBKPalette::setGlobalTheme(OBKPalette::Light);
    // The loops end with the dark theme and the disabled group. Both are set back because the text
    // colour below is that of the light, enabled slot.
    palette.setColorGroupEnabled(true);
    QCOMPARE(palette.property("text").value<QColor>(), QColor(QStringLiteral("#333333")));

    OBKPalette::PaletteColorInfo_t colorSlots;
    for (auto &theme : colorSlots) {
        for (QColor &color : theme) {
            // Red marks every slot before the call, so a slot that is written to no longer
            // compares equal to it.
            color = QColor(Qt::red);
        }
    }
    OBKCorePlugin::instance()->adjustPaletteColor(QStringLiteral("brandingBlue"), colorSlots);
    QCOMPARE(colorSlots[OBKPalette::Dark][OBKPalette::ColorGroupDisabled], QColor(Qt::red));
}

void OBKCorePluginTest::flyViewOptionsGoWithOptions()
{
    OBKOptions *options = OBKCorePlugin::instance()->options();
    QCOMPARE(OBKCorePlugin::instance()->property("options").value<OBKOptions *>(), options);
    // QPointer turns null when its object is deleted. The deletion checks in this slot and the
    // next rest on that.
    QPointer<OBKFlyViewOptions> flyView = options->flyView();
    QVERIFY(flyView);
    QCOMPARE(options->flyView(), flyView.data());
    QCOMPARE(flyView->options(), options);
    QCOMPARE(options->colorLight(), QColor(Qt::white));
    QCOMPARE(options->colorDark(), QColor(Qt::black));
    QCOMPARE(options->devicePixelRatio(), 0.0f);
    QCOMPARE(options->preFlightChecklistUrl().scheme(), QStringLiteral("qrc"));

    // QML reaches the switches through the plug-in's property.
    QQmlEngine engine;
    // Has to be set before create(), which evaluates the binding on corePlugin. A context property
    // does not pass ownership, so the plug-in outlives this local engine.
    engine.rootContext()->setContextProperty(QStringLiteral("corePlugin"), OBKCorePlugin::instance());
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property bool orbit: corePlugin.options.flyView.guidedBarShowOrbit }",
                      QUrl());
    // create() returns null on an error in the QML text, and the message is then in errorString().
    // Declared last, the object is destroyed before its component and engine.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("orbit"), QVariant(true));

    // No parent, yet deleted with the options that made it.
    QVERIFY(!flyView->parent());
    // A separate object is deleted here so that the shared plug-in keeps its own options, which
    // the next slot still uses.
    auto *standalone = new OBKOptions(nullptr);
    QPointer<OBKFlyViewOptions> standaloneFlyView = standalone->flyView();
    delete standalone;
    QVERIFY(standaloneFlyView.isNull());
}

void OBKCorePluginTest::freshPluginAfterApplicationGoes()
{
    QPointer<OBKCorePlugin> first = OBKCorePlugin::instance();
    // Changes a value away from what a new plug-in has. Finding it true again on the second object
    // shows fresh state; comparing addresses would not, since a new object may get the old one's
    // address.
    first->setShowAdvancedUI(false);
    QPointer<OBKFlyViewOptions> flyView = first->options()->flyView();

    // What the application object's end signals; the object itself lives on for the test runner.
    QCoreApplication *app = QCoreApplication::instance();
    // The signal is emitted by hand and no event loop runs before the checks, so the plug-in and
    // its fly view options must be deleted during the emission itself. Whatever else is connected
    // to this signal runs too.
    emit app->destroyed(app);
    QVERIFY(first.isNull());
    QVERIFY(flyView.isNull());

    OBKCorePlugin *second = OBKCorePlugin::instance();
    QVERIFY(second);
    QVERIFY(second->showAdvancedUI());
    QVERIFY(second->options()->flyView());
}

// The class has Q_OBJECT and is declared in a source file, so the moc output must be included
// after it, as the next line does.
OBK_REGISTER_TEST(OBKCorePluginTest);
#include "OBKCorePluginTest.moc"
