/*
 * Gives QML the conversions between base units (metres, square metres, grams, metres per second)
 * and the units in the application's settings, along with the names of those units. Most methods
 * are thin wrappers that pass a base unit name and a kind to the helpers below, which look up the
 * matching FactMetaData row and apply its translator in one direction or the other. The names of
 * the two distance units, and the conversion from metres to vertical distance, come straight from
 * FactMetaData instead. The class holds no state of its own.
 */
#include "QmlUnitsConversion.h"

#include "FactSystem/FactMetaData.h"

namespace {

using Row = FactMetaData::UnitsSettingsTranslation;

// Returns null when there is no match, so each caller needs a fallback. The row is looked up anew
// on each call and not kept here.
const Row *row(const char *baseUnits, FactMetaData::UnitKind kind)
{
    return FactMetaData::_findUnitsConversion(QLatin1String(baseUnits), kind);
}

// Without a matching row the value stays in base units.
QVariant toCooked(const char *baseUnits, FactMetaData::UnitKind kind, const QVariant &value)
{
    const Row *found = row(baseUnits, kind);
    return found ? found->rawTranslator(value) : value;
}

// The inverse of toCooked(). Without a row the value is taken to be in base units already and
// comes back unchanged.
QVariant toBase(const char *baseUnits, FactMetaData::UnitKind kind, const QVariant &value)
{
    const Row *found = row(baseUnits, kind);
    return found ? found->cookedTranslator(value) : value;
}

QString unitsString(const char *baseUnits, FactMetaData::UnitKind kind)
{
    const Row *found = row(baseUnits, kind);
    // Falls back to the base unit's own name, which agrees with toCooked() leaving the number
    // unconverted in that case.
    return QLatin1String(found ? found->cookedUnits : baseUnits);
}

QString withUnits(const QVariant &value, int decimalPlaces, const QString &units)
{
    return QStringLiteral("%1 %2").arg(value.toDouble(), 0, 'f', decimalPlaces).arg(units);
}

} // namespace

QmlUnitsConversion::QmlUnitsConversion(QObject *parent)
    : QObject(parent)
{
}

QString QmlUnitsConversion::appSettingsHorizontalDistanceUnitsString()
{
    return FactMetaData::horizontalDistanceUnitsString();
}

QString QmlUnitsConversion::appSettingsVerticalDistanceUnitsString()
{
    return FactMetaData::verticalDistanceUnitsString();
}

QString QmlUnitsConversion::appSettingsAreaUnitsString()
{
    return unitsString("m^2", FactMetaData::Area);
}

QString QmlUnitsConversion::appSettingsWeightUnitsString()
{
    return unitsString("g", FactMetaData::Weight);
}

QString QmlUnitsConversion::appSettingsSpeedUnitsString()
{
    return unitsString("m/s", FactMetaData::Speed);
}

QVariant QmlUnitsConversion::metersToAppSettingsHorizontalDistanceUnits(const QVariant &meters) const
{
    return toCooked("m", FactMetaData::HorizontalDistance, meters);
}

QVariant QmlUnitsConversion::appSettingsHorizontalDistanceUnitsToMeters(const QVariant &distance) const
{
    return toBase("m", FactMetaData::HorizontalDistance, distance);
}

QString QmlUnitsConversion::metersToAppSettingsHorizontalDistanceUnitsString(const QVariant &meters, int decimalPlaces) const
{
    // Converts first and rounds afterwards, so the decimal places apply to the unit shown and not
    // to metres.
    return withUnits(metersToAppSettingsHorizontalDistanceUnits(meters), decimalPlaces,
                     appSettingsHorizontalDistanceUnitsString());
}

QVariant QmlUnitsConversion::metersToAppSettingsVerticalDistanceUnits(const QVariant &meters) const
{
    return FactMetaData::metersToVerticalDistanceUnits(meters);
}

QVariant QmlUnitsConversion::appSettingsVerticalDistanceUnitsToMeters(const QVariant &distance) const
{
    // Vertical distance is looked up under a base name of its own, not the plain "m" of horizontal
    // distance. The name must match the table's entry exactly, or the value would come back
    // unconverted.
    return toBase("vertical m", FactMetaData::VerticalDistance, distance);
}

QString QmlUnitsConversion::metersToAppSettingsVerticalDistanceUnitsString(const QVariant &meters, int decimalPlaces) const
{
    return withUnits(metersToAppSettingsVerticalDistanceUnits(meters), decimalPlaces, appSettingsVerticalDistanceUnitsString());
}

QVariant QmlUnitsConversion::gramsToAppSettingsWeightUnits(const QVariant &meters) const
{
    // The value passed in is a weight in grams.
    return toCooked("g", FactMetaData::Weight, meters);
}

QVariant QmlUnitsConversion::appSettingsWeightUnitsToGrams(const QVariant &distance) const
{
    // Takes a weight in the settings' unit and returns grams.
    return toBase("g", FactMetaData::Weight, distance);
}

QVariant QmlUnitsConversion::squareMetersToAppSettingsAreaUnits(const QVariant &meters) const
{
    // Takes square metres. Area has its own base name and kind, because a length factor would be
    // wrong for it.
    return toCooked("m^2", FactMetaData::Area, meters);
}

QVariant QmlUnitsConversion::appSettingsAreaUnitsToSquareMeters(const QVariant &area) const
{
    return toBase("m^2", FactMetaData::Area, area);
}

QVariant QmlUnitsConversion::metersSecondToAppSettingsSpeedUnits(const QVariant &metersSecond) const
{
    return toCooked("m/s", FactMetaData::Speed, metersSecond);
}

QVariant QmlUnitsConversion::appSettingsSpeedUnitsToMetersSecond(const QVariant &speed) const
{
    return toBase("m/s", FactMetaData::Speed, speed);
}

double QmlUnitsConversion::degreesToRadians(double degrees) const
{
    // Multiplies by pi / 180, so 180 gives about 3.14159. The angle is not wrapped: 720 gives
    // about 12.566.
    return degrees * 0.017453292519943295;
}

double QmlUnitsConversion::radiansToDegrees(double radians) const
{
    // Multiplies by 180 / pi, the inverse of the above, again without wrapping into one turn.
    return radians * 57.29577951308232;
}
