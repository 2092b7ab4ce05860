#include "UnitsSettings.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"

#include <QtCore/QCoreApplication>

struct UnitsSettings::UnitsSettingInfo {
    const char *name;
    const char *label;
    const char *shortDescription;
    QList<const char *> choices;
    // How many of the first choice texts are used as they stand, untranslated.
    int untranslatedChoices;
    int metricDefault;
    int usImperialDefault;
    int ukImperialDefault;
};

namespace UnitsSettingsInternal {

static QLocale::MeasurementSystem systemMeasurementSystem()
{
    return QLocale::system().measurementSystem();
}

static UnitsSettings::MeasurementSystemSource measurementSystemSource = systemMeasurementSystem;

} // namespace UnitsSettingsInternal

UnitsSettings::UnitsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Units"), QStringLiteral("Units"), parent)
{
}

UnitsSettings::~UnitsSettings() = default;

void UnitsSettings::setMeasurementSystemSource(MeasurementSystemSource source)
{
    UnitsSettingsInternal::measurementSystemSource = source ? source : UnitsSettingsInternal::systemMeasurementSystem;
}

SettingsFact *UnitsSettings::_createUnitsFact(const UnitsSettingInfo &info)
{
    QStringList strings;
    QVariantList values;
    for (qsizetype i = 0; i < info.choices.count(); ++i) {
        const char *choice = info.choices[i];
        strings.append(i < info.untranslatedChoices ? QString::fromUtf8(choice)
                                                    : QCoreApplication::translate("UnitsSettings", choice));
        values.append(QVariant(static_cast<uint>(i)));
    }

    FactMetaData *metaData = new FactMetaData(FactMetaData::valueTypeUint32, this);
    metaData->setName(QString::fromLatin1(info.name));
    metaData->setLabel(QCoreApplication::translate("UnitsSettings", info.label));
    metaData->setShortDescription(QCoreApplication::translate("UnitsSettings", info.shortDescription));
    metaData->setEnumInfo(strings, values);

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

    return new SettingsFact(_settingsGroup, metaData, this);
}

Fact *UnitsSettings::horizontalDistanceUnits()
{
    if (!_horizontalDistanceUnitsFact) {
        static const UnitsSettingInfo info = {
            "horizontalDistanceUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Horizontal Distance"),
            QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for horizontal distances and ranges."),
            {QT_TRANSLATE_NOOP("UnitsSettings", "Feet"), QT_TRANSLATE_NOOP("UnitsSettings", "Meters")},
            0, HorizontalDistanceUnitsMeters, HorizontalDistanceUnitsFeet, HorizontalDistanceUnitsFeet};
        _horizontalDistanceUnitsFact = _createUnitsFact(info);
    }
    return _horizontalDistanceUnitsFact;
}

Fact *UnitsSettings::verticalDistanceUnits()
{
    if (!_verticalDistanceUnitsFact) {
        static const UnitsSettingInfo info = {
            "verticalDistanceUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Vertical Distance"),
            QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for altitudes and vertical heights."),
            {QT_TRANSLATE_NOOP("UnitsSettings", "Feet"), QT_TRANSLATE_NOOP("UnitsSettings", "Meters")},
            0, VerticalDistanceUnitsMeters, VerticalDistanceUnitsFeet, VerticalDistanceUnitsFeet};
        _verticalDistanceUnitsFact = _createUnitsFact(info);
    }
    return _verticalDistanceUnitsFact;
}

Fact *UnitsSettings::areaUnits()
{
    if (!_areaUnitsFact) {
        static const UnitsSettingInfo info = {
            "areaUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Area"),
            QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for area measurements."),
            {QT_TRANSLATE_NOOP("UnitsSettings", "SquareFeet"), QT_TRANSLATE_NOOP("UnitsSettings", "SquareMeters"),
             QT_TRANSLATE_NOOP("UnitsSettings", "SquareKilometers"), QT_TRANSLATE_NOOP("UnitsSettings", "Hectares"),
             QT_TRANSLATE_NOOP("UnitsSettings", "Acres"), QT_TRANSLATE_NOOP("UnitsSettings", "SquareMiles")},
            0, AreaUnitsSquareMeters, AreaUnitsSquareMiles, AreaUnitsSquareMiles};
        _areaUnitsFact = _createUnitsFact(info);
    }
    return _areaUnitsFact;
}

Fact *UnitsSettings::speedUnits()
{
    if (!_speedUnitsFact) {
        static const UnitsSettingInfo info = {
            "speedUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Speed"),
            QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for speed and velocity values."),
            {"Feet/second", "Meters/second", "Miles/hour", "Kilometers/hour", QT_TRANSLATE_NOOP("UnitsSettings", "Knots")},
            4,
            SpeedUnitsMetersPerSecond, SpeedUnitsMilesPerHour, SpeedUnitsMilesPerHour};
        _speedUnitsFact = _createUnitsFact(info);
    }
    return _speedUnitsFact;
}

Fact *UnitsSettings::temperatureUnits()
{
    if (!_temperatureUnitsFact) {
        static const UnitsSettingInfo info = {
            "temperatureUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Temperature"),
            QT_TRANSLATE_NOOP("UnitsSettings", "Display unit for temperature readings."),
            {QT_TRANSLATE_NOOP("UnitsSettings", "Celsius"), QT_TRANSLATE_NOOP("UnitsSettings", "Fahrenheit")},
            0, TemperatureUnitsCelsius, TemperatureUnitsFarenheit, TemperatureUnitsFarenheit};
        _temperatureUnitsFact = _createUnitsFact(info);
    }
    return _temperatureUnitsFact;
}

Fact *UnitsSettings::weightUnits()
{
    if (!_weightUnitsFact) {
        static const UnitsSettingInfo info = {
            "weightUnits", QT_TRANSLATE_NOOP("UnitsSettings", "Weight"), QT_TRANSLATE_NOOP("UnitsSettings", "Weight"),
            {QT_TRANSLATE_NOOP("UnitsSettings", "Grams"), QT_TRANSLATE_NOOP("UnitsSettings", "Kilograms"),
             QT_TRANSLATE_NOOP("UnitsSettings", "Ounces"), QT_TRANSLATE_NOOP("UnitsSettings", "Pounds")},
            0, WeightUnitsGrams, WeightUnitsOz, WeightUnitsGrams};
        _weightUnitsFact = _createUnitsFact(info);
    }
    return _weightUnitsFact;
}
