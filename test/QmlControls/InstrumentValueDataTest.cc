/*
 * Checks how an InstrumentValueData cell binds to a fact and turns its raw value into a colour, an
 * opacity or an icon, without a window or a real vehicle. initTestCase() installs FactValueGrid
 * hooks that present _vehicleGroup as the current vehicle. init() then builds that group anew for
 * each test, with one battery group holding one voltage fact. Most tests take a cell from
 * boundCell(), choose a range type, fill the lists, set the fact and read the effect back. The
 * order matters, because choosing a range type resets the lists.
 */
#include "QmlControls/InstrumentValueData.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "QmlControls/FactValueGrid.h"
#include "common/OBKTestMain.h"

#include <QtGui/QColor>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// A vehicle's fact tree: its own facts and the groups it adds as telemetry arrives. (Outside an
// anonymous namespace: the test class below holds one.)
class CellTestGroup : public FactGroup
{
public:
    // Takes its fact descriptions from the battery's JSON file, also when it plays the vehicle.
    explicit CellTestGroup(QObject *parent = nullptr)
        : FactGroup(0, QStringLiteral(":/json/Vehicle/BatteryFact.json"), parent)
    {
    }
    // Makes the base class's _addFact reachable for the tests, as addGroup does for _addFactGroup.
    void addFact(Fact *fact, const QString &name) { _addFact(fact, name); }
    void addGroup(FactGroup *group, const QString &name) { _addFactGroup(group, name); }
};

// The cell's ranges: buckets of the raw value, the range-type reset, editing
// thresholds, and lists that do not match the thresholds.
class InstrumentValueDataTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void colourBuckets_data();
    void colourBuckets();
    void rangeTypeResetsLists();
    void editThresholds();
    void shortListsGiveNoEffect_data();
    void shortListsGiveNoEffect();
    void unboundCellHasNoEffect();
    void bindsGroupAddedLater();

private:
    // Relies on the hooks and on the group from init(), through which the names are looked up.
    InstrumentValueData *boundCell();

    // A child of the battery group, so it is deleted along with _vehicleGroup.
    Fact *_fact = nullptr;
    FactValueGrid *_grid = nullptr;
    // The vehicle as the grid's hooks see it: a fact group. The hooks hand its
    // address around as the vehicle pointer and never use it as a Vehicle.
    CellTestGroup *_vehicleGroup = nullptr;
};

void InstrumentValueDataTest::initTestCase()
{
    // The hooks are shared by all grids and set once. They capture the test object and read
    // _vehicleGroup when called, so the new group made by each init() is found without installing
    // them again.
    FactValueGrid::setHooks({
        .currentVehicle = [this] { return reinterpret_cast<Vehicle *>(_vehicleGroup); },
        .vehicleFactGroup = [](Vehicle *vehicle) { return reinterpret_cast<FactGroup *>(vehicle); },
        .findFact =
            [](Vehicle *vehicle, const QString &groupName, const QString &name) {
                auto *root = reinterpret_cast<FactGroup *>(vehicle);
                // "Vehicle" stands for the root group's own facts. Other names are looked for in
                // the list first, ignoring case, so a group that has not been added, such as
                // Battery2 at first, gives null and getFactGroup() is not called for it.
                const FactGroup *group = groupName == QLatin1String("Vehicle") ? root
                                         : root->factGroupNames().contains(groupName, Qt::CaseInsensitive)
                                             ? root->getFactGroup(groupName)
                                             : nullptr;
                // Stays without a fact when the group or the name is unknown, and the cell is then
                // unbound.
                FactValueGrid::BoundFact bound;
                if (group && group->factExists(name)) {
                    bound.fact = group->getFact(name);
                }
                return bound;
            },
        .applyInstrumentPreset = {},
        .createDefaultInstrumentLayout = {},
        .instrumentPresetNames = {},
        .vehicleClass = {},
        .onVehicleTypeChanged = {},
        .onActiveVehicleChanged = {},
    });
}

void InstrumentValueDataTest::cleanupTestCase()
{
    // The installed lambdas hold a pointer to this test object and must not outlive it.
    FactValueGrid::setHooks({});
}

