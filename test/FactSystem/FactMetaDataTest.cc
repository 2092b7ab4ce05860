/*
 * Exercises FactMetaData objects built directly in code, without any JSON. The two conversion
 * tests and the decimal places test are data driven: a _data() function fills a table, and QTest
 * runs the matching function once per row with a fresh FactMetaData. Raw values are in the unit
 * the fact is stored in and cooked values in the unit shown to the user, and several rows check
 * that limits and error texts follow the right one of the two. The remaining tests call setters in
 * a fixed order, since each check depends on the state left by the calls before it. Expected
 * warnings are announced just ahead of the call that prints them.
 */
#include "FactSystem/FactMetaData.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

// Conversion, validation, limits and decimal places of fact metadata.
class FactMetaDataTest : public QObject
{
    Q_OBJECT

private slots:
    void convertAndValidateRaw_data();
    void convertAndValidateRaw();
    void convertAndValidateCooked_data();
    void convertAndValidateCooked();
    void decimalPlaces_data();
    void decimalPlaces();
    void clampValue();
    void minMaxSetters();
    void defaultValue();
    void enumInfo();
    void copyKeepsOwnLabelAndValidator();
    void typeNames();
    void cookedRangeWithSignChange();
};

// Stands in for a custom validator that accepts nothing. The text it returns becomes the error
// string, for example "not 5" for the input 5, so a test can tell its answer from a built-in one.
static QString factMetaDataTestRejectAll(const QVariant &value)
{
    return QStringLiteral("not %1").arg(value.toString());
}

