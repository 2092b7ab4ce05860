/*
 * Binds a grid cell to a fact through the grid and turns the fact's raw value into a colour, an
 * opacity or an icon. _bindFact() moves the rawValueChanged connection to the new fact; value and
 * list changes then run _updateRanges(), which finds the bucket and writes the three current
 * values. N thresholds go with N + 1 entries in the list of the active range type, and adding or
 * removing a threshold changes both together. Changing the range type discards the lists, so
 * stored lists have to be set after the type.
 */
#include "InstrumentValueData.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "QmlControls/FactValueGrid.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cmath>

OBK_LOGGING_CATEGORY(InstrumentValueDataLog, "QmlControls.InstrumentValueData")

// QML reaches cells through the grid's columns and uses the range-type names.
static void obkRegisterInstrumentValueDataQmlType()
{
    qmlRegisterUncreatableType<InstrumentValueData>("OBK", 1, 0, "InstrumentValueData", QString());
}
// Runs when the application object is constructed, so the type is known before QML is loaded
// through it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterInstrumentValueDataQmlType)

InstrumentValueData::InstrumentValueData(FactValueGrid *grid, QObject *parent)
    : QObject(parent)
    , _grid(grid)
    , _vehicle(grid ? grid->cellVehicleGroup() : nullptr)
    , _rangeTypeNames{QCoreApplication::translate("InstrumentValue", "None"),
                      QCoreApplication::translate("InstrumentValue", "Color"),
                      QCoreApplication::translate("InstrumentValue", "Opacity"),
                      QCoreApplication::translate("InstrumentValue", "Icon")}
{
    // Reset first: a new range type empties the lists before the current
    // colour, opacity and icon are recomputed.
    connect(this, &InstrumentValueData::rangeTypeChanged, this, &InstrumentValueData::_resetRangeInfo);
    connect(this, &InstrumentValueData::rangeTypeChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeValuesChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeColorsChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeOpacitiesChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeIconsChanged, this, &InstrumentValueData::_updateRanges);
    if (_vehicle) {
        connect(_vehicle, &FactGroup::factGroupNamesChanged, this, &InstrumentValueData::_lookForMissingFact);
    }
    // A new cell shows the relative altitude until it is set up.
    _factGroupName = QLatin1String(vehicleFactGroupName);
    _factName = QStringLiteral("AltitudeRelative");
    _text = _bindFact();
}

InstrumentValueData::~InstrumentValueData() = default;

QString InstrumentValueData::_bindFact()
{
    // The old connection goes first: binding the same fact again would otherwise leave two, and
    // each value change would run _updateRanges() twice.
    if (_fact) {
        disconnect(_fact, &Fact::rawValueChanged, this, &InstrumentValueData::_updateRanges);
    }
    if (_factName.isEmpty()) {
        // The group's first fact; a group without facts binds nothing.
        const QStringList names = factValueNames();
        if (!names.isEmpty()) {
            _factName = names.first();
        }
    }
    const FactValueGrid::BoundFact bound = (_grid && !_factName.isEmpty()) ? _grid->findFact(_factGroupName, _factName)
                                                                          : FactValueGrid::BoundFact();
    qCDebug(InstrumentValueDataLog) << _factGroupName << _factName << "bound" << (bound.fact != nullptr);
    // Stored before the signals, so a slot that reads fact() gets the new one. A failed lookup
    // stores null but keeps both names, which lets _lookForMissingFact() try again.
    _fact = bound.fact;
    if (_fact) {
        connect(_fact, &Fact::rawValueChanged, this, &InstrumentValueData::_updateRanges);
    }
    emit factValueNamesChanged();
    emit factChanged(_fact);
    emit factNameChanged(_factName);
    emit factGroupNameChanged(_factGroupName);
    // rawValueChanged reports only later changes, so the value the fact already has is evaluated
    // here.
    _updateRanges();
    return bound.shortDescription;
}

namespace {
// Changes the first letter only, "altitudeRelative" to "AltitudeRelative"; the check keeps at(0)
// off an empty string.
QString capitalised(QString name)
{
    if (!name.isEmpty()) {
        name[0] = name.at(0).toUpper();
    }
    return name;
}
} // namespace

// The vehicle is itself the group for its own facts, so that name is handled before the lookup
// among its subgroups. The QPointer turns null when the vehicle is destroyed, which ends here as
// no group.
FactGroup *InstrumentValueData::_resolveGroup() const
{
    if (!_vehicle) {
        return nullptr;
    }
    if (_factGroupName == QLatin1String(vehicleFactGroupName)) {
        return _vehicle;
    }
    return _vehicle->getFactGroup(_factGroupName);
}