void InstrumentValueDataTest::init()
{
    // The vehicle's facts are in place before the grid is made, since the hooks may be asked for
    // them from then on.
    _vehicleGroup = new CellTestGroup(this);
    auto *battery = new CellTestGroup(_vehicleGroup);
    // Registered in lower case, while cells ask for "Battery1" and "Voltage". Binding therefore
    // also depends on lookups that ignore case.
    _fact = new Fact(0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble, battery);
    battery->addFact(_fact, QStringLiteral("voltage"));
    _vehicleGroup->addGroup(battery, QStringLiteral("battery1"));
    _grid = new FactValueGrid();
}

void InstrumentValueDataTest::cleanup()
{
    // The grid goes while the facts its cells are bound to still exist.
    delete _grid;
    delete _vehicleGroup;
}

InstrumentValueData *InstrumentValueDataTest::boundCell()
{
    auto *cell = new InstrumentValueData(_grid, _grid);
    cell->setFact(QStringLiteral("Battery1"), QStringLiteral("Voltage"));
    return cell;
}

void InstrumentValueDataTest::colourBuckets_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QColor>("colour");

    const QColor red(Qt::red);
    const QColor yellow(Qt::yellow);
    const QColor green(Qt::green);
    // The thresholds are the defaults 0 and 100, which make three buckets. A threshold belongs to
    // the bucket below it: 0 is red and 100 yellow, while 0.5 and 100.1 are just past them and
    // take the next colour.
    QTest::newRow("-5") << -5.0 << red;
    QTest::newRow("0 is the first threshold's") << 0.0 << red;
    // NaN is neither above nor below a threshold. It has to land in the first bucket and not run
    // past the end.
    QTest::newRow("NaN") << std::nan("") << red;
    QTest::newRow("0.5") << 0.5 << yellow;
    QTest::newRow("100") << 100.0 << yellow;
    QTest::newRow("100.1") << 100.1 << green;
}

void InstrumentValueDataTest::colourBuckets()
{
    QFETCH(double, value);
    QFETCH(QColor, colour);

    InstrumentValueData *cell = boundCell();
    QCOMPARE(cell->fact(), _fact);
    // Comes before setRangeColors(), because changing the type replaces the lists with defaults.
    cell->setRangeType(InstrumentValueData::ColorRange);
    // Colour names convert as the edit dialog stores them.
    cell->setRangeColors({QStringLiteral("red"), QColor(Qt::yellow), QStringLiteral("#00ff00")});
    _fact->setRawValue(value);
    QCOMPARE(cell->currentColor(), colour);
    // The effects that do not belong to the chosen type stay neutral: full opacity and no icon.
    QCOMPARE(cell->currentOpacity(), 1.0);
    QVERIFY(cell->currentIcon().isEmpty());
}

void InstrumentValueDataTest::rangeTypeResetsLists()
{
    InstrumentValueData *cell = boundCell();
    // Between 0 and 100, so the second of three entries applies throughout this test.
    _fact->setRawValue(50.0);
    cell->setRangeType(InstrumentValueData::ColorRange);
    QCOMPARE(cell->rangeValues(), (QVariantList{0.0, 100.0}));
    // Two thresholds need three entries, one for each bucket.
    QCOMPARE(cell->rangeColors().size(), 3);
    for (const QVariant &entry : cell->rangeColors()) {
        QCOMPARE(entry.value<QColor>(), QColor(Qt::green));
    }
    QCOMPARE(cell->currentColor(), QColor(Qt::green));

    cell->setRangeType(InstrumentValueData::IconSelectRange);
    QVERIFY(cell->rangeColors().isEmpty());
    QCOMPARE(cell->rangeIcons().size(), 3);
    // The colour list was emptied by the change of type, so no colour is left to report.
    QVERIFY(!cell->currentColor().isValid());
    const QStringList icons = FactValueGrid::iconNames();
    // The available icons may be none at all, in which case the default entry is an empty string.
    QCOMPARE(cell->rangeIcons().first().toString(), icons.isEmpty() ? QString() : icons.first());

    cell->setRangeType(InstrumentValueData::OpacityRange);
    cell->setRangeOpacities({1.0, 0.25, 0.5});
    // 50 is in the second bucket and so takes 0.25, not the 1.0 or 0.5 beside it.
    QCOMPARE(cell->currentOpacity(), 0.25);

    cell->setRangeType(InstrumentValueData::NoRangeInfo);
    QVERIFY(cell->rangeValues().isEmpty());
    QVERIFY(cell->rangeColors().isEmpty());
    QVERIFY(cell->rangeIcons().isEmpty());
    QVERIFY(cell->rangeOpacities().isEmpty());
    QCOMPARE(cell->currentOpacity(), 1.0);
    QCOMPARE(cell->rangeTypeNames(), (QStringList{QStringLiteral("None"), QStringLiteral("Color"), QStringLiteral("Opacity"),
                                                  QStringLiteral("Icon")}));
}

