/*
 * Describes a value's type, limits, units, choices and default, and uses that description to
 * convert and check input. Raw values are in the fact's own units and cooked values in the units
 * shown to the user; a pair of translators links them and is picked again when units or choice
 * lists are set. JSON entries are read into objects through the same setters that other callers
 * use. Checking runs in two steps, first _convertValue for the type and then _rangePosition for
 * the limits. The unit choice and the setting adjuster are process-wide hooks shared by all the
 * objects.
 */
#include "FactMetaData.h"

#include "Fact.h"
#include "FactUnitTranslation.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(FactMetaDataLog, "FactSystem.FactMetaData")

namespace FactMetaDataInternal {

struct TypeInfo {
    FactMetaData::ValueType_t type;
    const char *name;
};

// Searched from both sides by typeToString and stringToType, so the order of rows is free. A type
// without a row prints as "UnknownType" with its number and cannot be named in a metadata file.
static const TypeInfo typeInfoTable[] = {
    {FactMetaData::valueTypeUint8, "Uint8"},
    {FactMetaData::valueTypeInt8, "Int8"},
    {FactMetaData::valueTypeUint16, "Uint16"},
    {FactMetaData::valueTypeInt16, "Int16"},
    {FactMetaData::valueTypeUint32, "Uint32"},
    {FactMetaData::valueTypeInt32, "Int32"},
    {FactMetaData::valueTypeUint64, "Uint64"},
    {FactMetaData::valueTypeInt64, "Int64"},
    {FactMetaData::valueTypeFloat, "Float"},
    {FactMetaData::valueTypeDouble, "Double"},
    {FactMetaData::valueTypeString, "String"},
    {FactMetaData::valueTypeBool, "Bool"},
    {FactMetaData::valueTypeElapsedTimeInSeconds, "ElapsedSeconds"},
    {FactMetaData::valueTypeCustom, "Custom"},
};

// An integer of any width and sign, held as sign and magnitude, so that limit
// tests never cut a value to the type's width (300 must not pass as a Uint8).
struct WideInt {
    // May be set together with a magnitude of zero, as -0.5 gives after truncation. Users of the
    // struct have to treat that case as plain zero.
    bool negative;
    quint64 magnitude;
};

static WideInt wideFromSigned(qint64 value)
{
    if (value < 0) {
        // The most negative qint64 has no positive counterpart, so negating it directly would
        // overflow. Adding one first avoids that: for -5 this is -(-4) + 1 = 5, and for the
        // minimum it is 2^63 - 1 + 1 = 2^63, which fits the unsigned magnitude.
        return {true, static_cast<quint64>(-(value + 1)) + 1};
    }
    return {false, static_cast<quint64>(value)};
}

// Drops the fraction and saturates at the ends. The range tests must come before the casts,
// because casting a double that does not fit the integer type is undefined behaviour in C++. NaN
// becomes zero for the same reason.
static WideInt wideFromDouble(double value)
{
    if (std::isnan(value)) {
        return {false, 0};
    }
    // The constant is 2^64, one above the largest quint64 and exact as a double.
    if (value >= 18446744073709551616.0) {
        return {false, std::numeric_limits<quint64>::max()};
    }
    if (value <= -18446744073709551616.0) {
        return {true, std::numeric_limits<quint64>::max()};
    }
    if (value < 0) {
        return {true, static_cast<quint64>(-value)};
    }
    return {false, static_cast<quint64>(value)};
}

// Chooses the reading by the stored type, so that a large unsigned number is not taken for a
// negative one. What is not a number type, such as text, is tried as signed, then unsigned, then
// floating point: "18446744073709551615" fails the first and passes the second, "1e3" reaches the
// third and gives 1000. Text that is no number at all ends as zero.
static WideInt toWideInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return {false, value.toULongLong()};
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return wideFromSigned(value.toLongLong());
    case QMetaType::Bool:
        return {false, value.toBool() ? 1u : 0u};
    case QMetaType::Double:
    case QMetaType::Float:
        return wideFromDouble(value.toDouble());
    default:
        break;
    }
    bool ok = false;
    const qint64 s = value.toLongLong(&ok);
    if (ok) {
        return wideFromSigned(s);
    }
    const quint64 u = value.toULongLong(&ok);
    if (ok) {
        return {false, u};
    }
    return wideFromDouble(value.toDouble());
}

// -1, 0 or 1 as a is below, equal to or above b.
static int compareWide(const QVariant &a, const QVariant &b)
{
    WideInt x = toWideInt(a);
    WideInt y = toWideInt(b);
    // Clears the sign of a zero, or -0.5, truncated to zero, would sort below 0.
    if (x.magnitude == 0) {
        x.negative = false;
    }
    if (y.magnitude == 0) {
        y.negative = false;
    }
    if (x.negative != y.negative) {
        return x.negative ? -1 : 1;
    }
    if (x.magnitude == y.magnitude) {
        return 0;
    }
    const bool xBigger = x.magnitude > y.magnitude;
    // Between two negative numbers the bigger magnitude is the smaller value. For -5 and -3,
    // xBigger and x.negative are both true, so the result is -1; for 5 and 3 they differ and it is
    // 1.
    return (xBigger != x.negative) ? 1 : -1;
}

// A bound converted to the comparison type. Cooked bounds arrive as doubles,
// which Qt's conversion would wrap at the 64-bit limits; saturate instead.
template<typename T>
static T boundAs(const QVariant &bound)
{
    if (bound.typeId() == QMetaType::Double || bound.typeId() == QMetaType::Float) {
        const double d = bound.toDouble();
        if (std::isnan(d)) {
            return T(0);
        }
        // Rounds a fractional bound to the nearest integer, halves away from zero: 2.5 becomes 3.
        const double r = std::round(d);
        if (r <= static_cast<double>(std::numeric_limits<T>::lowest())) {
            return std::numeric_limits<T>::lowest();
        }
        // The largest 64-bit integers are not exact as doubles: 2^63 - 1 turns into 2^63. A value
        // equal to that no longer fits T, so the test has to be >= and not >, or the cast below
        // would be undefined.
        if (r >= static_cast<double>(std::numeric_limits<T>::max())) {
            return std::numeric_limits<T>::max();
        }
        return static_cast<T>(r);
    }
    return bound.value<T>();
}

// Six significant digits are enough for a message; the largest float reads 3.40282e+38.
static QString doubleBoundText(double value)
{
    return QString::number(value, 'g', 6);
}

// Whether Qt's conversion of `value` to the integer type T keeps its number. Qt narrows a 64-bit
// result and casts a double without looking at the range, so -5 would pass as the Uint32
// 4294967291 and 1e20 as 0.
template<typename T>
static bool fitsInteger(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Qt rounds half away from zero, as std::round does; max() + 1 is a power of two.
        const double rounded = std::round(value.toDouble());
        // The upper end is tested against 2^digits with a strict "less than", because max() of a
        // 64-bit type is not exact as a double. For int the end is 2147483648: 2147483647.4 rounds
        // down and passes, 2147483647.5 rounds up and is refused. NaN and the infinities fail at
        // isfinite.
        return std::isfinite(rounded) && rounded >= static_cast<double>(std::numeric_limits<T>::lowest())
               && rounded < std::ldexp(1.0, std::numeric_limits<T>::digits);
    }
    // Text that is not a number comes back as zero and so fits here. The caller still has to look
    // at the ok flag of the conversion itself, as _convertValue does.
    const WideInt wide = toWideInt(value);
    if (wide.negative && wide.magnitude != 0) {
        // The negative side of a signed type reaches one further than the positive side, hence the
        // minus one: for int, -2147483648 gives 2147483647, which just fits. The test for a
        // nonzero magnitude above keeps the subtraction from wrapping round.
        return std::numeric_limits<T>::is_signed
               && wide.magnitude - 1 <= static_cast<quint64>(std::numeric_limits<T>::max());
    }
    return wide.magnitude <= static_cast<quint64>(std::numeric_limits<T>::max());
}

