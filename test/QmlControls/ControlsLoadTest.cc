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
    void loadsWithoutWarnings_data();
    void loadsWithoutWarnings();
    void marqueeScrollsOnlyWhenTooWide_data();
    void marqueeScrollsOnlyWhenTooWide();
};

void ControlsLoadTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void ControlsLoadTest::loadsWithoutWarnings_data()
{
    QTest::addColumn<QByteArray>("qml");

    QTest::newRow("OBKLabel") << QByteArray("OBKLabel { text: \"Altitude\" }");
    QTest::newRow("OBKMapLabel") << QByteArray("OBKMapLabel { text: \"Home\"; map: QtObject { property bool isSatelliteMap: true } }");
    QTest::newRow("OBKMarqueeLabel") << QByteArray("OBKMarqueeLabel { text: \"A long status message\"; maxWidth: 40 }");
    QTest::newRow("OBKColoredImage") << QByteArray("OBKColoredImage { width: 24; height: 24; source: \"/res/ArrowRight.svg\" }");
    QTest::newRow("OBKButton") << QByteArray("OBKButton { text: \"Arm\"; iconSource: \"/res/ArrowRight.svg\"; primary: true }");
    QTest::newRow("OBKColumnButton") << QByteArray("OBKColumnButton { text: \"Plan\"; iconSource: \"/res/ArrowRight.svg\" }");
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
    QTest::newRow("OBKComboBox with text role") << QByteArray("OBKComboBox { textRole: \"name\"; model: ListModel { ListElement { name: \"Low\" } } }");
    QTest::newRow("OBKOptionsComboBox") << QByteArray("OBKOptionsComboBox { model: [{ text: \"Grid\", checked: true }, { text: \"Hidden\", visible: false }] }");
    QTest::newRow("LabelledComboBox") << QByteArray("LabelledComboBox { label: \"Units\"; model: [\"Metric\", \"Imperial\"] }");
    QTest::newRow("OBKTextField") << QByteArray("OBKTextField { text: \"12\"; showUnits: true; unitsLabel: \"m\"; extraUnitsLabel: \"AMSL\"; showHelp: true; focus: true }");
    QTest::newRow("OBKSlider") << QByteArray("OBKSlider { to: 1; displayValue: true; showBoundaryValues: true }");
    QTest::newRow("OBKSlider vertical") << QByteArray("OBKSlider { orientation: Qt.Vertical }");
    QTest::newRow("ValueSlider") << QByteArray("ValueSlider { width: 300; label: \"Gain\"; unitsString: \"%\"; majorTickStepSize: 10; decimalPlaces: 0 }");
    QTest::newRow("FactSlider without fact") << QByteArray("FactSlider { width: 300; fact: null; majorTickStepSize: 10 }");
}

void ControlsLoadTest::loadsWithoutWarnings()
{
    QFETCH(QByteArray, qml);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QuickControlFixture fixture;
    QQuickItem *item = fixture.show(qml);
    QVERIFY(item);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    fixture.clock().step(100);
    QVERIFY(item->implicitWidth() > 0 || item->width() > 0);
}

void ControlsLoadTest::marqueeScrollsOnlyWhenTooWide_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("fits") << 2000 << false;
    QTest::newRow("too wide") << 20 << true;
}

void ControlsLoadTest::marqueeScrollsOnlyWhenTooWide()
{
    QFETCH(int, maxWidth);
    QFETCH(bool, scrolls);

    QuickControlFixture fixture;
    QQuickItem *label = fixture.show("OBKMarqueeLabel { text: \"Battery low, return to launch\"; maxWidth: " + QByteArray::number(maxWidth) + " }");
    QVERIFY(label);
    QQuickItem *first = label->childItems().at(0);
    QQuickItem *second = label->childItems().at(1);
    QCOMPARE(second->isVisible(), scrolls);
    // The restart waits 100 ms on a plain timer; the runs then move on the animation clock.
    if (scrolls) {
        QTRY_VERIFY_WITH_TIMEOUT((fixture.clock().step(20), first->x() < 0), 10000);
    } else {
        fixture.clock().step(1000);
        QCOMPARE(first->x(), 0.0);
    }
}

OBK_REGISTER_TEST(ControlsLoadTest);
#include "ControlsLoadTest.moc"
