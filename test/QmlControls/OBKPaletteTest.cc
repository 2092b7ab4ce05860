/*
 * Checks which colour a palette gives for a theme and an enabled state, and which palettes are
 * told when something changes. Theme and colour table are shared and outlive every palette object;
 * only the enabled state belongs to a single palette. A theme switch or a colour write is
 * announced by other living palettes too, a group write by its own palette alone. init() resets
 * the theme before each run but not the table, so a test that writes a colour has to put it back.
 * The map palette is separate, with its own flag and signal.
 */
#include "QmlControls/OBKMapPalette.h"
#include "QmlControls/OBKPalette.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <utility>

// The process-wide theme and colour table shared by every palette, read through
// C++ and through QML.
class OBKPaletteTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void colorForThemeAndGroup_data();
    void colorForThemeAndGroup();
    void colorListsIgnoreThemeGroupAndAlpha_data();
    void colorListsIgnoreThemeGroupAndAlpha();
    void colorNamesInTableOrder();
    void disabledTextReadableOnItsPanels_data();
    void disabledTextReadableOnItsPanels();
    void themeSwitchNotifiesEachPaletteOnce();
    void unknownThemeIsIgnored();
    void colorGroupWriteNotifiesOnlyThatPalette();
    void colorWriteChangesOneEntryAndNotifiesAll();
    void destroyedPaletteIsNotNotified();
    void mapPalette();
    void qmlModule();
};

void OBKPaletteTest::init()
{
    // Runs before every test function and every data row. Tests that leave the light theme behind
    // rely on it, and so does the switch test, which expects that setting dark again announces
    // nothing.
    OBKPalette::setGlobalTheme(OBKPalette::Dark);
}

void OBKPaletteTest::colorForThemeAndGroup_data()
{
    // Colours are read by property name, and a byte array hands its characters straight to
    // property().
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("expected");

    // Four rows cover the four slots of one colour: each pairing of theme and enabled state has
    // its own value.
    QTest::newRow("text light enabled") << QByteArray("text") << int(OBKPalette::Light) << true << "#333333";
    QTest::newRow("text light disabled") << QByteArray("text") << int(OBKPalette::Light) << false << "#767676";
    QTest::newRow("text dark enabled") << QByteArray("text") << int(OBKPalette::Dark) << true << "#ffffff";
    QTest::newRow("text dark disabled") << QByteArray("text") << int(OBKPalette::Dark) << false << "#b4b4b4";
    QTest::newRow("window light") << QByteArray("window") << int(OBKPalette::Light) << true << "#ffffff";
    QTest::newRow("window dark") << QByteArray("window") << int(OBKPalette::Dark) << true << "#222222";
    QTest::newRow("button dark enabled") << QByteArray("button") << int(OBKPalette::Dark) << true << "#626270";
    QTest::newRow("button dark disabled") << QByteArray("button") << int(OBKPalette::Dark) << false << "#707070";
    QTest::newRow("buttonHighlight light disabled")
        << QByteArray("buttonHighlight") << int(OBKPalette::Light) << false << "#e4e4e4";
    QTest::newRow("buttonHighlight light enabled")
        << QByteArray("buttonHighlight") << int(OBKPalette::Light) << true << "#3a9bdc";
    QTest::newRow("colorGreen light") << QByteArray("colorGreen") << int(OBKPalette::Light) << true << "#008f2d";
    QTest::newRow("colorGreen dark") << QByteArray("colorGreen") << int(OBKPalette::Dark) << true << "#00e04b";
    QTest::newRow("warningText dark enabled") << QByteArray("warningText") << int(OBKPalette::Dark) << true << "#f85761";
    // Same value as the enabled row above: a colour need not differ between the two groups.
    QTest::newRow("warningText dark disabled") << QByteArray("warningText") << int(OBKPalette::Dark) << false << "#f85761";
    QTest::newRow("warningText light enabled") << QByteArray("warningText") << int(OBKPalette::Light) << true << "#cc0808";
    QTest::newRow("missionItemEditor dark enabled")
        << QByteArray("missionItemEditor") << int(OBKPalette::Dark) << true << "#585d83";
    // Eight digits put alpha first: cc is 204 of 255 over white.
    QTest::newRow("windowTransparent keeps alpha")
        << QByteArray("windowTransparent") << int(OBKPalette::Light) << true << "#ccffffff";
    // Alpha is 0, yet the red, green and blue parts are kept and must still read 222222.
    QTest::newRow("toolbarBackground transparent")
        << QByteArray("toolbarBackground") << int(OBKPalette::Dark) << true << "#00222222";
    // The edition's core plug-in paints the branding colour in every slot.
    QTest::newRow("brandingPurple light") << QByteArray("brandingPurple") << int(OBKPalette::Light) << false
                                          << "#005bbb";
    // The colour keyword green is #008000, half as bright as Qt::green, which is #00ff00.
    QTest::newRow("keyword green") << QByteArray("surveyPolygonInterior") << int(OBKPalette::Dark) << true << "#008000";
}