// A finite value from this on rounds to an infinite float.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// Refuses finite numbers that would silently turn into infinity, such as 1e39. Infinity and NaN
// pass, since a float can hold them. Something that is not a number passes too and is left for the
// ok flag of toFloat in _convertValue.
static bool fitsFloat(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return !ok || !std::isfinite(number) || std::fabs(number) < kFloatOverflow;
}

} // namespace FactMetaDataInternal

using namespace FactMetaDataInternal;

FactMetaData::FactMetaData(QObject *parent)
    : FactMetaData(valueTypeInt32, parent)
{
}

// The other constructors end up here. The limits start as the full range of the type, and the
// identity translators make cooked equal raw until units are set. A NaN increment means that there
// is none, which decimalPlaces tests for.
FactMetaData::FactMetaData(ValueType_t type, QObject *parent)
    : QObject(parent)
    , _type(type)
    , _category(QStringLiteral("Other"))
    , _group(QStringLiteral("Misc"))
    , _rawMax(maxForType(type))
    , _rawMin(minForType(type))
    , _rawTranslator(FactUnitTranslation::identity)
    , _cookedTranslator(FactUnitTranslation::identity)
    , _rawIncrement(std::numeric_limits<double>::quiet_NaN())
{
}

FactMetaData::FactMetaData(ValueType_t type, const QString &name, QObject *parent)
    : FactMetaData(type, parent)
{
    _name = name;
}

// The type passed on is only a placeholder; the assignment replaces it together with the limits
// built from it.
FactMetaData::FactMetaData(const FactMetaData &other, QObject *parent)
    : FactMetaData(valueTypeInt32, parent)
{
    *this = other;
}

FactMetaData::~FactMetaData() = default;

// QObject cannot be assigned, so the fields are copied one by one, and the target keeps its own
// parent and connections. A new member that copies should carry must be added here by hand, or the
// target silently keeps its old value.
const FactMetaData &FactMetaData::operator=(const FactMetaData &other)
{
    // The label and the custom validator belong to the copy's own use.
    _type = other._type;
    _decimalPlaces = other._decimalPlaces;
    _maxStringLength = other._maxStringLength;
    _rawDefaultValue = other._rawDefaultValue;
    _defaultValueAvailable = other._defaultValueAvailable;
    _bitmaskStrings = other._bitmaskStrings;
    _bitmaskValues = other._bitmaskValues;
    _enumStrings = other._enumStrings;
    _enumValues = other._enumValues;
    _category = other._category;
    _group = other._group;
    _longDescription = other._longDescription;
    _rawMax = other._rawMax;
    _rawMin = other._rawMin;
    _rawUserMin = other._rawUserMin;
    _rawUserMax = other._rawUserMax;
    _name = other._name;
    _shortDescription = other._shortDescription;
    _rawUnits = other._rawUnits;
    _cookedUnits = other._cookedUnits;
    _rawTranslator = other._rawTranslator;
    _cookedTranslator = other._cookedTranslator;
    _vehicleRebootRequired = other._vehicleRebootRequired;
    _obkRebootRequired = other._obkRebootRequired;
    _rawIncrement = other._rawIncrement;
    _hasControl = other._hasControl;
    _readOnly = other._readOnly;
    _writeOnly = other._writeOnly;
    _volatileValue = other._volatileValue;
    return *this;
}

// Test for an available default before calling. Without one this logs a warning and returns 0,
// which cannot be told from a real default of 0.
QVariant FactMetaData::rawDefaultValue() const
{
    if (_defaultValueAvailable) {
        return _rawDefaultValue;
    }
    qCWarning(FactMetaDataLog) << "Attempt to access unavailable default value";
    return QVariant(0);
}

// A refused default leaves the earlier one, if any, in place. The check uses the limits in force
// at the time of the call; setRawMin and setRawMax do not look at the default again.
void FactMetaData::setRawDefaultValue(const QVariant &rawDefaultValue)
{
    // Strings have no limits to compare with, so they skip the test.
    if (_type == valueTypeString || (isInRawMinLimit(rawDefaultValue) && isInRawMaxLimit(rawDefaultValue))) {
        _rawDefaultValue = rawDefaultValue;
        _defaultValueAvailable = true;
    } else {
        qCWarning(FactMetaDataLog) << "Attempt to set default value which is outside min/max range. Name:" << _name
                                   << ", attempted value:" << rawDefaultValue << ", type:" << _type
                                   << ", min:" << _rawMin << ", max:" << _rawMax;
    }
}

// Tests one side only; callers combine the two sides when they need both. Integers are compared at
// full width, so 300 against a Uint8 maximum of 255 gives 1 and fails. NaN passes on both sides,
// which lets a floating-point fact have NaN as its default. Types not listed have no limit here.
bool FactMetaData::_isInLimit(ValueType_t type, const QVariant &value, const QVariant &limit, LimitSide side)
{
    switch (type) {
    case valueTypeUint8:
    case valueTypeInt8:
    case valueTypeUint16:
    case valueTypeInt16:
    case valueTypeUint32:
    case valueTypeInt32:
    case valueTypeUint64:
    case valueTypeInt64: {
        const int c = compareWide(value, limit);
        return side == MinLimit ? c >= 0 : c <= 0;
    }
    case valueTypeFloat: {
        // Value and limit are both narrowed to float. Otherwise a limit of 0.1 held as a double
        // would differ from the same number held as a float.
        const float v = value.toFloat();
        if (std::isnan(v)) {
            return true;
        }
        const float l = limit.toFloat();
        return side == MinLimit ? l <= v : v <= l;
    }
    case valueTypeDouble: {
        const double v = value.toDouble();
        if (std::isnan(v)) {
            return true;
        }
        const double l = limit.toDouble();
        return side == MinLimit ? l <= v : v <= l;
    }
    default:
        return true;
    }
}

bool FactMetaData::isInRawMinLimit(const QVariant &value) const
{
    return _isInLimit(_type, value, _rawMin, MinLimit);
}

bool FactMetaData::isInRawMaxLimit(const QVariant &value) const
{
    return _isInLimit(_type, value, _rawMax, MaxLimit);
}

// Keeps two rules: the minimum never lies below what the type can hold, and a user minimum never
// lies below the minimum. For a Uint8, -1 is refused with a warning and the minimum becomes 0.
void FactMetaData::setRawMin(const QVariant &rawMin)
{
    if (_isInLimit(_type, rawMin, minForType(_type), MinLimit)) {
        _rawMin = rawMin;
        // The user minimum is optional, and an invalid QVariant means that it is not set. If the
        // new minimum has passed it, it is pulled along: with a user minimum of 5, a new minimum
        // of 10 makes both 10.
        if (_rawUserMin.isValid() && !isInRawMinLimit(_rawUserMin)) {
            _rawUserMin = _rawMin;
        }
    } else {
        qCWarning(FactMetaDataLog) << "Attempt to set min below allowable value for fact:" << _name
                                   << ", attempted value:" << rawMin << ", type:" << _type
                                   << ", min for type:" << minForType(_type);
        _rawMin = minForType(_type);
        // A refused value resets the user minimum as well, so that the two agree.
        _rawUserMin = _rawMin;
    }
}

