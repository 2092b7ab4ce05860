/*
 * Drives an instrument grid from outside, as the editor and the vehicle switch would, and compares
 * its cells with what lands in QSettings. Each test starts from empty settings with two connected
 * vehicles, the multirotor active; completedGrid() then builds a grid that loads the layout for
 * that vehicle, and activate() makes it swap to another one. Layouts are stored under
 * TelemetryBarUserSettings-2 for the multirotor and -1 for the fixed wing. Stored files are
 * written before the grid is made, since it reads them on completion.
 */
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "Vehicle/PeerVehicleFixture.h"

#include "FactSystem/Fact.h"
#include "QmlControls/HorizontalFactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
// Both indexes count from 0, whereas QSettings arrays count from 1 in their keys: cellAt(grid, 0,
// 0) is stored below columns/1/rows/1.
InstrumentValueData *cellAt(const FactValueGrid &grid, int column, int row)
{
    return grid.columns()->value<QmlObjectListModel *>(column)->value<InstrumentValueData *>(row);
}

// Lists the keys of all nested groups too, so an empty result means that nothing at all is stored
// there. A fresh QSettings sees what others in this process have written, even before it reaches
// the disk.
QStringList keysBelow(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    return settings.allKeys();
}
} // namespace

// The instrument grid on a scripted multirotor and a scripted fixed wing, with
// the application's own hooks and core plug-in: layouts per vehicle class,
// stored versions, presets and the loader's guard against edited files.
class FactValueGridTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutPerVehicleClass();
    void unsupportedVersionResetsToDefaults();
    void loaderReadsStoredCells();
    void presetNames_data();
    void presetNames();
    void userPresetAppliesToAnotherClass();
    void cellBindsWhenBatteryFirstArrives();

private:
    // A telemetry-bar grid that follows the active vehicle, completed as QML would.
    std::unique_ptr<HorizontalFactValueGrid> completedGrid();
    void activate(PeerVehicleFixture &fixture);

    // Members are destroyed in reverse order, so the fixed wing, which was built on the
    // multirotor's fixture, goes first here as well as in cleanup().
    std::unique_ptr<PeerVehicleFixture> _multirotor;
    std::unique_ptr<PeerVehicleFixture> _fixedWing;
};

// Runs before each test function and each data row, so every preset name is also tried on a clean
// store.
void FactValueGridTest::init()
{
    // Has to precede any grid, or a layout left by the previous test would be loaded in place of
    // the defaults.
    QSettings().clear();
    QString error;
    _multirotor = std::make_unique<PeerVehicleFixture>();
    QVERIFY2(_multirotor->start(QJsonObject(), &error, false, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR),
             qPrintable(error));
    // Takes the first fixture, which must therefore exist already.
    _fixedWing = std::make_unique<PeerVehicleFixture>(_multirotor.get());
    // Set before start() so that the two vehicles are told apart from the first message. The id
    // has no part in the settings group: this vehicle has id 2 and its layout is stored under -1.
    _fixedWing->setVehicleId(2);
    QVERIFY2(_fixedWing->start(QJsonObject(), &error, false, MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING),
             qPrintable(error));
    activate(*_multirotor);
}

void FactValueGridTest::cleanup()
{
    // The active vehicle is let go first, so that nothing still points to it when its fixture is
    // destroyed.
    OBKTest::setActiveVehicleNow(nullptr);
    _fixedWing.reset();
    _multirotor.reset();
}

// A failed QCOMPARE in here returns from this helper only; the calling test is marked as failed
// but carries on.
void FactValueGridTest::activate(PeerVehicleFixture &fixture)
{
    OBKTest::setActiveVehicleNow(fixture.vehicle());
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), fixture.vehicle());
}

// The caller owns the grid. No QML engine is involved, so componentComplete() is called by hand,
// and the settings group has to be set before it because the layout is loaded from that group.
std::unique_ptr<HorizontalFactValueGrid> FactValueGridTest::completedGrid()
{
    auto grid = std::make_unique<HorizontalFactValueGrid>();
    grid->setSettingsGroup(grid->telemetryBarSettingsGroup());
    grid->componentComplete();
    return grid;
}

