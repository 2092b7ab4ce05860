#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/ParameterTableModel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The parameter editor's table: rows, roles, nested resets and out-of-range rows.
class ParameterTableModelTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndRoles();
    void nestedResetReachesQtOnce();
    void outOfRangeRows();
};

namespace {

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

    model.beginReset();
    model.clear();
    model.append(&facts.a);
    model.append(&facts.b);
    QCOMPARE(resets.count(), 0);
    model.endReset();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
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

OBK_REGISTER_TEST(ParameterTableModelTest);
#include "ParameterTableModelTest.moc"