// The mirror of setRawMin: the maximum stays within the type and pulls a larger user maximum down
// with it. For a Uint8, 300 is refused and the maximum becomes 255.
void FactMetaData::setRawMax(const QVariant &rawMax)
{
    if (_isInLimit(_type, rawMax, maxForType(_type), MaxLimit)) {
        _rawMax = rawMax;
        if (_rawUserMax.isValid() && !isInRawMaxLimit(_rawUserMax)) {
            _rawUserMax = _rawMax;
        }
    } else {
        qCWarning(FactMetaDataLog) << "Attempt to set max above allowable value for fact:" << _name
                                   << ", attempted value:" << rawMax << ", type:" << _type
                                   << ", max for type:" << maxForType(_type);
        _rawMax = maxForType(_type);
        _rawUserMax = _rawMax;
    }
}

// The user minimum is a second, narrower limit inside the raw one. A value below the raw minimum
// is replaced by that minimum instead of being dropped: with a minimum of 0, -5 is stored as 0.
// Set the raw minimum first so that the test uses the right limit.
void FactMetaData::setRawUserMin(const QVariant &rawUserMin)
{
    if (isInRawMinLimit(rawUserMin)) {
        _rawUserMin = rawUserMin;
    } else {
        qCWarning(FactMetaDataLog) << "Attempt to set user min below allowable value for fact:" << _name
                                   << ", attempted value:" << rawUserMin << ", type:" << _type << ", min:" << _rawMin;
        _rawUserMin = _rawMin;
    }
}

// Works as setRawUserMin does, at the upper end: with a maximum of 100, a user maximum of 120 is
// stored as 100.
void FactMetaData::setRawUserMax(const QVariant &rawUserMax)
{
    if (isInRawMaxLimit(rawUserMax)) {
        _rawUserMax = rawUserMax;
    } else {
        qCWarning(FactMetaDataLog) << "Attempt to set user max above allowable value for fact:" << _name
                                   << ", attempted value:" << rawUserMax << ", type:" << _type << ", max:" << _rawMax;
        _rawUserMax = _rawMax;
    }
}

// Zero stands for no limit, since convertAndValidateCooked checks the length only from 1 up. A
// negative length therefore ends as unlimited, after a warning.
void FactMetaData::setMaxStringLength(int maxLength)
{
    if (maxLength < 0) {
        qCWarning(FactMetaDataLog) << "Invalid maxStringLength, must be >= 0," << "name:" << _name << "value:" << maxLength;
        _maxStringLength = 0;
    } else {
        _maxStringLength = maxLength;
    }
}

void FactMetaData::setRawUnits(const QString &rawUnits)
{
    _rawUnits = rawUnits;
    // The cooked name has to start again from the raw one, because _setBuiltInTranslator keeps
    // what it finds here when no row matches. Without this line the name of the earlier units
    // would remain.
    _cookedUnits = rawUnits;
    _setBuiltInTranslator();
}

// The lists are parallel: entry i of one belongs to entry i of the other. A mismatch in length
// leaves the old lists untouched. The translator is picked again because a fact with choices must
// not have its values converted.
void FactMetaData::setEnumInfo(const QStringList &strings, const QVariantList &values)
{
    if (strings.count() != values.count()) {
        qCWarning(FactMetaDataLog) << "Count mismatch strings:values" << strings.count() << values.count();
        return;
    }
    _enumStrings = strings;
    _enumValues = values;
    _setBuiltInTranslator();
}

// Same contract as setEnumInfo. The values are the masks themselves, not bit numbers, as
// createFromJsonObject stores them.
void FactMetaData::setBitmaskInfo(const QStringList &strings, const QVariantList &values)
{
    if (strings.count() != values.count()) {
        qCWarning(FactMetaDataLog) << "Count mismatch strings:values" << strings.count() << values.count();
        return;
    }
    _bitmaskStrings = strings;
    _bitmaskValues = values;
    _setBuiltInTranslator();
}

// Does not pick the translator again, unlike setEnumInfo. createFromJsonObject therefore adds the
// choices first and sets the units afterwards.
void FactMetaData::addEnumInfo(const QString &name, const QVariant &value)
{
    _enumStrings.append(name);
    _enumValues.append(value);
}

// Removes the first match only, and takes the same index from both lists so that names and values
// stay paired.
void FactMetaData::removeEnumInfo(const QVariant &value)
{
    const qsizetype index = _enumValues.indexOf(value);
    if (index < 0) {
        qCWarning(FactMetaDataLog) << "Value does not exist in fact:" << value;
        return;
    }
    _enumValues.removeAt(index);
    _enumStrings.removeAt(index);
}

// Without a default this translates the fallback 0 of rawDefaultValue, after its warning.
QVariant FactMetaData::cookedDefaultValue() const
{
    return _rawTranslator(rawDefaultValue());
}

QVariant FactMetaData::cookedMin() const
{
    // A translator may change sign (gimbal degrees): keep min <= max after translation.
    const double a = _rawTranslator(_rawMin).toDouble();
    // Raw limits of -90 and 30 under a change of sign translate to a = 90 and b = -30, so -30 is
    // returned. cookedMax makes the opposite choice and returns 90. Both give a double whatever
    // the type of the fact, which is why boundAs has to round and saturate.
    const double b = _rawTranslator(_rawMax).toDouble();
    return QVariant(b < a ? b : a);
}

QVariant FactMetaData::cookedMax() const
{
    const double a = _rawTranslator(_rawMin).toDouble();
    const double b = _rawTranslator(_rawMax).toDouble();
    return QVariant(a > b ? a : b);
}

// An invalid QVariant tells the caller that no user minimum is set; the translator is never run on
// it.
QVariant FactMetaData::cookedUserMin() const
{
    return _rawUserMin.isValid() ? _rawTranslator(_rawUserMin) : QVariant();
}

QVariant FactMetaData::cookedUserMax() const
{
    return _rawUserMax.isValid() ? _rawTranslator(_rawUserMax) : QVariant();
}

double FactMetaData::cookedIncrement() const
{
    return _rawTranslator(QVariant(_rawIncrement)).toDouble();
}

// Compares numbers, not history: a minimum set explicitly to the lowest value of the type counts
// as the default too.
bool FactMetaData::minIsDefaultForType() const
{
    return _rawMin == minForType(_type);
}

bool FactMetaData::maxIsDefaultForType() const
{
    return _rawMax == maxForType(_type);
}

