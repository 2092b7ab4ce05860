/*
 * Builds the edition's instrument presets on a real FactValueGrid and reads the cells back to
 * check layout, captions and fact bindings. The cases that apply a preset make a PresetVehicle
 * whose facts carry predictable descriptions, set up a fresh grid and compare what the preset left
 * in it. The vehicle has to reach the grid before the preset is applied, because its type,
 * batteries and facts decide what the cells hold. It gets there either as the grid's card vehicle
 * or as the application's active vehicle; the latter is shared state, so it is reset after each
 * test.
 */
#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactGroupWithId.h"
#include "QmlControls/FactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "mavlink_enums.h"

#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

namespace {
// Opens a fact group's filling to the test.
template<class Base>
class OpenGroup : public Base
{
public:
    using Base::Base;
    using Base::_addFact;
    using Base::_addFactGroup;

    // Adds a fact described "<name> text".
    void addFact(const QString &name)
    {
        // The vehicle's own group already has most of these facts.
        if (this->factExists(name)) {
            // The Fact object already in the group stays and just its description changes, so
            // "pitch" keeps its pointer and now reads "pitch text".
            this->getFact(name)->metaData()->setShortDescription(name + QLatin1String(" text"));
            return;
        }
        // The group is passed as the parent, so Qt deletes the fact together with the group.
        auto *fact = new Fact(0, name, FactMetaData::valueTypeDouble, this);
        fact->metaData()->setShortDescription(name + QLatin1String(" text"));
        _addFact(fact, name);
    }
};

// A vehicle with some of the facts the presets name, a GPS group and, on request, batteries.
class PresetVehicle : public OpenGroup<Vehicle>
{
public:
    // Takes an int because the test data carries the type in an int column; the cast restores the
    // MAVLink enum for Vehicle.
    explicit PresetVehicle(int mavType)
        : OpenGroup<Vehicle>(MAV_AUTOPILOT_GENERIC, static_cast<MAV_TYPE>(mavType))
    {
        for (const char *name : {"altitudeRelative", "groundSpeed", "flightTime", "distanceToHome", "climbRate",
                                 "flightDistance", "airSpeed", "throttlePct", "pitch", "roll"}) {
            addFact(QString::fromLatin1(name));
        }
        auto *gps = new OpenGroup<FactGroup>(0, QString(), this);
        // "count" is the one fact added to this group; copterPage() looks it up as "gps.count".
        gps->addFact(QStringLiteral("count"));
        // In place of the vehicle's own GPS group; the temperature group stays missing.
        _nameToFactGroupMap[QStringLiteral("gps")] = gps;
        // Gives copterPage() a cell whose fact cannot be bound.
        _nameToFactGroupMap.remove(QStringLiteral("temperature"));
    }

    // Must be called before the grid applies a preset, or the battery cells are built for a
    // vehicle without batteries.
    void addBattery(uint id)
    {
        auto *battery = new OpenGroup<FactGroupWithId>(QString(), this);
        battery->id()->setRawValue(id);
        battery->addFact(QStringLiteral("voltage"));
        // The group's name carries the id: id 1 gives "battery1", so its voltage is found as
        // "battery1.voltage".
        _addFactGroup(battery, QStringLiteral("battery%1").arg(id));
        // The battery is now reachable in two ways, by name through the vehicle's fact groups and
        // by position in its battery list.
        batteries()->append(battery);
    }
};

// The grid is a list of columns, each itself a list of rows, so the column is looked up first.
// Neither index is checked here: the caller must pass a cell that the preset has filled.
InstrumentValueData *cell(const FactValueGrid &grid, int column, int row)
{
    return grid.columns()->value<QmlObjectListModel *>(column)->value<InstrumentValueData *>(row);
}

// Reads one row across the grid from left to right, so the result's order is the order of the
// columns and a swapped pair fails the comparison.
QStringList columnFactNames(const FactValueGrid &grid, int row)
{
    QStringList names;
    for (int column = 0; column < grid.columns()->count(); ++column) {
        names.append(cell(grid, column, row)->factName());
    }
    return names;
}
} // namespace

// The edition's instrument presets built on a grid whose vehicle is a fact group
// made by the test.
class BrakkaModCorePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void presetNames();
    void minimumShowsShortDescriptions();
    void copterPage();
    void batteryGroup_data();
    void batteryGroup();
    void refusedPresetsLeaveGridEmpty();
    void defaultLayout_data();
    void defaultLayout();
};

// QtTest calls this after every test function and every data row, also when a failed check
// returned early, so an active vehicle set by defaultLayout() does not carry over to the next row.
void BrakkaModCorePluginTest::cleanup()
{
    OBKTest::setActiveVehicleNow(nullptr);
}

