/*
 * Runs a parameter table model through inserts, resets and lookups, and checks the signals it
 * sends as closely as the rows it returns. The fixed tests share a small set of facts, while the
 * data-driven one builds its own from lists of names. Signal spies count the announcements, and an
 * item model tester attached to each model checks that they agree with its state. Facts are
 * declared before the model that points to them, so they outlive it.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/ParameterTableModel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <vector>

// The parameter editor's table: rows, roles, nested resets and out-of-range rows.
class ParameterTableModelTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndRoles();
    void nestedResetReachesQtOnce();
    void outOfRangeRows();
    void insertByNameTellsOnce_data();
    void insertByNameTellsOnce();
};

namespace {

// metaData is declared before the facts that are given its address, so it is built first and
// destroyed last. The shared description is what rowsAndRoles() reads back from column 3.
struct Facts
{
    FactMetaData metaData{FactMetaData::valueTypeInt32, QStringLiteral("A")};
    Fact a{1, QStringLiteral("A"), FactMetaData::valueTypeInt32};
    Fact b{1, QStringLiteral("B"), FactMetaData::valueTypeInt32};
    Fact c{1, QStringLiteral("C"), FactMetaData::valueTypeInt32};

    Facts()
    {
        metaData.setShortDescription(QStringLiteral("Described"));
        for (Fact *fact : {&a, &b, &c}) {
            fact->setMetaData(&metaData);
        }
    }
};

} // namespace

void ParameterTableModelTest::rowsAndRoles()
{
    Facts facts;
    ParameterTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &ParameterTableModel::rowCountChanged);
    model.append(&facts.a);
    // Inserting at 0 puts B ahead of A, so row 0 is B and row 1 is A in the checks below.
    model.insert(0, &facts.b);
    QCOMPARE(count.count(), 2);
    QCOMPARE(model.property("rowCount").toInt(), 2);
    QCOMPARE(model.columnCount(), 4);

    QCOMPARE(model.index(0, 0).data().toString(), QString());
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("B"));
    QCOMPARE(model.index(0, 2).data().value<Fact *>(), &facts.b);
    QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("Described"));
    // The fact role answers on every column.
    QCOMPARE(model.index(1, 0).data(ParameterTableModel::FactRole).value<Fact *>(), &facts.a);
    QVERIFY(!model.index(1, 1).data(Qt::EditRole).isValid());
    QCOMPARE(model.roleNames().value(ParameterTableModel::FactRole), QByteArray("fact"));

    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Value"));
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
}

void ParameterTableModelTest::nestedResetReachesQtOnce()
{
    Facts facts;
    ParameterTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&model, &ParameterTableModel::rowCountChanged);

    // clear() by itself emits a reset, as the end of this test shows, so here it nests inside the
    // open one. Until the outer endReset() neither it nor the appends may reach the views.
    model.beginReset();
    model.clear();
    model.append(&facts.a);
    model.append(&facts.b);
    QCOMPARE(resets.count(), 0);
    model.endReset();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    // The row count is announced once with the final 2, not step by step along the way.
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.first().first().toInt(), 2);

    // An unmatched end is refused: nothing reaches the views.
    QTest::ignoreMessage(QtWarningMsg, "ParameterTableModel::endReset called without prior beginReset");
    model.endReset();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(count.count(), 1);

    // Clearing an empty table still resets and counts.
    model.clear();
    model.clear();
    QCOMPARE(resets.count(), 3);
    QCOMPARE(count.last().first().toInt(), 0);
}

void ParameterTableModelTest::outOfRangeRows()
{
    Facts facts;
    ParameterTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.append(&facts.a);
    // Row 5 of a one-row table is clamped to the end, giving A, B; row -2 is then clamped to 0,
    // giving C, A, B. Each warning carries the requested row and the row count before the insert,
    // and is registered before the call that logs it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid row row:rowCount 5 1 \"?insert"));
    model.insert(5, &facts.b);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid row row:rowCount -2 2 \"?insert"));
    model.insert(-2, &facts.c);
    QCOMPARE(model.factAt(0), &facts.c);
    QCOMPARE(model.factAt(2), &facts.b);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid row row:rowCount 3 3 \"?factAt"));
    QCOMPARE(model.factAt(3), nullptr);
    QVERIFY(!model.data(model.index(0, 0).sibling(3, 0)).isValid());
}

void ParameterTableModelTest::insertByNameTellsOnce_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("added"); // in the order announced
    QTest::addColumn<int>("insertedAt");    // -1: a reset
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("into an empty table, unsorted") << QStringList{} << QStringList{"C", "A", "B"} << 0
                                                    << QStringList{"A", "B", "C"};
    QTest::newRow("after the last row") << QStringList{"A"} << QStringList{"C", "B"} << 1 << QStringList{"A", "B", "C"};
    QTest::newRow("before the first row") << QStringList{"C"} << QStringList{"A", "B"} << 0 << QStringList{"A", "B", "C"};
    // B and C both belong between A and D, so one block at rows 1 to 2 covers them although they
    // arrive as C, B.
    QTest::newRow("between two rows") << QStringList{"A", "D"} << QStringList{"C", "B"} << 1
                                      << QStringList{"A", "B", "C", "D"};
    // A goes before B and C after it, so no single contiguous range describes the change and the
    // model resets instead.
    QTest::newRow("around a row") << QStringList{"B"} << QStringList{"C", "A"} << -1 << QStringList{"A", "B", "C"};
    // Upper-case B has a lower code than lower-case a, so it comes first; an order that ignores
    // case would give a, B.
    QTest::newRow("case sorts upper first") << QStringList{"a"} << QStringList{"B"} << 0 << QStringList{"B", "a"};
}

void ParameterTableModelTest::insertByNameTellsOnce()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, added);
    QFETCH(int, insertedAt);
    QFETCH(QStringList, rows);

    // The vector owns the facts and is declared before the model. When it grows it moves the
    // unique_ptrs, not the facts, so the raw pointers already handed out by make() stay valid.
    std::vector<std::unique_ptr<Fact>> facts;
    const auto make = [&facts](const QString &name) {
        facts.push_back(std::make_unique<Fact>(1, name, FactMetaData::valueTypeInt32));
        return facts.back().get();
    };
    ParameterTableModel model;
    for (const QString &name : present) {
        model.append(make(name));
    }
    QList<Fact *> newFacts;
    for (const QString &name : added) {
        newFacts.append(make(name));
    }
    // Attached only after the table is filled, so the spies start at zero and count insertByName()
    // alone.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&model, &ParameterTableModel::rowCountChanged);

    model.insertByName(newFacts);
    QCOMPARE(resets.count() + inserts.count(), 1);
    if (insertedAt < 0) {
        QCOMPARE(resets.count(), 1);
    } else {
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(inserts.at(0).at(1).toInt(), insertedAt);
        // rowsInserted carries parent, first and last, with last inclusive: two facts inserted at
        // 1 give 1 + 2 - 1 = 2.
        QCOMPARE(inserts.at(0).at(2).toInt(), insertedAt + int(added.size()) - 1);
    }
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), int(rows.size()));
    QStringList seen;
    for (int row = 0; row < model.rowCount(); ++row) {
        seen << model.index(row, 1).data().toString();
        QCOMPARE(model.factAt(row)->name(), seen.last());
    }
    QCOMPARE(seen, rows);

    // An empty list must announce nothing, so the total stays at the 1 from the call above.
    model.insertByName({});
    QCOMPARE(resets.count() + inserts.count(), 1);
}

OBK_REGISTER_TEST(ParameterTableModelTest);
#include "ParameterTableModelTest.moc"