// Three sources in falling priority: the explicit count, the count derived from the increment, and
// a default scaled by the units. In the first two, -1 stands for "not set".
int FactMetaData::decimalPlaces() const
{
    int incrementDecimalPlaces = -1;
    const double increment = cookedIncrement();
    if (!std::isnan(increment)) {
        double integral = 0;
        // Only the part after the point matters. An increment of 5 has no fraction and gives 0
        // places; for 0.01 the logarithm is -2, which gives 2 places.
        const double fraction = std::fabs(std::modf(increment, &integral));
        incrementDecimalPlaces = (fraction == 0.0) ? 0 : static_cast<int>(-std::ceil(std::log10(fraction)));
    }

    if (_decimalPlaces != -1) {
        return _decimalPlaces;
    }
    if (incrementDecimalPlaces != -1) {
        return incrementDecimalPlaces;
    }

    // Three decimals in raw units, scaled by the unit translation.
    constexpr int defaultDecimalPlaces = 3;
    // Translating 1.0 yields the scale of the conversion. A zero, negative or NaN result has no
    // usable logarithm, so the test below returns 0 places for it.
    const double t = _rawTranslator(QVariant(1.0)).toDouble();
    if (std::isnan(t) || t <= 0.0) {
        return 0;
    }
    // Larger numbers on screen need fewer decimals. A factor of 1 keeps 3 places and a factor of
    // 100 leaves 3 - 2 = 1. About 3.28, as from metres to feet, gives 2.48, which the cast cuts to
    // 2.
    const int places = static_cast<int>(defaultDecimalPlaces - std::log10(t));
    // A factor of a million would give -3 places, so the result is held at 0 or more.
    return qBound(0, places, 25);
}

// Limits of the 8- and 16-bit types are carried as int, since converted values are held in 32 bits
// as well. An invalid QVariant means that the type has no limits, as for strings and custom data.
QVariant FactMetaData::minForType(ValueType_t type)
{
    switch (type) {
    case valueTypeUint8:
        return QVariant(static_cast<int>(std::numeric_limits<quint8>::min()));
    case valueTypeInt8:
        return QVariant(static_cast<int>(std::numeric_limits<qint8>::min()));
    case valueTypeUint16:
        return QVariant(static_cast<int>(std::numeric_limits<quint16>::min()));
    case valueTypeInt16:
        return QVariant(static_cast<int>(std::numeric_limits<qint16>::min()));
    case valueTypeUint32:
        return QVariant(std::numeric_limits<quint32>::min());
    case valueTypeInt32:
        return QVariant(std::numeric_limits<qint32>::min());
    case valueTypeUint64:
        return QVariant(static_cast<qulonglong>(std::numeric_limits<quint64>::min()));
    case valueTypeInt64:
        return QVariant(static_cast<qlonglong>(std::numeric_limits<qint64>::min()));
    case valueTypeFloat:
        // numeric_limits<float>::min() is the smallest positive normal number, not the lowest one,
        // so the negated maximum is used. The same holds for double below.
        return QVariant(-std::numeric_limits<float>::max());
    case valueTypeDouble:
        return QVariant(-std::numeric_limits<double>::max());
    case valueTypeBool:
        return QVariant(0);
    case valueTypeElapsedTimeInSeconds:
        return QVariant(0.0);
    case valueTypeString:
    case valueTypeCustom:
    default:
        return QVariant();
    }
}

// Pairs with minForType and has to cover the same types. Elapsed time runs from 0 up to the
// largest double.
QVariant FactMetaData::maxForType(ValueType_t type)
{
    switch (type) {
    case valueTypeUint8:
        return QVariant(static_cast<int>(std::numeric_limits<quint8>::max()));
    case valueTypeInt8:
        return QVariant(static_cast<int>(std::numeric_limits<qint8>::max()));
    case valueTypeUint16:
        return QVariant(static_cast<int>(std::numeric_limits<quint16>::max()));
    case valueTypeInt16:
        return QVariant(static_cast<int>(std::numeric_limits<qint16>::max()));
    case valueTypeUint32:
        return QVariant(std::numeric_limits<quint32>::max());
    case valueTypeInt32:
        return QVariant(std::numeric_limits<qint32>::max());
    case valueTypeUint64:
        return QVariant(static_cast<qulonglong>(std::numeric_limits<quint64>::max()));
    case valueTypeInt64:
        return QVariant(static_cast<qlonglong>(std::numeric_limits<qint64>::max()));
    case valueTypeFloat:
        return QVariant(std::numeric_limits<float>::max());
    case valueTypeDouble:
    case valueTypeElapsedTimeInSeconds:
        return QVariant(std::numeric_limits<double>::max());
    case valueTypeBool:
        return QVariant(1);
    case valueTypeString:
    case valueTypeCustom:
    default:
        return QVariant();
    }
}

// Custom data has a fixed size of 128 bytes. Strings, booleans and elapsed time are not listed, so
// they log a warning and return 0; a caller must be ready for that result.
quint64 FactMetaData::typeToSize(ValueType_t type)
{
    switch (type) {
    case valueTypeUint8:
    case valueTypeInt8:
        return 1;
    case valueTypeUint16:
    case valueTypeInt16:
        return 2;
    case valueTypeUint32:
    case valueTypeInt32:
    case valueTypeFloat:
        return 4;
    case valueTypeUint64:
    case valueTypeInt64:
    case valueTypeDouble:
        return 8;
    case valueTypeCustom:
        return 128;
    default:
        qCWarning(FactMetaDataLog) << "Unsupported fact value type" << type;
        return 0;
    }
}

// A type without a table row still gives printable text, made from its number.
QString FactMetaData::typeToString(ValueType_t type)
{
    for (const TypeInfo &info : typeInfoTable) {
        if (info.type == type) {
            return QString::fromLatin1(info.name);
        }
    }
    return QStringLiteral("UnknownType%1").arg(static_cast<int>(type));
}

// Check unknownType before using the result: on failure the returned type is Double, which looks
// like a successful match.
FactMetaData::ValueType_t FactMetaData::stringToType(const QString &typeString, bool &unknownType)
{
    // The metadata files write most type names in lower case.
    for (const TypeInfo &info : typeInfoTable) {
        if (typeString.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0) {
            unknownType = false;
            return info.type;
        }
    }
    unknownType = true;
    return valueTypeDouble;
}

// Brings a value to the storage form of the type without looking at the limits. The 8- and 16-bit
// types are tested against 32 bits only, so 300 converts for a Uint8 and is refused later by the
// range check. typedValue means something only when the result is true.
bool FactMetaData::_convertValue(const QVariant &value, QVariant &typedValue) const
{
    bool ok = false;
    switch (_type) {
    case valueTypeUint8:
    case valueTypeUint16:
    case valueTypeUint32:
        // The fit test has to come first, because toUInt may report success for a number that it
        // has wrapped. When the test fails, ok stays false and the value is refused.
        if (fitsInteger<unsigned int>(value)) {
            typedValue = QVariant(value.toUInt(&ok));
        }
        break;
    case valueTypeInt8:
    case valueTypeInt16:
    case valueTypeInt32:
        if (fitsInteger<int>(value)) {
            typedValue = QVariant(value.toInt(&ok));
        }
        break;
    case valueTypeUint64:
        if (fitsInteger<quint64>(value)) {
            typedValue = QVariant(value.toULongLong(&ok));
        }
        break;
    case valueTypeInt64:
        if (fitsInteger<qint64>(value)) {
            typedValue = QVariant(value.toLongLong(&ok));
        }
        break;
    case valueTypeFloat:
        if (fitsFloat(value)) {
            typedValue = QVariant(value.toFloat(&ok));
        }
        break;
    case valueTypeDouble:
    case valueTypeElapsedTimeInSeconds:
        typedValue = QVariant(value.toDouble(&ok));
        break;
    // Strings, booleans and custom data accept whatever Qt makes of the value, so conversion to
    // them never fails.
    case valueTypeString:
        ok = true;
        typedValue = QVariant(value.toString());
        break;
    case valueTypeBool:
        ok = true;
        typedValue = QVariant(value.toBool());
        break;
    case valueTypeCustom:
        ok = true;
        typedValue = QVariant(value.toByteArray());
        break;
    default:
        break;
    }
    return ok;
}