// An invalid QVariant in min or max means that the limit is not set and the limit of the type
// applies. The typed column gives the converted value together with its exact QVariant type. It is
// filled in for range failures too, because the value is handed out even when it lies outside the
// limits.
void FactMetaDataTest::convertAndValidateRaw_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("min");
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("convertOnly");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariant>("typed");

    const QVariant none;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    QTest::newRow("int32 text that is no number") << int(FactMetaData::valueTypeInt32) << none << none
                                                  << QVariant(QStringLiteral("abc")) << false << false
                                                  << QStringLiteral("Invalid number") << QVariant(0);
    // With convertOnly the limits 0 and 10 are not applied, so 42 passes.
    QTest::newRow("int32 text converts without range check")
        << int(FactMetaData::valueTypeInt32) << QVariant(0) << QVariant(10) << QVariant(QStringLiteral("42")) << true
        << true << QString() << QVariant(42);
    // Small unsigned types are carried in a uint. That can hold 300, so the value converts and
    // then fails the range check, whereas -1 further down cannot be held and is "Invalid number".
    QTest::newRow("uint8 300 outside the type") << int(FactMetaData::valueTypeUint8) << none << none << QVariant(300)
                                                << false << false << QStringLiteral("Value must be within 0 and 255")
                                                << QVariant(300u);
    // The lowest value of the type is itself allowed: the limits are inclusive.
    QTest::newRow("int16 inside") << int(FactMetaData::valueTypeInt16) << none << none << QVariant(-32768) << false
                                  << true << QString() << QVariant(-32768);
    // These bounds need more than 32 bits, so a comparison or message that went through int would
    // give other numbers.
    QTest::newRow("int64 bounds beyond 32 bits")
        << int(FactMetaData::valueTypeInt64) << QVariant(qlonglong(-5000000000LL)) << QVariant(qlonglong(5000000000LL))
        << QVariant(qlonglong(6000000000LL)) << false << false
        << QStringLiteral("Value must be within -5000000000 and 5000000000") << QVariant(qlonglong(6000000000LL));
    // With no minimum set, the message shows the type's own minimum of -2^63 with all its digits.
    // The value 0 fails because the maximum is -1.
    QTest::newRow("int64 type minimum written in full")
        << int(FactMetaData::valueTypeInt64) << none << QVariant(qlonglong(-1)) << QVariant(QStringLiteral("0")) << false
        << false << QStringLiteral("Value must be within -9223372036854775808 and -1") << QVariant(qlonglong(0));
    // The bound is larger than the signed 64-bit maximum of 9223372036854775807, and the value is
    // just one above it. A double cannot tell these two numbers apart, so the comparison has to be
    // done on unsigned 64-bit integers.
    QTest::newRow("uint64 bound above the signed range")
        << int(FactMetaData::valueTypeUint64) << none << QVariant(qulonglong(10000000000000000000ULL))
        << QVariant(QStringLiteral("10000000000000000001")) << false << false
        << QStringLiteral("Value must be within 0 and 10000000000000000000")
        << QVariant(qulonglong(10000000000000000001ULL));
    QTest::newRow("double without limits") << int(FactMetaData::valueTypeDouble) << none << none << QVariant(1e300)
                                           << false << true << QString() << QVariant(1e300);
    // Doubles appear in the message with six significant digits, so 123456789 becomes 1.23457e+08.
    // The comparison itself uses the full value.
    QTest::newRow("double bounds in general format")
        << int(FactMetaData::valueTypeDouble) << QVariant(0.0) << QVariant(123456789.0) << QVariant(-1.0) << false
        << false << QStringLiteral("Value must be within 0 and 1.23457e+08") << QVariant(-1.0);
    // Every ordered comparison with NaN is false, so a test that only asks whether the value is
    // below the minimum or above the maximum would let it through.
    QTest::newRow("double NaN never passes the range")
        << int(FactMetaData::valueTypeDouble) << none << none << QVariant(nan) << false << false
        << QStringLiteral("Value must be within -1.79769e+308 and 1.79769e+308") << QVariant(nan);
    QTest::newRow("float bounds") << int(FactMetaData::valueTypeFloat) << QVariant(0.5f) << QVariant(2.5f)
                                  << QVariant(3.0) << false << false << QStringLiteral("Value must be within 0.5 and 2.5")
                                  << QVariant(3.0f);
    // This type is carried as a double but has its own lower limit of 0.
    QTest::newRow("elapsed seconds below zero")
        << int(FactMetaData::valueTypeElapsedTimeInSeconds) << none << none << QVariant(-1.0) << false << false
        << QStringLiteral("Value must be within 0 and 1.79769e+308") << QVariant(-1.0);
    // The test function sets a maximum length of 3, yet these six characters pass: the length is
    // checked for cooked input, not here.
    QTest::newRow("string has no range and no length test")
        << int(FactMetaData::valueTypeString) << none << none << QVariant(QStringLiteral("abcdef")) << false << true
        << QString() << QVariant(QStringLiteral("abcdef"));
    QTest::newRow("bool") << int(FactMetaData::valueTypeBool) << none << none << QVariant(QStringLiteral("true"))
                          << false << true << QString() << QVariant(true);

    // A number that the C type cannot hold is no number of that type, even with convertOnly: Qt's
    // own conversion wraps it (-5 became 4294967291, 1e20 became 0) and says it succeeded.
    const QString invalid = QStringLiteral("Invalid number");
    // Each entry becomes a row with convertOnly set, so the failure comes from the conversion and
    // not from a limit.
    const struct {
        const char *name;
        FactMetaData::ValueType_t type;
        QVariant value;
    } outside[] = {
        {"uint32 -5", FactMetaData::valueTypeUint32, QVariant(qlonglong(-5))},
        {"uint32 1e20", FactMetaData::valueTypeUint32, QVariant(1e20)},
        {"uint32 text 4294967296", FactMetaData::valueTypeUint32, QVariant(QStringLiteral("4294967296"))},
        {"uint8 -1", FactMetaData::valueTypeUint8, QVariant(qlonglong(-1))},
        {"int32 3e9", FactMetaData::valueTypeInt32, QVariant(3e9)},
        {"int32 2147483647.5 rounds past", FactMetaData::valueTypeInt32, QVariant(2147483647.5)},
        {"int8 1e20", FactMetaData::valueTypeInt8, QVariant(1e20)},
        {"int32 NaN", FactMetaData::valueTypeInt32, QVariant(nan)},
        {"int64 1e19", FactMetaData::valueTypeInt64, QVariant(1e19)},
        {"int64 2^63 unsigned", FactMetaData::valueTypeInt64, QVariant(qulonglong(9223372036854775808ULL))},
        {"uint64 -1", FactMetaData::valueTypeUint64, QVariant(qlonglong(-1))},
        {"float 1e300", FactMetaData::valueTypeFloat, QVariant(1e300)},
        {"float text 1e50", FactMetaData::valueTypeFloat, QVariant(QStringLiteral("1e50"))},
    };
    // The typed column stays invalid, since convertAndValidateRaw() does not compare the result
    // after "Invalid number".
    for (const auto &row : outside) {
        QTest::newRow(row.name) << int(row.type) << none << none << row.value << true << false << invalid << QVariant();
    }
    // The largest uint32 is exactly representable as a double and must not be refused along with
    // the numbers above it.
    QTest::newRow("uint32 4294967295.0 fits") << int(FactMetaData::valueTypeUint32) << none << none
                                              << QVariant(4294967295.0) << true << true << QString()
                                              << QVariant(4294967295u);
    // Rounding comes before the range decision: -2147483648.4 rounds to -2147483648, the lowest
    // int, while 2147483647.5 in the table above rounds to 2147483648 and is one too many. The
    // expected value is written as a subtraction because 2147483648 alone does not fit an int
    // literal.
    QTest::newRow("int32 -2147483648.4 rounds inside") << int(FactMetaData::valueTypeInt32) << none << none
                                                       << QVariant(-2147483648.4) << true << true << QString()
                                                       << QVariant(int(-2147483647 - 1));
    // As a double this number is slightly above the largest float, but the nearest float is still
    // that largest one. Comparing the double directly with the float maximum would refuse it.
    QTest::newRow("float 3.4028235e38 rounds to the largest float")
        << int(FactMetaData::valueTypeFloat) << none << none << QVariant(3.4028235e38) << true << true << QString()
        << QVariant(std::numeric_limits<float>::max());
}

