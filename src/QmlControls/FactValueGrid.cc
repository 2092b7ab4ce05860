/*
 * Keeps a grid of instrument cells, as a list of columns that each hold a list of cells, in step
 * with a layout stored in QSettings. Once QML has completed the item, it picks a vehicle and
 * rebuilds the grid from the group stored for that vehicle's class, or from the default layout.
 * After that, changes to cells, rows, columns or font size write the whole layout back. A flag
 * suspends saving while a layout is being built, since the building uses the same methods as
 * editing. Vehicles, facts, default layouts and built-in presets are reached through installed
 * hooks, each tested before it is called.
 */
#include "FactValueGrid.h"

#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtQml/qqml.h>

#include <algorithm>

OBK_LOGGING_CATEGORY(FactValueGridLog, "QmlControls.FactValueGrid")

QList<FactValueGrid *> FactValueGrid::_vehicleCardInstances;

namespace {
// A stored layout with any other number is discarded on loading, so raising it resets the users'
// grids to the defaults.
constexpr int kLayoutVersion = 1;

FactValueGrid::Hooks &hooks()
{
    static FactValueGrid::Hooks installed;
    return installed;
}

// One list shared by all grids, filled by the first call of iconNames.
QStringList &sharedIconNames()
{
    static QStringList names;
    return names;
}

// Leaves the settings object in the group it was in; only direct children are listed.
QStringList childGroups(QSettings &settings, const QString &group)
{
    settings.beginGroup(group);
    const QStringList groups = settings.childGroups();
    settings.endGroup();
    return groups;
}
} // namespace

// The parameter hides the function of the same name, hence the leading colons in the body. Grids
// that have already completed keep the connections they made through the earlier hooks.
void FactValueGrid::setHooks(Hooks hooks)
{
    ::hooks() = std::move(hooks);
}

