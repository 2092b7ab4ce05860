/*
 * Loads the log page in a real view over a live log manager and checks both sides: what the page
 * shows, and what clicks and choices on it do to the manager. Records go in through the manager's
 * entry handler and wait in the model until they are flushed, which the cases do by hand instead
 * of waiting. Each case has its own save folder, manager and view, built in that order and torn
 * down in reverse. Layout and table changes can arrive late, so they are polled with a time limit.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/LogManagerSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Utilities/Logging/LogEntry.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"

#include <QtCore/QFile>
#include <QtCore/QtMath>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The application-log page on a real log manager: its filter bar, the disk
// error marker and the export it starts.
class AppLoggingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void levelChoiceFiltersRows_data();
    void levelChoiceFiltersRows();
    void diskErrorShowsUntilClicked();
    void newRecordsFollowedOnlyAfterShowLatest();
    void columnWidths_data();
    void columnWidths();
    void longCategoriesShownWhole();
    void saveProposesTheFormatsSuffix_data();
    void saveProposesTheFormatsSuffix();

private:
    // Adds that many Info records as one batch, with messages numbered from 0 in each call.
    void addRecords(int count);
    static LogEntry entry(LogEntry::Level level, const QString &message);
    QQuickItem *showPage();
    QQuickItem *child(const char *objectName) const;
    static QQuickItem *findItem(QQuickItem *root, const QString &objectName);

    std::unique_ptr<QTemporaryDir> _saveDir;
    std::unique_ptr<LogManager> _manager;
    std::unique_ptr<QuickControlFixture> _fixture;
    // Not owned: it belongs to the fixture and is valid only until the fixture goes.
    QQuickItem *_page = nullptr;
};

// The fixed timestamp lets the export case compare a whole line of text. `formatted` is built from
// the other fields, so whoever changes one of them afterwards must build it again.
LogEntry AppLoggingTest::entry(LogEntry::Level level, const QString &message)
{
    LogEntry e;
    e.timestamp = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    e.level = level;
    e.category = QStringLiteral("Comms.LinkManager");
    e.message = message;
    e.formatted = LogEntry::formatRecord(e.timestamp, e.level, e.category, e.message);
    return e;
}

void AppLoggingTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void AppLoggingTest::init()
{
    _saveDir = std::make_unique<QTemporaryDir>();
    // The save path has to be set before the manager is made, so that whatever it writes lands in
    // this case's own folder.
    SettingsTestHelpers::setSavePath(_saveDir->path());
    SettingsManager::instance()->logManagerSettings()->diskLoggingEnabled()->setRawValue(true);
    // The QML singleton hands out the manager that exists when the page loads.
    _manager = std::make_unique<LogManager>();
    _fixture = std::make_unique<QuickControlFixture>();
}

void AppLoggingTest::cleanup()
{
    // The view goes before the manager its page is bound to, and the folder goes last, once
    // nothing can write to it.
    _page = nullptr;
    _fixture.reset();
    _manager.reset();
    _saveDir.reset();
}

QQuickItem *AppLoggingTest::showPage()
{
    _page = _fixture->show("import Orbisk.AppSettings\nAppLogging { width: 1000; height: 500 }");
    // The view gets the page's size, so that clicks at an item's centre fall inside the window.
    _fixture->view()->resize(1000, 500);
    return _page;
}

// Repeaters own their items outside the object tree: walk the items.
QQuickItem *AppLoggingTest::findItem(QQuickItem *root, const QString &objectName)
{
    // Goes breadth first, so of several items with the same name the one nearest the root is
    // found; null when there is none.
    QList<QQuickItem *> items{root};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->objectName() == objectName) {
            return item;
        }
        items += item->childItems();
    }
    return nullptr;
}

QQuickItem *AppLoggingTest::child(const char *objectName) const
{
    // Searches the object tree, so it does not find items made by a Repeater; findItem() is for
    // those. Null without a page.
    return _page ? _page->findChild<QQuickItem *>(QLatin1String(objectName)) : nullptr;
}

void AppLoggingTest::levelChoiceFiltersRows_data()
{
    // Entry 0 is "All Levels", so an entry is the level plus one: 3 sets the filter to 2, Warning,
    // and 0 sets it to -1, no filter.
    QTest::addColumn<int>("choice"); // entry of the level choice
    QTest::addColumn<QStringList>("shown");

    const QStringList all{"d", "i", "w", "c"};
    QTest::newRow("Warning hides Debug and Info") << 3 << QStringList{"w", "c"};
    QTest::newRow("Critical") << 4 << QStringList{"c"};
    QTest::newRow("Info hides Debug") << 2 << QStringList{"i", "w", "c"};
    QTest::newRow("All Levels") << 0 << all;
}

void AppLoggingTest::levelChoiceFiltersRows()
{
    QFETCH(int, choice);
    QFETCH(QStringList, shown);

    LogModel *model = _manager->model();
    // Set before the page loads, so that the page must pick it up from the model. The records for
    // "d" and "i" arrive while hidden and must reappear in the rows that let them through.
    model->setFilterLevel(LogEntry::Warning);
    // Counts up from Debug in step with the messages, so "d", "i", "w" and "c" get the four levels
    // in order.
    int level = LogEntry::Debug;
    for (const char *message : {"d", "i", "w", "c"}) {
        _manager->_handleEntry(entry(LogEntry::Level(level++), QLatin1String(message)));
    }
    // New records are queued first; without the flush the model would still be empty.
    model->_flushPending();

    QVERIFY(showPage());
    QQuickItem *levels = child("levelFilter");
    QVERIFY(levels);
    // The choice starts at the model's level, one entry after "All Levels".
    QCOMPARE(levels->property("currentIndex").toInt(), LogEntry::Warning + 1);

    // Emits the signal a user's pick emits. Setting currentIndex from code would not emit it, and
    // the filter would not follow.
    QVERIFY(QMetaObject::invokeMethod(levels, "activated", Q_ARG(int, choice)));
    QCOMPARE(model->filterLevel(), choice - 1);
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        rows.append(model->data(model->index(row, 0), LogEntryTableModel::MessageRole).toString());
    }
    QCOMPARE(rows, shown);
    QQuickItem *table = child("appLogTable");
    QVERIFY(table);
    // The table takes up the model's new row count a little later than the model itself.
    QTRY_COMPARE_WITH_TIMEOUT(table->property("rows").toInt(), shown.size(), 5000);
}

void AppLoggingTest::diskErrorShowsUntilClicked()
{
    QVERIFY(showPage());
    QQuickItem *label = child("diskErrorLabel");
    QVERIFY(label);
    QVERIFY(!label->isVisible());

    // A log folder below a plain file can never be made, not even by the superuser.
    QFile blocker(_saveDir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    SettingsManager::instance()->logManagerSettings()->connectLogManager(_manager.get(),
                                                                         SettingsManager::instance()->appSettings());
    QSignalSpy hasErrorChanged(_manager.get(), &LogManager::hasErrorChanged);
    _manager->_setLogDirectory(blocker.fileName() + QStringLiteral("/Logs"));
    _manager->_handleEntry(entry(LogEntry::Info, QStringLiteral("probe")));
    // The write runs in the background, so its failure is reported only some time after this call,
    // hence the wait below.
    _manager->flush();
    QVERIFY(hasErrorChanged.wait(10000));
    QVERIFY(_manager->hasError());
    QVERIFY(label->isVisible());
    QCOMPARE(label->property("text").toString(), QStringLiteral("\u26A0 Disk Error"));

    QTest::mouseClick(_fixture->view(), Qt::LeftButton, Qt::NoModifier, QuickControlFixture::centreOf(label));
    // The click clears the manager's own error state; the label follows that state and is not
    // merely hidden.
    QVERIFY(!_manager->hasError());
    QVERIFY(!label->isVisible());
}

void AppLoggingTest::addRecords(int count)
{
    for (int i = 0; i < count; ++i) {
        _manager->_handleEntry(entry(LogEntry::Info, QString::number(i)));
    }
    _manager->model()->_flushPending();
}

void AppLoggingTest::newRecordsFollowedOnlyAfterShowLatest()
{
    // -1 lets every level through, so the Info records below are sure to reach the table.
    _manager->model()->setFilterLevel(-1);
    // Far more rows than fit into 500 pixels, so there is a bottom to scroll to.
    addRecords(200);
    QVERIFY(showPage());
    QQuickItem *table = child("appLogTable");
    QQuickItem *showLatest = child("showLatestButton");
    QVERIFY(table && showLatest);
    // The contentY at which the last row touches the lower edge: a content height of 4000 in a
    // table 500 high gives 3500. originY is added because a table view may move the start of its
    // content away from zero.
    const auto bottomY = [table] {
        return table->property("contentHeight").toReal() - table->height() + table->property("originY").toReal();
    };
    // One pixel of slack for rounding.
    const auto atBottom = [&] { return table->property("contentY").toReal() >= bottomY() - 1; };
    QTRY_VERIFY_WITH_TIMEOUT(showLatest->isVisible(), 5000);

    // At the bottom by scrolling: new records do not pull the view along.
    table->setProperty("contentY", bottomY());
    QTRY_VERIFY_WITH_TIMEOUT(!showLatest->isVisible(), 5000);
    addRecords(20);
    // Lets time pass on the fixture's clock, so that a scroll that was due would have happened
    // before the check that none did.
    _fixture->clock().step(100);
    QVERIFY(!atBottom());
    QTRY_VERIFY_WITH_TIMEOUT(showLatest->isVisible(), 5000);

    // After "Show Latest" they do.
    QTest::mouseClick(_fixture->view(), Qt::LeftButton, Qt::NoModifier, QuickControlFixture::centreOf(showLatest));
    QTRY_VERIFY_WITH_TIMEOUT(atBottom(), 5000);
    QVERIFY(!showLatest->isVisible());
    addRecords(20);
    // The same step as before, now with the opposite outcome: the view has moved with the new
    // rows.
    _fixture->clock().step(100);
    QTRY_VERIFY_WITH_TIMEOUT(atBottom(), 5000);

    // Scrolling up stops it.
    table->setProperty("contentY", 0);
    QTRY_VERIFY_WITH_TIMEOUT(showLatest->isVisible(), 5000);
    addRecords(20);
    _fixture->clock().step(100);
    // The top is originY, not necessarily 0, so the two are compared with each other.
    QCOMPARE(table->property("contentY").toReal(), table->property("originY").toReal());
}

void AppLoggingTest::columnWidths_data()
{
    QTest::addColumn<int>("widthInChars"); // of the page, in default character widths
    QTest::addColumn<QList<int>>("chars"); // message, category, time, source

    // The message gets what the others leave: 120 - 22 - 12 - 22 = 64.
    QTest::newRow("wide") << 120 << QList<int>{64, 22, 12, 22};
    // Here 59 - 14 - 9 - 16 leaves only 20, so the message keeps its minimum of 40 and the columns
    // together are wider than the page.
    QTest::newRow("compact") << 59 << QList<int>{40, 14, 9, 16};
    QTest::newRow("narrow: the message keeps 40") << 70 << QList<int>{40, 22, 12, 22};
}

void AppLoggingTest::columnWidths()
{
    QFETCH(int, widthInChars);
    QFETCH(QList<int>, chars);

    QVERIFY(showPage());
    // Pixels per character, usually not a whole number, which is why expected and actual widths
    // are both rounded.
    const qreal c = _page->property("_w").toReal();
    QVERIFY(c > 0);
    _page->setWidth(widthInChars * c);
    // The extra 100 pixels keep the handle inside the window while it is dragged.
    _fixture->view()->resize(qCeil(_page->width()) + 100, 500);
    const auto widths = [this] {
        QList<int> result;
        for (const QVariant &width : _page->property("_columnWidths").toList()) {
            result.append(qRound(width.toReal()));
        }
        return result;
    };
    QList<int> expected;
    for (int n : chars) {
        expected.append(qRound(n * c));
    }
    QTRY_COMPARE_WITH_TIMEOUT(widths(), expected, 5000);

    // A column the operator dragged keeps its width, and the message takes the rest.
    QQuickItem *handle = findItem(_page, QStringLiteral("columnResizeHandle1"));
    QVERIFY(handle);
    const QPoint from = QuickControlFixture::centreOf(handle);
    QTest::mousePress(_fixture->view(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(_fixture->view(), from + QPoint(20, 0));
    // Measured from the point of the press, so the drag comes to 40 pixels in all, not 60.
    QTest::mouseMove(_fixture->view(), from + QPoint(40, 0));
    QTest::mouseRelease(_fixture->view(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
    const int dragged = expected.at(1) + 40;
    QCOMPARE(widths().at(1), dragged);
    // A wider page forces a new layout, which the dragged width must survive. The compact row
    // grows only to 69 characters, so its time and source columns are still expected at 9 and 16.
    _page->setWidth(_page->width() + 10 * c);
    // In the wide row the message gets 130 - 22 - 12 - 22 = 74 characters less the 40 dragged
    // pixels; in the narrower rows the minimum of 40 characters wins.
    const int rest = qRound(_page->width()) - dragged - expected.at(2) - expected.at(3);
    QTRY_COMPARE_WITH_TIMEOUT(widths(), (QList<int>{qMax(qRound(40 * c), rest), dragged, expected.at(2), expected.at(3)}),
                              5000);
}

// The category column widens to the longest category names the program has, in the cells'
// fixed-width font, at the page's usual width and at 1280 pixels.
void AppLoggingTest::longCategoriesShownWhole()
{
    const QStringList categories{QStringLiteral("QtLocationPlugin.QGeoTiledMapReplyOBK"),
                                 QStringLiteral("RemoteControl.RemoteControlCalibrationController:verbose")};
    for (const QString &category : categories) {
        LogEntry e = entry(LogEntry::Info, QStringLiteral("tile reply"));
        e.category = category;
        e.formatted = LogEntry::formatRecord(e.timestamp, e.level, e.category, e.message);
        _manager->_handleEntry(e);
    }
    _manager->model()->_flushPending();
    QVERIFY(showPage());
    for (const int width : {1000, 1280}) {
        _page->setWidth(width);
        _fixture->view()->resize(width, 500);
        for (const QString &category : categories) {
            QQuickItem *cell = nullptr;
            // Looks for the cell by its text and starts over from the page on each try, since the
            // table may create its cells later.
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         QList<QQuickItem *> items{_page};
                                         while (!items.isEmpty() && !cell) {
                                             QQuickItem *item = items.takeFirst();
                                             if (item->property("text").toString() == category && item->isVisible()) {
                                                 cell = item;
                                             }
                                             items += item->childItems();
                                         }
                                         return cell != nullptr;
                                     }()),
                                     5000);
            // A Text item reports itself truncated while its text is cut short, so this waits for
            // the column to be wide enough.
            QTRY_VERIFY2_WITH_TIMEOUT(!cell->property("truncated").toBool(), qPrintable(category), 5000);
        }
    }
}

void AppLoggingTest::saveProposesTheFormatsSuffix_data()
{
    QTest::addColumn<int>("saveFormat");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("firstLine");

    QTest::newRow("CSV") << 1 << "csv" << QByteArray("timestamp,level,category,message,file,line");
    // The text export starts directly with the record, while CSV starts with a line of column
    // names.
    QTest::newRow("text") << 0 << "txt" << QByteArray("2024-05-06T07:08:09.000 [W] Comms.LinkManager: a, \"quoted\" word");
}

void AppLoggingTest::saveProposesTheFormatsSuffix()
{
    QFETCH(int, saveFormat);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, firstLine);

    // Set before the page loads, so that the dialog is built with this format.
    SettingsManager::instance()->logManagerSettings()->saveFormat()->setRawValue(saveFormat);
    _manager->_handleEntry(entry(LogEntry::Warning, QStringLiteral("a, \"quoted\" word")));
    _manager->model()->_flushPending();
    QVERIFY(showPage());

    QObject *dialog = _page->findChild<QObject *>(QStringLiteral("saveLogDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Save app log"));
    QCOMPARE(dialog->property("defaultSuffix").toString(), suffix);
    // Only the ending is compared, "(*.csv)" or "(*.txt)"; the wording in front of it is left
    // open.
    QVERIFY(dialog->property("nameFilters").toStringList().first().endsWith(QStringLiteral("(*.%1)").arg(suffix)));
    QCOMPARE(dialog->property("folder").toString(), SettingsManager::instance()->appSettings()->logSavePath());

    // The operator picks a file: the export follows its suffix.
    const QString file = _saveDir->filePath(QStringLiteral("exported.") + suffix);
    // Created before the export starts, so that a quick finish is not missed.
    QSignalSpy finished(_manager.get(), &LogManager::writeFinished);
    // Emits what the dialog emits once a file is chosen, so no file dialog has to open.
    QVERIFY(QMetaObject::invokeMethod(dialog, "acceptedForSave", Q_ARG(QString, file)));
    QVERIFY(finished.wait(10000));
    // The signal's first argument tells whether the write succeeded.
    QVERIFY(finished.first().first().toBool());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // readLine() keeps the line end, which trimmed() takes off.
    QCOMPARE(written.readLine().trimmed(), firstLine);
}

OBK_REGISTER_TEST(AppLoggingTest);
#include "AppLoggingTest.moc"