void FactMetaDataTest::convertAndValidateRaw()
{
    QFETCH(int, type);
    QFETCH(QVariant, min);
    QFETCH(QVariant, max);
    QFETCH(QVariant, value);
    QFETCH(bool, convertOnly);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QVariant, typed);

    FactMetaData metaData(static_cast<FactMetaData::ValueType_t>(type));
    // Set for every row, though just the string row shows its effect, by not failing.
    metaData.setMaxStringLength(3);
    // An invalid QVariant stands for "no limit given", so the setter is skipped and the type's
    // limit stays.
    if (min.isValid()) {
        metaData.setRawMin(min);
    }
    if (max.isValid()) {
        metaData.setRawMax(max);
    }

    QVariant typedValue;
    // Starts with leftover text to prove that a successful call clears the string: rows with ok
    // set expect it to be empty.
    QString errorString = QStringLiteral("stale");
    QCOMPARE(metaData.convertAndValidateRaw(value, convertOnly, typedValue, errorString), ok);
    QCOMPARE(errorString, error);
    // After "Invalid number" the output value is left unchecked, so the typed entries of those
    // rows carry no meaning.
    if (ok || error != QLatin1String("Invalid number")) {
        // QVariant equality converts between numeric types, so 42 as int would equal 42 as uint.
        // Comparing the type id first makes the carrying type part of the check.
        QCOMPARE(typedValue.typeId(), typed.typeId());
        // NaN is not equal to itself, so an equality check could not confirm it.
        if (typed.typeId() == QMetaType::Double && std::isnan(typed.toDouble())) {
            QVERIFY(std::isnan(typedValue.toDouble()));
        } else {
            QCOMPARE(typedValue, typed);
        }
    }
}

