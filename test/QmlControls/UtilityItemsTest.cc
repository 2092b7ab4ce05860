/*
 * Shows a small QML scene per test in a fresh window and compares geometry, opacity and properties
 * with values worked out from the scene's own numbers. init builds the fixture and cleanup
 * destroys it around each test row, so no scene or clock state carries over. Timed behaviour is
 * driven by stepping the fixture's clock rather than by waiting, while the deletion of items is
 * awaited with retries because it needs the event loop.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Scroll indicators, touch areas, the movable item and the small helpers of the library.
class UtilityItemsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scrollIndicatorFollowsAndFades();
    void mouseAreaGrowsOnTouchScreens_data();
    void mouseAreaGrowsOnTouchScreens();
    void movableItemZoom_data();
    void movableItemZoom();
    void timedProgress_data();
    void timedProgress();
    void dynamicObjectsGoTogether();
    void settingsGroupDividers();

private:
    std::unique_ptr<QuickControlFixture> _fixture;
};

void UtilityItemsTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void UtilityItemsTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
}

void UtilityItemsTest::cleanup()
{
    _fixture.reset();
}

void UtilityItemsTest::scrollIndicatorFollowsAndFades()
{
    QQuickItem *flickable = _fixture->show("OBKFlickable { width: 100; height: 100; contentWidth: 100; contentHeight: 400\n"
                                           "    Rectangle { width: 100; height: 400 } }");
    QVERIFY(flickable);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    QQuickItem *vertical = nullptr;
    QQuickItem *horizontal = nullptr;
    for (QQuickItem *child : flickable->childItems()) {
        // property() gives an invalid variant for a name the item lacks, which tells the two bars
        // from the other children.
        if (child->property("orientation").isValid()) {
            (child->property("_vertical").toBool() ? vertical : horizontal) = child;
        }
    }
    QVERIFY(vertical && horizontal);
    // Only the direction that scrolls shows a bar: a quarter of the view, at the top.
    QVERIFY(vertical->isVisible());
    QVERIFY(!horizontal->isVisible());
    // The view shows 100 of 400 pixels, so the bar is 100 * 100 / 400 = 25 high.
    QCOMPARE(vertical->height(), 25.0);
    QCOMPARE(vertical->x() + vertical->width(), 100.0);
    flickable->setProperty("contentY", 150);
    // The bar moves in the same proportion: 150 / 400 of the view's 100 pixels is 37.5.
    QCOMPARE(vertical->y(), 37.5);

    QCOMPARE(vertical->opacity(), 0.5);
    // After 1 s the fade is under way, and after 2.1 s in all it has ended. Stepping the clock
    // keeps the middle state from being missed on a slow machine.
    _fixture->clock().step(1000);
    QVERIFY(vertical->opacity() > 0 && vertical->opacity() < 0.5);
    _fixture->clock().step(1100);
    QCOMPARE(vertical->opacity(), 0.0);
}

void UtilityItemsTest::mouseAreaGrowsOnTouchScreens_data()
{
    QTest::addColumn<bool>("debugMobile");
    QTest::addColumn<int>("iconSize");

    QTest::newRow("desktop") << false << 10;
    QTest::newRow("touch, small icon") << true << 10;
    QTest::newRow("touch, large icon") << true << 200;
}

void UtilityItemsTest::mouseAreaGrowsOnTouchScreens()
{
    QFETCH(bool, debugMobile);
    QFETCH(int, iconSize);

    QQuickItem *root = _fixture->show("Item { width: 400; height: 400\n"
                                      "    readonly property real touch: ScreenTools.minTouchPixels\n"
                                      "    Rectangle { id: icon; x: 100; y: 100; width: " + QByteArray::number(iconSize)
                                      + "; height: width }\n"
                                      "    OBKMouseArea { objectName: \"area\"; fillItem: icon; debugMobile: "
                                      + (debugMobile ? "true" : "false") + " } }");
    QVERIFY(root);
    auto *area = root->findChild<QQuickItem *>(QStringLiteral("area"));
    QVERIFY(area);
    const qreal touch = root->property("touch").toReal();
    // A precondition: were the touch size no larger than the 10 pixel icon, the small icon's row
    // could not show any growth.
    QVERIFY(touch > 10);
    // The touch size is a minimum, not an addition. On the desktop the 10 pixel icon keeps an area
    // of 10; on a touch screen its area grows to the touch size.
    const qreal side = debugMobile ? qMax<qreal>(touch, iconSize) : iconSize;
    QCOMPARE(area->width(), side);
    QCOMPARE(area->height(), side);
    // Centred on the icon.
    QCOMPARE(area->x() + area->width() / 2, 100 + iconSize / 2.0);
    // The small icon's centre is at 100 + 10 / 2 = 105, so whatever the area gains is shared
    // equally between opposite sides.
    QCOMPARE(area->y() + area->height() / 2, 100 + iconSize / 2.0);
}

void UtilityItemsTest::movableItemZoom_data()
{
    QTest::addColumn<QPointF>("itemPos");
    QTest::addColumn<int>("size");
    QTest::addColumn<QPointF>("cursor"); // in the item
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("zooms");

    // One step in makes the item 104 wide from x 198, so its right edge at 302 is well inside the
    // 400 of the parent.
    QTest::newRow("in room") << QPointF(200, 50) << 100 << QPointF(50, 50) << 120 << true;
    // The item already ends at 300 + 100 = 400. With the cursor on its left edge all the growth
    // goes to the right, to 404, so the zoom is refused.
    QTest::newRow("would cross the right edge") << QPointF(300, 50) << 100 << QPointF(0, 50) << 120 << false;
    // One step out gives 96, still above the minimum of 50.
    QTest::newRow("out, above the minimum") << QPointF(200, 50) << 100 << QPointF(50, 50) << -120 << true;
    // One step out would give 48, below the minimum of 50.
    QTest::newRow("out, at the minimum") << QPointF(200, 50) << 50 << QPointF(25, 25) << -120 << false;
}

void UtilityItemsTest::movableItemZoom()
{
    QFETCH(QPointF, itemPos);
    QFETCH(int, size);
    QFETCH(QPointF, cursor);
    QFETCH(int, angle);
    QFETCH(bool, zooms);

    QQuickItem *root = _fixture->show("Item { width: 400; height: 300\n"
                                      "    OBKMovableItem { objectName: \"movable\"; minimumWidth: 50; minimumHeight: 50\n"
                                      "        x: " + QByteArray::number(itemPos.x()) + "; y: " + QByteArray::number(itemPos.y())
                                      + "; width: " + QByteArray::number(size) + "; height: width } }");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    auto *movable = root->findChild<QQuickItem *>(QStringLiteral("movable"));
    QVERIFY(movable);

    // The event is sent to the view, so the cursor has to be given in scene coordinates rather
    // than the item's own.
    const QPointF scenePos = movable->mapToScene(cursor);
    QWheelEvent wheel(scenePos, _fixture->view()->mapToGlobal(scenePos), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the result can be checked straight away.
    QCoreApplication::sendEvent(_fixture->view(), &wheel);

    // One wheel step changes the size by 4 percent: 1.04 in, 0.96 out.
    const qreal factor = angle > 0 ? 1 + 1.0 / 25 : 1 - 1.0 / 25;
    // The zoom is held in a scale transform, so the checks read its factors instead of the item's
    // width.
    QObject *scale = movable->property("tForm").value<QObject *>();
    QVERIFY(scale);
    if (zooms) {
        QCOMPARE(scale->property("xScale").toReal(), factor);
        QCOMPARE(scale->property("yScale").toReal(), factor);
        // The item shifts so that the point under the cursor stays put. In the first row x becomes
        // 200 - 0.04 * 50 = 198, and the cursor's point is still at 198 + 1.04 * 50 = 250.
        QCOMPARE(movable->x(), itemPos.x() + (1 - factor) * cursor.x());
    } else {
        // A refused zoom must leave both the scale and the position as they were.
        QCOMPARE(scale->property("xScale").toReal(), 1.0);
        QCOMPARE(movable->position(), itemPos);
    }
}

void UtilityItemsTest::timedProgress_data()
{
    QTest::addColumn<bool>("stopEarly");

    QTest::newRow("runs out") << false;
    QTest::newRow("stopped") << true;
}

void UtilityItemsTest::timedProgress()
{
    QFETCH(bool, stopEarly);

    QQuickItem *tracker = _fixture->show("TimedProgressTracker { width: 1; timeoutSeconds: 5 }");
    QVERIFY(tracker);
    // The signal is declared in QML and has no C++ member to point to, so it is named by its
    // signature.
    QSignalSpy timedOut(tracker, SIGNAL(timeout()));
    QVERIFY(QMetaObject::invokeMethod(tracker, "start"));
    QCOMPARE(tracker->property("progressLabel").toString(), QStringLiteral("5.0"));
    QVERIFY(tracker->property("running").toBool());

    // One second of five: the label counts down to 5 - 1 = 4.0 and the progress is 1 / 5 = 0.2.
    _fixture->clock().step(1000);
    QCOMPARE(tracker->property("progressLabel").toString(), QStringLiteral("4.0"));
    // The run starts with the next frame.
    QVERIFY(qAbs(tracker->property("progress").toReal() - 0.2) <= 0.01);
    if (stopEarly) {
        QVERIFY(QMetaObject::invokeMethod(tracker, "stop"));
    }
    // Seven seconds in all, past the limit of five, so a run that was not really stopped would
    // have timed out by now. Both rows then end in the same cleared state and differ just in the
    // signal.
    _fixture->clock().step(6000);
    QCOMPARE(timedOut.count(), stopEarly ? 0 : 1);
    QCOMPARE(tracker->property("running").toBool(), false);
    QCOMPARE(tracker->property("progress").toReal(), 0.0);
    QCOMPARE(tracker->property("progressLabel").toString(), QString());
}

void UtilityItemsTest::dynamicObjectsGoTogether()
{
    // The manager sits in a Loader so that drop can destroy it alone. The dots have root as their
    // parent, which stays, so their end must come from the manager.
    QQuickItem *root = _fixture->show("Item { id: root; width: 100; height: 100\n"
                                      "    property alias manager: loader.item\n"
                                      "    Component { id: dot; Rectangle { objectName: \"dot\" } }\n"
                                      "    Loader { id: loader; sourceComponent: Component { OBKDynamicObjectManager {} } }\n"
                                      "    function make() { manager.createObjects([dot, dot], root) }\n"
                                      "    function drop() { loader.active = false } }");
    QVERIFY(root);
    QObject *manager = root->property("manager").value<QObject *>();
    QVERIFY(manager);
    QCOMPARE(manager->property("empty").toBool(), true);
    QVERIFY(QMetaObject::invokeMethod(root, "make"));
    QCOMPARE(manager->property("empty").toBool(), false);
    // A QPointer turns null when its item is deleted, which a plain pointer could not show.
    QList<QPointer<QQuickItem>> dots;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == QLatin1String("dot")) {
            dots << child;
        }
    }
    QCOMPARE(dots.size(), 2);

    QVERIFY(QMetaObject::invokeMethod(manager, "destroyObjects"));
    QCOMPARE(manager->property("empty").toBool(), true);
    // The manager counts as empty at once, but the items themselves may go only when the event
    // loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(!dots[0] && !dots[1], 10000);

    // The manager takes what it made with it.
    QVERIFY(QMetaObject::invokeMethod(root, "make"));
    // The first pair is gone, and new children are added at the end, so the last one is from the
    // new pair; the name confirms it.
    QPointer<QQuickItem> last = root->childItems().constLast();
    QCOMPARE(last->objectName(), QStringLiteral("dot"));
    QVERIFY(QMetaObject::invokeMethod(root, "drop"));
    QTRY_VERIFY_WITH_TIMEOUT(!last, 10000);
}

void UtilityItemsTest::settingsGroupDividers()
{
    QQuickItem *group = _fixture->show("SettingsGroupLayout { width: 300; heading: \"Links\"\n"
                                       "    Rectangle { objectName: \"row0\"; Layout.fillWidth: true; height: 20 }\n"
                                       "    Repeater { model: 2; Rectangle { Layout.fillWidth: true; height: 20 } }\n"
                                       "    Rectangle { objectName: \"row1\"; Layout.fillWidth: true; height: 20; visible: false }\n"
                                       "    Rectangle { objectName: \"row2\"; Layout.fillWidth: true; height: 20 } }");
    QVERIFY(group);
    // A layout places its rows when the window is prepared for drawing, so their positions are
    // read only after that.
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    // Under every visible row that has a later visible row; none under the last or a hidden one.
    const QVariantList ys = group->property("_dividerYs").toList();
    auto *row0 = group->findChild<QQuickItem *>(QStringLiteral("row0"));
    QVERIFY(row0);
    // Four rows are visible, row0, the two repeated ones and row2, and the last has no divider,
    // which leaves three. The hidden row1 and the Repeater itself add none.
    QCOMPARE(ys.size(), 3); // row0 and the two repeated rows
    const qreal halfFont = group->property("_margin").toReal();
    // The first divider lies two margins below the bottom edge of row0, in the group's
    // coordinates.
    QCOMPARE(ys.at(0).toReal(), row0->y() + row0->height() + halfFont * 2);
    // The count of three depends on this row: with row2 hidden there would be three visible rows
    // and two dividers.
    QCOMPARE(group->findChild<QQuickItem *>(QStringLiteral("row2"))->isVisible(), true);
}

OBK_REGISTER_TEST(UtilityItemsTest);
#include "UtilityItemsTest.moc"