QStringList FactValueGrid::iconNames()
{
    QStringList &names = sharedIconNames();
    // Emptiness marks the list as not read yet, so the resource folder is listed once as long as
    // it holds any file.
    if (names.isEmpty()) {
        names = QDir(QStringLiteral(":/InstrumentValueIcons/")).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
    return names;
}

// The grid has no cells yet: they depend on the vehicle and the settings group, which QML sets
// before componentComplete.
FactValueGrid::FactValueGrid(QQuickItem *parent)
    : QQuickItem(parent)
    , _fontSizeNames{QCoreApplication::translate("FactValueGrid", "Default"),
                     QCoreApplication::translate("FactValueGrid", "Small"),
                     QCoreApplication::translate("FactValueGrid", "Medium"),
                     QCoreApplication::translate("FactValueGrid", "Large")}
    , _columns(new QmlObjectListModel(this))
{
    (void) iconNames();
}

FactValueGrid::~FactValueGrid()
{
    // Other cards walk this list after a save, so a destroyed grid must not stay in it. For a grid
    // that was never added this does nothing.
    _vehicleCardInstances.removeAll(this);
}

void FactValueGrid::componentComplete()
{
    // Font size changes are connected to saving only now, so values QML assigns during creation do
    // not overwrite the stored layout.
    QQuickItem::componentComplete();
    (void) connect(this, &FactValueGrid::fontSizeChanged, this, &FactValueGrid::_saveToSettings);
    Vehicle *vehicle = _specificVehicleForCard;
    // Decides once between a card tied to its vehicle and a grid that follows the active one.
    // Setting the specific vehicle later only emits its signal and does not move the grid to the
    // other kind.
    if (vehicle) {
        _vehicleCardInstances.append(this);
    } else {
        if (hooks().onActiveVehicleChanged) {
            (void) hooks().onActiveVehicleChanged(this, [this](Vehicle *active) { _activeVehicleChanged(active); });
        }
        _activeVehicle = hooks().currentVehicle ? hooks().currentVehicle() : nullptr;
        vehicle = _activeVehicle;
    }
    _initForNewVehicle(vehicle);
}

void FactValueGrid::_initForNewVehicle(Vehicle *vehicle)
{
    // Without a vehicle no layout is loaded and the columns stay as they are.
    if (!vehicle) {
        qCCritical(FactValueGridLog) << "FactValueGrid::_initForNewVehicle: vehicle is NULL";
        return;
    }
    // The type decides the vehicle class and with it the stored group, so a change of type reloads
    // the grid. The connection is kept so that _activeVehicleChanged can drop it.
    if (hooks().onVehicleTypeChanged) {
        _vehicleTypeConnection = hooks().onVehicleTypeChanged(vehicle, this, [this] { _resetFromSettings(); });
    }
    _resetFromSettings();
}

void FactValueGrid::_activeVehicleChanged(Vehicle *activeVehicle)
{
    // With no previous vehicle there is no type connection to drop, because _initForNewVehicle
    // returns before making one. The new vehicle is taken in either case.
    if (!_activeVehicle) {
        qCCritical(FactValueGridLog) << "FactValueGrid::_activeVehicleChanged: _activeVehicle is NULL";
    } else {
        (void) disconnect(_vehicleTypeConnection);
        _activeVehicle = nullptr;
    }
    // The hook falls back to the offline-editing vehicle when none is active.
    _activeVehicle = activeVehicle ? activeVehicle : (hooks().currentVehicle ? hooks().currentVehicle() : nullptr);
    _initForNewVehicle(_activeVehicle);
}

// Once the item is complete, the signal also saves the layout.
void FactValueGrid::setFontSize(FontSize fontSize)
{
    if (fontSize != _fontSize) {
        _fontSize = fontSize;
        emit fontSizeChanged(_fontSize);
    }
}

void FactValueGrid::setColumns(QmlObjectListModel *columns)
{
    if (columns != _columns) {
        _columns = columns;
        emit columnsChanged(_columns);
    }
}

// Changes only the number. Callers add or remove the cells themselves and must keep each column's
// length equal to it.
void FactValueGrid::setRowCount(int rowCount)
{
    if (rowCount != _rowCount) {
        _rowCount = rowCount;
        emit rowCountChanged(_rowCount);
    }
}

void FactValueGrid::setSettingsGroup(const QString &settingsGroup)
{
    if (settingsGroup != _settingsGroup) {
        _settingsGroup = settingsGroup;
        emit settingsGroupChanged(_settingsGroup);
    }
}

void FactValueGrid::setSpecificVehicleForCard(Vehicle *vehicle)
{
    if (vehicle != _specificVehicleForCard) {
        _specificVehicleForCard = vehicle;
        emit specificVehicleForCardChanged(_specificVehicleForCard);
    }
}

// The card's own vehicle comes first, then the active one, then whatever the hook reports, which
// also covers calls made before componentComplete.
Vehicle *FactValueGrid::currentVehicle() const
{
    if (_specificVehicleForCard) {
        return _specificVehicleForCard;
    }
    if (_activeVehicle) {
        return _activeVehicle;
    }
    return hooks().currentVehicle ? hooks().currentVehicle() : nullptr;
}

FactGroup *FactValueGrid::cellVehicleGroup() const
{
    Vehicle *vehicle = currentVehicle();
    return (vehicle && hooks().vehicleFactGroup) ? hooks().vehicleFactGroup(vehicle) : nullptr;
}

// Without a vehicle or a hook the result is a default-constructed BoundFact.
FactValueGrid::BoundFact FactValueGrid::findFact(const QString &factGroupName, const QString &factName) const
{
    Vehicle *vehicle = currentVehicle();
    return (vehicle && hooks().findFact) ? hooks().findFact(vehicle, factGroupName, factName) : BoundFact();
}

// Layouts are stored per vehicle class: settings group "Bar" with class 2 gives "Bar-2". Without a
// vehicle or hook the class counts as 0. The result changes with the current vehicle, so it is
// worked out at each use and not kept.
QString FactValueGrid::_storedGroupName() const
{
    Vehicle *vehicle = currentVehicle();
    const int vehicleClass = (vehicle && hooks().vehicleClass) ? hooks().vehicleClass(vehicle) : 0;
    return QStringLiteral("%1-%2").arg(_settingsGroup).arg(vehicleClass);
}

// Carries no vehicle class, so a preset saved with one class of vehicle can be applied with
// another.
QString FactValueGrid::_presetsRootGroup() const
{
    return QStringLiteral("%1/%2").arg(QLatin1String(presetsGroup), _settingsGroup);
}

// QSettings reads "/" as a step into a subgroup, which is why saveCurrentAsPreset refuses names
// that contain it.
QString FactValueGrid::_presetGroup(const QString &name) const
{
    return QStringLiteral("%1/%2").arg(_presetsRootGroup(), name);
}

InstrumentValueData *FactValueGrid::_createCell(QmlObjectListModel *column)
{
    // A new cell binds the relative altitude and shows its short description.
    auto *cell = new InstrumentValueData(this, column);
    _connectCellSignals(cell);
    return cell;
}

// Each change of a single property saves the whole layout. Code that sets many properties in a row
// should do so while _suspendSaving is true, as _loadCell's caller does.
void FactValueGrid::_connectCellSignals(InstrumentValueData *cell)
{
    (void) connect(cell, &InstrumentValueData::factNameChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::factGroupNameChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::textChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::showUnitsChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::iconChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::rangeTypeChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::rangeValuesChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::rangeColorsChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::rangeOpacitiesChanged, this, &FactValueGrid::_saveToSettings);
    (void) connect(cell, &InstrumentValueData::rangeIconsChanged, this, &FactValueGrid::_saveToSettings);
}

QmlObjectListModel *FactValueGrid::appendColumn()
{
    auto *column = new QmlObjectListModel(_columns);
    _columns->append(column);
    // The first column of an empty grid gets one cell and raises the row count from 0 to 1. With
    // three rows, a new column gets three cells and the count stays.
    const int cells = _rowCount > 0 ? _rowCount : 1;
    for (int row = 0; row < cells; ++row) {
        column->append(_createCell(column));
    }
    setRowCount(cells);
    _saveToSettings();
    return column;
}

void FactValueGrid::deleteLastColumn()
{
    // At least one column always remains after this call if there was one before.
    if (_columns->count() < 2) {
        return;
    }
    // Deletion waits for the event loop, as QML items may still refer to the column while its
    // removal is being handled.
    _columns->removeAt(_columns->count() - 1)->deleteLater();
    _saveToSettings();
}

// With no columns only the count rises, and the next appendColumn creates that many cells.
void FactValueGrid::appendRow()
{
    for (int index = 0; index < _columns->count(); ++index) {
        if (auto *column = _columns->value<QmlObjectListModel *>(index)) {
            column->append(_createCell(column));
        }
    }
    setRowCount(_rowCount + 1);
    _saveToSettings();
}

void FactValueGrid::deleteLastRow()
{
    // The last remaining row is kept, as the last column is.
    if (_rowCount < 2) {
        return;
    }
    for (int index = 0; index < _columns->count(); ++index) {
        auto *column = _columns->value<QmlObjectListModel *>(index);
        // Skips a column that has no cells, where there is nothing to remove.
        if (column && column->count() > 0) {
            column->removeAt(column->count() - 1)->deleteLater();
        }
    }
    setRowCount(_rowCount - 1);
    _saveToSettings();
}

void FactValueGrid::_saveToSettings()
{
    // While a layout is being built, a save would replace the stored one with a half-finished
    // grid.
    if (_suspendSaving) {
        return;
    }
    QSettings settings;
    settings.beginGroup(_storedGroupName());
    // An empty key removes everything in the current group. Otherwise columns and rows of a larger
    // earlier layout would stay behind.
    settings.remove(QString());
    settings.setValue(QStringLiteral("version"), kLayoutVersion);
    settings.setValue(QStringLiteral("fontSize"), static_cast<int>(_fontSize));
    settings.setValue(QStringLiteral("rowCount"), _rowCount);

    // No size is given, so QSettings works it out from the highest index used and writes it at
    // endArray.
    settings.beginWriteArray(QStringLiteral("columns"));
    for (int columnIndex = 0; columnIndex < _columns->count(); ++columnIndex) {
        const auto *column = _columns->value<QmlObjectListModel *>(columnIndex);
        settings.setArrayIndex(columnIndex);
        settings.beginWriteArray(QStringLiteral("rows"));
        for (int rowIndex = 0; column && rowIndex < column->count(); ++rowIndex) {
            const auto *cell = column->value<InstrumentValueData *>(rowIndex);
            settings.setArrayIndex(rowIndex);
            settings.setValue(QStringLiteral("text"), cell->text());
            settings.setValue(QStringLiteral("showUnits"), cell->showUnits());
            settings.setValue(QStringLiteral("icon"), cell->icon());
            settings.setValue(QStringLiteral("rangeType"), static_cast<int>(cell->rangeType()));
            // Only the lists that belong to the chosen range type are stored; after a reload the
            // cell has none of the others from here.
            if (cell->rangeType() != InstrumentValueData::NoRangeInfo) {
                settings.setValue(QStringLiteral("rangeValues"), cell->rangeValues());
            }
            switch (cell->rangeType()) {
            case InstrumentValueData::ColorRange:
                settings.setValue(QStringLiteral("rangeColors"), cell->rangeColors());
                break;
            case InstrumentValueData::OpacityRange:
                settings.setValue(QStringLiteral("rangeOpacities"), cell->rangeOpacities());
                break;
            case InstrumentValueData::IconSelectRange:
                settings.setValue(QStringLiteral("rangeIcons"), cell->rangeIcons());
                break;
            case InstrumentValueData::NoRangeInfo:
                break;
            }
            settings.setValue(QStringLiteral("factGroupName"), cell->factGroupName());
            settings.setValue(QStringLiteral("factName"), cell->factName());
        }
        settings.endArray();
    }
    settings.endArray();
    settings.endGroup();

    if (_specificVehicleForCard) {
        // Every vehicle card shows the layout just saved, each from its own class's group.
        const QList<FactValueGrid *> cards = _vehicleCardInstances;
        // This card is left out, since a reload would replace the very cells being edited. The
        // others reload with their own saving suspended, so they do not set off another round. The
        // loop runs over a copy of the list.
        for (FactValueGrid *card : cards) {
            if (card != this) {
                card->_resetFromSettings();
            }
        }
    }
}

// The caller must emit columnsChanged when the new model is filled. Until then QML may still use
// the previous model, so that one is deleted later and not at once. The row count goes back to 0
// so that appendColumn starts with a single cell.
void FactValueGrid::_replaceColumns()
{
    _columns->deleteLater();
    _columns = new QmlObjectListModel(this);
    _rowCount = 0;
}

// Without the hook the grid stays empty.
void FactValueGrid::_buildDefaultLayout()
{
    if (hooks().createDefaultInstrumentLayout) {
        hooks().createDefaultInstrumentLayout(this);
    }
}

// The settings object must already stand at the cell's array entry, because the keys are read
// relative to it.
void FactValueGrid::_loadCell(QSettings &settings, InstrumentValueData *cell)
{
    const QString factName = settings.value(QStringLiteral("factName")).toString();
    // A cell stored without a fact name keeps the binding it was created with.
    if (!factName.isEmpty()) {
        cell->setFactGroupName(settings.value(QStringLiteral("factGroupName")).toString());
        cell->setFactName(factName);
        (void) cell->_bindFact();
    }
    cell->setText(settings.value(QStringLiteral("text")).toString());
    cell->setIcon(settings.value(QStringLiteral("icon")).toString());
    // Units are shown when the key is missing.
    cell->setShowUnits(settings.value(QStringLiteral("showUnits"), true).toBool());
    const auto rangeType =
        static_cast<InstrumentValueData::RangeType>(settings.value(QStringLiteral("rangeType"), 0).toInt());
    cell->setRangeType(rangeType);
    if (rangeType == InstrumentValueData::NoRangeInfo) {
        return;
    }
    // Reads the same lists that _saveToSettings writes for this range type.
    cell->setRangeValues(settings.value(QStringLiteral("rangeValues")).toList());
    switch (rangeType) {
    case InstrumentValueData::ColorRange:
        cell->setRangeColors(settings.value(QStringLiteral("rangeColors")).toList());
        break;
    case InstrumentValueData::OpacityRange:
        cell->setRangeOpacities(settings.value(QStringLiteral("rangeOpacities")).toList());
        break;
    case InstrumentValueData::IconSelectRange:
        cell->setRangeIcons(settings.value(QStringLiteral("rangeIcons")).toList());
        break;
    case InstrumentValueData::NoRangeInfo:
        break;
    }
}

void FactValueGrid::_resetFromSettings()
{
    // appendColumn, appendRow and the cell setters below all lead to _saveToSettings, which would
    // overwrite the stored layout before it has been read.
    _suspendSaving = true;
    _replaceColumns();

    const QString groupName = _storedGroupName();
    QSettings settings;
    if (settings.childGroups().contains(groupName)) {
        settings.beginGroup(groupName);
        // A group without a version reads as 0 and is treated as unsupported.
        const int version = settings.value(QStringLiteral("version"), 0).toInt();
        if (version != kLayoutVersion) {
            showAppMessage(
                QCoreApplication::translate("FactValueGrid",
                                            "Settings version %1 for %2 is not supported. Setup will be reset to defaults.")
                    .arg(version)
                    .arg(_settingsGroup),
                QCoreApplication::translate("FactValueGrid", "Load Settings"));
            // Empties the group, so the column array below reads as size 0 and the default layout
            // just built is left alone.
            settings.remove(QString());
            _buildDefaultLayout();
        }
        _fontSize = static_cast<FontSize>(settings.value(QStringLiteral("fontSize"), 0).toInt());
        const int storedRows = settings.value(QStringLiteral("rowCount"), 0).toInt();
        const int storedColumns = settings.beginReadArray(QStringLiteral("columns"));
        // The first column must exist before rows are added, because appendRow puts cells into
        // existing columns. For three columns and two rows: appendColumn makes one cell, appendRow
        // a second, and two more appendColumn calls add two cells each.
        if (storedColumns > 0 && storedRows > 0) {
            (void) appendColumn();
            while (_rowCount < storedRows) {
                appendRow();
            }
            while (_columns->count() < storedColumns) {
                (void) appendColumn();
            }
        }
        for (int columnIndex = 0; columnIndex < storedColumns; ++columnIndex) {
            settings.setArrayIndex(columnIndex);
            // The column is null when the stored row count is 0, as no columns were created then.
            auto *column = columnIndex < _columns->count() ? _columns->value<QmlObjectListModel *>(columnIndex) : nullptr;
            // Opened even when there is no column, so that it pairs with the endArray below.
            const int storedCells = settings.beginReadArray(QStringLiteral("rows"));
            // Stored cells beyond the grid's row count (an edited file) are ignored.
            for (int rowIndex = 0; column && rowIndex < std::min(storedCells, column->count()); ++rowIndex) {
                settings.setArrayIndex(rowIndex);
                _loadCell(settings, column->value<InstrumentValueData *>(rowIndex));
            }
            settings.endArray();
        }
        settings.endArray();
        settings.endGroup();
    } else {
        _buildDefaultLayout();
    }

    // Announced once, with the grid complete. Saving is still suspended, so changes made by
    // listeners during the signal are not written.
    emit columnsChanged(_columns);
    _suspendSaving = false;
}

// With the group gone, the reload takes the default layout. That layout is not written back; the
// next edit stores it.
void FactValueGrid::resetToDefaults()
{
    QSettings settings;
    settings.remove(_storedGroupName());
    _resetFromSettings();
}

QStringList FactValueGrid::_userPresetNames() const
{
    QSettings settings;
    return childGroups(settings, _presetsRootGroup());
}

// Built-in presets come first in the hook's order, then the user's own, sorted without regard to
// case.
QStringList FactValueGrid::presetNames()
{
    QStringList names = hooks().instrumentPresetNames ? hooks().instrumentPresetNames(this) : QStringList();
    QStringList user = _userPresetNames();
    std::sort(user.begin(), user.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.append(user);
    return names;
}

bool FactValueGrid::isUserPreset(const QString &name)
{
    return _userPresetNames().contains(name);
}

void FactValueGrid::applyPreset(const QString &name)
{
    // A user preset takes precedence over a built-in one of the same name.
    if (isUserPreset(name)) {
        QSettings settings;
        // The copy includes the version key, so a preset stored with another version is reset to
        // the defaults by the reload, like any other layout. No save is needed afterwards, as the
        // group already holds the layout.
        _copySettingsGroup(settings, _presetGroup(name), _storedGroupName());
        settings.sync();
        _resetFromSettings();
        return;
    }
    _suspendSaving = true;
    _replaceColumns();
    const bool applied = hooks().applyInstrumentPreset && hooks().applyInstrumentPreset(this, name);
    // A name that is neither a user preset nor known to the hook gives the default layout, which
    // is then saved like a preset.
    if (!applied) {
        _buildDefaultLayout();
    }
    qCDebug(FactValueGridLog) << "preset" << name << "built in" << applied;
    emit columnsChanged(_columns);
    _suspendSaving = false;
    // Must follow the lifting of the flag, or it would return without writing. The built layout is
    // thus saved in one go.
    _saveToSettings();
}

// Returns false and stores nothing for an empty name, one with a slash or backslash, or a built-in
// one. A user preset of the same name is replaced. The name is trimmed first, so " A " is stored
// as "A".
bool FactValueGrid::saveCurrentAsPreset(const QString &name)
{
    const QString trimmed = name.trimmed();
    const QStringList builtIn = hooks().instrumentPresetNames ? hooks().instrumentPresetNames(this) : QStringList();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))
        || builtIn.contains(trimmed)) {
        return false;
    }
    // The grid may show a default layout that was never stored, and the copy below reads from the
    // settings, not from the cells.
    _saveToSettings();
    QSettings settings;
    _copySettingsGroup(settings, _storedGroupName(), _presetGroup(trimmed));
    emit presetsChanged();
    return true;
}

