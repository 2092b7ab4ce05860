#include "common/OBKTestMain.h"

#include "Utilities/Logging/LogEntry.h"
#include "Utilities/Logging/LogModel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class LogModelTest : public QObject
{
    Q_OBJECT

private:
    static LogEntry entry(const QString &message, LogEntry::Level level = LogEntry::Debug,
                          const QString &category = QStringLiteral("Comms.LinkManager"))
    {
        LogEntry e;
        e.timestamp = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 45));
        e.level = level;
        e.category = category;
        e.message = message;
        e.formatted = LogEntry::formatRecord(e.timestamp, e.level, e.category, e.message);
        return e;
    }

    // Appends and shows at once, like a burst of full batches.
    static void fill(LogModel &model, int count, const QString &prefix = QStringLiteral("m"))
    {
        for (int i = 0; i < count; ++i) {
            model.appendEntry(entry(prefix + QString::number(i), static_cast<LogEntry::Level>(i % 5)));
        }
        model._flushPending();
    }

    static QString messageAt(const LogModel &model, int row)
    {
        return model.index(row, 0).data(LogModel::MessageRole).toString();
    }

private slots:
    void burstIsShownInBatches()
    {
        LogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        for (int i = 0; i < 1000; ++i) {
            model.appendEntry(entry(QString::number(i)));
        }
        // Five full batches, each shown at once, none of them a reset.
        QCOMPARE(inserted.count(), 5);
        QCOMPARE(inserted.at(4).at(1).toInt(), 800);
        QCOMPARE(inserted.at(4).at(2).toInt(), 999);
        QCOMPARE(model.rowCount(), 1000);

        // A part batch waits for the timer, then arrives in one piece.
        for (int i = 0; i < 50; ++i) {
            model.appendEntry(entry(QString::number(1000 + i)));
        }
        QCOMPARE(model.rowCount(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1050, 2000);
        QCOMPARE(inserted.count(), 6);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(messageAt(model, 1049), QStringLiteral("1049"));
    }

    void maxEntries_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("below the floor") << 500 << 1000;
        QTest::newRow("floor") << 1000 << 1000;
        QTest::newRow("above the default") << 150000 << 150000;
    }

    void maxEntries()
    {
        QFETCH(int, requested);
        QFETCH(int, expected);
        LogModel model;
        QCOMPARE(model.maxEntries(), 100000);
        model.setMaxEntries(requested);
        QCOMPARE(model.maxEntries(), expected);
    }

    void dropsOldestAtTheLimit()
    {
        LogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMaxEntries(1000);
        fill(model, 1000);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        fill(model, 150, QStringLiteral("new"));
        QCOMPARE(model.totalCount(), 1000);
        QCOMPARE(model.rowCount(), 1000);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(messageAt(model, 0), QStringLiteral("m150"));
        QCOMPARE(messageAt(model, 999), QStringLiteral("new149"));

        // With a filter on, dropped records take their rows with them and the
        // remaining rows still point at the right records.
        model.setFilterLevel(LogEntry::Warning);
        const int rowsBefore = model.rowCount();
        fill(model, 200, QStringLiteral("late"));
        QCOMPARE(model.totalCount(), 1000);
        QCOMPARE(model.rowCount(), rowsBefore); // 120 of the dropped and 120 of the new pass the filter
        QCOMPARE(messageAt(model, 0), QStringLiteral("m352"));
        QCOMPARE(messageAt(model, model.rowCount() - 1), QStringLiteral("late199"));
        for (int row = 0; row < model.rowCount(); ++row) {
            QVERIFY(model.index(row, 0).data(LogModel::LevelRole).toInt() >= LogEntry::Warning);
        }
    }

    void filters_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("regexValid");

        const QStringList all{"D plain", "I Link up", "W link lost", "C vehicle gone", "F boom"};
        QTest::newRow("level -1 shows all") << -1 << QString() << QString() << false << all << true;
        QTest::newRow("level 0 shows all") << 0 << QString() << QString() << false << all << true;
        QTest::newRow("level 2") << 2 << QString() << QString() << false
                                 << QStringList{"W link lost", "C vehicle gone", "F boom"} << true;
        QTest::newRow("category, any case") << 0 << "comms" << QString() << false
                                            << QStringList{"D plain", "I Link up", "W link lost"} << true;
        QTest::newRow("text, any case") << 0 << QString() << "LINK" << false
                                        << QStringList{"I Link up", "W link lost"} << true;
        QTest::newRow("regex") << 0 << QString() << "^(link|boom)" << true
                               << QStringList{"I Link up", "W link lost", "F boom"} << true;
        QTest::newRow("invalid regex shows nothing") << 0 << QString() << "(unclosed" << true << QStringList() << false;
        QTest::newRow("empty regex filters by level and category") << 3 << "vehicle" << QString() << true
                                                                   << QStringList{"C vehicle gone"} << true;
    }

    void filters()
    {
        QFETCH(int, level);
        QFETCH(QString, category);
        QFETCH(QString, text);
        QFETCH(bool, regex);
        QFETCH(QStringList, expected);
        QFETCH(bool, regexValid);

        LogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendEntry(entry(QStringLiteral("plain"), LogEntry::Debug, QStringLiteral("Comms.LinkManager")));
        model.appendEntry(entry(QStringLiteral("Link up"), LogEntry::Info, QStringLiteral("Comms.LinkManager")));
        model.appendEntry(entry(QStringLiteral("link lost"), LogEntry::Warning, QStringLiteral("Comms.UDPLink")));
        model.appendEntry(entry(QStringLiteral("vehicle gone"), LogEntry::Critical, QStringLiteral("Vehicle.Vehicle")));
        model.appendEntry(entry(QStringLiteral("boom"), LogEntry::Fatal, QString()));
        model._flushPending();

        model.setFilterRegex(regex);
        model.setFilterLevel(level);
        model.setFilterCategory(category);
        model.setFilterText(text);
        QCOMPARE(model.filterRegexValid(), regexValid);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            shown.append(model.index(row, LogEntry::MessageColumn).data().toString());
        }
        QCOMPARE(shown, expected);

        // New records are filtered on arrival, without a reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.appendEntry(entry(QStringLiteral("link boom"), LogEntry::Fatal, QStringLiteral("Comms.Vehicle")));
        model._flushPending();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.totalCount(), 6);

        model.clearFilters();
        QCOMPARE(model.rowCount(), 6);
        QVERIFY(model.filterRegexValid());
    }

    void deferredFilterTextAppliesLater()
    {
        LogModel model;
        fill(model, 10);
        QSignalSpy textChanged(&model, &LogModel::filterTextChanged);
        model.setFilterTextDeferred(QStringLiteral("m"));
        model.setFilterTextDeferred(QStringLiteral("m7"));
        QCOMPARE(model.rowCount(), 10);
        QVERIFY(textChanged.wait(2000));
        QCOMPARE(textChanged.count(), 1);
        QCOMPARE(model.filterText(), QStringLiteral("m7"));
        QCOMPARE(model.rowCount(), 1);
    }

    void clearKeepsFilters()
    {
        LogModel model;
        fill(model, 10);
        model.appendEntry(entry(QStringLiteral("x"), LogEntry::Info, QStringLiteral("A.Z")));
        model.appendEntry(entry(QStringLiteral("y"), LogEntry::Info, QStringLiteral("A.B")));
        model._flushPending();
        QCOMPARE(model.categoriesList(), (QStringList{"A.B", "A.Z", "Comms.LinkManager"}));

        model.setFilterLevel(LogEntry::Warning);
        QSignalSpy categories(&model, &LogModel::categoriesChanged);
        model.clear();
        QCOMPARE(model.totalCount(), 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.filterLevel(), int(LogEntry::Warning));
        QCOMPARE(categories.count(), 1);
        QVERIFY(model.categoriesList().isEmpty());
    }

    void columnsAndRoles()
    {
        LogModel model;
        LogEntry e = entry(QStringLiteral("hello"), LogEntry::Warning);
        e.elapsedMs = 1500;
        e.threadId = 0xbeef;
        e.file = QStringLiteral("LinkManager.cc");
        e.line = 42;
        e.function = QStringLiteral("void LinkManager::x()");
        model.appendEntry(e);
        LogEntry noLine = e;
        noLine.line = 0;
        model.appendEntry(noLine);
        LogEntry noFile = e;
        noFile.file.clear();
        model.appendEntry(noFile);
        model._flushPending();

        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.index(0, LogEntry::MessageColumn).data().toString(), QStringLiteral("W hello"));
        QCOMPARE(model.index(0, LogEntry::CategoryColumn).data().toString(), QStringLiteral("Comms.LinkManager"));
        QCOMPARE(model.index(0, LogEntry::TimestampColumn).data().toString(), QStringLiteral("07:08:09.045"));
        QCOMPARE(model.index(0, LogEntry::SourceColumn).data().toString(), QStringLiteral("LinkManager.cc:42"));
        QCOMPARE(model.index(1, LogEntry::SourceColumn).data().toString(), QStringLiteral("LinkManager.cc"));
        QCOMPARE(model.index(2, LogEntry::SourceColumn).data().toString(), QString());

        const QModelIndex index = model.index(0, LogEntry::CategoryColumn);
        QCOMPARE(index.data(LogModel::LevelLabelRole).toString(), QStringLiteral("W"));
        QCOMPARE(index.data(LogModel::LevelRole).toInt(), 2);
        QCOMPARE(index.data(LogModel::ThreadIdRole).toString(), QStringLiteral("beef"));
        QCOMPARE(index.data(LogModel::LineRole).toInt(), 42);
        QCOMPARE(index.data(LogModel::FormattedRole).toString(),
                 QStringLiteral("2024-05-06T07:08:09.045 [W] Comms.LinkManager: hello"));
        QCOMPARE(model.roleNames().value(LogModel::ThreadIdRole), QByteArray("threadId"));
        QVERIFY(!model.index(5, 0).data().isValid());
        QVERIFY(!index.data(Qt::UserRole + 50).isValid());

        QModelRoleData roles[] = {QModelRoleData(LogModel::MessageRole), QModelRoleData(LogModel::FileRole)};
        model.multiData(index, roles);
        QCOMPARE(roles[0].data().toString(), QStringLiteral("hello"));
        QCOMPARE(roles[1].data().toString(), QStringLiteral("LinkManager.cc"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setTimestampAsElapsed(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(2, LogEntry::TimestampColumn));
        QCOMPARE(model.index(0, LogEntry::TimestampColumn).data().toString(), QStringLiteral("1.500"));

        QCOMPARE(model.headerData(LogEntry::TimestampColumn, Qt::Horizontal).toString(), QStringLiteral("Time"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(LogEntry::labelForLevel(7), QStringLiteral("?"));
    }
};

OBK_REGISTER_TEST(LogModelTest);

#include "LogModelTest.moc"