namespace FactMetaDataInternal {

// Where a value lies against [lo, hi], compared in type T; NaN is unordered.
template<typename T>
static FactMetaData::RangePosition rangePosition(T value, T lo, T hi)
{
    if (value < lo) {
        return FactMetaData::BelowRange;
    }
    if (value > hi) {
        return FactMetaData::AboveRange;
    }
    // NaN fails all comparisons and so gets past both tests above. Asking positively for "inside"
    // is what separates it from a value in range; for integers this is always InRange.
    return (lo <= value && value <= hi) ? FactMetaData::InRange : FactMetaData::Unordered;
}

template<typename T>
static FactMetaData::RangePosition integerRangePosition(T value, const QVariant &min, const QVariant &max,
                                                        QString *minText, QString *maxText)
{
    const T lo = boundAs<T>(min);
    const T hi = boundAs<T>(max);
    // Only minText is tested, so pass either both texts or neither.
    if (minText) {
        *minText = QString::number(lo);
        *maxText = QString::number(hi);
    }
    return rangePosition(value, lo, hi);
}

// The floating-point counterpart, with bounds already in the type of the value and written with
// six digits.
template<typename T>
static FactMetaData::RangePosition floatRangePosition(T value, T lo, T hi, QString *minText, QString *maxText)
{
    if (minText) {
        *minText = doubleBoundText(lo);
        *maxText = doubleBoundText(hi);
    }
    return rangePosition(value, lo, hi);
}

} // namespace FactMetaDataInternal

// Expects a value that _convertValue has already accepted, and selects the comparison type from
// the type of the fact. The text pointers may be null when only the position is wanted.
FactMetaData::RangePosition FactMetaData::_rangePosition(const QVariant &typedValue, const QVariant &min,
                                                         const QVariant &max, QString *minText, QString *maxText) const
{
    // 8- and 16-bit values are held in 32 bits; 64-bit bounds are written in full.
    switch (_type) {
    case valueTypeUint8:
    case valueTypeUint16:
    case valueTypeUint32:
        return integerRangePosition<quint32>(typedValue.toUInt(), min, max, minText, maxText);
    case valueTypeInt8:
    case valueTypeInt16:
    case valueTypeInt32:
        return integerRangePosition<qint32>(typedValue.toInt(), min, max, minText, maxText);
    case valueTypeUint64:
        return integerRangePosition<quint64>(typedValue.toULongLong(), min, max, minText, maxText);
    case valueTypeInt64:
        return integerRangePosition<qint64>(typedValue.toLongLong(), min, max, minText, maxText);
    case valueTypeFloat:
        // The bounds are narrowed to float like the value. As a float, 0.1 is slightly larger than
        // as a double, so a maximum of 0.1 compared in double would refuse a value of 0.1.
        return floatRangePosition<float>(typedValue.toFloat(), min.toFloat(), max.toFloat(), minText, maxText);
    case valueTypeDouble:
    case valueTypeElapsedTimeInSeconds:
        return floatRangePosition<double>(typedValue.toDouble(), min.toDouble(), max.toDouble(), minText, maxText);
    // Strings, booleans and custom data have no order here and count as in range.
    default:
        return InRange;
    }
}

// NaN is unordered, not in range, so it fails here with the range message, although _isInLimit
// lets it pass. errorString is written only on failure.
bool FactMetaData::_checkRange(const QVariant &typedValue, const QVariant &min, const QVariant &max,
                               QString &errorString) const
{
    // The bounds are written out only for the message: most checks pass, and
    // metadata loading checks every enumeration value.
    if (_rangePosition(typedValue, min, max, nullptr, nullptr) == InRange) {
        return true;
    }
    QString minText;
    QString maxText;
    // The second call repeats the comparison only to fill in the two texts.
    _rangePosition(typedValue, min, max, &minText, &maxText);
    errorString = tr("Value must be within %1 and %2").arg(minText, maxText);
    return false;
}

// Converts first and then tests against the raw limits. With convertOnly the limits are ignored,
// which the JSON loader needs while it is still setting them. typedValue is also filled when the
// range test fails, so callers must go by the result. The maximum string length is not tested
// here, only for cooked input.
bool FactMetaData::convertAndValidateRaw(const QVariant &rawValue, bool convertOnly, QVariant &typedValue,
                                         QString &errorString) const
{
    errorString.clear();
    if (!_convertValue(rawValue, typedValue)) {
        errorString += tr("Invalid number");
        return false;
    }
    if (convertOnly || _type == valueTypeString || _type == valueTypeBool || _type == valueTypeCustom) {
        return true;
    }
    return _checkRange(typedValue, _rawMin, _rawMax, errorString);
}

// Checks input given in the user's units, so the limits are translated before comparing.
// typedValue stays in cooked units; nothing here translates it back to raw.
bool FactMetaData::convertAndValidateCooked(const QVariant &cookedValue, bool convertOnly, QVariant &typedValue,
                                            QString &errorString) const
{
    if (!convertOnly && _customCookedValidator) {
        // The custom validator sees the input before any conversion. An empty text means that it
        // has no objection, and the built-in tests still follow; any other text becomes the error
        // and ends the check.
        errorString = _customCookedValidator(cookedValue);
        if (!errorString.isEmpty()) {
            return false;
        }
    }
    errorString.clear();
    if (!_convertValue(cookedValue, typedValue)) {
        errorString += tr("Invalid number");
        return false;
    }
    if (convertOnly) {
        return true;
    }
    if (_type == valueTypeString) {
        // A maximum of 0 means unlimited. length() counts UTF-16 units, so a character outside the
        // basic plane counts as two.
        if (_maxStringLength >= 1 && typedValue.toString().length() > _maxStringLength) {
            errorString = tr("Value must be %1 characters or less").arg(_maxStringLength);
            return false;
        }
        return true;
    }
    if (_type == valueTypeBool || _type == valueTypeCustom) {
        return true;
    }
    return _checkRange(typedValue, cookedMin(), cookedMax(), errorString);
}

// Pulls a number outside the limits back to the nearer one instead of refusing it: with cooked
// limits 0 and 100, 130 gives 100 and -4 gives 0. False means only that the value could not be
// converted.
bool FactMetaData::clampValue(const QVariant &cookedValue, QVariant &typedValue) const
{
    if (!_convertValue(cookedValue, typedValue)) {
        return false;
    }
    const QVariant min = cookedMin();
    const QVariant max = cookedMax();
    switch (_rangePosition(typedValue, min, max, nullptr, nullptr)) {
    case BelowRange:
        typedValue = min;
        break;
    case AboveRange:
        typedValue = max;
        break;
    // NaN has no nearer limit and is kept as it is, like a value in range.
    default:
        break;
    }
    return true;
}

namespace FactMetaDataHooks {
// A static inside a function is built on first use, so the hook can be set or read while other
// static objects are still being constructed. Returning a reference lets the setter replace it in
// place.
FactMetaData::SettingAdjuster &settingAdjuster()
{
    static FactMetaData::SettingAdjuster adjuster;
    return adjuster;
}

// Held in the same way as the setting adjuster, and empty until setUnitChoice is called.
FactMetaData::UnitChoice &unitChoice()
{
    static FactMetaData::UnitChoice choice;
    return choice;
}
} // namespace FactMetaDataHooks