void FactValueGrid::deletePreset(const QString &name)
{
    // Built-in and unknown names are ignored without a signal. The grid on screen is not touched
    // by a deletion.
    if (!isUserPreset(name)) {
        return;
    }
    QSettings settings;
    settings.remove(_presetGroup(name));
    emit presetsChanged();
}

// Both names are relative to the settings object's current group, so call it outside any group.
void FactValueGrid::_copySettingsGroup(QSettings &settings, const QString &from, const QString &to)
{
    settings.beginGroup(from);
    // allKeys also returns nested keys, such as "columns/1/rows/2/text", so the arrays are copied
    // along with their sizes.
    const QStringList keys = settings.allKeys();
    QList<QVariant> values;
    values.reserve(keys.size());
    for (const QString &key : keys) {
        values.append(settings.value(key));
    }
    settings.endGroup();

    // Clears the target first, so that no keys of a larger layout remain among the copied ones.
    // The values were all read before this.
    settings.remove(to);
    settings.beginGroup(to);
    for (qsizetype index = 0; index < keys.size(); ++index) {
        settings.setValue(keys.at(index), values.at(index));
    }
    settings.endGroup();
}

// QML builds the horizontal subclass; the base only names the enums and the cells.
static void obkRegisterFactValueGridQmlType()
{
    qmlRegisterUncreatableType<FactValueGrid>("OBK", 1, 0, "FactValueGrid", QStringLiteral("Abstract base"));
}
// Runs when the application object is constructed, so the type is known before any QML is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterFactValueGridQmlType)