void OBKPaletteTest::colorForThemeAndGroup()
{
    QFETCH(QByteArray, name);
    QFETCH(int, theme);
    QFETCH(bool, enabled);
    QFETCH(QString, expected);

    OBKPalette palette;
    palette.setColorGroupEnabled(enabled);
    OBKPalette::setGlobalTheme(static_cast<OBKPalette::Theme>(theme));
    // The read goes through the meta-object, as QML does. A misspelt name would give an invalid
    // colour, whose name is #000000, and no row expects that.
    const QColor color = palette.property(name.constData()).value<QColor>();
    // The short form leaves alpha out, so a colour that is not opaque is named in the long form;
    // otherwise a wrong alpha would go unseen.
    QCOMPARE(color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb), expected);
}

void OBKPaletteTest::colorListsIgnoreThemeGroupAndAlpha_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("expected");

    // Order: light enabled, light disabled, dark enabled, dark disabled.
    QTest::newRow("text") << QByteArray("textColors") << QStringList{"#333333", "#767676", "#ffffff", "#b4b4b4"};
    // The light slot is #ccffffff when read as a colour, but the list gives #ffffff.
    QTest::newRow("alpha dropped") << QByteArray("windowTransparentColors")
                                   << QStringList{"#ffffff", "#ffffff", "#222222", "#222222"};
    QTest::newRow("keyword green") << QByteArray("surveyPolygonInteriorColors")
                                   << QStringList{"#008000", "#008000", "#008000", "#008000"};
    QTest::newRow("keyword red") << QByteArray("surveyPolygonTerrainCollisionColors")
                                 << QStringList{"#ff0000", "#ff0000", "#ff0000", "#ff0000"};
    QTest::newRow("upper-case source") << QByteArray("buttonBorderColors")
                                       << QStringList{"#3a9bdc", "#9d9d9d", "#adadb8", "#707070"};
}

void OBKPaletteTest::colorListsIgnoreThemeGroupAndAlpha()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, expected);

    OBKPalette palette;
    // All four pairings of theme and group are tried against one expected list, since the list
    // always holds every slot and must not follow the current state.
    for (OBKPalette::Theme theme : {OBKPalette::Light, OBKPalette::Dark}) {
        for (bool enabled : {true, false}) {
            OBKPalette::setGlobalTheme(theme);
            palette.setColorGroupEnabled(enabled);
            QCOMPARE(palette.property(name.constData()).toStringList(), expected);
        }
    }
}

void OBKPaletteTest::colorNamesInTableOrder()
{
    OBKPalette palette;
    const QStringList names = palette.colors();
    // Adding or removing a colour changes this count, and the order matters too: the checks below
    // fix the first, sixth and last names.
    QCOMPARE(names.count(), 48);
    QCOMPARE(names.first(), QStringLiteral("window"));
    QCOMPARE(names.at(5), QStringLiteral("text"));
    QCOMPARE(names.last(), QStringLiteral("surveyPolygonTerrainCollision"));
    // Every listed name is a readable property with both forms.
    for (const QString &name : names) {
        // The temporary from toLatin1() lives to the end of the full expression, so the pointer is
        // valid during the read.
        QVERIFY2(palette.property(name.toLatin1().constData()).value<QColor>().isValid(), qPrintable(name));
        // The list form is the name plus "Colors": "text" is paired with "textColors", with one
        // entry for each of the four slots.
        QCOMPARE(palette.property((name + QStringLiteral("Colors")).toLatin1().constData()).toStringList().count(), 4);
    }
}

