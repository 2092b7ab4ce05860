#pragma once

#include "FactMetaData.h"

#include <QtCore/QList>

// The two tables from raw units to cooked units and the conversion functions
// they point to. Rows are searched in table order: the first match wins.
namespace FactUnitTranslation {

struct FixedUnitTranslation {
    const char *rawUnits;
    const char *cookedUnits;
    FactMetaData::Translator rawTranslator;
    FactMetaData::Translator cookedTranslator;
};

const QList<FixedUnitTranslation> &fixedTranslations();
const QList<FactMetaData::UnitsSettingsTranslation> &unitsSettingsTranslations();

QVariant identity(const QVariant &value);
QVariant centiToUnit(const QVariant &value);
QVariant unitToCenti(const QVariant &value);
QVariant radiansToDegrees(const QVariant &value);
QVariant degreesToRadians(const QVariant &value);
QVariant signChange(const QVariant &value);
QVariant normToPercent(const QVariant &value);
QVariant percentToNorm(const QVariant &value);
QVariant metersToFeet(const QVariant &value);
QVariant feetToMeters(const QVariant &value);
QVariant centimetersPerPixelToInchesPerPixel(const QVariant &value);
QVariant inchesPerPixelToCentimetersPerPixel(const QVariant &value);
QVariant squareMetersToSquareKilometers(const QVariant &value);
QVariant squareKilometersToSquareMeters(const QVariant &value);
QVariant squareMetersToHectares(const QVariant &value);
QVariant hectaresToSquareMeters(const QVariant &value);
QVariant squareMetersToSquareFeet(const QVariant &value);
QVariant squareFeetToSquareMeters(const QVariant &value);
QVariant squareMetersToAcres(const QVariant &value);
QVariant acresToSquareMeters(const QVariant &value);
QVariant squareMetersToSquareMiles(const QVariant &value);
QVariant squareMilesToSquareMeters(const QVariant &value);
QVariant metersPerSecondToMilesPerHour(const QVariant &value);
QVariant milesPerHourToMetersPerSecond(const QVariant &value);
QVariant metersPerSecondToKilometersPerHour(const QVariant &value);
QVariant kilometersPerHourToMetersPerSecond(const QVariant &value);
QVariant metersPerSecondToKnots(const QVariant &value);
QVariant knotsToMetersPerSecond(const QVariant &value);
QVariant celsiusToFahrenheit(const QVariant &value);
QVariant fahrenheitToCelsius(const QVariant &value);
QVariant gramsToKilograms(const QVariant &value);
QVariant kilogramsToGrams(const QVariant &value);
QVariant gramsToOunces(const QVariant &value);
QVariant ouncesToGrams(const QVariant &value);
QVariant gramsToPounds(const QVariant &value);
QVariant poundsToGrams(const QVariant &value);

} // namespace FactUnitTranslation
