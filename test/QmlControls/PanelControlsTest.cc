/*
 * Checks the geometry and the closing behaviour of DropPanel, DropButton and PinnableStatusPanel
 * in a real 640 by 480 window. A test writes its QML as a string, shows it through a fixture of
 * its own, then opens the panel by invoking a method, by a simulated click or by setting a
 * property. Positions are read back as properties, among them underscore-named internals of the
 * controls, so renaming those breaks the tests. The pinnable panel also depends on QSettings,
 * which must be written before the window is created and outlives a single test.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The panels that open beside or above what the operator clicked: where they
// go, and that they stay inside the window.
class PanelControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dropPanelSide_data();
    void dropPanelSide();
    void dropButtonStaysInViewport_data();
    void dropButtonStaysInViewport();
    void pinnablePanelPlace_data();
    void pinnablePanelPlace();
    void pinnablePanelDragIsStoredAndFollowsHost();

private:
    // Replaced for each test and each data row, as QtTest runs init() and cleanup() around every
    // row; a window from one row is therefore never seen by the next.
    std::unique_ptr<QuickControlFixture> _fixture;
};

// These two must agree with the width and height written in the QML strings below, which do not
// use them.
static constexpr qreal kWindowWidth = 640;
static constexpr qreal kWindowHeight = 480;

void PanelControlsTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void PanelControlsTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
}

void PanelControlsTest::cleanup()
{
    _fixture.reset();
}

void PanelControlsTest::dropPanelSide_data()
{
    QTest::addColumn<QRectF>("clickRect");
    QTest::addColumn<bool>("arrowOnRight");

    // The content is 100 wide. A click at 100 to 120 leaves room on the right, so the arrow is on
    // the panel's left; a click at 600 to 620 leaves only 20, so the panel goes to the left of it
    // and the arrow is on the right.
    QTest::newRow("room on the right") << QRectF(100, 200, 20, 20) << false;
    QTest::newRow("near the right edge") << QRectF(600, 200, 20, 20) << true;
    // The click's centre is at y 465, so 60 high content centred on it would reach 495 and has to
    // be pushed up. In the next row the centre is at y 5 and the panel has to be pushed down.
    QTest::newRow("near the bottom") << QRectF(100, 455, 20, 20) << false;
    QTest::newRow("near the top right") << QRectF(590, 0, 20, 10) << true;
}

void PanelControlsTest::dropPanelSide()
{
    QFETCH(QRectF, clickRect);
    QFETCH(bool, arrowOnRight);

    QQuickWindow *window = _fixture->showWindow("Window { width: 640; height: 480\n"
                                                "    DropPanel { objectName: \"panel\"\n"
                                                "        sourceComponent: Component { Rectangle { width: 100; height: 60 } } } }");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QObject *panel = window->findChild<QObject *>(QStringLiteral("panel"));
    QVERIFY(panel);
    // Set before open(), since the panel is placed by this rectangle.
    panel->setProperty("clickRect", clickRect);
    QVERIFY(QMetaObject::invokeMethod(panel, "open"));
    QTRY_VERIFY_WITH_TIMEOUT(panel->property("opened").toBool(), 10000);

    const qreal x = panel->property("x").toReal();
    const qreal y = panel->property("y").toReal();
    const qreal width = panel->property("width").toReal();
    const qreal height = panel->property("height").toReal();
    QCOMPARE(panel->property("_arrowOnRight").toBool(), arrowOnRight);
    // The panel touches the clicked rectangle without a gap. For a click at x 100 and width 20 it
    // starts at 120, as QRectF::right() is x plus width.
    if (arrowOnRight) {
        QCOMPARE(x + width, clickRect.left());
    } else {
        QCOMPARE(x, clickRect.right());
    }
    QVERIFY(y >= 0 && y + height <= kWindowHeight);
    // However far the panel was pushed, its arrow still points at the click.
    QCOMPARE(y + panel->property("_arrowPointY").toReal(), clickRect.center().y());
}

void PanelControlsTest::dropButtonStaysInViewport_data()
{
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QPointF>("buttonPos");

    // In each row the 200 by 100 content would leave the window if centred on the button. Here the
    // button spans 610 to 640 with its centre at 625, so centred content would reach 725.
    QTest::newRow("down at the right edge") << QByteArray("dropDown") << QPointF(610, 100);
    QTest::newRow("up at the left edge") << QByteArray("dropUp") << QPointF(0, 400);
    QTest::newRow("right at the bottom") << QByteArray("dropRight") << QPointF(100, 450);
    QTest::newRow("left at the top") << QByteArray("dropLeft") << QPointF(500, 0);
}

void PanelControlsTest::dropButtonStaysInViewport()
{
    QFETCH(QByteArray, direction);
    QFETCH(QPointF, buttonPos);

    // The direction goes into the QML without quotes, so it is a name that QML must be able to
    // resolve inside DropButton and not a string.
    QQuickWindow *window = _fixture->showWindow(
        "Window { width: 640; height: 480\n"
        "    Item { anchors.fill: parent\n"
        "        DropButton { objectName: \"button\"; radius: 15; x: " + QByteArray::number(buttonPos.x())
        + "; y: " + QByteArray::number(buttonPos.y()) + "\n"
        "            dropDirection: " + direction + "\n"
        "            dropDownComponent: Component { Rectangle { width: 200; height: 100 } } } } }");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *button = QuickControlFixture::findItem(window->contentItem(), QStringLiteral("button"));
    QVERIFY(button);
    // The signal is connected by its text because the button is defined in QML and the test has no
    // C++ class with a signal to point to.
    QSignalSpy clicked(button, SIGNAL(clicked()));

    QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(button));
    QCOMPARE(clicked.count(), 1);
    // The owner decides when it drops.
    QVERIFY(!button->property("checked").toBool());
    // The test plays the owner here: the click only emitted clicked(), and setting `checked` is
    // what opens the drop-down.
    button->setProperty("checked", true);

    // The box is given relative to the button. Adding the button's position gives window
    // coordinates, because its parent item fills the window.
    const QRectF box = button->property("_box").toRectF().translated(button->position());
    QVERIFY2(box.left() >= 0 && box.right() <= kWindowWidth && box.top() >= 0 && box.bottom() <= kWindowHeight,
             qPrintable(QStringLiteral("box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    // Staying inside the window must not be achieved by covering the button itself.
    QVERIFY(!box.intersects(QRectF(button->position(), button->size())));
    // The arrow's point lies between its base and the button's centre, on the line to it.
    const QPointF base = (button->property("_arrowBase1").toPointF() + button->property("_arrowBase2").toPointF()) / 2;
    const QPointF point = button->property("_arrowPoint").toPointF();
    // The button's centre in its own coordinates, which follows from the radius of 15 in the QML
    // above.
    const QPointF centre(15, 15);
    const QPointF toCentre = centre - base;
    const QPointF toPoint = point - base;
    // The cross product is zero when base, point and centre lie on one line; the tolerance allows
    // for rounding. The dot product then shows that the point is on the centre's side of the base,
    // and the last check that the arrow is 15 * 0.666 = 9.99 long.
    QVERIFY(qAbs(toCentre.x() * toPoint.y() - toCentre.y() * toPoint.x()) < 0.01);
    QVERIFY(QPointF::dotProduct(toCentre, toPoint) > 0);
    QCOMPARE(qSqrt(QPointF::dotProduct(toPoint, toPoint)), 15 * 0.666);

    // A click elsewhere in the view port closes it.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(320, 240));
    // The outside click emits clicked() as well, hence two. This time nobody else touches
    // `checked`, so the button has cleared it itself.
    QCOMPARE(clicked.count(), 2);
    QVERIFY(!button->property("checked").toBool());
}

void PanelControlsTest::pinnablePanelPlace_data()
{
    QTest::addColumn<QString>("saved"); // "-" for none stored
    QTest::addColumn<QString>("where"); // "above", "saved", "clamped", "margin"

    QTest::newRow("nothing stored") << "-" << "above";
    // Text that is not exactly two numbers counts as nothing stored, and the panel falls back to
    // its place above the anchor.
    QTest::newRow("not numbers") << "left,top" << "above";
    QTest::newRow("three parts") << "10,20,30" << "above";
    QTest::newRow("one part") << "10" << "above";
    QTest::newRow("stored place") << "50,60" << "saved";
    // Usable numbers outside the window are kept but pulled in: too large ends at the right and
    // bottom margin, negative at the left and top margin.
    QTest::newRow("beyond the window") << "5000,6000" << "clamped";
    QTest::newRow("before the window") << "-40,-3" << "margin";
}

void PanelControlsTest::pinnablePanelPlace()
{
    QFETCH(QString, saved);
    QFETCH(QString, where);

    QSettings settings;
    // Settings persist between rows, so the key is removed first; otherwise the row with nothing
    // stored could find the place of an earlier run.
    settings.remove(QStringLiteral("OBKQml/testPanel"));
    if (saved != QLatin1String("-")) {
        settings.setValue(QStringLiteral("OBKQml/testPanel"), saved);
    }
    // Written out before the window is created, so that the panel finds the value when it opens.
    settings.sync();

    QQuickWindow *window = _fixture->showWindow("Window { width: 640; height: 480\n"
                                                "    Rectangle { objectName: \"anchorItem\"; x: 300; y: 400; width: 40; height: 20 }\n"
                                                "    PinnableStatusPanel { objectName: \"panel\"; title: \"Status\"; positionSettingsKey: \"testPanel\"\n"
                                                "        Rectangle { implicitWidth: 120; implicitHeight: 80 } } }");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QObject *panel = window->findChild<QObject *>(QStringLiteral("panel"));
    auto *anchorItem = QuickControlFixture::findItem(window->contentItem(), QStringLiteral("anchorItem"));
    QVERIFY(panel && anchorItem);
    QVERIFY(QMetaObject::invokeMethod(panel, "openAbove", Q_ARG(QVariant, QVariant::fromValue(anchorItem))));
    QTRY_VERIFY_WITH_TIMEOUT(panel->property("opened").toBool(), 10000);

    const qreal margin = panel->property("_margin").toReal();
    const qreal width = panel->property("width").toReal();
    const qreal height = panel->property("height").toReal();
    const QPointF at(panel->property("x").toReal(), panel->property("y").toReal());
    if (where == QLatin1String("above")) {
        // The anchor spans x 300 to 340 and has its top at y 400, so the panel is centred on 320
        // and its lower edge is one margin above 400.
        QCOMPARE(at, QPointF(320 - width / 2, 400 - margin - height));
    } else if (where == QLatin1String("saved")) {
        QCOMPARE(at, QPointF(50, 60));
    } else if (where == QLatin1String("clamped")) {
        QCOMPARE(at, QPointF(kWindowWidth - width - margin, kWindowHeight - height - margin));
    } else {
        QCOMPARE(at, QPointF(margin, margin));
    }
}

void PanelControlsTest::pinnablePanelDragIsStoredAndFollowsHost()
{
    QSettings settings;
    settings.setValue(QStringLiteral("OBKQml/dragPanel"), QStringLiteral("100,100"));
    settings.sync();

    QQuickWindow *window = _fixture->showWindow("Window { width: 640; height: 480\n"
                                                "    PinnableStatusPanel { objectName: \"panel\"; title: \"Status\"; positionSettingsKey: \"dragPanel\"\n"
                                                "        Rectangle { implicitWidth: 120; implicitHeight: 80 } } }");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QObject *panel = window->findChild<QObject *>(QStringLiteral("panel"));
    QVERIFY(panel);
    // No anchor item is passed; the stored place 100,100 alone decides where the panel opens.
    QVERIFY(QMetaObject::invokeMethod(panel, "openAbove", Q_ARG(QVariant, QVariant())));
    QTRY_VERIFY_WITH_TIMEOUT(panel->property("opened").toBool(), 10000);
    QCOMPARE(panel->property("x").toReal(), 100.0);

    QQuickItem *dragArea = QuickControlFixture::findItem(window->contentItem(), QStringLiteral("dragArea"));
    QVERIFY(dragArea);
    const QPoint start = QuickControlFixture::centreOf(dragArea);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // The panel has to follow the distance from the press, not add up the moves: (30, 20) from
    // 100,100 gives 130,120, while adding the first move too would give 140,125.
    QTest::mouseMove(window, start + QPoint(10, 5));
    QTest::mouseMove(window, start + QPoint(30, 20));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(30, 20));
    QCOMPARE(panel->property("x").toReal(), 130.0);
    QCOMPARE(panel->property("y").toReal(), 120.0);
    // Brings this settings object up to date before the place stored by the panel is read.
    settings.sync();
    QCOMPARE(settings.value(QStringLiteral("OBKQml/dragPanel")).toString(), QStringLiteral("130,120"));

    // Pinned, it ignores Escape.
    panel->setProperty("pinned", true);
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(panel->property("opened").toBool());

    // While its host is away it hides, and comes back where it was in a smaller window.
    panel->setProperty("hostActive", false);
    // Hiding may take a transition, so the state is polled and the window is resized only once the
    // panel is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->property("visible").toBool(), 10000);
    window->resize(200, 150);
    // The window system may apply the new size later, and the panel must not come back before the
    // content item has it.
    QTRY_COMPARE_WITH_TIMEOUT(window->contentItem()->width(), 200.0, 10000);
    panel->setProperty("hostActive", true);
    QTRY_VERIFY_WITH_TIMEOUT(panel->property("opened").toBool(), 10000);
    const qreal margin = panel->property("_margin").toReal();
    // The dragged place x 130 plus at least 120 of content does not fit into 200, so the panel is
    // moved left until its right edge is one margin from the window's.
    QCOMPARE(panel->property("x").toReal(), 200 - panel->property("width").toReal() - margin);
}

OBK_REGISTER_TEST(PanelControlsTest);
#include "PanelControlsTest.moc"