void FactValueGridTest::layoutPerVehicleClass()
{
    auto grid = completedGrid();
    QCOMPARE(grid->columns()->count(), 3);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(cellAt(*grid, 0, 0)->factName(), QStringLiteral("AltitudeRelative"));
    QVERIFY(cellAt(*grid, 0, 0)->fact());
    // Showing the defaults stores nothing; the first edit does.
    QCOMPARE(keysBelow(QStringLiteral("TelemetryBarUserSettings-2")), QStringList());

    // The "+" row of the editor.
    grid->appendRow();
    // Two rows became three, so the new one has index 2, and its cells start out on the relative
    // altitude.
    QCOMPARE(cellAt(*grid, 2, 2)->factName(), QStringLiteral("AltitudeRelative"));
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-2/version")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-2/rowCount")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-2/columns/size")).toInt(), 3);

    // The fixed wing keeps its own layout and writes nothing until edited.
    QSignalSpy columnsChanged(grid.get(), &FactValueGrid::columnsChanged);
    activate(*_fixedWing);
    QCOMPARE(columnsChanged.count(), 1);
    QCOMPARE(grid->columns()->count(), 4);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(keysBelow(QStringLiteral("TelemetryBarUserSettings-1")), QStringList());

    // Goes from four columns to three and is stored at once, under the fixed wing's group only.
    grid->deleteLastColumn();
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-1/columns/size")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-1/rowCount")).toInt(), 2);

    // Back on the multirotor, its own stored layout.
    activate(*_multirotor);
    // Three rows, not the default two: the row appended earlier came back from the store.
    QCOMPARE(grid->columns()->count(), 3);
    QCOMPARE(grid->rowCount(), 3);
}

void FactValueGridTest::unsupportedVersionResetsToDefaults()
{
    {
        // The block ends the writer's life before the grid reads the group.
        QSettings settings;
        settings.beginGroup(QStringLiteral("TelemetryBarUserSettings-2"));
        // One above the version 1 that the grid itself writes. The font size, row count and single
        // column below all differ from the defaults, so any value taken over despite the version
        // would show.
        settings.setValue(QStringLiteral("version"), 2);
        settings.setValue(QStringLiteral("fontSize"), int(FactValueGrid::LargeFontSize));
        settings.setValue(QStringLiteral("rowCount"), 5);
        settings.beginWriteArray(QStringLiteral("columns"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("dummy"), 1);
        settings.endArray();
    }
    // Has to be listening before the grid is made, as the message is sent during loading.
    AppMessageRecorder recorder;
    auto grid = completedGrid();

    QCOMPARE(recorder.messages().size(), 1);
    // The text names the group without the suffix for the vehicle class.
    QCOMPARE(recorder.messages().first().message,
             QStringLiteral("Settings version 2 for TelemetryBarUserSettings is not supported. "
                            "Setup will be reset to defaults."));
    QCOMPARE(recorder.messages().first().title, QStringLiteral("Load Settings"));
    QCOMPARE(grid->columns()->count(), 3);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->fontSize(), FactValueGrid::DefaultFontSize);
    // The rejected layout is erased, not just passed over, and the defaults are not written in its
    // place.
    QCOMPARE(keysBelow(QStringLiteral("TelemetryBarUserSettings-2")), QStringList());
}

