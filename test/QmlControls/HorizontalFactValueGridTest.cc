/*
 * Shows the HorizontalFactValueGrid control for a scripted quadrotor that is made the active
 * vehicle, and works it with mouse clicks in a real window. init() clears the settings and sets up
 * the vehicle and the fixture. Each test then calls showGrid(), which loads the QML, stores the
 * grid in _grid and starts recording message dialog requests in _confirmations. A test says yes to
 * such a request by calling the callback found among the recorded signal's arguments. Since a
 * failed check inside showGrid() returns only from showGrid(), the tests look at
 * currentTestFailed() before they touch _grid.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "Vehicle/PeerVehicleFixture.h"

#include "API/OrbiskQmlGlobal.h"
#include "FactSystem/Fact.h"
#include "QmlControls/HorizontalFactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QSettings>
#include <QtQml/QJSValue>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The telemetry bar's view on a scripted multirotor: the editing row's limits
// and confirmations, presets through their dialog, the cell editor opened by a
// click, and value columns that grow at once but shrink only every 30 s.
class HorizontalFactValueGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void removalsAskFirst_data();
    void removalsAskFirst();
    void additionsStayInsideTheWindow_data();
    void additionsStayInsideTheWindow();
    void presetsThroughTheDialog();
    void clickEditsThatCell_data();
    void clickEditsThatCell();
    void valueColumnShrinksOnlyAfterThirtySeconds();

private:
    // Has to come first in a test: _grid and _confirmations are null until it has run.
    void showGrid(bool unlocked);
    QQuickItem *item(const char *objectName) const;
    void click(QQuickItem *target);
    // The model's cell, to compare with what the view shows at the same place.
    InstrumentValueData *cellAt(int column, int row) const;
    // The view's cells of one column: "instrumentValueValueCell" or "instrumentValueLabelCell".
    QQuickItem *columnItem(int column) const;
    static QList<QQuickItem *> cellItems(QQuickItem *column, const char *objectName);
    // Popups of the given kind opened over the window, newest last.
    QList<QObject *> openPopups(const char *property) const;

    std::unique_ptr<PeerVehicleFixture> _vehicle;
    std::unique_ptr<QuickControlFixture> _fixture;
    // Belongs to the QML scene and is cleared before the fixture is reset.
    HorizontalFactValueGrid *_grid = nullptr;
    // One entry per requested message dialog. The tests read argument 1 as the title, 2 as the
    // text, 3 as the buttons and 4 as the callback for acceptance.
    std::unique_ptr<QSignalSpy> _confirmations;
};

void HorizontalFactValueGridTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void HorizontalFactValueGridTest::init()
{
    // A layout or preset stored by an earlier test would otherwise be loaded, and the default of
    // three columns by two rows that the tests count from would be gone.
    QSettings().clear();
    QString error;
    _vehicle = std::make_unique<PeerVehicleFixture>();
    QVERIFY2(_vehicle->start(QJsonObject(), &error, false, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR), qPrintable(error));
    // Set before any QML is loaded, so the grid finds its vehicle when it is created.
    OBKTest::setActiveVehicleNow(_vehicle->vehicle());
    _fixture = std::make_unique<QuickControlFixture>();
}

void HorizontalFactValueGridTest::cleanup()
{
    // Tears down from the observer inwards: the spy, the scene with the grid, the active vehicle
    // pointer, and last the vehicle. With another order the scene or the active vehicle pointer
    // could outlive the vehicle they refer to.
    _confirmations.reset();
    _grid = nullptr;
    _fixture.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _vehicle.reset();
}

void HorizontalFactValueGridTest::showGrid(bool unlocked)
{
    // The root's "global" property hands the Orbisk object that QML uses over to C++, so the spy
    // below listens to that very instance.
    QQuickItem *root = _fixture->show(QByteArrayLiteral(
                                          "Item {\n"
                                          "    width: 700; height: 300\n"
                                          "    property var global: Orbisk\n"
                                          "    HorizontalFactValueGrid {\n"
                                          "        objectName: \"grid\"\n"
                                          "        settingsGroup: telemetryBarSettingsGroup\n"
                                          "        specificVehicleForCard: null\n"
                                          "        settingsUnlocked: ")
                                      + (unlocked ? "true" : "false") + "\n    }\n}\n");
    QVERIFY(root);
    _grid = qobject_cast<HorizontalFactValueGrid *>(item("grid"));
    QVERIFY(_grid);
    auto *global = qobject_cast<OrbiskQmlGlobal *>(root->property("global").value<QObject *>());
    QVERIFY(global);
    _confirmations = std::make_unique<QSignalSpy>(global, &OrbiskQmlGlobal::showMessageDialogRequested);
    _fixture->view()->resize(1000, 700);
    // Sizes and positions are read from the scene afterwards, so the layout for the new window
    // size has to be done first.
    QVERIFY(QuickControlFixture::waitForFrame(_fixture->view()));
}

QQuickItem *HorizontalFactValueGridTest::item(const char *objectName) const
{
    return QuickControlFixture::findItem(_fixture->view()->contentItem(), QLatin1String(objectName));
}

void HorizontalFactValueGridTest::click(QQuickItem *target)
{
    // A missing item is reported as a failure here instead of being dereferenced below. Disabled
    // buttons are accepted, and some tests click them to show that nothing happens.
    QVERIFY(target);
    QVERIFY(QuickControlFixture::waitForFrame(_fixture->view()));
    QTest::mouseClick(_fixture->view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(target));
}

InstrumentValueData *HorizontalFactValueGridTest::cellAt(int column, int row) const
{
    // The columns are a model whose entries are again models, one per column, holding the cells by
    // row. Both indices must be in range, as the inner model is used unchecked.
    return _grid->columns()->value<QmlObjectListModel *>(column)->value<InstrumentValueData *>(row);
}

QQuickItem *HorizontalFactValueGridTest::columnItem(int column) const
{
    // Children are picked by name so that other items in the container do not shift the column
    // index. An index out of range gives null, because QList::value() returns a default instead of
    // asserting.
    QList<QQuickItem *> columns;
    for (QQuickItem *child : item("instrumentValueColumns")->childItems()) {
        if (child->objectName() == QLatin1String("instrumentValueColumn")) {
            columns.append(child);
        }
    }
    return columns.value(column);
}

QList<QQuickItem *> HorizontalFactValueGridTest::cellItems(QQuickItem *column, const char *objectName)
{
    // Looks at direct children only and keeps their order, which the callers use as the row
    // number.
    QList<QQuickItem *> cells;
    for (QQuickItem *child : column->childItems()) {
        if (child->objectName() == QLatin1String(objectName)) {
            cells.append(child);
        }
    }
    return cells;
}

QList<QObject *> HorizontalFactValueGridTest::openPopups(const char *property) const
{
    QList<QObject *> popups;
    // Popups are QObjects but not QQuickItems, so a search through child items would not meet
    // them. They are found in the QObject tree instead.
    const QList<QObject *> children = _fixture->view()->contentItem()->findChildren<QObject *>();
    for (QObject *child : children) {
        // The property tells the kinds of popup apart: a dialog for a cell has
        // "instrumentValueData", while "title" fits dialogs more widely. "opened" turns true only
        // when the opening transition is over, so callers poll for a popup they expect.
        if (child->inherits("QQuickPopup") && child->property(property).isValid()
            && child->property("opened").toBool()) {
            popups.append(child);
        }
    }
    return popups;
}

void HorizontalFactValueGridTest::removalsAskFirst_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rows"); // false: columns

    QTest::newRow("row") << QByteArray("gridRemoveRowButton") << "Remove Row" << "Remove the last row of values?"
                         << true;
    QTest::newRow("column") << QByteArray("gridRemoveColumnButton") << "Remove Column"
                            << "Remove the last column of values?" << false;
}

void HorizontalFactValueGridTest::removalsAskFirst()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, rows);

    showGrid(true);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(item("instrumentValueEditingRow")->isVisible());
    // Reads the grid anew at each call, so the same lambda serves before and after a change.
    const auto count = [&] { return rows ? _grid->rowCount() : _grid->columns()->count(); };
    // The multirotor's default: three columns of two rows.
    const int start = count();
    QCOMPARE(start, rows ? 2 : 3);

    QQuickItem *remove = item(button.constData());
    // Runs down to one remaining: from 3 columns, expected is 2 and then 1, which makes two
    // requests, and from 2 rows it is 1, which makes one.
    for (int expected = start - 1; expected >= 1; --expected) {
        QVERIFY(remove->isEnabled());
        click(remove);
        // One request per click: with 3 columns at the start and 2 expected, 3 - 2 = 1 so far.
        QCOMPARE(_confirmations->size(), start - expected);
        const QList<QVariant> args = _confirmations->last();
        QCOMPARE(args.at(1).toString(), title);
        QCOMPARE(args.at(2).toString(), text);
        QCOMPARE(args.at(3).toInt(), int(0x00004000 | 0x00400000)); // Yes | Cancel
        // Nothing goes before the operator says yes.
        QCOMPARE(count(), expected + 1);
        // The callback comes from JavaScript. Calling it takes the place of the operator's Yes.
        QJSValue accept = args.at(4).value<QJSValue>();
        QVERIFY(accept.isCallable());
        accept.call();
        QCOMPARE(count(), expected);
    }
    // The last one stays, and its button says so.
    QVERIFY(!remove->isEnabled());
    click(remove);
    // Still the total from the loop, so the click on the disabled button asked for nothing.
    QCOMPARE(_confirmations->size(), start - 1);

    // Locking hides the editing row.
    click(item("gridLockButton"));
    // The button changes the grid's own property, and the editing row's visibility follows from
    // it.
    QVERIFY(!_grid->property("settingsUnlocked").toBool());
    QVERIFY(!item("instrumentValueEditingRow")->isVisible());
}

void HorizontalFactValueGridTest::additionsStayInsideTheWindow_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("rows");

    QTest::newRow("row") << QByteArray("gridAddRowButton") << true;
    QTest::newRow("column") << QByteArray("gridAddColumnButton") << false;
}

void HorizontalFactValueGridTest::additionsStayInsideTheWindow()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, rows);

    showGrid(true);
    if (QTest::currentTestFailed()) {
        return;
    }
    const auto count = [&] { return rows ? _grid->rowCount() : _grid->columns()->count(); };
    QQuickItem *add = item(button.constData());
    QQuickItem *grid = item("instrumentValueColumns");
    const int start = count();
    // The average size of one row or column, used as the space another one will need.
    const qreal step = (rows ? grid->height() : grid->width()) / start;
    // Room for exactly two more: one is added at once, without asking.
    const qreal barHeight = _fixture->view()->height() - _grid->property("_roomHeight").toReal();
    if (rows) {
        // Rounding up and the extra pixel keep fractional sizes from making the room for two just
        // too small.
        _fixture->view()->resize(_fixture->view()->width(), qCeil(grid->height() + 2 * step + barHeight) + 1);
    } else {
        _fixture->view()->resize(qCeil(grid->width() + 2 * step) + 1, _fixture->view()->height());
    }
    // The room is worked out again after the resize, not within it, so the button's state is
    // polled.
    QTRY_VERIFY(add->isEnabled());
    click(add);
    QCOMPARE(count(), start + 1);
    // Unlike removals, additions lose nothing and are made without a request.
    QCOMPARE(_confirmations->size(), 0);
    QVERIFY(_grid->property("settingsUnlocked").toBool());

    // Now two more would not fit.
    QTRY_VERIFY(!add->isEnabled());
    // One more would still fit, but the button wants room for two, so it is disabled and the click
    // leaves the count alone.
    click(add);
    QCOMPARE(count(), start + 1);
}

void HorizontalFactValueGridTest::presetsThroughTheDialog()
{
    showGrid(true);
    if (QTest::currentTestFailed()) {
        return;
    }
    click(item("gridPresetsButton"));
    QTRY_COMPARE(openPopups("title").size(), 1);
    QCOMPARE(openPopups("title").first()->property("title").toString(), QStringLiteral("Presets"));
    QVERIFY(item("presetApply_Default"));
    // The built-in preset has a delete button in the scene, but hidden.
    QVERIFY(!item("presetDelete_Default")->isVisible());

    // Saving: blank names cannot be tried, refused ones stay in the field.
    QQuickItem *name = item("presetNameField");
    QQuickItem *save = item("presetSaveButton");
    name->setProperty("text", QStringLiteral("  "));
    QVERIFY(!save->isEnabled());
    // A slash separates groups in QSettings keys, and the preset's name is one part of such a key,
    // as the last check of this test shows.
    name->setProperty("text", QStringLiteral("a/b"));
    click(save);
    // The field tells the outcome: it keeps a refused name and is emptied after a successful save.
    QCOMPARE(name->property("text").toString(), QStringLiteral("a/b"));
    QVERIFY(!_grid->isUserPreset(QStringLiteral("a/b")));

    // Makes the grid three rows high before saving, so that the preset differs from the default
    // and applying it can be seen.
    _grid->appendRow();
    // The blanks around the name are trimmed, and the preset is stored as "Tall".
    name->setProperty("text", QStringLiteral(" Tall "));
    click(save);
    QCOMPARE(name->property("text").toString(), QString());
    QVERIFY(_grid->isUserPreset(QStringLiteral("Tall")));
    // The list of presets is refreshed after the save, so the new entry may be missing at first.
    // The first lookup guards the second against null.
    QTRY_VERIFY(item("presetDelete_Tall") && item("presetDelete_Tall")->isVisible());

    // Applying asks, then copies the preset in.
    _grid->deleteLastRow();
    QCOMPARE(_grid->rowCount(), 2);
    click(item("presetApply_Tall"));
    QCOMPARE(_confirmations->size(), 1);
    QCOMPARE(_confirmations->last().at(1).toString(), QStringLiteral("Apply Preset"));
    QCOMPARE(_confirmations->last().at(2).toString(),
             QStringLiteral("Replace the current telemetry values with preset 'Tall'?"));
    // Still two rows, because nothing is replaced until the callback has run.
    QCOMPARE(_grid->rowCount(), 2);
    _confirmations->last().at(4).value<QJSValue>().call();
    QCOMPARE(_grid->rowCount(), 3);

    // Deleting asks, then the preset's row goes.
    click(item("presetDelete_Tall"));
    // The spy also holds the earlier request for applying, hence 2, and last() is the one for
    // deleting.
    QCOMPARE(_confirmations->size(), 2);
    QCOMPARE(_confirmations->last().at(1).toString(), QStringLiteral("Delete Preset"));
    QCOMPARE(_confirmations->last().at(2).toString(), QStringLiteral("Delete preset 'Tall'?"));
    QVERIFY(_grid->isUserPreset(QStringLiteral("Tall")));
    _confirmations->last().at(4).value<QJSValue>().call();
    QVERIFY(!_grid->isUserPreset(QStringLiteral("Tall")));
    QTRY_VERIFY(!item("presetApply_Tall"));
    // Beyond leaving the list, the preset must not stay behind in the stored settings.
    QVERIFY(!QSettings().contains(QStringLiteral("FactValueGridPresets/TelemetryBarUserSettings/Tall/rowCount")));
}

void HorizontalFactValueGridTest::clickEditsThatCell_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("onValue"); // false: on the label

    // Row and column are chosen away from the first cell here, so an editor that opened for the
    // first cell whatever was clicked would be noticed.
    QTest::newRow("value, middle column") << true << 1 << 1 << true;
    QTest::newRow("label, first cell") << true << 0 << 0 << false;
    QTest::newRow("locked") << false << 2 << 0 << true;
}

void HorizontalFactValueGridTest::clickEditsThatCell()
{
    QFETCH(bool, unlocked);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, onValue);

    showGrid(unlocked);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(item("instrumentValueEditingRow")->isVisible() == unlocked);
    // Null for a column that does not exist, which the next line catches.
    QQuickItem *columnView = columnItem(column);
    QVERIFY(columnView);
    const QList<QQuickItem *> cells =
        cellItems(columnView, onValue ? "instrumentValueValueCell" : "instrumentValueLabelCell");
    QCOMPARE(cells.size(), _grid->rowCount());
    // Ties the view to the model: the item at this position must show the cell that the model
    // holds for the same column and row.
    QCOMPARE(cells.at(row)->property("instrumentValueData").value<QObject *>(), cellAt(column, row));

    click(cells.at(row));
    if (!unlocked) {
        // Gives the scene a frame to react to the click before the absence of a dialog is checked.
        QVERIFY(QuickControlFixture::waitForFrame(_fixture->view()));
        QCOMPARE(openPopups("instrumentValueData").size(), 0);
        return;
    }
    QTRY_COMPARE(openPopups("instrumentValueData").size(), 1);
    QObject *dialog = openPopups("instrumentValueData").first();
    // The dialog must edit the clicked cell itself, compared by address, not just some cell with
    // an equal value.
    QCOMPARE(dialog->property("instrumentValueData").value<QObject *>(), cellAt(column, row));
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Telemetry Display"));
}

void HorizontalFactValueGridTest::valueColumnShrinksOnlyAfterThirtySeconds()
{
    showGrid(false);
    if (QTest::currentTestFailed()) {
        return;
    }
    InstrumentValueData *cell = cellAt(0, 0);
    Fact *fact = cell->fact();
    QVERIFY(fact);
    QQuickItem *column = columnItem(0);
    QVERIFY(column);
    // Both rows share the column's width, so the second cell counts too although its fact is never
    // changed here.
    const QList<QQuickItem *> values = cellItems(column, "instrumentValueValueCell");
    QCOMPARE(values.size(), 2);
    QQuickItem *value = values.first();
    QCOMPARE(value->property("instrumentValueData").value<QObject *>(), cell);
    // The width the column holds on to, as opposed to widestNow, the width its current texts need.
    // The test is about the difference between the two.
    const auto width = [&] { return column->property("valueWidth").toReal(); };
    const auto widestNow = [&] {
        qreal widest = 0;
        for (QQuickItem *value : values) {
            widest = qMax(widest, value->property("contentWidth").toReal());
        }
        return widest;
    };

    // Each step gives the value a width it did not have: only a change of width counts.
    fact->setRawValue(1);
    QTRY_VERIFY(value->property("contentWidth").toReal() > 0);
    // Taken over both cells, so it need not be the width of the first value alone.
    const qreal narrow = widestNow();

    // A wider value widens the column at once.
    fact->setRawValue(1234567.5);
    // The text follows the fact with some delay, so the change is polled. The column's width is
    // then compared without further waiting, since growth must come together with the text.
    QTRY_VERIFY(widestNow() > narrow);
    const qreal wide = widestNow();
    QCOMPARE(width(), wide);

    // Narrower values within 30 s of the last check keep it.
    _vehicle->advance(29000);
    fact->setRawValue(22);
    QTRY_VERIFY(widestNow() < wide);
    QCOMPARE(width(), wide);

    // The first change of width after that shrinks it to the widest current value.
    _vehicle->advance(2000);
    // Remembered so that the poll below can tell when the text for the new value has arrived.
    const qreal before = widestNow();
    fact->setRawValue(1);
    QTRY_VERIFY(widestNow() != before);
    QCOMPARE(width(), widestNow());
    QVERIFY(width() < wide);

    // Growing again is immediate; the next shrink waits another 30 s.
    fact->setRawValue(1234567.5);
    QTRY_COMPARE(width(), wide);
    // Only 1 s after the last shrink, so the narrower value below leaves the column wide.
    _vehicle->advance(1000);
    fact->setRawValue(22);
    QTRY_VERIFY(widestNow() < wide);
    QCOMPARE(width(), wide);
}

OBK_REGISTER_TEST(HorizontalFactValueGridTest);
#include "HorizontalFactValueGridTest.moc"