// Replaces the adjuster for the whole process; there is one at a time, not a list.
void FactMetaData::setSettingAdjuster(SettingAdjuster adjuster)
{
    FactMetaDataHooks::settingAdjuster() = std::move(adjuster);
}

// Install the hook before metadata is created. An object picks its translator when its units or
// choice lists are set and does not notice a later change here, while the static distance helpers
// ask again on each call.
void FactMetaData::setUnitChoice(UnitChoice choice)
{
    FactMetaDataHooks::unitChoice() = std::move(choice);
}

void FactMetaData::adjustSetting(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // Set before the hook runs, so that a setting is visible when no adjuster is installed or the
    // adjuster leaves the flag alone.
    visible = true;
    if (const SettingAdjuster &adjuster = FactMetaDataHooks::settingAdjuster()) {
        adjuster(settingsGroup, metaData, visible);
    }
}

int FactMetaData::_unitChoice(int unitKind)
{
    // No units settings yet: no row matches and values stay in raw units.
    const UnitChoice &choice = FactMetaDataHooks::unitChoice();
    return choice ? choice(static_cast<UnitKind>(unitKind)) : -1;
}

// Looks for a translation in falling priority: none for choices and bits, then the fixed rows,
// then the rows that depend on the user's unit settings. The first match wins. Unit names are
// compared without regard to case.
void FactMetaData::_setBuiltInTranslator()
{
    // A value with choices or bits is never converted.
    if (!_enumStrings.isEmpty() || !_bitmaskStrings.isEmpty()) {
        _rawTranslator = FactUnitTranslation::identity;
        _cookedTranslator = FactUnitTranslation::identity;
        _cookedUnits = _rawUnits;
        return;
    }

    const QString rawUnits = _rawUnits.toLower();
    for (const FactUnitTranslation::FixedUnitTranslation &row : FactUnitTranslation::fixedTranslations()) {
        if (QString::fromLatin1(row.rawUnits).toLower() == rawUnits) {
            _cookedUnits = QString::fromLatin1(row.cookedUnits);
            _rawTranslator = row.rawTranslator;
            _cookedTranslator = row.cookedTranslator;
            return;
        }
    }

    // Only float and double facts follow the unit settings. An integer fact can be translated by a
    // fixed row alone.
    if (_type == valueTypeFloat || _type == valueTypeDouble) {
        for (const UnitsSettingsTranslation &row : FactUnitTranslation::unitsSettingsTranslations()) {
            if (QString::fromLatin1(row.rawUnits).toLower() != rawUnits) {
                continue;
            }
            // Several rows may share the same raw units, one for each unit the user can choose, so
            // matching the name is not enough. With no choice known, _unitChoice returns -1.
            if (_unitChoice(row.unitKind) == row.unitChoice) {
                _cookedUnits = QString::fromLatin1(row.cookedUnits);
                _rawTranslator = row.rawTranslator;
                _cookedTranslator = row.cookedTranslator;
                return;
            }
        }
    }

    // "vertical m" is a raw unit name that selects the vertical distance setting and is not meant
    // for display. With no conversion found it is shown as plain "m"; _rawUnits keeps the full
    // name for later lookups.
    if (_cookedUnits.compare(QLatin1String("vertical m"), Qt::CaseInsensitive) == 0) {
        _cookedUnits = QStringLiteral("m");
    }
}

// Finds the row for the user's current choice, or null when values stay in their raw units. The
// pointer refers to an element of the translation table, so that table must outlive its use.
// Nothing is cached, so a changed choice takes effect on the next call.
const FactMetaData::UnitsSettingsTranslation *FactMetaData::_findUnitsConversion(const QString &units, UnitKind kind)
{
    const QString lowerUnits = units.toLower();
    for (const UnitsSettingsTranslation &row : FactUnitTranslation::unitsSettingsTranslations()) {
        if (QString::fromLatin1(row.rawUnits).toLower() != lowerUnits) {
            continue;
        }
        // The kind is compared as well as the name, because a choice number has meaning only
        // within its own kind of unit.
        if (row.unitKind == kind && row.unitChoice == _unitChoice(kind)) {
            return &row;
        }
    }
    return nullptr;
}

// Without a matching row the value comes back unchanged, in metres. verticalDistanceUnitsString
// uses the same lookup, so number and unit name agree.
QVariant FactMetaData::metersToVerticalDistanceUnits(const QVariant &meters)
{
    const UnitsSettingsTranslation *row = _findUnitsConversion(QStringLiteral("vertical m"), VerticalDistance);
    return row ? row->rawTranslator(meters) : meters;
}

// Falls back to "m" when no row matches.
QString FactMetaData::horizontalDistanceUnitsString()
{
    const UnitsSettingsTranslation *row = _findUnitsConversion(QStringLiteral("m"), HorizontalDistance);
    return row ? QString::fromLatin1(row->cookedUnits) : QStringLiteral("m");
}

QString FactMetaData::verticalDistanceUnitsString()
{
    const UnitsSettingsTranslation *row = _findUnitsConversion(QStringLiteral("vertical m"), VerticalDistance);
    return row ? QString::fromLatin1(row->cookedUnits) : QStringLiteral("m");
}

QStringList FactMetaData::splitTranslatedList(const QString &translatedList)
{
    // Translated choice lists may use the full-width or the ideographic comma.
    static const QRegularExpression separators(QStringLiteral("[,\uFF0C\u3001]"));
    QStringList result;
    for (const QString &part : translatedList.split(separators, Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops the gap in "a,,b" but not a part of blanks, so the test is repeated
        // after trimming: "Low, ,High" gives "Low" and "High". An entry can therefore be neither
        // empty nor contain a comma.
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) {
            result.append(trimmed);
        }
    }
    return result;
}

// Reads a whole metadata file into a map keyed by fact name, which FactGroup uses to attach
// metadata. Failures are logged and give an empty map, not an error to the caller. The objects
// belong to metaDataParent.
QMap<QString, FactMetaData *> FactMetaData::createMapFromJsonFile(const QString &jsonFilename, QObject *metaDataParent)
{
    QMap<QString, FactMetaData *> metaDataMap;

    QString errorString;
    int version = 0;
    const QJsonObject json = JsonParsing::openJsonFile(
        jsonFilename, QStringLiteral("FactMetaData"), version, errorString,
        {QStringLiteral("label"), QStringLiteral("shortDesc"), QStringLiteral("longDesc"), QStringLiteral("enumStrings")},
        {QStringLiteral("name")});
    if (json.isEmpty()) {
        qCWarning(FactMetaDataLog) << "Internal Error:" << errorString;
        return metaDataMap;
    }

    static const QList<JsonParsing::KeyValidateInfo> rootKeys = {
        {"OBK.MetaData.Defines", QJsonValue::Object, false},
        {"OBK.MetaData.Facts", QJsonValue::Array, true},
    };
    // The array of facts is required and the defines are optional; a missing defines object reads
    // as an empty one.
    if (!JsonParsing::validateKeys(json, rootKeys, errorString)) {
        qCWarning(FactMetaDataLog) << "Json document incorrect format:" << errorString;
        return metaDataMap;
    }

    QMap<QString, QString> defineMap;
    const QJsonObject defines = json.value(QStringLiteral("OBK.MetaData.Defines")).toObject();
    for (auto it = defines.constBegin(); it != defines.constEnd(); ++it) {
        // The key is stored with its full prefix, because that is how a fact refers to it. An
        // enumStrings text of "OBK.MetaData.Defines.Modes" is thus replaced by the text defined
        // under "Modes".
        defineMap[QStringLiteral("OBK.MetaData.Defines.") + it.key()] = it.value().toString();
    }

    return createMapFromJsonArray(json.value(QStringLiteral("OBK.MetaData.Facts")).toArray(), defineMap, metaDataParent);
}