void FactValueGridTest::loaderReadsStoredCells()
{
    {
        // An edited file: two rows declared, four cells stored in the only column.
        QSettings settings;
        settings.beginGroup(QStringLiteral("TelemetryBarUserSettings-2"));
        settings.setValue(QStringLiteral("version"), 1);
        settings.setValue(QStringLiteral("fontSize"), int(FactValueGrid::SmallFontSize));
        settings.setValue(QStringLiteral("rowCount"), 2);
        settings.beginWriteArray(QStringLiteral("columns"), 1);
        settings.setArrayIndex(0);
        settings.beginWriteArray(QStringLiteral("rows"), 4);
        for (int row = 0; row < 4; ++row) {
            settings.setArrayIndex(row);
            settings.setValue(QStringLiteral("text"), QStringLiteral("cell %1").arg(row));
            settings.setValue(QStringLiteral("factGroupName"), QStringLiteral("Vehicle"));
            settings.setValue(QStringLiteral("factName"), row == 0 ? QStringLiteral("GroundSpeed") : QString());
        }
        // Goes back to the first cell to add keys that the other three lack, which shows below
        // that a missing key leaves the cell's default.
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("showUnits"), false);
        settings.setValue(QStringLiteral("rangeType"), int(InstrumentValueData::ColorRange));
        settings.setValue(QStringLiteral("rangeValues"), QVariantList{0, 100});
        settings.setValue(QStringLiteral("rangeColors"), QVariantList{QColor(Qt::red), QColor(Qt::yellow)});
        settings.endArray();
        settings.endArray();
    }
    auto grid = completedGrid();

    QCOMPARE(grid->columns()->count(), 1);
    QCOMPARE(grid->rowCount(), 2);
    // The declared row count wins over the stored array: of four cells only the first two are
    // loaded.
    QCOMPARE(grid->columns()->value<QmlObjectListModel *>(0)->count(), 2);
    QCOMPARE(grid->fontSize(), FactValueGrid::SmallFontSize);
    InstrumentValueData *first = cellAt(*grid, 0, 0);
    QCOMPARE(first->factName(), QStringLiteral("GroundSpeed"));
    // The very same Fact object as the vehicle's, not a copy; the stored name GroundSpeed finds
    // the fact groundSpeed.
    QCOMPARE(first->fact(), _multirotor->vehicle()->getFact(QStringLiteral("groundSpeed")));
    QCOMPARE(first->text(), QStringLiteral("cell 0"));
    QVERIFY(!first->showUnits());
    QCOMPARE(first->rangeType(), InstrumentValueData::ColorRange);
    QCOMPARE(first->rangeColors().size(), 2);
    // A cell stored without a fact keeps the relative altitude it was made with.
    InstrumentValueData *second = cellAt(*grid, 0, 1);
    QCOMPARE(second->factName(), QStringLiteral("AltitudeRelative"));
    QCOMPARE(second->text(), QStringLiteral("cell 1"));
    QVERIFY(second->showUnits());

    // An edit writes back what was read, surplus cells gone.
    first->setText(QStringLiteral("speed"));
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-2/columns/1/rows/size")).toInt(), 2);
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-2/columns/1/rows/1/text")).toString(),
             QStringLiteral("speed"));
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-2/columns/1/rows/1/rangeValues")).toList().size(),
             2);
    // A colour range stores its colours and leaves out the keys of other range types.
    QVERIFY(!settings.contains(QStringLiteral("TelemetryBarUserSettings-2/columns/1/rows/1/rangeIcons")));
}

void FactValueGridTest::presetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored"); // empty: refused

    QTest::newRow("trimmed") << QStringLiteral(" Mine ") << QStringLiteral("Mine");
    // QSettings takes a slash as a group separator, so such a name would split into nested groups;
    // a backslash is no better, as it is not portable in keys.
    QTest::newRow("slash") << QStringLiteral("a/b") << QString();
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QString();
    QTest::newRow("built-in") << QStringLiteral("Default") << QString();
    // Trimming leaves nothing, so there is no name to store.
    QTest::newRow("blank") << QStringLiteral("   ") << QString();
}