void BrakkaModCorePluginTest::presetNames()
{
    // The lists are compared element by element, so the order of the names is checked along with
    // their spelling.
    QCOMPARE(OBKCorePlugin::instance()->instrumentPresetNames(nullptr),
             (QStringList{"Default", "Мінімум", "Коптер", "Літак", "Ровер"}));
}

void BrakkaModCorePluginTest::minimumShowsShortDescriptions()
{
    PresetVehicle vehicle(MAV_TYPE_QUADROTOR);
    FactValueGrid grid;
    grid.setSpecificVehicleForCard(&vehicle);
    // Created after the vehicle is set, so the count covers just the signals sent while the preset
    // is applied.
    QSignalSpy columnsChanged(&grid, &FactValueGrid::columnsChanged);
    grid.applyPreset(QStringLiteral("Мінімум"));

    // Two columns are built but the change is announced once, for the finished layout.
    QCOMPARE(columnsChanged.count(), 1);
    QCOMPARE(grid.columns()->count(), 2);
    QCOMPARE(grid.rowCount(), 1);
    // The preset has no caption of its own here: the text is the description that addFact() gave
    // the fact.
    QCOMPARE(cell(grid, 0, 0)->text(), QStringLiteral("altitudeRelative text"));
    QCOMPARE(cell(grid, 1, 0)->text(), QStringLiteral("groundSpeed text"));
    QCOMPARE(cell(grid, 1, 0)->icon(), QStringLiteral("arrow-simple-right.svg"));
    // Compares pointers: the cell must hold the vehicle's own Fact, not another one with the same
    // name.
    QCOMPARE(cell(grid, 1, 0)->fact(), vehicle.getFact(QStringLiteral("GroundSpeed")));
}

void BrakkaModCorePluginTest::copterPage()
{
    PresetVehicle vehicle(MAV_TYPE_QUADROTOR);
    FactValueGrid grid;
    grid.setSpecificVehicleForCard(&vehicle);
    // Goes to the plugin directly instead of through the grid, so the returned success can be
    // checked as well.
    QVERIFY(OBKCorePlugin::instance()->applyInstrumentPreset(&grid, QStringLiteral("Коптер")));

    QCOMPARE(grid.columns()->count(), 9);
    QCOMPARE(grid.rowCount(), 2);
    // Names are checked apart from bindings: "Temperature1" is listed although its group is
    // missing from this vehicle.
    QCOMPARE(columnFactNames(grid, 0),
             (QStringList{"AltitudeRelative", "ClimbRate", "FlightTime", "Count", "Pitch", "Voltage", "MahConsumed",
                          "Temperature1", "Lat"}));
    QCOMPARE(columnFactNames(grid, 1),
             (QStringList{"DistanceToHome", "GroundSpeed", "FlightDistance", "Hdop", "Roll", "Current",
                          "InstantPower", "ThrottlePct", "Lon"}));

    InstrumentValueData *flightTime = cell(grid, 2, 0);
    QCOMPARE(flightTime->text(), QStringLiteral("Час польоту"));
    QCOMPARE(flightTime->icon(), QStringLiteral("timer.svg"));
    // Units are hidden per cell, not per column: "FlightDistance", right below in the same column,
    // still shows them.
    QVERIFY(!flightTime->showUnits());
    QVERIFY(cell(grid, 2, 1)->showUnits());
    // Sub-groups are found by the folded name; a missing group binds nothing but keeps its caption.
    QCOMPARE(cell(grid, 3, 0)->fact(), vehicle.getFact(QStringLiteral("gps.count")));
    QCOMPARE(cell(grid, 7, 0)->fact(), nullptr);
    QCOMPARE(cell(grid, 7, 0)->text(), QStringLiteral("Температура"));
}

void BrakkaModCorePluginTest::batteryGroup_data()
{
    QTest::addColumn<bool>("withVehicle");
    QTest::addColumn<int>("batteryId"); // -1: no battery
    QTest::addColumn<QString>("expectedGroup");

    QTest::newRow("first battery id 1") << true << 1 << "Battery1";
    // With no battery to take an id from, the preset falls back to id 0, and the same holds
    // without a vehicle.
    QTest::newRow("vehicle without battery") << true << -1 << "Battery0";
    QTest::newRow("no vehicle") << false << -1 << "Battery0";
}

void BrakkaModCorePluginTest::batteryGroup()
{
    QFETCH(bool, withVehicle);
    QFETCH(int, batteryId);
    QFETCH(QString, expectedGroup);

    PresetVehicle vehicle(MAV_TYPE_QUADROTOR);
    // Keeps the -1 marker out of the unsigned id, where it would become 4294967295.
    if (batteryId >= 0) {
        vehicle.addBattery(uint(batteryId));
    }
    FactValueGrid grid;
    grid.setSpecificVehicleForCard(withVehicle ? &vehicle : nullptr);
    grid.applyPreset(QStringLiteral("Коптер"));

    // Columns 5 and 6 hold the four battery cells: voltage over current, and consumed charge over
    // instant power.
    for (int column : {5, 6}) {
        for (int row : {0, 1}) {
            QCOMPARE(cell(grid, column, row)->factGroupName(), expectedGroup);
        }
    }
    // The name "battery1" fits the single data row that has a battery; a row with another id needs
    // this lookup changed too.
    if (batteryId >= 0) {
        QCOMPARE(cell(grid, 5, 0)->fact(), vehicle.getFact(QStringLiteral("battery1.voltage")));
    }
}

