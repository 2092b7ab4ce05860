/*
 * Builds six enum settings, one per unit kind, from a table held in this file. A getter or
 * unitChoice() leads to _unitsFact(), which creates the metadata and the fact on the first request
 * and hands out the cached fact afterwards. The default of a new fact comes from the row's metric,
 * US or UK column, picked by the measurement system that measurementSystemSource reports at that
 * moment. A replacement source therefore has to be installed before the first request for a kind.
 */
#include "UnitsSettings.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"

#include <QtCore/QCoreApplication>

namespace UnitsSettingsInternal {

// The text pointers refer to string literals, which live as long as the program. QT_TRANSLATE_NOOP
// only marks them for translation; the lookup happens in _unitsFact(), so the table can be built
// before a translator is loaded. A choice's position is its stored value, so the choices must
// follow the order of the matching enum: Acres is fifth and AreaUnitsAcres is 4.
struct UnitsSettingInfo {
    const char *name;
    const char *label;
    const char *shortDescription;
    QList<const char *> choices;
    // How many of the first choice texts are used as they stand, untranslated.
    int untranslatedChoices;
    int metricDefault;
    int usImperialDefault;
    // Separate from the US column because the two can differ: weight defaults to ounces for the US
    // system but to grams for the UK one.
    int ukImperialDefault;
};

// One row per unit kind, in the order of the kinds.
static const UnitsSettingInfo unitsSettingInfo[] = {
    {"horizontalDistanceUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Horizontal Distance"),
     QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for horizontal distances and ranges."),
     {QT_TRANSLATE_NOOP("UnitsSettings", "Feet"), QT_TRANSLATE_NOOP("UnitsSettings", "Meters")}, 0,
     UnitsSettings::HorizontalDistanceUnitsMeters, UnitsSettings::HorizontalDistanceUnitsFeet,
     UnitsSettings::HorizontalDistanceUnitsFeet},
    {"verticalDistanceUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Vertical Distance"),
     QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for altitudes and vertical heights."),
     {QT_TRANSLATE_NOOP("UnitsSettings", "Feet"), QT_TRANSLATE_NOOP("UnitsSettings", "Meters")}, 0,
     UnitsSettings::VerticalDistanceUnitsMeters, UnitsSettings::VerticalDistanceUnitsFeet,
     UnitsSettings::VerticalDistanceUnitsFeet},
    {"areaUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Area"),
     QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for area measurements."),
     {QT_TRANSLATE_NOOP("UnitsSettings", "SquareFeet"), QT_TRANSLATE_NOOP("UnitsSettings", "SquareMeters"),
      QT_TRANSLATE_NOOP("UnitsSettings", "SquareKilometers"), QT_TRANSLATE_NOOP("UnitsSettings", "Hectares"),
      QT_TRANSLATE_NOOP("UnitsSettings", "Acres"), QT_TRANSLATE_NOOP("UnitsSettings", "SquareMiles")},
     0, UnitsSettings::AreaUnitsSquareMeters, UnitsSettings::AreaUnitsSquareMiles, UnitsSettings::AreaUnitsSquareMiles},
    {"speedUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Speed"),
     QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for speed and velocity values."),
     {"Feet/second", "Meters/second", "Miles/hour", "Kilometers/hour", QT_TRANSLATE_NOOP("UnitsSettings", "Knots")}, 4,
     UnitsSettings::SpeedUnitsMetersPerSecond, UnitsSettings::SpeedUnitsMilesPerHour,
     UnitsSettings::SpeedUnitsMilesPerHour},
    {"temperatureUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Temperature"),
     QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for temperature readings."),
     {QT_TRANSLATE_NOOP("UnitsSettings", "Celsius"), QT_TRANSLATE_NOOP("UnitsSettings", "Fahrenheit")}, 0,
     UnitsSettings::TemperatureUnitsCelsius, UnitsSettings::TemperatureUnitsFarenheit,
     UnitsSettings::TemperatureUnitsFarenheit},
    {"weightUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Weight"), QT_TRANSLATE_NOOP("UnitsSettings", "Weight"),
     {QT_TRANSLATE_NOOP("UnitsSettings", "Grams"), QT_TRANSLATE_NOOP("UnitsSettings", "Kilograms"),
      QT_TRANSLATE_NOOP("UnitsSettings", "Ounces"), QT_TRANSLATE_NOOP("UnitsSettings", "Pounds")},
     0, UnitsSettings::WeightUnitsGrams, UnitsSettings::WeightUnitsOz, UnitsSettings::WeightUnitsGrams},
};