QStringList InstrumentValueData::factGroupNames() const
{
    QStringList names{QLatin1String(vehicleFactGroupName)};
    if (_vehicle) {
        for (const QString &name : _vehicle->factGroupNames()) {
            names.append(capitalised(name));
        }
    }
    return names;
}

QStringList InstrumentValueData::factValueNames() const
{
    QStringList names;
    if (const FactGroup *group = _resolveGroup()) {
        for (const QString &name : group->factNames()) {
            names.append(capitalised(name));
        }
    }
    return names;
}

// A cell that already has its fact is left alone, so new groups cause no rebinding or signals
// there.
void InstrumentValueData::_lookForMissingFact()
{
    if (!_fact) {
        _bindFact();
    }
}

// The description _bindFact() returns is not used: the label keeps its text when another fact is
// chosen.
void InstrumentValueData::setFact(const QString &factGroupName, const QString &factName)
{
    _factGroupName = factGroupName;
    _factName = factName;
    _bindFact();
}

// Range type, thresholds and entries survive; only the current values turn neutral, through the
// final _updateRanges().
void InstrumentValueData::clearFact()
{
    if (_fact) {
        disconnect(_fact, &Fact::rawValueChanged, this, &InstrumentValueData::_updateRanges);
    }
    _fact = nullptr;
    _factName.clear();
    _text.clear();
    _icon.clear();
    _showUnits = true;
    emit factValueNamesChanged();
    emit factChanged(nullptr);
    emit factNameChanged(_factName);
    emit factGroupNameChanged(_factGroupName);
    emit textChanged(_text);
    emit iconChanged(_icon);
    emit showUnitsChanged(_showUnits);
    _updateRanges();
}

// Setting the same type again is a no-op and keeps the lists; a real change empties them through
// _resetRangeInfo().
void InstrumentValueData::setRangeType(RangeType rangeType)
{
    if (rangeType != _rangeType) {
        _rangeType = rangeType;
        emit rangeTypeChanged(rangeType);
    }
}

// Like the other list setters, emits without comparing and does not check the length against the
// other lists; _entryForFact() copes with a mismatch.
void InstrumentValueData::setRangeValues(const QVariantList &values)
{
    _rangeValues = values;
    emit rangeValuesChanged(_rangeValues);
}

void InstrumentValueData::setRangeColors(const QVariantList &colors)
{
    _rangeColors = colors;
    emit rangeColorsChanged(_rangeColors);
}

void InstrumentValueData::setRangeIcons(const QVariantList &icons)
{
    _rangeIcons = icons;
    emit rangeIconsChanged(_rangeIcons);
}

void InstrumentValueData::setRangeOpacities(const QVariantList &opacities)
{
    _rangeOpacities = opacities;
    emit rangeOpacitiesChanged(_rangeOpacities);
}

// _updateRanges() runs on every raw value change; the comparison limits the signal to a different
// colour, usually when the value crosses a threshold.
void InstrumentValueData::setCurrentColor(const QColor &color)
{
    if (color != _currentColor) {
        _currentColor = color;
        emit currentColorChanged(color);
    }
}

void InstrumentValueData::setCurrentOpacity(double opacity)
{
    if (!fuzzyCompareDoubles(opacity, _currentOpacity)) {
        _currentOpacity = opacity;
        emit currentOpacityChanged(opacity);
    }
}

void InstrumentValueData::setCurrentIcon(const QString &icon)
{
    if (icon != _currentIcon) {
        _currentIcon = icon;
        emit currentIconChanged(icon);
    }
}

// Called once all lists are changed, so no listener sees thresholds and entries out of step.
void InstrumentValueData::_emitRangeLists()
{
    emit rangeValuesChanged(_rangeValues);
    emit rangeColorsChanged(_rangeColors);
    emit rangeOpacitiesChanged(_rangeOpacities);
    emit rangeIconsChanged(_rangeIcons);
}

void InstrumentValueData::_appendRangeEntry()
{
    switch (_rangeType) {
    case NoRangeInfo:
        break;
    case ColorRange:
        _rangeColors.append(QColor(Qt::green));
        break;
    case OpacityRange:
        _rangeOpacities.append(1.0);
        break;
    case IconSelectRange: {
        const QStringList icons = FactValueGrid::iconNames();
        // Without icons an empty name is still appended, so the list keeps one entry per bucket.
        _rangeIcons.append(icons.isEmpty() ? QString() : icons.first());
        break;
    }
    }
}