// Elements that are not objects are skipped, so one bad element does not lose the others.
QMap<QString, FactMetaData *> FactMetaData::createMapFromJsonArray(const QJsonArray &jsonArray,
                                                                  const QMap<QString, QString> &defineMap,
                                                                  QObject *metaDataParent)
{
    QMap<QString, FactMetaData *> metaDataMap;
    for (const QJsonValue &value : jsonArray) {
        if (!value.isObject()) {
            qCWarning(FactMetaDataLog) << "JsonValue is not an object";
            continue;
        }
        FactMetaData *metaData = createFromJsonObject(value.toObject(), defineMap, metaDataParent);
        // The first entry with a name wins. The later one already has a parent and would live as
        // long as that parent, so it is deleted at once; QObject takes itself off its parent's
        // list.
        if (metaDataMap.contains(metaData->name())) {
            qCWarning(FactMetaDataLog) << "Duplicate fact name:" << metaData->name();
            delete metaData;
        } else {
            metaDataMap[metaData->name()] = metaData;
        }
    }
    return metaDataMap;
}

namespace FactMetaDataInternal {

// The value is still untyped: a double from "values", a bit number from "bitmask", or text from
// "enumStrings". It gets its final form when the choices are applied.
struct Choice {
    QString description;
    QVariant value;
};

// Walks a "values" or "bitmask" array. Stops at the first bad element with the
// error text set; the entries read before it are returned but never applied.
static QList<Choice> parseChoiceArray(const QJsonArray &array, const char *valueKey, QString &errorString)
{
    // The key of the number differs by caller, "value" for choices and "index" for bits; the
    // description key is the same.
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"description", QJsonValue::String, true},
        {valueKey, QJsonValue::Double, true},
    };
    QList<Choice> choices;
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            errorString = FactMetaData::tr("Value in \"values\" array is not an object.");
            break;
        }
        const QJsonObject object = element.toObject();
        QString keyError;
        if (!JsonParsing::validateKeys(object, keys, keyError)) {
            errorString = FactMetaData::tr("Object in \"values\" array failed validation '%2'.").arg(keyError);
            break;
        }
        // Numbers arrive as doubles, so whole numbers are exact only up to 2^53.
        choices.append({object.value(QStringLiteral("description")).toString(),
                        QVariant(object.value(QLatin1String(valueKey)).toDouble())});
    }
    return choices;
}

} // namespace FactMetaDataInternal

