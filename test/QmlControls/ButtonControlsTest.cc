/*
 * Loads short QML snippets into a window through _fixture and checks the items' properties,
 * geometry, signals and, for the progress bar, rendered pixels. QtTest runs init() before and
 * cleanup() after each data row, so item pointers returned by show() are used only within one test
 * run. A slot ending in _data supplies the rows that the slot of the same name fetches. The hold
 * tests advance the fixture's clock between press and release instead of sleeping. Inner items are
 * mostly reached by child position, so the tests depend on the controls' internal structure as
 * well as their public properties.
 */
#include "QuickControlFixture.h"
#include "QmlControls/OBKPalette.h"
#include "common/OBKTestMain.h"

#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

// The labels, images, buttons, switches and progress bars of the control library, in a real
// Qt Quick window.
class ButtonControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void coloredImageSource_data();
    void coloredImageSource();
    void buttonContent_data();
    void buttonContent();
    void disabledButtonLooks();
    void darkThemeDrawsNoBorder();
    void checkBoxWithoutTextIsIndicatorWide();
    void delayButtonHold_data();
    void delayButtonHold();
    void sliderSwitchSpaceBar_data();
    void sliderSwitchSpaceBar();
    void sliderSwitchDrag_data();
    void sliderSwitchDrag();
    void progressBarAtZeroIsAnEmptyTrack_data();
    void progressBarAtZeroIsAnEmptyTrack();

private:
    // Set only between init() and cleanup(); outside a running test it is null.
    std::unique_ptr<QuickControlFixture> _fixture;
};

void ButtonControlsTest::initTestCase()
{
    // The class qualifier is required: a bare initTestCase() here would name this slot and recurse
    // without end.
    QuickControlFixture::initTestCase();
}

void ButtonControlsTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
}

void ButtonControlsTest::cleanup()
{
    // Runs even when a QVERIFY has returned early from the test, so a failed row does not hand its
    // window to the next one.
    _fixture.reset();
}

void ButtonControlsTest::coloredImageSource_data()
{
    // The expected URL drops the qrc: scheme and the leading slash, and writes the colour in hex
    // without '#'. Alpha comes first and appears only when the colour is not opaque: "#80ff0000"
    // ends as 80ff0000, while white ends as ffffff.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("expected");

    QTest::newRow("resource url") << "qrc:/res/ArrowRight.svg" << "white" << "image://coloredsvg/res/ArrowRight.svg?color=ffffff";
    QTest::newRow("absolute path") << "/qmlimages/Hamburger.svg" << "#80ff0000" << "image://coloredsvg/qmlimages/Hamburger.svg?color=80ff0000";
    QTest::newRow("relative path") << "res/chevron-up.svg" << "red" << "image://coloredsvg/res/chevron-up.svg?color=ff0000";
    QTest::newRow("no source") << "" << "red" << "";
}

void ButtonControlsTest::coloredImageSource()
{
    QFETCH(QString, source);
    QFETCH(QString, color);
    QFETCH(QString, expected);

    QQuickItem *image = _fixture->show("OBKColoredImage { width: 24; height: 24 }");
    QVERIFY(image);
    image->setProperty("source", QUrl(source));
    image->setProperty("color", QColor(color));
    // The inner image is taken as the first child, so placing another child ahead of it in the
    // control would make this read the wrong item.
    QCOMPARE(image->childItems().first()->property("source").toUrl(), QUrl(expected));
}

void ButtonControlsTest::buttonContent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");

    QTest::newRow("icon and text") << "Arm" << "/res/ArrowRight.svg";
    QTest::newRow("icon only") << "" << "/res/ArrowRight.svg";
    QTest::newRow("neither") << "" << "";
}

