/*
 * Shows small QML snippets in a window through QuickControlFixture, drives them with property
 * changes and simulated clicks, and reads back properties, geometry and signal counts. init()
 * builds a new fixture for each test and cleanup() destroys it, so items returned by show() must
 * not be kept from one test to the next. The tab bar tests name their tabs tab0 to tab2, which is
 * how tabsOf() finds them. Tests that click wait until the window is exposed, because the clicks
 * are delivered through it.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Tab bars and the buttons of tool bars and settings lists.
class NavigationControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabBarSelection_data();
    void tabBarSelection();
    void tabSeparators();
    void tabsShareTheWidth_data();
    void tabsShareTheWidth();
    void toolBarButtonNeverChecksItself();
    void settingsButtonChevron();

private:
    std::unique_ptr<QuickControlFixture> _fixture;
};

void NavigationControlsTest::initTestCase()
{
    // Runs once, before init() creates the first fixture.
    QuickControlFixture::initTestCase();
}

void NavigationControlsTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
}

void NavigationControlsTest::cleanup()
{
    // Qt Test calls cleanup() after a failed test too, so the fixture goes away even if the test
    // returned early.
    _fixture.reset();
}

// Looks the tabs up by object name at any depth, so it does not matter where the bar places them
// in its own tree. The result has three entries in the order of the names, hidden tabs included; a
// name that is not found leaves a null pointer in its place.
static QList<QQuickItem *> tabsOf(QQuickItem *bar)
{
    QList<QQuickItem *> tabs;
    for (int i = 0; i < 3; ++i) {
        tabs << bar->findChild<QQuickItem *>(QStringLiteral("tab%1").arg(i));
    }
    return tabs;
}

void NavigationControlsTest::tabBarSelection_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QList<int>>("hide");  // tabs hidden after the bar is shown
    QTest::addColumn<QString>("action");   // "", "click2", "rehideBar", "index5", "showAll"
    QTest::addColumn<int>("index");        // currentIndex at the end, and the checked tab

    QTest::newRow("start") << 1 << QList<int>{} << QString() << 1;
    QTest::newRow("current tab hidden: first visible") << 1 << QList<int>{1} << QString() << 0;
    // The tabs are hidden one after the other, starting with the current one; tab 2 is all that is
    // left and must end up current.
    QTest::newRow("first tabs hidden") << 0 << QList<int>{0, 1} << QString() << 2;
    // With no tab left to select the index is -1, and the loop at the end of the test then expects
    // no tab to be checked.
    QTest::newRow("all tabs hidden") << 1 << QList<int>{0, 1, 2} << QString() << -1;
    // Despite its name, "showAll" shows only tab 0 again and then asks for index 1. Tab 1 is still
    // hidden, so the selection must settle on 0.
    QTest::newRow("all hidden, one shows again") << 1 << QList<int>{0, 1, 2} << "showAll" << 0;
    QTest::newRow("a click selects") << 0 << QList<int>{} << "click2" << 2;
    // Starts at 2 so that going back to the first tab can be told from keeping the selection.
    QTest::newRow("hidden and shown bar starts over") << 2 << QList<int>{} << "rehideBar" << 0;
    // Three tabs make 2 the last valid index, so 5 becomes 2.
    QTest::newRow("index past the end is clamped") << 0 << QList<int>{} << "index5" << 2;
}

void NavigationControlsTest::tabBarSelection()
{
    QFETCH(int, startIndex);
    QFETCH(QList<int>, hide);
    QFETCH(QString, action);
    QFETCH(int, index);

    QQuickItem *bar = _fixture->show("OBKTabBar { width: 400; currentIndex: " + QByteArray::number(startIndex) + "\n"
                                     "    OBKTabButton { objectName: \"tab0\"; text: \"Fly\" }\n"
                                     "    OBKTabButton { objectName: \"tab1\"; text: \"Plan\" }\n"
                                     "    OBKTabButton { objectName: \"tab2\"; text: \"Setup\" } }");
    QVERIFY(bar);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    const QList<QQuickItem *> tabs = tabsOf(bar);
    for (int i : hide) {
        tabs[i]->setVisible(false);
    }
    if (action == QLatin1String("click2")) {
        QTest::mouseClick(_fixture->view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(tabs[2]));
    } else if (action == QLatin1String("rehideBar")) {
        bar->setVisible(false);
        bar->setVisible(true);
    } else if (action == QLatin1String("index5")) {
        bar->setProperty("currentIndex", 5);
    } else if (action == QLatin1String("showAll")) {
        tabs[0]->setVisible(true);
        bar->setProperty("currentIndex", 1);
    }

    QCOMPARE(bar->property("currentIndex").toInt(), index);
    // Checks the tabs as well as the index, so that two checked tabs, or none beside a valid
    // index, are noticed.
    for (int i = 0; i < tabs.size(); ++i) {
        QCOMPARE(tabs[i]->property("checked").toBool(), i == index);
    }
}

void NavigationControlsTest::tabSeparators()
{
    QQuickItem *bar = _fixture->show("OBKTabBar { width: 400; currentIndex: 0\n"
                                     "    OBKTabButton { objectName: \"tab0\"; text: \"Fly\" }\n"
                                     "    OBKTabButton { objectName: \"tab1\"; text: \"Plan\" }\n"
                                     "    OBKTabButton { objectName: \"tab2\"; text: \"Setup\" } }");
    QVERIFY(bar);
    const QList<QQuickItem *> tabs = tabsOf(bar);
    // Reads the tabs afresh on each call, so it can be used again after every change below. Hidden
    // tabs are reported too.
    auto separators = [&tabs] {
        QList<bool> shown;
        for (QQuickItem *tab : tabs) {
            shown << tab->property("_showSeparator").toBool();
        }
        return shown;
    };
    // Checked tabs and the last visible tab draw none; an unchecked tab only before another unchecked one.
    QCOMPARE(separators(), (QList<bool>{false, true, false}));
    bar->setProperty("currentIndex", 2);
    // Tab 0 stands before the unchecked tab 1 and draws one; tab 1 stands before the checked tab 2
    // and draws none.
    QCOMPARE(separators(), (QList<bool>{true, false, false}));
    tabs[1]->setVisible(false);
    // With tab 1 hidden, the next visible tab after tab 0 is the checked tab 2, so the separator
    // of tab 0 goes too.
    QCOMPARE(separators(), (QList<bool>{false, false, false}));
}

void NavigationControlsTest::tabsShareTheWidth_data()
{
    QTest::addColumn<QByteArray>("width"); // the bar's, or its own
    QTest::addColumn<int>("hide");         // a tab hidden once shown, or -1
    QTest::addColumn<QString>("retitle");  // the second tab's new title once shown

    QTest::newRow("filling a wide bar") << QByteArray("900") << -1 << QString();
    // An empty width leaves the property out of the snippet, so the bar takes the width it works
    // out for itself.
    QTest::newRow("at its own width") << QByteArray() << -1 << QString();
    QTest::newRow("a tab hidden") << QByteArray("900") << 0 << QString();
    QTest::newRow("a title grows") << QByteArray("900") << -1 << QStringLiteral("An even longer tab title than that");
}

void NavigationControlsTest::tabsShareTheWidth()
{
    QFETCH(QByteArray, width);
    QFETCH(int, hide);
    QFETCH(QString, retitle);
    QQuickItem *bar = _fixture->show("OBKTabBar { " + (width.isEmpty() ? QByteArray() : "width: " + width) + "\n"
                                     "    OBKTabButton { objectName: \"tab0\"; text: \"Map\" }\n"
                                     "    OBKTabButton { objectName: \"tab1\"; text: \"Charting\" }\n"
                                     "    OBKTabButton { objectName: \"tab2\"; text: \"A much longer tab title\" } }");
    QVERIFY(bar);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    QList<QQuickItem *> tabs = tabsOf(bar);
    if (!retitle.isEmpty()) {
        // Lays the bar out with the old title first, so that the longer one has to cause a new
        // layout by itself.
        bar->ensurePolished();
        tabs[1]->setProperty("text", retitle);
    }
    if (hide >= 0) {
        // Takes the tab out of the list as well as hiding it, so the checks below see only visible
        // tabs. With tab 0 hidden, tabs[0] is then the former tab 1.
        tabs.takeAt(hide)->setVisible(false);
    }
    // Each tab stood at a width of its own, neither its text's nor its neighbours'.
    bar->ensurePolished();
    for (QQuickItem *tab : std::as_const(tabs)) {
        const QString text = tab->property("text").toString();
        // Widths may differ by up to one pixel, which leaves room for rounding when the bar does
        // not divide evenly.
        QVERIFY2(qAbs(tab->width() - tabs[0]->width()) <= 1,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(text).arg(tab->width()).arg(tabs[0]->width())));
        // Equal widths are not enough: the tab must also be wide enough for its own content, the
        // longest title included.
        QVERIFY2(tab->width() >= tab->implicitWidth() - 0.5, qPrintable(text));
    }
    // The last tab ends where the bar ends, so no space is left over and nothing sticks out.
    QVERIFY(qAbs(tabs.last()->x() + tabs.last()->width() - bar->width()) < 1);
}

void NavigationControlsTest::toolBarButtonNeverChecksItself()
{
    QQuickItem *button = _fixture->show("OBKToolBarButton { text: \"Plan\"; icon.source: \"/qmlimages/Plan.svg\"; checkable: true }");
    QVERIFY(button);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    // The control is defined in QML and known here only as a QQuickItem, so its signal has to be
    // named as a string.
    QSignalSpy clicked(button, SIGNAL(clicked()));
    // The snippet asks for a checkable button and the test checks it from outside; neither may
    // make it checkable, or a click would toggle it.
    button->setProperty("checked", true);
    QCOMPARE(button->property("checkable").toBool(), false);
    // Back to unchecked before the click, so that a checked button afterwards could only come from
    // the click.
    button->setProperty("checked", false);
    QTest::mouseClick(_fixture->view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(button));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(button->property("checked").toBool(), false);
}

void NavigationControlsTest::settingsButtonChevron()
{
    QQuickItem *button = _fixture->show("SettingsButton { width: 200; text: \"Comm Links\"; expandable: true }");
    QVERIFY(button);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    QSignalSpy toggled(button, SIGNAL(toggleExpand()));
    QSignalSpy clicked(button, SIGNAL(clicked()));
    auto *chevron = QuickControlFixture::findItem(button, QStringLiteral("expandChevron"));
    QVERIFY(chevron);

    // The chevron's hit area reaches a font width beyond it.
    const QPointF justOutside = chevron->mapToScene(QPointF(-2, chevron->height() / 2));
    // The point is two pixels left of the chevron at half its height. It must count as a click on
    // the chevron alone, not on the button too.
    QTest::mouseClick(_fixture->view(), Qt::LeftButton, {}, justOutside.toPoint());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(clicked.count(), 0);

    // The test sets the state itself. The rotation is read at once, so the chevron has to turn
    // without an animation.
    button->setProperty("expanded", true);
    QCOMPARE(chevron->rotation(), 90.0);
    // Ten pixels from the left edge of a button 200 wide, well away from the chevron, so this
    // click selects the button and leaves the toggle count at 1.
    QTest::mouseClick(_fixture->view(), Qt::LeftButton, {}, button->mapToScene(QPointF(10, button->height() / 2)).toPoint());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(button->property("checked").toBool());
}

OBK_REGISTER_TEST(NavigationControlsTest);
#include "NavigationControlsTest.moc"