// Builds one fact description, and the order of steps matters: type, choices, units, default,
// limits. It never returns null; an unknown key or type gives an unnamed Uint32 object instead.
// Later problems are logged and cost only the part concerned. The result belongs to
// metaDataParent.
FactMetaData *FactMetaData::createFromJsonObject(const QJsonObject &json, const QMap<QString, QString> &defineMap,
                                                 QObject *metaDataParent)
{
    // A key that is not listed makes the whole entry fall back to the bare Uint32 object, so a new
    // key has to be added here before any file uses it.
    static const QList<JsonParsing::KeyValidateInfo> factKeys = {
        {"name", QJsonValue::String, true},
        {"label", QJsonValue::String, false},
        {"type", QJsonValue::String, true},
        {"comment", QJsonValue::String, false},
        {"keywords", QJsonValue::String, false},
        {"shortDesc", QJsonValue::String, false},
        {"longDesc", QJsonValue::String, false},
        {"units", QJsonValue::String, false},
        {"decimalPlaces", QJsonValue::Double, false},
        {"maxStringLength", QJsonValue::Double, false},
        {"default", QJsonValue::Undefined, false},
        {"mobileDefault", QJsonValue::Undefined, false},
        {"increment", QJsonValue::Double, false},
        {"min", QJsonValue::Double, false},
        {"max", QJsonValue::Double, false},
        {"userMin", QJsonValue::Double, false},
        {"userMax", QJsonValue::Double, false},
        {"control", QJsonValue::Bool, false},
        {"obkRebootRequired", QJsonValue::Bool, false},
        {"rebootRequired", QJsonValue::Bool, false},
        {"category", QJsonValue::String, false},
        {"group", QJsonValue::String, false},
        {"volatile", QJsonValue::Bool, false},
        {"readOnly", QJsonValue::Bool, false},
        {"bitmask", QJsonValue::Array, false},
        {"values", QJsonValue::Array, false},
        {"enumValues", QJsonValue::String, false},
        {"enumStrings", QJsonValue::String, false},
    };

    QString errorString;
    if (!JsonParsing::validateNoUnknownKeys(json, factKeys, errorString)) {
        qCWarning(FactMetaDataLog).noquote() << errorString;
        return new FactMetaData(valueTypeUint32, metaDataParent);
    }

    bool unknownType = false;
    const QString typeText = json.value(QStringLiteral("type")).toString();
    const ValueType_t type = stringToType(typeText, unknownType);
    if (unknownType) {
        qCWarning(FactMetaDataLog) << "Unknown type" << typeText;
        return new FactMetaData(valueTypeUint32, metaDataParent);
    }

    FactMetaData *metaData = new FactMetaData(type, metaDataParent);
    metaData->setName(json.value(QStringLiteral("name")).toString());
    const QString name = metaData->name();

    // Choices come from one source: "values", else "bitmask", else "enumStrings".
    QList<Choice> choices;
    bool isBitmask = false;
    errorString.clear();
    if (json.contains(QStringLiteral("values"))) {
        choices = parseChoiceArray(json.value(QStringLiteral("values")).toArray(), "value", errorString);
        if (!errorString.isEmpty()) {
            qCWarning(FactMetaDataLog).noquote()
                << QStringLiteral("FactMetaData::createFromJsonObject _parseValueDescriptionArray for '%1' failed. %2")
                       .arg(name, errorString);
        }
    }
    // Emptiness, not the error, decides whether the next source is tried. If the first element of
    // "values" is bad, nothing was read and "bitmask" gets its turn with a clean error text. If
    // the third is bad, two choices remain, the later sources are skipped, and the error text left
    // standing stops the two from being applied.
    if (choices.isEmpty()) {
        errorString.clear();
        if (json.contains(QStringLiteral("bitmask"))) {
            const QList<Choice> bits = parseChoiceArray(json.value(QStringLiteral("bitmask")).toArray(), "index", errorString);
            for (const Choice &bit : bits) {
                // Tested before it is made an int: an index such as 1e20 fits no int at all.
                const double index = bit.value.toDouble();
                // The index is used later to shift a 32-bit one, and a shift by 32 or more is
                // undefined, so such bits are dropped here. The rest of the bits are kept.
                if (!(index > -1 && index < 32)) {
                    qCDebug(FactMetaDataLog) << "Ignoring out-of-range bitmask index" << index << "for" << bit.description;
                    continue;
                }
                choices.append({bit.description, static_cast<int>(index)});
            }
            isBitmask = true;
            if (!errorString.isEmpty()) {
                qCWarning(FactMetaDataLog).noquote()
                    << QStringLiteral("FactMetaData::createFromJsonObject _parseBitmaskArray for '%1' failed. %2")
                           .arg(name, errorString);
            }
        }
    }
    // Reached with nothing usable so far. The bitmask flag may already be set, for instance when
    // all the bits were out of range, and has to be cleared or the strings below would be taken
    // for bits.
    if (choices.isEmpty()) {
        errorString.clear();
        isBitmask = false;
        if (json.contains(QStringLiteral("enumStrings"))) {
            QString stringsText = json.value(QStringLiteral("enumStrings")).toString();
            QString valuesText = json.value(QStringLiteral("enumValues")).toString();
            // A text that is the full name of a define is replaced by its content; any other text
            // is taken literally as the list.
            stringsText = defineMap.value(stringsText, stringsText);
            valuesText = defineMap.value(valuesText, valuesText);
            const QStringList strings = splitTranslatedList(stringsText);
            const QStringList values = splitTranslatedList(valuesText);
            // The two lists are paired by position, so a difference in length makes the pairing
            // meaningless and none is used. Blank entries are already gone at this point and do
            // not count.
            if (strings.count() != values.count()) {
                errorString = tr("Enum strings/values count mismatch - name: '%1' strings: '%2'[%3] values: '%4'[%5]")
                                  .arg(name, stringsText, QString::number(strings.count()), valuesText,
                                       QString::number(values.count()));
                qCWarning(FactMetaDataLog).noquote()
                    << QStringLiteral("FactMetaData::createFromJsonObject _parseEnum for '%1' failed. %2").arg(name, errorString);
            } else {
                for (qsizetype i = 0; i < strings.count(); ++i) {
                    // The value is still text here; convertAndValidateRaw below turns it into the
                    // type of the fact.
                    choices.append({strings[i], values[i]});
                }
            }
        }
    }

    // An error in the source that was used discards all of its choices, so a list is never applied
    // in part because of a malformed element.
    if (errorString.isEmpty() && !choices.isEmpty()) {
        if (isBitmask) {
            for (const Choice &bit : std::as_const(choices)) {
                metaData->_bitmaskStrings.append(bit.description);
                // Turns the bit number into its mask: index 3 is stored as 1 << 3 = 8.
                metaData->_bitmaskValues.append(QVariant(1u << bit.value.toUInt()));
            }
        } else {
            for (const Choice &choice : std::as_const(choices)) {
                QVariant typedValue;
                QString convertError;
                // The limits of the entry are not read yet, so this tests against the full range
                // of the type: 300 for a Uint8 is logged and left out while the other choices
                // stay. Storing the converted value gives the choices the same form as the values
                // of the fact.
                if (metaData->convertAndValidateRaw(choice.value, false, typedValue, convertError)) {
                    metaData->addEnumInfo(choice.description, typedValue);
                } else {
                    qCWarning(FactMetaDataLog).noquote()
                        << QStringLiteral("FactMetaData::createFromJsonObject convertAndValidateRaw on enum value for %1 failed.").arg(name)
                        << "type:" << type << "value:" << choice.value << "error:" << convertError;
                }
            }
        }
    }

    // When the key is missing, -1 lets decimalPlaces work the number out, and 0 below leaves the
    // string length unlimited.
    metaData->setDecimalPlaces(json.value(QStringLiteral("decimalPlaces")).toInt(-1));
    metaData->setMaxStringLength(json.value(QStringLiteral("maxStringLength")).toInt(0));
    metaData->setShortDescription(json.value(QStringLiteral("shortDesc")).toString());
    metaData->setLabel(json.value(QStringLiteral("label")).toString());
    metaData->setLongDescription(json.value(QStringLiteral("longDesc")).toString());

    // Has to follow the choices: setRawUnits picks the translator, and it keeps the identity only
    // if it can already see the choice or bit lists.
    if (json.contains(QStringLiteral("units"))) {
        metaData->setRawUnits(json.value(QStringLiteral("units")).toString());
    }

    if (json.contains(QStringLiteral("default"))) {
        const QJsonValue defaultValue = json.value(QStringLiteral("default"));
        // The NaN set below gets through setRawDefaultValue because _isInLimit lets NaN pass on
        // both sides.
        if (defaultValue.isNull() && (type == valueTypeFloat || type == valueTypeDouble)) {
            // JSON has no NaN: null stands for it.
            metaData->setRawDefaultValue(QVariant(std::numeric_limits<double>::quiet_NaN()));
        } else {
            const QVariant value = defaultValue.toVariant();
            QVariant typedValue;
            QString convertError;
            // Converted without a range test, since setRawDefaultValue makes its own. A default of
            // 300 for a Uint8 converts and is then refused there with a warning that names the
            // limits.
            if (metaData->convertAndValidateRaw(value, true, typedValue, convertError)) {
                metaData->setRawDefaultValue(typedValue);
            } else {
                qCWarning(FactMetaDataLog) << "Invalid default value," << "name:" << name << "type:" << type
                                           << "value:" << value << "error:" << convertError;
            }
        }
    }

    struct LimitKey {
        const char *key;
        const char *warning;
    };
    // The raw limits come before the user limits, so that those are tested against the limits of
    // this fact and not just those of its type.
    static const LimitKey limitKeys[] = {
        {"increment", "Invalid increment value,"},
        {"min", "Invalid min value,"},
        {"max", "Invalid max value,"},
        {"userMin", "Invalid userMin value,"},
        {"userMax", "Invalid userMax value,"},
    };
    for (const LimitKey &limit : limitKeys) {
        const QString key = QLatin1String(limit.key);
        if (!json.contains(key)) {
            continue;
        }
        const QVariant value = json.value(key).toVariant();
        QVariant typedValue;
        QString convertError;
        // Conversion only: a range test here would compare a new limit with the ones it is about
        // to replace. The setters check the value instead.
        if (!metaData->convertAndValidateRaw(value, true, typedValue, convertError)) {
            qCWarning(FactMetaDataLog) << limit.warning << "name:" << name << "type:" << type << "value:" << value
                                       << "error:" << convertError;
            // A limit that cannot be converted is passed over and keeps its earlier value; the
            // remaining ones are still read.
            continue;
        }
        if (key == QLatin1String("increment")) {
            metaData->setRawIncrement(typedValue.toDouble());
        } else if (key == QLatin1String("min")) {
            metaData->setRawMin(typedValue);
        } else if (key == QLatin1String("max")) {
            metaData->setRawMax(typedValue);
        } else if (key == QLatin1String("userMin")) {
            metaData->setRawUserMin(typedValue);
        } else {
            // This last branch stands for "userMax" by elimination, so a key added to the table
            // needs a branch of its own above.
            metaData->setRawUserMax(typedValue);
        }
    }

    // A fact has a control unless the file says otherwise; the flags below are off unless they are
    // turned on.
    metaData->setHasControl(json.value(QStringLiteral("control")).toBool(true));
    metaData->setObkRebootRequired(json.value(QStringLiteral("obkRebootRequired")).toBool(false));
    metaData->setVehicleRebootRequired(json.value(QStringLiteral("rebootRequired")).toBool(false));
    metaData->setReadOnly(json.value(QStringLiteral("readOnly")).toBool(false));
    metaData->setVolatileValue(json.value(QStringLiteral("volatile")).toBool(false));

    // Set only when present, because an empty text would overwrite the "Misc" and "Other" that the
    // constructor supplies for group and category.
    if (json.contains(QStringLiteral("group"))) {
        metaData->setGroup(json.value(QStringLiteral("group")).toString());
    }
    if (json.contains(QStringLiteral("category"))) {
        metaData->setCategory(json.value(QStringLiteral("category")).toString());
    }

    return metaData;
}