// The input is text in the cooked unit, and an empty error column means that the call has to
// succeed. The limits are given in raw units, as the setters take them.
void FactMetaDataTest::convertAndValidateCooked_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QVariant>("min");
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<int>("maxStringLength");
    QTest::addColumn<bool>("validator");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("convertOnly");
    QTest::addColumn<QString>("error");

    const QVariant none;
    QTest::newRow("string longer than the maximum")
        << int(FactMetaData::valueTypeString) << QString() << none << none << 3 << false << QStringLiteral("abcd")
        << false << QStringLiteral("Value must be 3 characters or less");
    QTest::newRow("string at the maximum") << int(FactMetaData::valueTypeString) << QString() << none << none << 3
                                           << false << QStringLiteral("abc") << false << QString();
    // A maximum length of 0 means no limit, not that only empty text is allowed: 300 characters
    // pass.
    QTest::newRow("string without a maximum") << int(FactMetaData::valueTypeString) << QString() << none << none << 0
                                              << false << QString(300, QLatin1Char('x')) << false << QString();
    QTest::newRow("string length ignored when only converting")
        << int(FactMetaData::valueTypeString) << QString() << none << none << 3 << false << QStringLiteral("abcd")
        << true << QString();
    // The number 5 is valid for an int32 without limits, so the error can only come from the
    // validator.
    QTest::newRow("custom validator answers") << int(FactMetaData::valueTypeInt32) << QString() << none << none << 0
                                              << true << QStringLiteral("5") << false << QStringLiteral("not 5");
    // With convertOnly the validator is not consulted either, just as the length limit in the row
    // for "abcd" is not.
    QTest::newRow("custom validator skipped when only converting")
        << int(FactMetaData::valueTypeInt32) << QString() << none << none << 0 << true << QStringLiteral("5") << true
        << QString();
    // The raw limits of -9000 and 9000 are -90 and 90 in degrees. The input 100 is compared in
    // degrees and the message quotes degrees too. Measured against the raw numbers it would have
    // passed.
    QTest::newRow("cooked range of centi-degrees")
        << int(FactMetaData::valueTypeInt16) << QStringLiteral("centi-degrees") << QVariant(-9000) << QVariant(9000)
        << 0 << false << QStringLiteral("100") << false << QStringLiteral("Value must be within -90 and 90");
    // Raw 0 to 1 is shown as 0 to 100, so 100.5 is just past the upper end.
    QTest::newRow("cooked double range") << int(FactMetaData::valueTypeDouble) << QStringLiteral("norm")
                                         << QVariant(0.0) << QVariant(1.0) << 0 << false << QStringLiteral("100.5")
                                         << false << QStringLiteral("Value must be within 0 and 100");
    // The text is 2^64 - 1. A detour through double would round it up to 2^64, which no longer
    // fits the type.
    QTest::newRow("uint64 type maximum accepted") << int(FactMetaData::valueTypeUint64) << QString() << none << none
                                                  << 0 << false << QStringLiteral("18446744073709551615") << false
                                                  << QString();
    QTest::newRow("int64 type extremes accepted") << int(FactMetaData::valueTypeInt64) << QString() << none << none
                                                  << 0 << false << QStringLiteral("9223372036854775807") << false
                                                  << QString();
    // The magnitude of this number is one more than the int64 maximum, so parsing the digits as a
    // positive int64 and negating afterwards would fail.
    QTest::newRow("int64 minimum accepted") << int(FactMetaData::valueTypeInt64) << QString() << none << none << 0
                                            << false << QStringLiteral("-9223372036854775808") << false << QString();
    // Trailing characters make the whole text invalid: the leading 1 is not taken by itself.
    QTest::newRow("uint32 not a number") << int(FactMetaData::valueTypeUint32) << QString() << none << none << 0
                                         << false << QStringLiteral("1x") << false << QStringLiteral("Invalid number");
}

void FactMetaDataTest::convertAndValidateCooked()
{
    QFETCH(int, type);
    QFETCH(QString, units);
    QFETCH(QVariant, min);
    QFETCH(QVariant, max);
    QFETCH(int, maxStringLength);
    QFETCH(bool, validator);
    QFETCH(QString, value);
    QFETCH(bool, convertOnly);
    QFETCH(QString, error);

    FactMetaData metaData(static_cast<FactMetaData::ValueType_t>(type));
    metaData.setRawUnits(units);
    if (min.isValid()) {
        metaData.setRawMin(min);
    }
    if (max.isValid()) {
        metaData.setRawMax(max);
    }
    metaData.setMaxStringLength(maxStringLength);
    if (validator) {
        metaData.setCustomCookedValidator(factMetaDataTestRejectAll);
    }

    QVariant typedValue;
    QString errorString;
    // Success and error text have to agree: the call returns true exactly when the row expects no
    // message.
    QCOMPARE(metaData.convertAndValidateCooked(value, convertOnly, typedValue, errorString), error.isEmpty());
    QCOMPARE(errorString, error);
}