void BrakkaModCorePluginTest::refusedPresetsLeaveGridEmpty()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    QVERIFY(!plugin->applyInstrumentPreset(nullptr, QStringLiteral("Коптер")));

    PresetVehicle vehicle(MAV_TYPE_QUADROTOR);
    FactValueGrid grid;
    grid.setSpecificVehicleForCard(&vehicle);
    QVERIFY(!plugin->applyInstrumentPreset(&grid, QStringLiteral("Unknown")));
    // Preset names are case-sensitive: the same word with a small first letter is unknown.
    QVERIFY(!plugin->applyInstrumentPreset(&grid, QStringLiteral("коптер")));
    // The grid was new, so a column or row found here could only come from a refused call.
    QCOMPARE(grid.columns()->count(), 0);
    QCOMPARE(grid.rowCount(), 0);
}

void BrakkaModCorePluginTest::defaultLayout_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<bool>("card");
    QTest::addColumn<QStringList>("upperRow");
    QTest::addColumn<QStringList>("lowerRow"); // empty: one row

    QTest::newRow("multirotor") << int(MAV_TYPE_QUADROTOR) << false
                                << QStringList{"AltitudeRelative", "ClimbRate", "FlightTime"}
                                << QStringList{"DistanceToHome", "GroundSpeed", "FlightDistance"};
    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << false
                                << QStringList{"AltitudeRelative", "ClimbRate", "AirSpeed", "FlightTime"}
                                << QStringList{"DistanceToHome", "GroundSpeed", "ThrottlePct", "FlightDistance"};
    QTest::newRow("multirotor card") << int(MAV_TYPE_QUADROTOR) << true
                                     << QStringList{"AltitudeRelative", "GroundSpeed"} << QStringList{};
    // Unlike the multirotor card, this one puts air speed beside the altitude in place of ground
    // speed.
    QTest::newRow("VTOL card") << int(MAV_TYPE_VTOL_TILTROTOR) << true << QStringList{"AltitudeRelative", "AirSpeed"}
                               << QStringList{};
}

void BrakkaModCorePluginTest::defaultLayout()
{
    QFETCH(int, mavType);
    QFETCH(bool, card);
    QFETCH(QStringList, upperRow);
    QFETCH(QStringList, lowerRow);

    PresetVehicle vehicle(mavType);
    FactValueGrid grid;
    if (card) {
        grid.setSpecificVehicleForCard(&vehicle);
    } else {
        // Without a card vehicle the grid depends on the active one, so it is set, and confirmed
        // below, before the preset is applied.
        OBKTest::setActiveVehicleNow(&vehicle);
        QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), &vehicle);
    }
    QSignalSpy fontSizeChanged(&grid, &FactValueGrid::fontSizeChanged);
    grid.applyPreset(QStringLiteral("Default"));

    QCOMPARE(grid.fontSize(), FactValueGrid::MediumFontSize);
    QCOMPARE(fontSizeChanged.count(), 1);
    QCOMPARE(grid.columns()->count(), upperRow.size());
    QCOMPARE(grid.rowCount(), lowerRow.isEmpty() ? 1 : 2);
    QCOMPARE(columnFactNames(grid, 0), upperRow);
    // Flight time ends the upper row in both two-row layouts, at column 2 of 0 to 2 for the
    // multirotor and column 3 of 0 to 3 for the fixed wing. A new two-row data row has to keep it
    // last.
    if (!lowerRow.isEmpty()) {
        QCOMPARE(columnFactNames(grid, 1), lowerRow);
        // Flight time shows no units; the airborne captions are short texts.
        QVERIFY(!cell(grid, upperRow.size() - 1, 0)->showUnits());
    }
    // indexOf() gives -1 for layouts without air speed, which skips the check; otherwise it gives
    // 2 for the fixed wing and 1 for the VTOL card.
    const int airSpeedColumn = upperRow.indexOf(QStringLiteral("AirSpeed"));
    if (airSpeedColumn >= 0) {
        // The preset's own short caption wins over the description "airSpeed text".
        QCOMPARE(cell(grid, airSpeedColumn, 0)->text(), QStringLiteral("AirSpd"));
    }
    QCOMPARE(cell(grid, 0, 0)->text(), QStringLiteral("altitudeRelative text"));
}

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below it.
OBK_REGISTER_TEST(BrakkaModCorePluginTest);
#include "BrakkaModCorePluginTest.moc"