void InstrumentValueDataTest::editThresholds()
{
    InstrumentValueData *cell = boundCell();
    cell->setRangeType(InstrumentValueData::ColorRange);
    cell->addRangeValue();
    // The new threshold is the last one plus 1, here 100 + 1 = 101, and the colours grow along
    // with it to four.
    QCOMPARE(cell->rangeValues(), (QVariantList{0.0, 100.0, 101.0}));
    QCOMPARE(cell->rangeColors().size(), 4);

    cell->setRangeValues({0.0, 100.0});
    cell->setRangeColors({QStringLiteral("red"), QStringLiteral("yellow"), QStringLiteral("blue")});
    // Removes threshold 0 together with the bucket above it: of red, yellow and blue, yellow at
    // index 1 goes. The bucket below the threshold keeps its colour.
    cell->removeRangeValue(0);
    QCOMPARE(cell->rangeValues(), QVariantList{100.0});
    QCOMPARE(cell->rangeColors(), (QVariantList{QStringLiteral("red"), QStringLiteral("blue")}));

    // The last threshold stays, and bad indices change nothing.
    QSignalSpy valuesSpy(cell, &InstrumentValueData::rangeValuesChanged);
    cell->removeRangeValue(0);
    cell->setRangeValues({0.0, 100.0});
    // Forgets the signals of the preparation above, so that the count covers the two bad calls
    // alone.
    valuesSpy.clear();
    cell->removeRangeValue(-1);
    // With two thresholds, 2 is the first index past the end.
    cell->removeRangeValue(2);
    QCOMPARE(valuesSpy.count(), 0);
    QCOMPARE(cell->rangeValues(), (QVariantList{0.0, 100.0}));

    // Thresholds emptied from outside: the next one starts at 0.
    cell->setRangeValues({});
    // There is no last threshold to add 1 to, hence the fixed start.
    cell->addRangeValue();
    QCOMPARE(cell->rangeValues(), QVariantList{0.0});
}

void InstrumentValueDataTest::shortListsGiveNoEffect_data()
{
    QTest::addColumn<int>("rangeType");
    QTest::newRow("colour") << int(InstrumentValueData::ColorRange);
    QTest::newRow("opacity") << int(InstrumentValueData::OpacityRange);
    QTest::newRow("icon") << int(InstrumentValueData::IconSelectRange);
}

void InstrumentValueDataTest::shortListsGiveNoEffect()
{
    QFETCH(int, rangeType);

    InstrumentValueData *cell = boundCell();
    // Resets the lists first. The short ones set below would be overwritten if the type were
    // chosen after them.
    cell->setRangeType(static_cast<InstrumentValueData::RangeType>(rangeType));
    // Stored settings with one entry for three buckets; the value is in the last.
    cell->setRangeColors({QStringLiteral("red")});
    cell->setRangeOpacities({0.5});
    cell->setRangeIcons({QStringLiteral("a.svg")});
    // Above 100, so bucket 2 is asked for in lists that end at index 0. The result must be the
    // neutral value, not the nearest entry.
    _fact->setRawValue(500.0);
    QVERIFY(!cell->currentColor().isValid());
    QCOMPARE(cell->currentOpacity(), 1.0);
    QVERIFY(cell->currentIcon().isEmpty());

    // The first bucket still has its entry.
    _fact->setRawValue(-1.0);
    // -1 is in bucket 0, which has an entry in all three lists. Only the list of the chosen type
    // may show an effect.
    QCOMPARE(cell->currentColor().isValid(), rangeType == InstrumentValueData::ColorRange);
    QCOMPARE(cell->currentOpacity(), rangeType == InstrumentValueData::OpacityRange ? 0.5 : 1.0);
    QCOMPARE(cell->currentIcon().isEmpty(), rangeType != InstrumentValueData::IconSelectRange);
}

