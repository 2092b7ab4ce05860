/*
 * Shows small QML snippets in a window, one at a time, and fails a snippet on any warning printed
 * while it loads, is exposed and runs its animations. The snippets are data rows, so a further
 * control takes a further row and no new test code, and each row gets its own fixture and window.
 * A second data-driven test looks inside the scrolling label and checks when its text moves. The
 * fixture's static set-up runs once, before the first snippet is shown.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

// Every control of the library builds and lays out in a shown window without a
// single QML warning (a broken binding, anchor or alias only ever warns).
class ControlsLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QTest pairs the two slots by name: the _data slot fills the table first, then the slot
    // without the suffix runs once per row. Rename them together, or the test is left without its
    // rows and QFETCH finds nothing to read.
    void loadsWithoutWarnings_data();
    void loadsWithoutWarnings();
    void marqueeScrollsOnlyWhenTooWide_data();
    void marqueeScrollsOnlyWhenTooWide();
};

void ControlsLoadTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

// A row's tag picks it out on the command line, as in loadsWithoutWarnings:OBKLabel, and variants
// get a suffix to keep the tags apart. The root of a snippet must end up with a width or an
// implicit width above zero, so a root that may have neither is given a width or wrapped in an
// Item that has one.
void ControlsLoadTest::loadsWithoutWarnings_data()
{
    // Name and type must match the QFETCH in the test, which stops the run on a mismatch.
    QTest::addColumn<QByteArray>("qml");

    // A bare snippet without import or width: the common imports have to come from the fixture, as
    // they do for ButtonGroup and ListModel further down, and the width check rests on the label's
    // implicit width.
    QTest::newRow("OBKLabel") << QByteArray("OBKLabel { text: \"Altitude\" }");
    // The fact controls, each on its own empty fact.
    for (const char *type : {"AltitudeFactTextField", "FactBitMaskCheckBoxSlider", "FactCheckBox",
                             "FactCheckBoxSlider", "FactComboBox", "FactLabel", "FactTextField", "FactTextFieldSlider2", "FactValueSlider", "LabelledFactBrowse", "LabelledFactComboBox", "LabelledFactLabel",
                             "LabelledFactIncrementer", "LabelledFactTextField"}) {
        // For FactLabel this gives the import statement, a line break and then "FactLabel { }".
        // The break ends the import; without it or a semicolon the QML would not parse.
        QTest::newRow(type) << QByteArray("import Orbisk.FactControls\n").append(type).append(" { }");
    }
    // Without bits or facts these two hold nothing: they are given a width of their own.
    QTest::newRow("FactBitmask") << QByteArray("import Orbisk.FactControls\nFactBitmask { width: 200 }");
    QTest::newRow("FactTextFieldGrid") << QByteArray("import Orbisk.FactControls\nFactTextFieldGrid { width: 200 }");
    // The map is a bare QtObject that carries only isSatelliteMap. Should the label come to read
    // another map property, it would get undefined here, and this row needs that property added.
    QTest::newRow("OBKMapLabel") << QByteArray("OBKMapLabel { text: \"Home\"; map: QtObject { property bool isSatelliteMap: true } }");
    QTest::newRow("OBKMarqueeLabel") << QByteArray("OBKMarqueeLabel { text: \"A long status message\"; maxWidth: 40 }");
    // A QML Image that cannot open its source prints a warning, so a row with a picture also
    // depends on that path being present in the test's resources.
    QTest::newRow("OBKColoredImage") << QByteArray("OBKColoredImage { width: 24; height: 24; source: \"/res/ArrowRight.svg\" }");
    QTest::newRow("OBKButton") << QByteArray("OBKButton { text: \"Arm\"; iconSource: \"/res/ArrowRight.svg\"; primary: true }");
    QTest::newRow("OBKColumnButton") << QByteArray("OBKColumnButton { text: \"Plan\"; iconSource: \"/res/ArrowRight.svg\" }");
    // The group is created inside the snippet, so the control is bound to a real ButtonGroup and
    // not to null.
    QTest::newRow("OBKRoundButton") << QByteArray("OBKRoundButton { buttonImage: \"/res/ArrowRight.svg\"; rotateImage: true; buttonGroup: ButtonGroup {} }");
    QTest::newRow("OBKDelayButton") << QByteArray("OBKDelayButton { text: \"Launch\" }");
    QTest::newRow("OBKCheckBox") << QByteArray("OBKCheckBox { text: \"Enable\"; checked: true; buttonGroup: ButtonGroup {} }");
    QTest::newRow("OBKCheckBoxSlider") << QByteArray("OBKCheckBoxSlider { text: \"Enable\"; checked: true }");
    QTest::newRow("OBKRadioButton") << QByteArray("OBKRadioButton { text: \"Metric\"; checked: true }");
    QTest::newRow("SliderSwitch") << QByteArray("SliderSwitch { confirmText: \"Slide to arm\" }");
    QTest::newRow("SectionHeader") << QByteArray("SectionHeader { width: 200; text: \"Camera\"; checked: false }");
    QTest::newRow("ExclusiveGroupItem") << QByteArray("ExclusiveGroupItem { width: 10; buttonGroup: ButtonGroup {} }");
    QTest::newRow("LabelledButton") << QByteArray("LabelledButton { label: \"Reset\"; buttonText: \"Go\" }");
    QTest::newRow("LabelledLabel") << QByteArray("LabelledLabel { label: \"Speed\"; labelText: \"4 m/s\" }");
    QTest::newRow("ClickableColor") << QByteArray("ClickableColor { color: \"red\" }");
    QTest::newRow("FileButton") << QByteArray("FileButton { text: \"mission.plan\"; highlight: true }");
    QTest::newRow("FixStatusDot") << QByteArray("FixStatusDot { height: 10; statusColor: \"green\" }");
    QTest::newRow("OBKComboBox") << QByteArray("OBKComboBox { model: [\"Metric\", \"Imperial\"]; sizeToContents: true }");
    // The model's only role is called name, so the text has to be found through textRole. The
    // plain string list of the row above has no roles at all.
    QTest::newRow("OBKComboBox with text role") << QByteArray("OBKComboBox { textRole: \"name\"; model: ListModel { ListElement { name: \"Low\" } } }");
    // Each option leaves out a key that the other has: the first has no visible, the second no
    // checked. The control therefore has to cope with undefined for both.
    QTest::newRow("OBKOptionsComboBox") << QByteArray("OBKOptionsComboBox { model: [{ text: \"Grid\", checked: true }, { text: \"Hidden\", visible: false }] }");
    QTest::newRow("LabelledComboBox") << QByteArray("LabelledComboBox { label: \"Units\"; model: [\"Metric\", \"Imperial\"] }");
    QTest::newRow("OBKTextField") << QByteArray("OBKTextField { text: \"12\"; showUnits: true; unitsLabel: \"m\"; extraUnitsLabel: \"AMSL\"; showHelp: true; focus: true }");
    QTest::newRow("OBKSlider") << QByteArray("OBKSlider { to: 1; displayValue: true; showBoundaryValues: true }");
    QTest::newRow("OBKSlider vertical") << QByteArray("OBKSlider { orientation: Qt.Vertical }");
    QTest::newRow("ValueSlider") << QByteArray("ValueSlider { width: 300; label: \"Gain\"; unitsString: \"%\"; majorTickStepSize: 10; decimalPlaces: 0 }");
    // Reading a property of null raises a TypeError, which QML prints as a warning. This row
    // therefore holds only as long as the slider's bindings check the fact before they read
    // through it.
    QTest::newRow("FactSlider without fact") << QByteArray("FactSlider { width: 300; fact: null; majorTickStepSize: 10 }");
    QTest::newRow("SelectableControl without fact") << QByteArray("SelectableControl { width: 10; height: 10 }");
    QTest::newRow("FactComboBox without fact") << QByteArray("import Orbisk.FactControls\nFactComboBox {}");
    QTest::newRow("OBKFlickable") << QByteArray("OBKFlickable { width: 100; height: 100; contentHeight: 300; Rectangle { width: 100; height: 300 } }");
    // A numeric model has no roles of its own; the view supplies index to the delegate.
    QTest::newRow("OBKListView") << QByteArray("OBKListView { width: 100; height: 50; model: 20; delegate: OBKLabel { text: index } }");
    QTest::newRow("SettingsGroupLayout") << QByteArray("SettingsGroupLayout { heading: \"Links\"; headingDescription: \"Serial and network\"; OBKLabel { text: \"A\" } OBKLabel { text: \"B\" } }");
    QTest::newRow("ConfigSection") << QByteArray("ConfigSection { heading: \"Radio\"; iconSource: \"/res/ArrowRight.svg\"; OBKLabel { text: \"A\" } }");
    QTest::newRow("OBKGroupBox") << QByteArray("OBKGroupBox { title: \"Camera\"; OBKLabel { text: \"A\" } }");
    QTest::newRow("MvPanelPage") << QByteArray("MvPanelPage { width: 100; height: 100; OBKLabel { text: \"A\" } }");
    // One tab has only text and the other only an icon, so both ways to fill a button are laid out
    // side by side.
    QTest::newRow("OBKTabBar") << QByteArray("OBKTabBar { OBKTabButton { text: \"Fly\" } OBKTabButton { icon.source: \"/res/ArrowRight.svg\" } }");
    QTest::newRow("OBKToolBarButton logo") << QByteArray("OBKToolBarButton { logo: true; icon.source: \"/res/OBKLogoWhite.svg\" }");
    QTest::newRow("OBKToolBarButton") << QByteArray("OBKToolBarButton { text: \"Plan\"; icon.source: \"/qmlimages/Plan.svg\"; checked: true }");
    QTest::newRow("SubMenuButton") << QByteArray("SubMenuButton { text: \"Sensors\"; imageResource: \"/res/ArrowRight.svg\"; setupComplete: false; buttonGroup: ButtonGroup {} }");
    QTest::newRow("SettingsButton") << QByteArray("SettingsButton { text: \"General\"; icon.source: \"/res/ArrowRight.svg\"; expandable: true; expanded: true }");
    QTest::newRow("ConfigButton") << QByteArray("ConfigButton { text: \"Radio\"; icon.source: \"/res/ArrowRight.svg\"; setupComplete: false }");
    // The area is not the root because fillItem needs another item to cover: here parent, the Item
    // of 20 by 20 around it.
    QTest::newRow("OBKMouseArea") << QByteArray("Item { width: 20; height: 20; OBKMouseArea { fillItem: parent; debugMobile: true } }");
    QTest::newRow("DeadMouseArea") << QByteArray("DeadMouseArea { width: 20; height: 20 }");
    QTest::newRow("OBKMovableItem") << QByteArray("OBKMovableItem { width: 100; height: 100 }");
    QTest::newRow("OBKToolInsets") << QByteArray("Item { width: 1; OBKToolInsets { leftEdgeTopInset: 10 } }");
    // The width of 1 is there for the closing width check of the test.
    QTest::newRow("OBKDynamicObjectManager") << QByteArray("OBKDynamicObjectManager { width: 1 }");
    QTest::newRow("TimedProgressTracker") << QByteArray("TimedProgressTracker { width: 1; timeoutSeconds: 2; Component.onCompleted: start() }");
    QTest::newRow("OBKSwipeView") << QByteArray("OBKSwipeView { width: 100; height: 50; Item {} Item {} }");
    QTest::newRow("OBKPageIndicator") << QByteArray("OBKPageIndicator { count: 3 }");
    // The pattern for whatever has to be opened: an Item of width 1 is the root and meets the
    // width check, and the popup is declared inside it. Qt.callLater puts open() off until control
    // is back in the event loop, so it runs after the tree is complete and not in the middle of
    // its construction.
    QTest::newRow("OBKMenu") << QByteArray("Item { width: 1; OBKMenu { OBKMenuItem { text: \"Delete\" } OBKMenuSeparator {} OBKMenuItem { text: \"Hidden\"; visible: false } Component.onCompleted: Qt.callLater(() => open()) } }");
    QTest::newRow("OBKFileDialog") << QByteArray("OBKFileDialog { width: 1; title: \"Load\"; nameFilters: [\"Plan (*.plan)\"] }");
    QTest::newRow("KMLOrSHPFileDialog") << QByteArray("KMLOrSHPFileDialog { width: 1 }");
    QTest::newRow("DropButton") << QByteArray("DropButton { buttonImage: \"/res/ArrowRight.svg\"; checked: true; dropDownComponent: Component { OBKLabel { text: \"Layers\" } } }");
    QTest::newRow("DropPanel") << QByteArray("Item { width: 1; DropPanel { sourceComponent: Component { OBKLabel { text: \"Options\" } } Component.onCompleted: Qt.callLater(() => open()) } }");
    QTest::newRow("PinnableStatusPanel") << QByteArray("Item { width: 10; height: 10; PinnableStatusPanel { title: \"Battery\"; OBKLabel { text: \"12.4 V\" } Component.onCompleted: Qt.callLater(() => openAbove(parent)) } }");
    QTest::newRow("OBKPopupDialog") << QByteArray("Item { width: 1; OBKPopupDialog { title: \"Save\"; buttons: Dialog.Save | Dialog.Cancel; OBKLabel { text: \"Body\" } Component.onCompleted: Qt.callLater(() => open()) } }");
    QTest::newRow("RCChannelMonitor") << QByteArray("RCChannelMonitor { width: 300; twoColumn: true }");
    // A negative value, a dead band and a reversed axis come together here; the next row leaves
    // all of them, and mapped, at their defaults.
    QTest::newRow("AxisMonitor") << QByteArray("AxisMonitor { width: 200; axisValue: -16384; deadbandValue: 2000; mapped: true; reversed: true }");
    QTest::newRow("AxisMonitor unmapped") << QByteArray("AxisMonitor { width: 200; narrowIndicator: true }");
    QTest::newRow("VehicleRotationCal") << QByteArray("VehicleRotationCal { width: 100; height: 100; calState: VehicleRotationCal.CalState.InProgress }");
    QTest::newRow("APMSubMotorDisplay without picture") << QByteArray("APMSubMotorDisplay { width: 100; height: 100; frameType: 3 }");
    QTest::newRow("SetupPage") << QByteArray("SetupPage { width: 300; height: 200; pageDescription: \"Radio set-up\"; showAdvanced: true; pageComponent: Component { OBKLabel { text: \"Content\" } } }");
    QTest::newRow("AutotuneUI") << QByteArray("AutotuneUI { width: 200 }");
    // The smallest useful axis list: one axis with one curve of constant value and an empty params
    // list, so the page must also lay out with nothing to tune.
    QTest::newRow("PIDTuning") << QByteArray("PIDTuning { width: 600; height: 400; availableWidth: 600; availableHeight: 400; axis: [{ name: \"Roll\", plotTitle: \"Roll rate\", plot: [{ name: \"Response\", value: 1 }], params: [] }] }");
    // The callback takes the chosen frame and does nothing. It is there so that the property holds
    // a callable function.
    QTest::newRow("AltFrameDialog") << QByteArray("Item { width: 1; AltFrameDialog { updateAltFrameFn: (frame) => {}; Component.onCompleted: Qt.callLater(() => open()) } }");
    QTest::newRow("MissionCommandDialog") << QByteArray("Item { width: 1; MissionCommandDialog { Component.onCompleted: Qt.callLater(() => open()) } }");
    QTest::newRow("AppUpdateDialog") << QByteArray("Item { width: 1; AppUpdateDialog { Component.onCompleted: Qt.callLater(() => open()) } }");
    // The fly-view widgets, without a vehicle.
    QTest::newRow("ToolStrip") << QByteArray("Item { width: 300; height: 300; ToolStrip { model: ToolStripActionList { model: [ToolStripAction { text: \"Takeoff\"; iconSource: \"/res/ArrowRight.svg\" }, ToolStripAction { text: \"Layers\"; fullColorIcon: true; iconSource: \"/res/ArrowRight.svg\"; dropPanelComponent: Component { OBKLabel { text: \"Panel\" } } }, ToolStripAction { text: \"Bi\"; biColorIcon: true; iconSource: \"/res/ArrowRight.svg\"; alternateIconSource: \"/res/ArrowRight.svg\" }] } Component.onCompleted: simulateClick(1) } }");
    QTest::newRow("IndicatorButton") << QByteArray("IndicatorButton { text: \"GPS\" }");
    // With expanded set from the start, the page has both components to place at once, not just
    // the content.
    QTest::newRow("ToolIndicatorPage") << QByteArray("ToolIndicatorPage { expanded: true; waitForParameters: true; contentComponent: Component { OBKLabel { text: \"Content\" } } expandedComponent: Component { OBKLabel { text: \"More\" } } }");
    // The value 0.9 lies above both thresholds, 0.5 and 0.8, so the bar is shown in its topmost
    // range.
    QTest::newRow("VerticalStatusBar") << QByteArray("VerticalStatusBar { value: 0.9; threshold1: 0.5; threshold2: 0.8; label: \"Vibe\" }");
    QTest::newRow("ConnectionStatusRow") << QByteArray("ConnectionStatusRow { width: 300; statusColor: \"green\"; statusText: \"Connected\"; buttonText: \"Stop\" }");
    QTest::newRow("VehicleSummaryRow") << QByteArray("VehicleSummaryRow { width: 300 }");
    QTest::newRow("AppUpdateBanner") << QByteArray("AppUpdateBanner { width: 300 }");
    QTest::newRow("FlightModeMenu") << QByteArray("FlightModeMenu { }");
    QTest::newRow("HeightIndicator") << QByteArray("HeightIndicator { map: QtObject { property bool isSatelliteMap: true } }");
    QTest::newRow("OfflineMapButton") << QByteArray("OfflineMapButton { width: 300; text: \"Home\"; size: \"2 MB\"; tiles: 20; complete: true }");
    QTest::newRow("AltFrameCombo") << QByteArray("AltFrameCombo { altitudeFrame: 1; vehicle: null }");
    // No width is given, so this row also requires an implicit width above zero without a cell.
    // The label in the next row gets a width of 10 instead.
    QTest::newRow("InstrumentValueValue without cell") << QByteArray("InstrumentValueValue { }");
    QTest::newRow("InstrumentValueLabel without cell") << QByteArray("InstrumentValueLabel { width: 10 }");
    QTest::newRow("JoystickThumbPad") << QByteArray("JoystickThumbPad { width: 100; height: 100; yAxisPositiveRangeOnly: true }");
    QTest::newRow("PreFlightCheckGroup") << QByteArray("PreFlightCheckGroup { width: 400; name: \"Sensors\"; PreFlightCheckButton { name: \"GPS\"; manualText: \"Check\" } }");
    QTest::newRow("EditPositionDialog") << QByteArray("Item { width: 1; EditPositionDialog { Component.onCompleted: Qt.callLater(() => open()) } }");
    QTest::newRow("InstrumentValueEditDialog without cell") << QByteArray("Item { width: 1; InstrumentValueEditDialog { Component.onCompleted: Qt.callLater(() => open()) } }");
    // The PX4 indicator pages on their page frame, without a vehicle.
    for (const char *type : {"PX4BatteryIndicator", "PX4FlightModeIndicator", "PX4MainStatusIndicator"}) {
        // These types live in a module of their own, hence an import that differs from the one of
        // the fact controls.
        QTest::newRow(type) << QByteArray("import Orbisk.FirmwarePlugin.PX4\n").append(type).append(" { }");
    }
    QTest::newRow("OBKSimpleMessageDialog") << QByteArray("Item { width: 1; OBKSimpleMessageDialog { title: \"Note\"; text: \"Done\"; Component.onCompleted: Qt.callLater(() => open()) } }");
}

void ControlsLoadTest::loadsWithoutWarnings()
{
    QFETCH(QByteArray, qml);

    // Set before the fixture exists, so that messages printed while the QML is compiled and its
    // bindings first run count too. The pattern matches any text. A hit marks the test as failed
    // but does not leave the function, so the steps below still run and may report more.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QuickControlFixture fixture;
    QQuickItem *item = fixture.show(qml);
    // Returns at once on null, so the lines below can use the item.
    QVERIFY(item);
    // Spins the event loop until the window is on screen; the scene is rendered only once the
    // window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    // Moves the animations on by hand, so that bindings which change during a transition get
    // evaluated and can warn as well.
    fixture.clock().step(100);
    // Some controls size themselves through implicitWidth, others only have the width they are
    // given, so either one will do. For a popup inside an Item of width 1 the warnings are what
    // decides.
    QVERIFY(item->implicitWidth() > 0 || item->width() > 0);
}

void ControlsLoadTest::marqueeScrollsOnlyWhenTooWide_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("scrolls");

    // The limits lie far to either side of the text's width, so the outcome does not hang on the
    // font of the machine.
    QTest::newRow("fits") << 2000 << false;
    QTest::newRow("too wide") << 20 << true;
}

void ControlsLoadTest::marqueeScrollsOnlyWhenTooWide()
{
    QFETCH(int, maxWidth);
    QFETCH(bool, scrolls);

    QuickControlFixture fixture;
    // Builds the snippet around the number: for the second row it ends in "maxWidth: 20 }".
    QQuickItem *label = fixture.show("OBKMarqueeLabel { text: \"Battery low, return to launch\"; maxWidth: " + QByteArray::number(maxWidth) + " }");
    QVERIFY(label);
    // The two texts are found by position, so a visual child declared ahead of them in the label
    // would shift the indexes and break this test.
    QQuickItem *first = label->childItems().at(0);
    QQuickItem *second = label->childItems().at(1);
    // The second text is needed only to follow the first one round, so it must be hidden when
    // everything fits.
    QCOMPARE(second->isVisible(), scrolls);
    // The restart waits 100 ms on a plain timer; the runs then move on the animation clock.
    if (scrolls) {
        // The comma expression steps the clock by 20 and then tests x, on every poll. The polling
        // itself runs the event loop, which the plain timer needs in order to fire; stepping the
        // clock alone would never start the run. The inner parentheses keep the macro from taking
        // the comma as an argument separator.
        QTRY_VERIFY_WITH_TIMEOUT((fixture.clock().step(20), first->x() < 0), 10000);
    } else {
        fixture.clock().step(1000);
        QCOMPARE(first->x(), 0.0);
    }
}

// The class with Q_OBJECT is defined in this .cc, so its moc output has to be included below,
// after the definition.
OBK_REGISTER_TEST(ControlsLoadTest);
#include "ControlsLoadTest.moc"