static QLocale::MeasurementSystem systemMeasurementSystem()
{
    return QLocale::system().measurementSystem();
}

// Never null, since the setter puts the system function back when it gets null; _unitsFact() calls
// it without a check.
static UnitsSettings::MeasurementSystemSource measurementSystemSource = systemMeasurementSystem;

} // namespace UnitsSettingsInternal

UnitsSettings::UnitsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Units"), QStringLiteral("Units"), parent)
{
}

UnitsSettings::~UnitsSettings() = default;

// Affects only facts not yet created, because a default is fixed when its fact is built. Passing
// null restores the computer's own locale.
void UnitsSettings::setMeasurementSystemSource(MeasurementSystemSource source)
{
    UnitsSettingsInternal::measurementSystemSource = source ? source : UnitsSettingsInternal::systemMeasurementSystem;
}

// The kind indexes both the cache and the table without a check, so it must lie between 0 and 5.
// The named getters pass constants and unitChoice() tests the range first.
SettingsFact *UnitsSettings::_unitsFact(int kind)
{
    if (_unitsFacts[kind]) {
        return _unitsFacts[kind];
    }
    const UnitsSettingsInternal::UnitsSettingInfo &info = UnitsSettingsInternal::unitsSettingInfo[kind];

    QStringList strings;
    QVariantList values;
    for (qsizetype i = 0; i < info.choices.count(); ++i) {
        const char *choice = info.choices[i];
        // For speed the untranslated count is 4, so indexes 0 to 3 keep their text and only Knots,
        // index 4, is looked up.
        strings.append(i < info.untranslatedChoices ? QString::fromUtf8(choice)
                                                    : QCoreApplication::translate("UnitsSettings", choice));
        values.append(QVariant(static_cast<uint>(i)));
    }

    FactMetaData *metaData = new FactMetaData(FactMetaData::valueTypeUint32, this);
    metaData->setName(QString::fromLatin1(info.name));
    metaData->setLabel(QCoreApplication::translate("UnitsSettings", info.label));
    metaData->setShortDescription(QCoreApplication::translate("UnitsSettings", info.shortDescription));
    metaData->setEnumInfo(strings, values);

    // Metric is the fallback for a system that is neither US nor UK imperial. With a US locale the
    // area row gives AreaUnitsSquareMiles, which is 5.
    int defaultValue = info.metricDefault;
    switch (UnitsSettingsInternal::measurementSystemSource()) {
    case QLocale::ImperialUSSystem:
        defaultValue = info.usImperialDefault;
        break;
    case QLocale::ImperialUKSystem:
        defaultValue = info.ukImperialDefault;
        break;
    default:
        break;
    }
    metaData->setRawDefaultValue(QVariant(defaultValue));
    // Translators are chosen when metadata gets its units: a new choice needs a restart.
    metaData->setObkRebootRequired(true);

    _unitsFacts[kind] = new SettingsFact(_settingsGroup, metaData, this);
    return _unitsFacts[kind];
}

int UnitsSettings::unitChoice(int kind)
{
    // Checked before _unitsFact(), which would otherwise index outside its arrays. For a known
    // kind the result is the index of the choice, for example 1 for meters with a horizontal
    // distance.
    if (kind < FactMetaData::HorizontalDistance || kind > FactMetaData::Weight) {
        return 0;
    }
    return static_cast<int>(_unitsFact(kind)->rawValue().toUInt());
}

Fact *UnitsSettings::horizontalDistanceUnits()
{
    return _unitsFact(FactMetaData::HorizontalDistance);
}

Fact *UnitsSettings::verticalDistanceUnits()
{
    return _unitsFact(FactMetaData::VerticalDistance);
}

Fact *UnitsSettings::areaUnits()
{
    return _unitsFact(FactMetaData::Area);
}

Fact *UnitsSettings::speedUnits()
{
    return _unitsFact(FactMetaData::Speed);
}

Fact *UnitsSettings::temperatureUnits()
{
    return _unitsFact(FactMetaData::Temperature);
}

Fact *UnitsSettings::weightUnits()
{
    return _unitsFact(FactMetaData::Weight);
}
