/*
 * Drives the logging-categories dialog inside a small QML scene and checks the outcome on the
 * process-wide category manager. init() brings the manager to a known state and makes a fresh
 * fixture; each test then calls openDialog(), which loads the scene and keeps the dialog in
 * _dialog for later lookups. Delays are covered by stepping the fixture's clock, so the search
 * test needs no real waiting.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include "Utilities/Logging/OBKLoggingCategoryManager.h"

#include <QtCore/QSortFilterProxyModel>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

// The logging-categories dialog on the program's category manager: switching
// branches off and the deferred search.
class LoggingCategoriesDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void activeBranchSwitchedOffLeavesTheFilters();
    void searchFiltersOnceAfterTyping();

private:
    QObject *openDialog();
    QQuickItem *switchLabelled(const QString &text) const;

    std::unique_ptr<QuickControlFixture> _fixture;
    // Not owned: it belongs to the scene held by _fixture, so cleanup() clears it before the
    // fixture goes.
    QObject *_dialog = nullptr;
};

void LoggingCategoriesDialogTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void LoggingCategoriesDialogTest::init()
{
    // The manager is a singleton and outlives each test, so switches and search text left by an
    // earlier one must go before the new scene binds to them.
    OBKLoggingCategoryManager::instance()->disableAllCategories();
    OBKLoggingCategoryManager::instance()->setFilterText(QString());
    _fixture = std::make_unique<QuickControlFixture>();
}

void LoggingCategoriesDialogTest::cleanup()
{
    _dialog = nullptr;
    _fixture.reset();
    OBKLoggingCategoryManager::instance()->disableAllCategories();
}

QObject *LoggingCategoriesDialogTest::openDialog()
{
    // The dialog is declared as a property value, not as a visual child, so it is read back from
    // the root through "dialog".
    QQuickItem *root = _fixture->show("import Orbisk.LogManager\n"
                                      // The dialog reaches the main window by id, as in the program.
                                      "Item { id: mainWindow; width: 800; height: 600\n"
                                      "  property int validationErrorCount: 0\n"
                                      "  function allowViewSwitch(previousCount) { return validationErrorCount <= previousCount }\n"
                                      "  property var dialog: LoggingCategoriesDialog { destroyOnClose: false }\n"
                                      "}");
    if (!root) {
        return nullptr;
    }
    _fixture->view()->resize(800, 600);
    _dialog = root->property("dialog").value<QObject *>();
    if (_dialog) {
        QMetaObject::invokeMethod(_dialog, "open");
        // Lets the opening transition run, so that items are in place before a test clicks on
        // them.
        _fixture->clock().step(300);
    }
    return _dialog;
}

// Repeaters and views own their rows outside the object tree: walk the items.
QQuickItem *LoggingCategoriesDialogTest::switchLabelled(const QString &text) const
{
    // Breadth-first: items are taken from the front and their children appended at the back.
    // Hidden matches are passed over, so null also means that the switch exists but is not shown.
    QList<QQuickItem *> items{_fixture->view()->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text && item->isVisible()) {
            return item;
        }
        items += item->childItems();
    }
    return nullptr;
}

void LoggingCategoriesDialogTest::activeBranchSwitchedOffLeavesTheFilters()
{
    OBKLoggingCategoryManager *manager = OBKLoggingCategoryManager::instance();
    // The trailing dot names a whole branch, which is why Comms.LinkManager counts as enabled
    // below. The second category must survive the click and shows that only the branch was
    // removed.
    manager->setCategoryEnabled(QStringLiteral("Comms."), true);
    manager->setCategoryEnabled(QStringLiteral("Utilities.LogManager"), true);
    QVERIFY(manager->isCategoryEnabled(QStringLiteral("Comms.LinkManager")));
    QVERIFY(openDialog());

    QQuickItem *branch = switchLabelled(QStringLiteral("Comms.*"));
    QVERIFY(branch);
    QVERIFY(branch->property("checked").toBool());
    QTest::mouseClick(_fixture->view(), Qt::LeftButton, Qt::NoModifier, QuickControlFixture::centreOf(branch));

    QCOMPARE(manager->enabledCategories(), QStringList{QStringLiteral("Utilities.LogManager")});
    QVERIFY(!manager->isCategoryEnabled(QStringLiteral("Comms.LinkManager")));
    // The row may leave the view only after further events are handled, so the check is repeated
    // for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!switchLabelled(QStringLiteral("Comms.*")), 5000);
}

void LoggingCategoriesDialogTest::searchFiltersOnceAfterTyping()
{
    OBKLoggingCategoryManager *manager = OBKLoggingCategoryManager::instance();
    QVERIFY(openDialog());
    auto *field = _dialog->findChild<QQuickItem *>(QStringLiteral("categorySearchField"));
    QVERIFY(field);
    auto *tree = _dialog->findChild<QQuickItem *>(QStringLiteral("categoryTree"));
    auto *results = _dialog->findChild<QQuickItem *>(QStringLiteral("categorySearchResults"));
    QVERIFY(tree && results);
    QVERIFY(tree->isVisible());

    // Taken from the model, so the test does not depend on how an empty search is turned into a
    // pattern.
    const QString pattern = manager->filteredFlatModel()->filterRegularExpression().pattern();
    for (const char *typed : {"L", "Li", "Link"}) {
        field->setProperty("text", QLatin1String(typed));
        // Three steps make 450 ms without a filter change, although the filter runs within 250 ms
        // of the last text: each change has to restart the delay.
        _fixture->clock().step(150);
        QCOMPARE(manager->filteredFlatModel()->filterRegularExpression().pattern(), pattern);
    }
    // Tree and result list swap as soon as there is text, before the filter itself has run.
    QVERIFY(!tree->isVisible());
    QVERIFY(results->isVisible());
    // 150 + 100 = 250 ms since "Link" was set, enough for the delay to end.
    _fixture->clock().step(100);
    QCOMPARE(manager->filteredFlatModel()->filterRegularExpression().pattern(), QStringLiteral("Link"));
    QVERIFY(manager->filteredFlatModel()->rowCount() > 0);

    field->setProperty("text", QStringLiteral("no-such-category-anywhere"));
    _fixture->clock().step(250);
    QCOMPARE(manager->filteredFlatModel()->rowCount(), 0);
    QQuickItem *none = QuickControlFixture::findText(_fixture->view()->contentItem(), QStringLiteral("No matching categories"));
    QVERIFY(none);
    QTRY_VERIFY_WITH_TIMEOUT(none->isVisible(), 5000);
}

OBK_REGISTER_TEST(LoggingCategoriesDialogTest);
#include "LoggingCategoriesDialogTest.moc"