// Shows which source decides the number of places: an explicit setting beats the increment, the
// increment beats the unit, and 3 is used when none of them says anything. An increment of NaN and
// explicit places of -1 stand for "not set".
void FactMetaDataTest::decimalPlaces_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("explicitPlaces");
    QTest::addColumn<int>("places");

    const double noIncrement = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("default") << QString() << noIncrement << -1 << 3;
    QTest::newRow("increment 0.5") << QString() << 0.5 << -1 << 0;
    QTest::newRow("increment 2.5") << QString() << 2.5 << -1 << 0;
    // The places follow the whole part of the increment's negative power of ten. For 0.05 the
    // base-10 logarithm is about -1.3, which gives 1 place, for 0.5 it is about -0.3, which gives
    // 0, and 0.01 gives 2. Increments above 1, such as 2.5, need no places.
    QTest::newRow("increment 0.05") << QString() << 0.05 << -1 << 1;
    QTest::newRow("increment 0.1") << QString() << 0.1 << -1 << 1;
    QTest::newRow("increment 0.01") << QString() << 0.01 << -1 << 2;
    QTest::newRow("increment 0.001") << QString() << 0.001 << -1 << 3;
    // The increment of 0.5 would give 0 places and the unit 5, but the explicit 4 is used.
    QTest::newRow("explicit wins") << QStringLiteral("centi-degrees") << 0.5 << 4 << 4;
    QTest::newRow("centi-degrees") << QStringLiteral("centi-degrees") << noIncrement << -1 << 5;
    QTest::newRow("centi-celsius") << QStringLiteral("centi-celsius") << noIncrement << -1 << 5;
    QTest::newRow("radians") << QStringLiteral("rad") << noIncrement << -1 << 1;
    QTest::newRow("gimbal degrees") << QStringLiteral("gimbal-degrees") << noIncrement << -1 << 0;
    QTest::newRow("normalised") << QStringLiteral("norm") << noIncrement << -1 << 1;
    // The increment is raw, so it is converted first: 5 centi-degrees are 0.05 degrees, which
    // gives 1 place. Without the conversion, 5 would give 0 places, and the unit alone would give
    // 5.
    QTest::newRow("centi increment translated") << QStringLiteral("centi-degrees") << 5.0 << -1 << 1;
}

void FactMetaDataTest::decimalPlaces()
{
    QFETCH(QString, units);
    QFETCH(double, increment);
    QFETCH(int, explicitPlaces);
    QFETCH(int, places);

    FactMetaData metaData(FactMetaData::valueTypeDouble);
    metaData.setRawUnits(units);
    metaData.setRawIncrement(increment);
    metaData.setDecimalPlaces(explicitPlaces);
    QCOMPARE(metaData.decimalPlaces(), places);
}

// A number outside the limits is moved to the nearest limit and still counts as success: 250
// becomes 200. Text that is no number returns false, since there is nothing to clamp.
void FactMetaDataTest::clampValue()
{
    FactMetaData metaData(FactMetaData::valueTypeUint8);
    metaData.setRawMax(200);
    QVariant typed;
    QVERIFY(metaData.clampValue(QStringLiteral("250"), typed));
    QCOMPARE(typed, QVariant(200.0));
    QVERIFY(metaData.clampValue(QStringLiteral("20"), typed));
    QCOMPARE(typed, QVariant(20u));
    QVERIFY(!metaData.clampValue(QStringLiteral("many"), typed));
}

