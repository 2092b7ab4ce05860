/*
 * Builds facts with chosen range, step and precision, then checks the rows their slider model
 * offers around the current value. A fact hands out its own model, which starts empty;
 * resetInitialValue() fills it and returns the row of the current value, so that call comes before
 * any row is read. The data tables give the expected window and the test functions read it back
 * through the model. The display-unit case goes through the shared settings manager, so
 * initTestCase() prepares that first and the case puts the unit back after use.
 */
#include "FactSystem/Fact.h"
#include "FactSystem/FactValueSliderListModel.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/UnitsSettings.h"
#include "common/OBKTestMain.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

// The window of values a fact's slider offers: its size against the range and
// the 100-step limit, its values at the fact's precision, and its rebuild.
class FactValueSliderListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_data();
    void window();
    void incrementInDisplayUnits_data();
    void incrementInDisplayUnits();
    void resetRebuildsAroundNewValue();
};

namespace {
// Marks "nothing there" in the tables: no row after the initial one in window(), no increment in
// incrementInDisplayUnits().
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

void FactValueSliderListModelTest::initTestCase()
{
    // The settings store is chosen and emptied before the manager restarts, so that the unit
    // settings used below do not start from values left by an earlier run.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

void FactValueSliderListModelTest::window_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("initialIndex");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("afterInitial"); // value of the row after the initial one
    QTest::addColumn<double>("atPrecision");

    QTest::newRow("whole range fits") << 5.0 << 0.0 << 10.0 << 1.0 << 0 << 11 << 5 << 0.0 << 6.0 << 5.0;
    // 1000 steps would fit on each side, but 100 is the limit: 100 below, the value's own row and
    // 100 above make 201 rows from -100 to 100.
    QTest::newRow("100 steps each side") << 0.0 << -1000.0 << 1000.0 << 1.0 << 0 << 201 << 100 << -100.0 << 1.0 << 0.0;
    // Below 1 there is no room for a whole step of 4. Above it (10 - 1) / 4 = 2.25 gives two
    // steps, so the rows are 1, 5 and 9; neither limit gets a row of its own.
    QTest::newRow("partial steps are dropped") << 1.0 << 0.0 << 10.0 << 4.0 << 0 << 3 << 0 << 1.0 << 5.0 << 1.0;
    // Rows count from the rounded value: 1.23 - 2 * 0.5 = 0.23 is the first and 1.23 + 0.5 = 1.73
    // the next. Two steps below, the value and 17 above give 20 rows.
    QTest::newRow("value rounded to precision") << 1.234 << 0.0 << 10.0 << 0.5 << 2 << 20 << 2 << 0.23 << 1.73 << 1.23;
    QTest::newRow("at the minimum") << 0.0 << 0.0 << 10.0 << 1.0 << 0 << 11 << 0 << 0.0 << 1.0 << 0.0;
    // A value outside its range keeps its own row and the steps towards the range.
    QTest::newRow("below the minimum") << -5.0 << 0.0 << 10.0 << 1.0 << 0 << 16 << 0 << -5.0 << -4.0 << -5.0;
    // Fifteen steps lead down from 15 to 0 and none lead further up, so the value sits in the last
    // of 16 rows.
    QTest::newRow("above the maximum") << 15.0 << 0.0 << 10.0 << 1.0 << 0 << 16 << 15 << 0.0 << kNaN << 15.0;
    // The 100-step limit holds outside the range too: the rows run from 400 to 500 and do not
    // reach the range at all.
    QTest::newRow("far above the maximum") << 500.0 << 0.0 << 10.0 << 1.0 << 0 << 101 << 100 << 400.0 << kNaN << 500.0;
}

void FactValueSliderListModelTest::window()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, increment);
    QFETCH(int, decimals);
    QFETCH(int, rows);
    QFETCH(int, initialIndex);
    QFETCH(double, first);
    QFETCH(double, afterInitial);
    QFETCH(double, atPrecision);

    Fact fact(0, QStringLiteral("gain"), FactMetaData::valueTypeDouble);
    fact.metaData()->setRawMin(min);
    fact.metaData()->setRawMax(max);
    fact.metaData()->setRawIncrement(increment);
    fact.metaData()->setDecimalPlaces(decimals);
    fact.setRawValue(value);

    FactValueSliderListModel *model = fact.valueSliderModel();
    // Attached while the model is still empty, so that the tester also follows the insertion of
    // the rows in the reset below.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy precisionChanged(model, &FactValueSliderListModel::initialValueAtPrecisionChanged);
    QCOMPARE(model->rowCount(), 0);

    QCOMPARE(model->resetInitialValue(), initialIndex);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(precisionChanged.count(), 1);
    QCOMPARE(model->initialValueAtPrecision(), atPrecision);
    QCOMPARE(model->valueAtModelIndex(0), first);
    // The initial row reads the rounded value, not the raw one: 1.23 for a raw 1.234.
    QCOMPARE(model->valueAtModelIndex(initialIndex), atPrecision);
    // With NaN there is no next row to read; the initial row must be the last instead, as in 15 ==
    // 16 - 1.
    if (std::isnan(afterInitial)) {
        QCOMPARE(initialIndex, rows - 1);
    } else {
        QCOMPARE(model->valueAtModelIndex(initialIndex + 1), afterInitial);
    }
    QCOMPARE(model->valueIndexAtModelIndex(rows - 1), rows - 1);
    const QHash<int, QByteArray> roles = model->roleNames();
    QCOMPARE(roles.value(Qt::UserRole), QByteArrayLiteral("value"));
    QCOMPARE(roles.value(Qt::UserRole + 1), QByteArrayLiteral("valueIndex"));
    // Rows that do not exist read as 0.
    QCOMPARE(model->valueAtModelIndex(-1), 0.0);
    QCOMPARE(model->valueAtModelIndex(rows), 0.0);
    QCOMPARE(model->valueIndexAtModelIndex(rows), 0);
}