void OBKPaletteTest::disabledTextReadableOnItsPanels_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QByteArray>("panel");

    for (const auto &[theme, themeName] : {std::pair{OBKPalette::Light, "light"}, std::pair{OBKPalette::Dark, "dark"}}) {
        // The panels labels are laid on; the current mission item's editor hid its disabled
        // gimbal fields' labels.
        for (const char *panel : {"window", "windowShade", "missionItemEditor"}) {
            // Row names are built printf-style, such as "light window"; two themes by three panels
            // give six rows.
            QTest::addRow("%s %s", themeName, panel) << int(theme) << QByteArray(panel);
        }
    }
}

// A disabled label can still be read on the panel it lies on, and still reads as disabled.
void OBKPaletteTest::disabledTextReadableOnItsPanels()
{
    QFETCH(int, theme);
    QFETCH(QByteArray, panel);

    OBKPalette::setGlobalTheme(static_cast<OBKPalette::Theme>(theme));
    // A new palette starts enabled, so only the second needs its group set. Both follow the same
    // theme, which lets one test hold both text colours side by side.
    OBKPalette enabled;
    OBKPalette disabled;
    disabled.setColorGroupEnabled(false);
    const QColor background = enabled.property(panel.constData()).value<QColor>();
    const double onPanel = OBKTest::contrastRatio(disabled.text(), background);
    // The two limits pull against each other: moving disabled text away from the panel brings it
    // closer to enabled text. A changed colour has to keep at least 3.0 against the panel and 1.5
    // against enabled text.
    QVERIFY2(onPanel >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(disabled.text().name(), background.name()).arg(onPanel, 0, 'f', 2)));
    QVERIFY2(OBKTest::contrastRatio(disabled.text(), enabled.text()) >= 1.5, qPrintable(disabled.text().name()));
}

void OBKPaletteTest::themeSwitchNotifiesEachPaletteOnce()
{
    OBKPalette first;
    OBKPalette second;
    second.setColorGroupEnabled(false);
    QSignalSpy firstSpy(&first, &OBKPalette::paletteChanged);
    QSignalSpy secondSpy(&second, &OBKPalette::paletteChanged);

    // Dark is already set by init(), and setting the current theme again must stay silent.
    OBKPalette::setGlobalTheme(OBKPalette::Dark);
    QCOMPARE(firstSpy.count(), 0);

    // Written through one object, the theme still changes for all: both spies count one, and the
    // static getter agrees.
    first.setProperty("globalTheme", QVariant::fromValue(OBKPalette::Light));
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(secondSpy.count(), 1);
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Light);
    QCOMPARE(first.window().name(), QStringLiteral("#ffffff"));
    // Each palette keeps its own group across the switch: this one is disabled, so it gives the
    // disabled light text.
    QCOMPARE(second.text().name(), QStringLiteral("#767676"));

    OBKPalette::setGlobalTheme(OBKPalette::Light);
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(secondSpy.count(), 1);
}

void OBKPaletteTest::unknownThemeIsIgnored()
{
    OBKPalette palette;
    QSignalSpy spy(&palette, &OBKPalette::paletteChanged);
    // The value 7 is neither theme. The warning is required, and the theme, the signal count and
    // the colours must all stay as they were.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring unknown palette theme 7"));
    OBKPalette::setGlobalTheme(static_cast<OBKPalette::Theme>(7));
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Dark);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(palette.text().name(), QStringLiteral("#ffffff"));
}

void OBKPaletteTest::colorGroupWriteNotifiesOnlyThatPalette()
{
    OBKPalette first;
    OBKPalette second;
    QSignalSpy firstSpy(&first, &OBKPalette::paletteChanged);
    QSignalSpy secondSpy(&second, &OBKPalette::paletteChanged);

    // A new palette is already enabled, so this write changes nothing, yet it still announces
    // once. The theme setter differs: it is silent when the value stays the same.
    first.setColorGroupEnabled(true);
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(secondSpy.count(), 0);
}