void ButtonControlsTest::buttonContent()
{
    QFETCH(QString, text);
    QFETCH(QString, icon);

    // The two extra properties copy the ScreenTools sizes onto the button, where C++ can read them
    // back for the comparison in the last branch.
    QQuickItem *button = _fixture->show("OBKButton { property real implicitButtonWidth: ScreenTools.implicitButtonWidth;"
                              " property real implicitButtonHeight: ScreenTools.implicitButtonHeight }");
    QVERIFY(button);
    button->setProperty("text", text);
    button->setProperty("iconSource", icon);
    // Layout may settle after the property changes, so this polls until the button has a real
    // width before any geometry is read.
    QTRY_VERIFY(button->isVisible() && button->width() > 0);

    // Walks the fixed tree contentItem, row, then image at 0 and label at 1. Reordering the row's
    // children in the control would swap the two visibility checks below.
    auto *content = button->property("contentItem").value<QQuickItem *>();
    QQuickItem *row = content->childItems().first();
    QQuickItem *image = row->childItems().at(0);
    QQuickItem *label = row->childItems().at(1);
    QCOMPARE(image->isVisible(), !icon.isEmpty());
    QCOMPARE(label->isVisible(), !text.isEmpty());
    if (!icon.isEmpty() && !text.isEmpty()) {
        // Each x is relative to its own parent, so both are mapped to the button first. The
        // image's right edge may touch the label's left edge but not pass it.
        QTRY_VERIFY(image->mapToItem(button, QPointF()).x() + image->width() <= label->mapToItem(button, QPointF()).x());
    } else if (!icon.isEmpty()) {
        // An icon alone must sit in the middle of the content area, give or take one pixel for
        // rounding. With a left padding of 10 and a content width of 40, its centre may lie from
        // 29 to 31.
        QTRY_VERIFY(qAbs(image->mapToItem(button, QPointF(image->width() / 2, 0)).x()
                         - (button->property("leftPadding").toReal() + content->width() / 2)) <= 1);
    } else {
        QCOMPARE(button->implicitWidth(), button->property("implicitButtonWidth").toReal());
        QCOMPARE(button->implicitHeight(), button->property("implicitButtonHeight").toReal());
    }
}

void ButtonControlsTest::disabledButtonLooks()
{
    // The label colour expected below is compared as a fixed value, so the theme is chosen before
    // the button is created.
    OBKPalette::setGlobalTheme(OBKPalette::Light);
    QQuickItem *button = _fixture->show("OBKButton { text: \"Arm\"; checkable: true; checked: true; enabled: false }");
    QVERIFY(button);
    QQuickItem *label = QuickControlFixture::findText(button->property("contentItem").value<QQuickItem *>(), QStringLiteral("Arm"));
    QVERIFY(label);
    QCOMPARE(label->property("color").value<QColor>(), QColor("#9d9d9d"));
    auto *background = button->property("background").value<QQuickItem *>();
    // The button is checked as well as disabled, so an opacity of zero shows that being disabled
    // overrides the checked look. The overlay is the background's first child.
    QCOMPARE(background->childItems().first()->opacity(), 0.0);

    // Enabled and checked, the overlay shows.
    button->setProperty("enabled", true);
    QCOMPARE(background->childItems().first()->opacity(), 1.0);
}

void ButtonControlsTest::darkThemeDrawsNoBorder()
{
    QQuickItem *button = _fixture->show("OBKButton { text: \"Arm\" }");
    QVERIFY(button);
    auto *background = button->property("background").value<QQuickItem *>();
    // border is a grouped property, so its width is read from the object it returns rather than
    // from the background itself.
    QCOMPARE(background->property("border").value<QObject *>()->property("width").toReal(), 1.0);
    // The theme changes while the button is already on screen. The border width must follow
    // through its binding, and at once, because the next line compares without waiting.
    OBKPalette::setGlobalTheme(OBKPalette::Dark);
    QCOMPARE(background->property("border").value<QObject *>()->property("width").toReal(), 0.0);
}

void ButtonControlsTest::checkBoxWithoutTextIsIndicatorWide()
{
    QQuickItem *box = _fixture->show("OBKCheckBox { property real indicatorSize: ScreenTools.implicitCheckBoxHeight }");
    QVERIFY(box);
    // With no text, the gap and the right padding must both collapse to zero; either one left over
    // would make the implicit width exceed the indicator.
    QCOMPARE(box->property("spacing").toReal(), 0.0);
    QCOMPARE(box->property("rightPadding").toReal(), 0.0);
    QCOMPARE(box->implicitWidth(), box->property("indicatorSize").toReal());

    box->setProperty("text", QStringLiteral("Enable"));
    QVERIFY(box->implicitWidth() > box->property("indicatorSize").toReal());
}