void FactValueGridTest::presetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);

    auto grid = completedGrid();
    const QStringList before = grid->presetNames();
    QCOMPARE(before.first(), QStringLiteral("Default"));
    QSignalSpy presetsChanged(grid.get(), &FactValueGrid::presetsChanged);

    // The result is true exactly when the row expects a stored name.
    QCOMPARE(grid->saveCurrentAsPreset(name), !stored.isEmpty());
    if (stored.isEmpty()) {
        QCOMPARE(presetsChanged.count(), 0);
        QCOMPARE(grid->presetNames(), before);
        QCOMPARE(keysBelow(QLatin1String(FactValueGrid::presetsGroup)), QStringList());
        return;
    }
    QCOMPARE(presetsChanged.count(), 1);
    QCOMPARE(grid->presetNames(), before + QStringList{stored});
    QVERIFY(grid->isUserPreset(stored));
    // Only the trimmed spelling is known afterwards; " Mine " with its blanks is not.
    QVERIFY(!grid->isUserPreset(name));
    QSettings settings;
    // The path has no vehicle class in it, which is what lets a preset serve every class.
    QCOMPARE(settings.value(QStringLiteral("FactValueGridPresets/TelemetryBarUserSettings/%1/rowCount").arg(stored))
                 .toInt(),
             2);

    // The built-in preset cannot be deleted and sends no signal: the count of 2 below is the save
    // plus the one real deletion.
    grid->deletePreset(QStringLiteral("Default"));
    grid->deletePreset(stored);
    QCOMPARE(presetsChanged.count(), 2);
    QCOMPARE(grid->presetNames(), before);
}

void FactValueGridTest::userPresetAppliesToAnotherClass()
{
    auto grid = completedGrid();
    grid->appendRow();
    // Column 1 of the appended third row, a cell that only this preset can bring to the other
    // vehicle.
    cellAt(*grid, 1, 2)->setFact(QStringLiteral("Vehicle"), QStringLiteral("GroundSpeed"));
    QVERIFY(grid->saveCurrentAsPreset(QStringLiteral("Tall")));

    activate(*_fixedWing);
    QCOMPARE(grid->columns()->count(), 4);
    grid->applyPreset(QStringLiteral("Tall"));
    QCOMPARE(grid->columns()->count(), 3);
    QCOMPARE(grid->rowCount(), 3);
    // The preset carries names, not facts: the cell is bound to the fixed wing's own ground speed.
    QCOMPARE(cellAt(*grid, 1, 2)->fact(), _fixedWing->vehicle()->getFact(QStringLiteral("groundSpeed")));
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-1/rowCount")).toInt(), 3);

    // A built-in preset is rebuilt by the plug-in and stored at once.
    grid->applyPreset(QStringLiteral("Default"));
    QCOMPARE(grid->columns()->count(), 4);
    QCOMPARE(settings.value(QStringLiteral("TelemetryBarUserSettings-1/rowCount")).toInt(), 2);

    // Reset to defaults forgets the stored layout.
    grid->appendRow();
    grid->resetToDefaults();
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(keysBelow(QStringLiteral("TelemetryBarUserSettings-1")), QStringList());
}

void FactValueGridTest::cellBindsWhenBatteryFirstArrives()
{
    auto grid = completedGrid();
    InstrumentValueData *cell = cellAt(*grid, 0, 0);
    QSignalSpy factChanged(cell, &InstrumentValueData::factChanged);
    // The vehicle has no such battery yet, so the fact is null, but the cell keeps the names it
    // was asked for and can bind later.
    cell->setFact(QStringLiteral("Battery1"), QStringLiteral("voltage"));
    QVERIFY(!cell->fact());

    _multirotor->peer().command({{"do", "send"},
                                 {"name", "BATTERY_STATUS"},
                                 {"fields", QJsonObject{{"id", 1}}}});
    // Makes sure the vehicle has handled the message before the cell is checked.
    QVERIFY(_multirotor->flushFromPeer());

    QVERIFY(cell->fact());
    QCOMPARE(cell->fact(), _multirotor->vehicle()->getFact(QStringLiteral("battery1.voltage")));
    // Looks at the last signal only, as setFact() above may have sent one of its own; its argument
    // must be the newly found fact.
    QCOMPARE(factChanged.last().first().value<Fact *>(), cell->fact());
}

OBK_REGISTER_TEST(FactValueGridTest);
#include "FactValueGridTest.moc"