void OBKPaletteTest::colorWriteChangesOneEntryAndNotifiesAll()
{
    OBKPalette::setGlobalTheme(OBKPalette::Light);
    OBKPalette disabled;
    disabled.setColorGroupEnabled(false);
    OBKPalette enabled;
    QSignalSpy enabledSpy(&enabled, &OBKPalette::paletteChanged);

    const QStringList before = enabled.textColors();
    // The slot written is chosen by the current theme and the writer's own group. Light and
    // disabled is index 1 in the list order, so indexes 0, 2 and 3 must keep their values.
    disabled.set_text(QColor(QStringLiteral("#123456")));
    // The other palette is told even though the colour it shows has not changed.
    QCOMPARE(enabledSpy.count(), 1);
    QCOMPARE(enabled.text().name(), QStringLiteral("#333333"));
    const QStringList after = enabled.textColors();
    QCOMPARE(after.at(1), QStringLiteral("#123456"));
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(2), before.at(2));
    QCOMPARE(after.at(3), before.at(3));

    // Created after the write and still sees the new colour, because the value sits in the shared
    // table and not in the palette that wrote it.
    OBKPalette another;
    another.setColorGroupEnabled(false);
    QCOMPARE(another.text().name(), QStringLiteral("#123456"));
    // The table lives for the run: put the default back for the other tests.
    disabled.set_text(QColor(QStringLiteral("#767676")));
}

void OBKPaletteTest::destroyedPaletteIsNotNotified()
{
    OBKPalette kept;
    QSignalSpy keptSpy(&kept, &OBKPalette::paletteChanged);
    {
        // Built and destroyed before the switch. A palette must drop out of the notified set when
        // it dies, or the switch below would reach a dead object.
        OBKPalette gone;
    }
    OBKPalette::setGlobalTheme(OBKPalette::Light);
    QCOMPARE(keptSpy.count(), 1);
}

void OBKPaletteTest::mapPalette()
{
    OBKMapPalette palette;
    QSignalSpy spy(&palette, &OBKMapPalette::paletteChanged);
    // Starts with dark text and a light outline. The outline's alpha, 0xC0, is 192 of 255, so the
    // map shows through a little; the flag swaps the two colours but keeps both alphas.
    QCOMPARE(palette.lightColors(), false);
    QCOMPARE(palette.text(), QColor(0, 0, 0, 255));
    QCOMPARE(palette.textOutline(), QColor(255, 255, 255, 0xC0));

    palette.setLightColors(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(palette.text(), QColor(255, 255, 255, 255));
    QCOMPARE(palette.textOutline(), QColor(0, 0, 0, 0xC0));

    // Setting the same value again is silent, unlike the group write of the other palette.
    palette.setLightColors(true);
    QCOMPARE(spy.count(), 1);
}

void OBKPaletteTest::qmlModule()
{
    // Both types were registered when the application object was created.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Everything hangs on bindings: controlEnabled feeds the palette's group, and textColor
    // follows palette.text, so it is evaluated again only if the palette announces its changes.
    component.setData(R"(
        import QtQuick
        import OBK
        Item {
            property bool controlEnabled: false
            property var palette: OBKPalette { colorGroupEnabled: controlEnabled }
            property color textColor: palette.text
            property var mapPalette: OBKMapPalette { lightColors: true }
            property color mapText: mapPalette.text
            function goIndoors() { palette.globalTheme = OBKPalette.Dark }
        })",
                      QUrl());
    // The caller owns what create() returns, and it is null on failure, when errorString() tells
    // why. Declared after the engine, the item is destroyed before it.
    std::unique_ptr<QObject> item(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));

    // One text colour is followed through three states: light disabled #767676, light enabled
    // #333333, then dark enabled #ffffff once the script has written the theme.
    OBKPalette::setGlobalTheme(OBKPalette::Light);
    QCOMPARE(item->property("textColor").value<QColor>().name(), QStringLiteral("#767676"));
    item->setProperty("controlEnabled", true);
    QCOMPARE(item->property("textColor").value<QColor>().name(), QStringLiteral("#333333"));
    QMetaObject::invokeMethod(item.get(), "goIndoors");
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Dark);
    QCOMPARE(item->property("textColor").value<QColor>().name(), QStringLiteral("#ffffff"));
    QCOMPARE(item->property("mapText").value<QColor>(), QColor(Qt::white));
}

OBK_REGISTER_TEST(OBKPaletteTest);
#include "OBKPaletteTest.moc"