void ButtonControlsTest::delayButtonHold_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("activated");

    // The two holds lie on either side of the 500 ms delay that the test asserts before pressing.
    QTest::newRow("released at 300 ms") << 300 << false;
    QTest::newRow("held for the delay") << 520 << true;
}

void ButtonControlsTest::delayButtonHold()
{
    QFETCH(int, holdMs);
    QFETCH(bool, activated);

    QQuickItem *button = _fixture->show("OBKDelayButton { x: 10; y: 10; text: \"Launch\" }");
    QVERIFY(button);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    // The rows and the progress formula below assume this value; a changed default fails here,
    // before it can give misleading results further down.
    QCOMPARE(button->property("delay").toInt(), 500);
    QSignalSpy activatedSpy(button, SIGNAL(activated()));
    QQuickItem *help = QuickControlFixture::findText(button->property("background").value<QQuickItem *>(), QStringLiteral("Hold to Confirm"));
    QVERIFY(help);

    const QPoint centre = QuickControlFixture::centreOf(button);
    QTest::mousePress(_fixture->view(), Qt::LeftButton, {}, centre);
    _fixture->clock().step(holdMs);
    // Checked before the release, while the button is still held. A hold of 300 ms must reach at
    // least 0.6 - 0.05 = 0.55; 520 ms gives 1.04, which is capped at 1.0, so 0.95 is enough.
    QVERIFY(button->property("progress").toReal() >= qMin(1.0, holdMs / 500.0) - 0.05);
    QTest::mouseRelease(_fixture->view(), Qt::LeftButton, {}, centre);

    QCOMPARE(activatedSpy.count(), activated ? 1 : 0);
    // The hint stays up after a hold that was too short, and is hidden once the hold has activated
    // the button.
    QCOMPARE(help->isVisible(), !activated);
}

void ButtonControlsTest::sliderSwitchSpaceBar_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("accepted");

    QTest::newRow("released after 1 s") << 1000 << 0;
    QTest::newRow("held for the whole run") << 1600 << 1;
}

void ButtonControlsTest::sliderSwitchSpaceBar()
{
    QFETCH(int, holdMs);
    QFETCH(int, accepted);

    QQuickItem *slider = _fixture->show("SliderSwitch { x: 10; y: 10; confirmText: \"Slide to arm\"; focus: true }");
    QVERIFY(slider);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    // Key events go to the window's active focus item, so the test waits for the slider to hold
    // focus before it presses the key.
    slider->forceActiveFocus();
    QTRY_VERIFY(slider->hasActiveFocus());
    QSignalSpy acceptSpy(slider, SIGNAL(accept()));
    QQuickItem *knob = slider->findChild<QQuickItem *>(QStringLiteral("knob"));
    QVERIFY(knob);
    QCOMPARE(knob->x(), 4.0);

    QTest::keyPress(_fixture->view(), Qt::Key_Space);
    // The hold is split to catch the knob moving part-way. The second step takes the remainder, so
    // an odd holdMs still adds up: 1001 would be 500 and then 501.
    _fixture->clock().step(holdMs / 2);
    QVERIFY(knob->x() > 4.0);
    _fixture->clock().step(holdMs - holdMs / 2);
    QTest::keyRelease(_fixture->view(), Qt::Key_Space);

    QCOMPARE(acceptSpy.count(), accepted);
    // The knob returns to its rest position in both rows, whether or not the switch accepted.
    QCOMPARE(knob->x(), 4.0);
}

void ButtonControlsTest::sliderSwitchDrag_data()
{
    QTest::addColumn<qreal>("fraction"); // of the knob's travel
    QTest::addColumn<int>("accepted");

    // Drags a fifth beyond the end of the travel, so the knob has to be stopped by its limit
    // rather than by the pointer.
    QTest::newRow("to the stop") << 1.2 << 1;
    QTest::newRow("half-way") << 0.5 << 0;
}