void FactValueSliderListModelTest::incrementInDisplayUnits_data()
{
    QTest::addColumn<double>("rawIncrement");
    QTest::addColumn<double>("step"); // between neighbouring rows, in feet

    // A whole raw increment gives whole steps on screen; a fractional one is kept as it converts.
    QTest::newRow("whole increment rounded") << 1.0 << 3.0;
    // 0.5 m is about 1.64 ft and is not rounded, whereas the 1 m above converts to 3.28 ft and
    // becomes 3.
    QTest::newRow("fraction kept") << 0.5 << 0.5 * 3.280839895013123;
    QTest::newRow("no increment: no step") << kNaN << kNaN;
}

void FactValueSliderListModelTest::incrementInDisplayUnits()
{
    QFETCH(double, rawIncrement);
    QFETCH(double, step);

    // Feet are selected just while the fact gets its units. The setting is shared by the whole
    // process, so metres are put back below; the fact still reads "ft" afterwards, which shows
    // that it keeps the conversion it was given.
    SettingsManager::instance()->unitsSettings()->horizontalDistanceUnits()->setRawValue(
        UnitsSettings::HorizontalDistanceUnitsFeet);
    Fact fact(0, QStringLiteral("distance"), FactMetaData::valueTypeDouble);
    fact.metaData()->setRawUnits(QStringLiteral("m"));
    fact.metaData()->setRawMin(0.0);
    fact.metaData()->setRawMax(1000.0);
    fact.metaData()->setRawIncrement(rawIncrement);
    fact.metaData()->setDecimalPlaces(6);
    fact.setRawValue(100.0);
    SettingsManager::instance()->unitsSettings()->horizontalDistanceUnits()->setRawValue(
        UnitsSettings::HorizontalDistanceUnitsMeters);
    QCOMPARE(fact.cookedUnits(), QStringLiteral("ft"));

    FactValueSliderListModel *model = fact.valueSliderModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int initial = model->resetInitialValue();
    // 100 m is about 328 ft in a range of 0 to about 3281 ft, which leaves more than 100 steps of
    // 3 or 1.64 ft on both sides. Both sides are therefore cut to 100, and the count is the same
    // without an increment.
    QCOMPARE(initial, 100);
    QCOMPARE(model->rowCount(), 201);
    const double next = model->valueAtModelIndex(initial + 1);
    // Without an increment the rows exist, but their values are NaN except at the initial row,
    // which still reads the fact's value.
    if (std::isnan(step)) {
        QVERIFY(std::isnan(next));
        QVERIFY(std::isnan(model->valueAtModelIndex(0)));
        QCOMPARE(model->valueAtModelIndex(initial), model->initialValueAtPrecision());
    } else {
        QVERIFY2(std::abs(next - model->initialValueAtPrecision() - step) < 1e-6, qPrintable(QString::number(next)));
    }
}

void FactValueSliderListModelTest::resetRebuildsAroundNewValue()
{
    Fact fact(0, QStringLiteral("gain"), FactMetaData::valueTypeInt32);
    fact.metaData()->setRawMin(0);
    fact.metaData()->setRawMax(10);
    fact.metaData()->setRawIncrement(1);
    fact.setRawValue(2);
    FactValueSliderListModel *model = fact.valueSliderModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->resetInitialValue(), 2);

    // The window does not follow the value by itself, only on the next reset.
    fact.setRawValue(9);
    QCOMPARE(model->valueAtModelIndex(2), 2.0);
    // The spies start after the first reset, so they count the signals of the second one alone.
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QCOMPARE(model->resetInitialValue(), 9);
    // A rebuild takes the old rows out in one go and puts the new ones in likewise. The count
    // stays at 11 because 0 to 10 fits around 9 as it did around 2; the initial row moves from 2
    // to 9.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model->rowCount(), 11);
    QCOMPARE(model->valueAtModelIndex(9), 9.0);
}

OBK_REGISTER_TEST(FactValueSliderListModelTest);
#include "FactValueSliderListModelTest.moc"