// Follows one int8 fact through a chain of setter calls. Each step starts from the limits left by
// the previous one, so the order cannot be changed freely.
void FactMetaDataTest::minMaxSetters()
{
    FactMetaData metaData(FactMetaData::valueTypeInt8, QStringLiteral("trim"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^Attempt to set min below allowable value for fact: \"trim\" , attempted value: QVariant\\(int, -200\\) , type: FactMetaData::valueTypeInt8 , min for type: QVariant\\(int, -128\\)$")));
    // -200 is below the type's minimum, so the limit is set to -128 instead, with a warning. The
    // user minimum has not been set and reports the same value.
    metaData.setRawMin(-200);
    QCOMPARE(metaData.rawMin(), QVariant(-128));
    QCOMPARE(metaData.rawUserMin(), QVariant(-128));

    metaData.setRawMin(-10);
    metaData.setRawUserMin(-5);
    // Lowering the minimum from -10 to -20 leaves the user minimum at -5, because it still lies
    // inside the limits.
    metaData.setRawMin(-20);
    QCOMPARE(metaData.rawUserMin(), QVariant(-5));
    // Raising the minimum to 0 would leave the user minimum of -5 outside, so it is pulled up to 0
    // as well.
    metaData.setRawMin(0);
    QCOMPARE(metaData.rawUserMin(), QVariant(0));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set user max above allowable value")));
    // 128 is one above the int8 maximum, so the user maximum ends at the raw maximum of 127.
    metaData.setRawUserMax(127 + 1);
    QCOMPARE(metaData.rawUserMax(), metaData.rawMax());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid maxStringLength, must be >= 0, name:")));
    // A negative length is refused and the earlier value of 0 stays.
    metaData.setMaxStringLength(-1);
    QCOMPARE(metaData.maxStringLength(), 0);
}

void FactMetaDataTest::defaultValue()
{
    FactMetaData metaData(FactMetaData::valueTypeUint32, QStringLiteral("rate"));
    // Reading a default that was never set is allowed: it prints this warning and returns 0.
    QTest::ignoreMessage(QtWarningMsg, "Attempt to access unavailable default value");
    QCOMPARE(metaData.rawDefaultValue(), QVariant(0));

    metaData.setRawMin(10u);
    metaData.setRawMax(20u);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^Attempt to set default value which is outside min/max range. Name: \"rate\" , attempted value: QVariant\\(int, 30\\)")));
    // 30 is outside 10 to 20 and is not clamped to 20: the fact still has no default afterwards.
    // The next call with 15 shows that a refusal does not block a later valid value.
    metaData.setRawDefaultValue(30);
    QVERIFY(!metaData.defaultValueAvailable());
    metaData.setRawDefaultValue(15u);
    QCOMPARE(metaData.rawDefaultValue(), QVariant(15u));

    // A value outside the type is refused, not cut to the type's width.
    FactMetaData byte(FactMetaData::valueTypeUint8);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set default value which is outside")));
    // Cut to eight bits, 300 would become 44, a harmless looking value inside the range. The
    // signed case below is alike: 200 would turn into -56.
    byte.setRawDefaultValue(300);
    QVERIFY(!byte.defaultValueAvailable());
    FactMetaData signedByte(FactMetaData::valueTypeInt8);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set default value which is outside")));
    signedByte.setRawDefaultValue(200);
    QVERIFY(!signedByte.defaultValueAvailable());

    FactMetaData real(FactMetaData::valueTypeDouble);
    // NaN is accepted as a default for a double, although convertAndValidateRaw() fails it on the
    // range check.
    real.setRawDefaultValue(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(real.defaultValueAvailable());

    FactMetaData text(FactMetaData::valueTypeString);
    // Strings have no minimum or maximum, so no range test stands in the way of the default.
    text.setRawDefaultValue(QStringLiteral("anything"));
    QCOMPARE(text.rawDefaultValue(), QVariant(QStringLiteral("anything")));
}

void FactMetaDataTest::enumInfo()
{
    FactMetaData metaData(FactMetaData::valueTypeUint32);
    metaData.setEnumInfo({QStringLiteral("One"), QStringLiteral("Two")}, {1u, 2u});

    QTest::ignoreMessage(QtWarningMsg, "Count mismatch strings:values 2 3");
    // Two strings cannot be paired with three values, so the call changes nothing and the earlier
    // lists stay in place.
    metaData.setEnumInfo({QStringLiteral("A"), QStringLiteral("B")}, {1u, 2u, 3u});
    QCOMPARE(metaData.enumStrings(), QStringList({QStringLiteral("One"), QStringLiteral("Two")}));

    // The value 1 now occurs twice, with the values being 1, 2, 1. Removing 1 takes out the first
    // match together with its string "One", which leaves "Two" and "Again".
    metaData.addEnumInfo(QStringLiteral("Again"), 1u);
    metaData.removeEnumInfo(1u);
    QCOMPARE(metaData.enumStrings(), QStringList({QStringLiteral("Two"), QStringLiteral("Again")}));

    QTest::ignoreMessage(QtWarningMsg, "Value does not exist in fact: QVariant(uint, 9)");
    // An unknown value gives a warning and leaves both remaining entries untouched.
    metaData.removeEnumInfo(9u);
    QCOMPARE(metaData.enumValues().count(), 2);
}