void InstrumentValueDataTest::unboundCellHasNoEffect()
{
    InstrumentValueData *cell = boundCell();
    cell->setRangeType(InstrumentValueData::ColorRange);
    // With the same colour in all buckets, the checks do not depend on the fact's value, which is
    // not set here.
    cell->setRangeColors({QStringLiteral("red"), QStringLiteral("red"), QStringLiteral("red")});
    QVERIFY(cell->currentColor().isValid());
    // Moved off its default so that clearFact() can be seen to restore it.
    cell->setShowUnits(false);

    cell->clearFact();
    QCOMPARE(cell->fact(), nullptr);
    QVERIFY(!cell->currentColor().isValid());
    // The group is kept while the fact's name is emptied.
    QCOMPARE(cell->factGroupName(), QStringLiteral("Battery1"));
    QVERIFY(cell->factName().isEmpty());
    QVERIFY(cell->showUnits());

    // Once unbound, the fact's changes no longer reach the cell.
    _fact->setRawValue(1.0);
    QVERIFY(!cell->currentColor().isValid());

    // The group exists but has no such fact, so the hook finds nothing and the cell stays unbound.
    cell->setFact(QStringLiteral("Battery1"), QStringLiteral("Missing"));
    QCOMPARE(cell->fact(), nullptr);
    QVERIFY(!cell->currentColor().isValid());
}

void InstrumentValueDataTest::bindsGroupAddedLater()
{
    auto *cell = new InstrumentValueData(_grid, _grid);
    // The vehicle itself is listed first, and the group added as "battery1" appears with a
    // capital.
    QCOMPARE(cell->factGroupNames(), (QStringList{QStringLiteral("Vehicle"), QStringLiteral("Battery1")}));

    // An empty fact name takes the group's first fact, under the name it is listed by.
    cell->setFact(QStringLiteral("Battery1"), QString());
    QCOMPARE(cell->fact(), _fact);
    QCOMPARE(cell->factName(), QStringLiteral("Voltage"));
    QCOMPARE(cell->factValueNames(), QStringList{QStringLiteral("Voltage")});

    // A second battery reports later: the waiting cell binds by itself.
    cell->setFact(QStringLiteral("Battery2"), QStringLiteral("Voltage"));
    // The group does not exist yet. The cell keeps the names it was given, which is what lets it
    // bind later.
    QCOMPARE(cell->fact(), nullptr);
    QVERIFY(cell->factValueNames().isEmpty());
    QSignalSpy factSpy(cell, &InstrumentValueData::factChanged);
    auto *battery2 = new CellTestGroup(_vehicleGroup);
    auto *voltage2 = new Fact(0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble, battery2);
    // The fact is put into the group before the group joins the vehicle, so it is there to be
    // found when the cell reacts to the new group.
    battery2->addFact(voltage2, QStringLiteral("voltage"));
    _vehicleGroup->addGroup(battery2, QStringLiteral("battery2"));
    // Checked straight after the group was added, without running the event loop, so the cell has
    // to bind at once.
    QCOMPARE(cell->fact(), voltage2);
    // How many notifications the binding sends is left open, as long as there is one.
    QVERIFY(factSpy.count() >= 1);

    // A group without facts binds nothing, whatever the empty name.
    _vehicleGroup->addGroup(new CellTestGroup(_vehicleGroup), QStringLiteral("empty"));
    // The group is found this time, but it has no first fact to take.
    cell->setFact(QStringLiteral("Empty"), QString());
    QCOMPARE(cell->fact(), nullptr);
}

OBK_REGISTER_TEST(InstrumentValueDataTest);
#include "InstrumentValueDataTest.moc"