void ButtonControlsTest::sliderSwitchDrag()
{
    QFETCH(qreal, fraction);
    QFETCH(int, accepted);

    QQuickItem *slider = _fixture->show("SliderSwitch { x: 10; y: 10; confirmText: \"Slide to arm\" }");
    QVERIFY(slider);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    QSignalSpy acceptSpy(slider, SIGNAL(accept()));
    QQuickItem *knob = slider->findChild<QQuickItem *>(QStringLiteral("knob"));
    QVERIFY(knob);

    // The knob keeps 4 pixels clear at each end, hence 8. A slider 200 wide with a knob of 40
    // gives a travel of 152, from x = 4 to x = 156.
    const qreal travel = slider->width() - knob->width() - 8;
    QPoint at = QuickControlFixture::centreOf(knob);
    QTest::mousePress(_fixture->view(), Qt::LeftButton, {}, at);
    // Moves in ten steps, as a drag only starts once the pointer has passed a threshold. Counting
    // from 1 to 10 makes the last move land on the full fraction.
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(_fixture->view(), at + QPoint(qRound(travel * fraction * i / 10), 0));
    }
    // Asks for only half of the intended distance, which leaves room for movement used up by the
    // drag threshold: past 4 + travel / 2 for the first row, past 4 + travel / 4 for the second.
    QVERIFY(knob->x() > 4.0 + travel * qMin(fraction, 1.0) / 2);
    // Matches the last move of the loop, so the release itself adds no further movement.
    at += QPoint(qRound(travel * fraction), 0);
    QTest::mouseRelease(_fixture->view(), Qt::LeftButton, {}, at);

    QCOMPARE(acceptSpy.count(), accepted);
    QCOMPARE(knob->x(), 4.0);
}


void ButtonControlsTest::progressBarAtZeroIsAnEmptyTrack_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

// The style's own bar at zero was a blank light box: white on the dark palette, and on the light
// one a box that could not be told from the window.
void ButtonControlsTest::progressBarAtZeroIsAnEmptyTrack()
{
    QFETCH(bool, dark);
    OBKPalette::setGlobalTheme(dark ? OBKPalette::Dark : OBKPalette::Light);
    // The root is filled with the palette's window colour, which gives the pixel checks a known
    // background around the bar.
    QQuickItem *root = _fixture->show("Rectangle { width: 240; height: 40; color: _p.window; OBKPalette { id: _p }\n"
                                      "  OBKProgressBar { objectName: \"bar\"; x: 20; width: 200; y: 10; height: 20 } }");
    QVERIFY(root);
    QQuickItem *bar = QuickControlFixture::findItem(root, QStringLiteral("bar"));
    QVERIFY(bar);
    QCOMPARE(bar->property("value").toReal(), 0.0);

    // Compares the largest difference of the three channels, ignoring alpha. A difference of
    // exactly 48 still counts as the same colour.
    const auto differs = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 48;
    };
    const auto grab = [this] {
        QQuickWindow *window = _fixture->view();
        return QuickControlFixture::waitForFrame(window) ? window->grabWindow() : QImage();
    };
    const QRect rect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toRect();
    const int middle = rect.center().y();

    QImage image = grab();
    QVERIFY(!image.isNull());
    // A grab on a high-density screen is in device pixels. Scaling it to the view's size lets item
    // coordinates index the image directly.
    image = image.scaled(_fixture->view()->size());
    // A point outside the bar serves as the background sample; it is reused for the full bar,
    // since changing the value leaves the window colour alone.
    const QRgb window = image.pixel(2, 2);
    int across = 0;
    for (int x = rect.left() + 4; x < rect.right() - 4; ++x) {
        across += differs(image.pixel(x, middle), window) ? 1 : 0;
    }
    // At zero the middle line must look like the window along its length; a filled box would be
    // counted here.
    QCOMPARE(across, 0);
    bool trackSeen = false;
    // Scans one column from top to bottom, where the track's outline has to show even though its
    // inside matches the window.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        trackSeen = trackSeen || differs(image.pixel(rect.center().x(), y), window);
    }
    QVERIFY2(trackSeen, "the empty track cannot be told from the window");

    bar->setProperty("value", 1.0);
    image = grab().scaled(_fixture->view()->size());
    across = 0;
    for (int x = rect.left() + 4; x < rect.right() - 4; ++x) {
        across += differs(image.pixel(x, middle), window) ? 1 : 0;
    }
    // QRect::right() is left + width - 1, and the loop skips 4 pixels at the left and stops short
    // at the right. For a width of 200 starting at 20, x runs from 24 to 214, which is 191 = 200 -
    // 9.
    QCOMPARE(across, rect.width() - 9);
}

OBK_REGISTER_TEST(ButtonControlsTest);
#include "ButtonControlsTest.moc"