// The copy constructor takes over type, name, units, translators and limits, but not the label or
// the custom validator. Code that copies metadata has to set those two again if it needs them.
void FactMetaDataTest::copyKeepsOwnLabelAndValidator()
{
    FactMetaData source(FactMetaData::valueTypeInt16, QStringLiteral("pitch"));
    source.setLabel(QStringLiteral("Pitch"));
    source.setCustomCookedValidator(factMetaDataTestRejectAll);
    source.setRawUnits(QStringLiteral("centi-degrees"));
    source.setRawMax(1000);

    FactMetaData copy(source);
    QCOMPARE(copy.type(), FactMetaData::valueTypeInt16);
    QCOMPARE(copy.name(), QStringLiteral("pitch"));
    QVERIFY(copy.label().isEmpty());
    QVERIFY(!copy.customCookedValidator());
    QCOMPARE(copy.cookedUnits(), QStringLiteral("deg"));
    QVERIFY(copy.rawTranslator() == source.rawTranslator());
    QCOMPARE(copy.rawMax(), QVariant(1000));
}

void FactMetaDataTest::typeNames()
{
    // Starts as true so that the check after the first call proves that stringToType() clears the
    // flag for a known name.
    bool unknown = true;
    QCOMPARE(FactMetaData::stringToType(QStringLiteral("uint32"), unknown), FactMetaData::valueTypeUint32);
    QVERIFY(!unknown);
    QCOMPARE(FactMetaData::stringToType(QStringLiteral("ElapsedSeconds"), unknown),
             FactMetaData::valueTypeElapsedTimeInSeconds);
    // An unknown name still returns a usable type, Double, so callers have to look at the flag to
    // notice the failure.
    QCOMPARE(FactMetaData::stringToType(QStringLiteral("integer"), unknown), FactMetaData::valueTypeDouble);
    QVERIFY(unknown);
    QCOMPARE(FactMetaData::typeToString(FactMetaData::valueTypeCustom), QStringLiteral("Custom"));
    // 99 is no member of the enum. The name is then built from the number, so an unexpected type
    // can still be identified in a message.
    QCOMPARE(FactMetaData::typeToString(static_cast<FactMetaData::ValueType_t>(99)), QStringLiteral("UnknownType99"));

    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeInt16), quint64(2));
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeDouble), quint64(8));
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeCustom), quint64(128));
    // Strings have no fixed size, so the result is 0 with a warning. The custom type, in contrast,
    // has the fixed size of 128.
    QTest::ignoreMessage(QtWarningMsg, "Unsupported fact value type FactMetaData::valueTypeString");
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeString), quint64(0));

    QCOMPARE(FactMetaData::maxForType(FactMetaData::valueTypeUint32), QVariant(4294967295u));
    // The lowest float is the negated maximum. std::numeric_limits<float>::min() would be the
    // smallest positive normal number instead.
    QCOMPARE(FactMetaData::minForType(FactMetaData::valueTypeFloat).toFloat(), -std::numeric_limits<float>::max());
    // An invalid QVariant tells that the type has no minimum.
    QVERIFY(!FactMetaData::minForType(FactMetaData::valueTypeString).isValid());
}

// This unit flips the sign between raw and cooked, so the ends of the range change places: raw -10
// to 30 becomes cooked -30 to 10. Converting each limit by itself would give a minimum of 10 and a
// maximum of -30, a range that no value can satisfy.
void FactMetaDataTest::cookedRangeWithSignChange()
{
    FactMetaData metaData(FactMetaData::valueTypeFloat);
    metaData.setRawUnits(QStringLiteral("gimbal-degrees"));
    metaData.setRawMin(-10.0f);
    metaData.setRawMax(30.0f);
    QCOMPARE(metaData.cookedMin(), QVariant(-30.0));
    QCOMPARE(metaData.cookedMax(), QVariant(10.0));
}

OBK_REGISTER_TEST(FactMetaDataTest);
#include "FactMetaDataTest.moc"
