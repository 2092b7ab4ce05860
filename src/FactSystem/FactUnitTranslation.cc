#include "FactUnitTranslation.h"

#include <cmath>

namespace FactUnitTranslation {

QVariant identity(const QVariant &value) { return value; }
QVariant centiToUnit(const QVariant &value) { return QVariant(value.toDouble() / 100.0); }
// Centi-unit values are integers on the wire: round half away from zero.
QVariant unitToCenti(const QVariant &value) { return QVariant(static_cast<int>(std::round(value.toDouble() * 100.0))); }
QVariant radiansToDegrees(const QVariant &value) { return QVariant(value.toDouble() * 57.29577951308232); }
QVariant degreesToRadians(const QVariant &value) { return QVariant(value.toDouble() * 0.017453292519943295); }
QVariant signChange(const QVariant &value) { return QVariant(value.toDouble() * -1.0); }
QVariant normToPercent(const QVariant &value) { return QVariant(value.toDouble() * 100.0); }
QVariant percentToNorm(const QVariant &value) { return QVariant(value.toDouble() / 100.0); }
QVariant metersToFeet(const QVariant &value) { return QVariant(value.toDouble() / 0.3048); }
QVariant feetToMeters(const QVariant &value) { return QVariant(value.toDouble() * 0.3048); }
QVariant centimetersPerPixelToInchesPerPixel(const QVariant &value) { return QVariant(value.toDouble() / 2.54); }
QVariant inchesPerPixelToCentimetersPerPixel(const QVariant &value) { return QVariant(value.toDouble() * 2.54); }
QVariant squareMetersToSquareKilometers(const QVariant &value) { return QVariant(value.toDouble() * 0.000001); }
QVariant squareKilometersToSquareMeters(const QVariant &value) { return QVariant(value.toDouble() * 1000000.0); }
QVariant squareMetersToHectares(const QVariant &value) { return QVariant(value.toDouble() * 0.0001); }
QVariant hectaresToSquareMeters(const QVariant &value) { return QVariant(value.toDouble() * 10000.0); }
QVariant squareMetersToSquareFeet(const QVariant &value) { return QVariant(value.toDouble() * 10.7639); }
QVariant squareFeetToSquareMeters(const QVariant &value) { return QVariant(value.toDouble() * 0.0929); }
QVariant squareMetersToAcres(const QVariant &value) { return QVariant(value.toDouble() * 0.000247105); }
QVariant acresToSquareMeters(const QVariant &value) { return QVariant(value.toDouble() * 4046.86); }
QVariant squareMetersToSquareMiles(const QVariant &value) { return QVariant(value.toDouble() * 0.000000386102); }
QVariant squareMilesToSquareMeters(const QVariant &value) { return QVariant(value.toDouble() * 2589988.11); }
QVariant metersPerSecondToMilesPerHour(const QVariant &value) { return QVariant((value.toDouble() / 1609.344) * 3600.0); }
QVariant milesPerHourToMetersPerSecond(const QVariant &value) { return QVariant((value.toDouble() * 1609.344) / 3600.0); }
QVariant metersPerSecondToKilometersPerHour(const QVariant &value) { return QVariant((value.toDouble() / 1000.0) * 3600.0); }
QVariant kilometersPerHourToMetersPerSecond(const QVariant &value) { return QVariant((value.toDouble() * 1000.0) / 3600.0); }
QVariant metersPerSecondToKnots(const QVariant &value) { return QVariant((value.toDouble() * 3600.0) / 1852.0); }
QVariant knotsToMetersPerSecond(const QVariant &value) { return QVariant(value.toDouble() * 0.5144444444444445); }
QVariant celsiusToFahrenheit(const QVariant &value) { return QVariant(value.toDouble() * 1.8 + 32.0); }
QVariant fahrenheitToCelsius(const QVariant &value) { return QVariant((value.toDouble() - 32.0) * 0.5555555555555556); }
QVariant gramsToKilograms(const QVariant &value) { return QVariant(value.toDouble() / 1000.0); }
QVariant kilogramsToGrams(const QVariant &value) { return QVariant(value.toDouble() * 1000.0); }
QVariant gramsToOunces(const QVariant &value) { return QVariant(value.toDouble() / 28.3495); }
QVariant ouncesToGrams(const QVariant &value) { return QVariant(value.toDouble() * 28.3495); }
QVariant gramsToPounds(const QVariant &value) { return QVariant(value.toDouble() / 453.592); }
QVariant poundsToGrams(const QVariant &value) { return QVariant(value.toDouble() * 453.592); }

const QList<FixedUnitTranslation> &fixedTranslations()
{
    static const QList<FixedUnitTranslation> table = {
        {"centi-degrees", "deg", centiToUnit, unitToCenti},
        {"radians", "deg", radiansToDegrees, degreesToRadians},
        {"rad", "deg", radiansToDegrees, degreesToRadians},
        {"gimbal-degrees", "deg", signChange, signChange},
        {"norm", "%", normToPercent, percentToNorm},
        {"centi-celsius", "C", centiToUnit, unitToCenti},
    };
    return table;
}

const QList<FactMetaData::UnitsSettingsTranslation> &unitsSettingsTranslations()
{
    // Unit choices are the enumeration values of the units settings group.
    enum : int { Feet = 0, Meters = 1 };
    enum : int { SquareFeet = 0, SquareMeters = 1, SquareKilometers = 2, Hectares = 3, Acres = 4, SquareMiles = 5 };
    enum : int { FeetPerSecond = 0, MetersPerSecond = 1, MilesPerHour = 2, KilometersPerHour = 3, Knots = 4 };
    enum : int { Celsius = 0, Fahrenheit = 1 };
    enum : int { Grams = 0, Kg = 1, Oz = 2, Lbs = 3 };
    using K = FactMetaData::UnitKind;

    static const QList<FactMetaData::UnitsSettingsTranslation> table = {
        {"m", "m", K::HorizontalDistance, Meters, identity, identity},
        {"meter", "meter", K::HorizontalDistance, Meters, identity, identity},
        {"meters", "meters", K::HorizontalDistance, Meters, identity, identity},
        // Altitudes follow the vertical choice while horizontal "m" follows the horizontal one.
        {"vertical m", "m", K::VerticalDistance, Meters, identity, identity},
        // Ground sample distance follows the horizontal choice.
        {"cm/px", "cm/px", K::HorizontalDistance, Meters, identity, identity},
        {"m/s", "m/s", K::Speed, MetersPerSecond, identity, identity},
        {"C", "C", K::Temperature, Celsius, identity, identity},
        {"m^2", "m^2", K::Area, SquareMeters, identity, identity},
        {"m", "ft", K::HorizontalDistance, Feet, metersToFeet, feetToMeters},
        {"meter", "ft", K::HorizontalDistance, Feet, metersToFeet, feetToMeters},
        {"meters", "ft", K::HorizontalDistance, Feet, metersToFeet, feetToMeters},
        {"vertical m", "ft", K::VerticalDistance, Feet, metersToFeet, feetToMeters},
        {"cm/px", "in/px", K::HorizontalDistance, Feet, centimetersPerPixelToInchesPerPixel, inchesPerPixelToCentimetersPerPixel},
        {"m^2", "km^2", K::Area, SquareKilometers, squareMetersToSquareKilometers, squareKilometersToSquareMeters},
        {"m^2", "ha", K::Area, Hectares, squareMetersToHectares, hectaresToSquareMeters},
        {"m^2", "ft^2", K::Area, SquareFeet, squareMetersToSquareFeet, squareFeetToSquareMeters},
        {"m^2", "ac", K::Area, Acres, squareMetersToAcres, acresToSquareMeters},
        {"m^2", "mi^2", K::Area, SquareMiles, squareMetersToSquareMiles, squareMilesToSquareMeters},
        {"m/s", "ft/s", K::Speed, FeetPerSecond, metersToFeet, feetToMeters},
        {"m/s", "mph", K::Speed, MilesPerHour, metersPerSecondToMilesPerHour, milesPerHourToMetersPerSecond},
        {"m/s", "km/h", K::Speed, KilometersPerHour, metersPerSecondToKilometersPerHour, kilometersPerHourToMetersPerSecond},
        {"m/s", "kn", K::Speed, Knots, metersPerSecondToKnots, knotsToMetersPerSecond},
        {"C", "F", K::Temperature, Fahrenheit, celsiusToFahrenheit, fahrenheitToCelsius},
        {"g", "g", K::Weight, Grams, identity, identity},
        {"g", "kg", K::Weight, Kg, gramsToKilograms, kilogramsToGrams},
        {"g", "oz", K::Weight, Oz, gramsToOunces, ouncesToGrams},
        {"g", "lbs", K::Weight, Lbs, gramsToPounds, poundsToGrams},
    };
    return table;
}

} // namespace FactUnitTranslation