void InstrumentValueData::_resetRangeInfo()
{
    _rangeValues.clear();
    _rangeColors.clear();
    _rangeOpacities.clear();
    _rangeIcons.clear();
    if (_rangeType != NoRangeInfo) {
        _rangeValues = {0.0, 100.0};
        // The <= gives one entry more than thresholds: 0 and 100 make three buckets, up to 0,
        // above 0 up to 100, and above 100.
        for (qsizetype i = 0; i <= _rangeValues.size(); ++i) {
            _appendRangeEntry();
        }
    }
    _emitRangeLists();
}

// With thresholds 0 and 100 the new one is 101, and the added entry serves values above 101; the
// former last entry now covers those above 100 up to 101.
void InstrumentValueData::addRangeValue()
{
    // Thresholds assigned from outside may be empty: the first one is 0.
    _rangeValues.append(_rangeValues.isEmpty() ? 0.0 : _rangeValues.last().toDouble() + 1.0);
    _appendRangeEntry();
    _emitRangeLists();
}

void InstrumentValueData::removeRangeValue(int index)
{
    if (_rangeValues.size() < 2 || index < 0 || index >= _rangeValues.size()) {
        return;
    }
    _rangeValues.removeAt(index);
    QVariantList *entries = nullptr;
    switch (_rangeType) {
    case NoRangeInfo:
        break;
    case ColorRange:
        entries = &_rangeColors;
        break;
    case OpacityRange:
        entries = &_rangeOpacities;
        break;
    case IconSelectRange:
        entries = &_rangeIcons;
        break;
    }
    // Entry index + 1 belongs to the bucket just above the removed threshold. Removing index 0
    // from 0 and 100 drops the middle entry: the first then covers values up to 100, the last
    // those above. A list too short for that entry stays as it is.
    if (entries && index + 1 < entries->size()) {
        entries->removeAt(index + 1);
    }
    _emitRangeLists();
}

// The first match wins, so thresholds are expected in ascending order. With 0 and 100, a value of
// 0 gives 0, 50 gives 1, 100 gives 1 and 100.5 gives 2.
int InstrumentValueData::_rangeIndexForValue(double value) const
{
    // Every comparison with NaN is false, so without this check it would land in the last bucket.
    if (std::isnan(value)) {
        return 0;
    }
    for (qsizetype i = 0; i < _rangeValues.size(); ++i) {
        // A threshold that is no number counts as 0; a NaN one never matches.
        if (value <= _rangeValues.at(i).toDouble()) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(_rangeValues.size());
}

QVariant InstrumentValueData::_entryForFact(const QVariantList &entries) const
{
    if (!_fact) {
        return QVariant();
    }
    const int index = _rangeIndexForValue(_fact->rawValue().toDouble());
    return index < entries.size() ? entries.at(index) : QVariant();
}

// All three results are computed each time, those of inactive types as neutral values: invalid
// colour, empty icon, opacity 1.0. That way nothing from a former range type lingers.
void InstrumentValueData::_updateRanges()
{
    QColor color;
    if (_rangeType == ColorRange) {
        const QVariant entry = _entryForFact(_rangeColors);
        color = entry.canConvert<QColor>() ? entry.value<QColor>() : QColor();
    }
    setCurrentColor(color);

    QString icon;
    if (_rangeType == IconSelectRange) {
        icon = _entryForFact(_rangeIcons).toString();
    }
    setCurrentIcon(icon);

    double opacity = 1.0;
    if (_rangeType == OpacityRange) {
        const QVariant entry = _entryForFact(_rangeOpacities);
        // An invalid entry would convert to 0.0 and hide the cell, so it counts as fully opaque.
        opacity = entry.isValid() ? entry.toDouble() : 1.0;
    }
    setCurrentOpacity(opacity);
}

// The cell's own icon; range results go to _currentIcon, so neither overwrites the other.
void InstrumentValueData::setIcon(const QString &icon)
{
    if (icon != _icon) {
        _icon = icon;
        emit iconChanged(_icon);
    }
}

void InstrumentValueData::setText(const QString &text)
{
    if (text != _text) {
        _text = text;
        emit textChanged(_text);
    }
}

void InstrumentValueData::setShowUnits(bool showUnits)
{
    if (showUnits != _showUnits) {
        _showUnits = showUnits;
        emit showUnitsChanged(_showUnits);
    }
}
