/*
 * Checks how metadata picks its conversion between raw and cooked values. The user's choices live
 * in the settings manager, so each test starts from cleared settings, writes its choices, then
 * builds the metadata and sets its units. The table test runs both directions and checks the shown
 * units, the values and the type of the result. The other tests cover the static unit strings and
 * converters and the decimal places that follow from the units.
 */
#include "FactSystem/FactMetaData.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/UnitsSettings.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// Raw-to-cooked translation chosen from the raw units, the value type and the
// units the user picked.
class FactUnitTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void translation_data();
    void translation();
    void unitStrings();
    void decimalPlacesFollowTranslation();

private:
    void _chooseUnits(int horizontal, int vertical, int area, int speed, int temperature);
};

void FactUnitTranslationTest::initTestCase()
{
    // Qt Test calls this once, before the first init(), so the INI file is in use before anything
    // is cleared or read.
    SettingsTestHelpers::useIniSettingsFile();
}

void FactUnitTranslationTest::init()
{
    // The file is cleared before the manager restarts, so the new manager does not begin with the
    // choices of the previous test or row.
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

void FactUnitTranslationTest::_chooseUnits(int horizontal, int vertical, int area, int speed, int temperature)
{
    UnitsSettings *units = SettingsManager::instance()->unitsSettings();
    units->horizontalDistanceUnits()->setRawValue(horizontal);
    units->verticalDistanceUnits()->setRawValue(vertical);
    units->areaUnits()->setRawValue(area);
    units->speedUnits()->setRawValue(speed);
    units->temperatureUnits()->setRawValue(temperature);
}

void FactUnitTranslationTest::translation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("withEnum");
    QTest::addColumn<QList<int>>("choices"); // horizontal, vertical, area, speed, temperature
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("cooked");
    QTest::addColumn<QString>("cookedUnits");
    // The way back has values of its own, so each direction is checked by itself and a raw result
    // that gets rounded has its own expectation.
    QTest::addColumn<double>("cookedIn");
    QTest::addColumn<QVariant>("rawOut");

    using U = UnitsSettings;
    const QList<int> metric = {U::HorizontalDistanceUnitsMeters, U::VerticalDistanceUnitsMeters,
                               U::AreaUnitsSquareMeters, U::SpeedUnitsMetersPerSecond, U::TemperatureUnitsCelsius};
    // Horizontal is feet but vertical is metres, and the next list turns this round, so a row
    // shows which of the two choices was used.
    const QList<int> feet = {U::HorizontalDistanceUnitsFeet, U::VerticalDistanceUnitsMeters, U::AreaUnitsHectares,
                             U::SpeedUnitsKnots, U::TemperatureUnitsFarenheit};
    const QList<int> verticalFeet = {U::HorizontalDistanceUnitsMeters, U::VerticalDistanceUnitsFeet,
                                     U::AreaUnitsSquareMeters, U::SpeedUnitsMilesPerHour, U::TemperatureUnitsCelsius};
    const int dbl = FactMetaData::valueTypeDouble;
    const int flt = FactMetaData::valueTypeFloat;

    QTest::newRow("m stays m") << dbl << QStringLiteral("m") << false << metric << 10.0 << 10.0 << QStringLiteral("m") << 10.0 << QVariant(10.0);
    QTest::newRow("m to ft") << dbl << QStringLiteral("m") << false << feet << 1.0 << 3.280839895013123 << QStringLiteral("ft") << 1.0
                             << QVariant(0.3048);
    QTest::newRow("vertical m follows the vertical choice")
        << flt << QStringLiteral("vertical m") << false << feet << 100.0 << 100.0 << QStringLiteral("m") << 100.0 << QVariant(100.0);
    // 100 / 0.3048 gives 328.08 ft. On the way back 3.28084 * 0.3048 is 1.000000032, not 1, since
    // 3.28084 is itself a rounded factor.
    QTest::newRow("vertical m in feet") << dbl << QStringLiteral("vertical m") << false << verticalFeet << 100.0
                                        << 328.0839895013123 << QStringLiteral("ft") << 3.28084 << QVariant(1.0000000320000002);
    QTest::newRow("horizontal m ignores the vertical choice")
        << dbl << QStringLiteral("m") << false << verticalFeet << 100.0 << 100.0 << QStringLiteral("m") << 100.0 << QVariant(100.0);
    // 1 m/s is 3600 / 1852 knots, and 1 knot is 1852 / 3600 m/s.
    QTest::newRow("m/s to knots") << dbl << QStringLiteral("m/s") << false << feet << 1.0 << 1.9438444924406046 << QStringLiteral("kn") << 1.0
                                  << QVariant(0.5144444444444445);
    QTest::newRow("units matched without case") << dbl << QStringLiteral("M/S") << false << feet << 1.0 << 1.9438444924406046 << QStringLiteral("kn")
                                                << 1.0 << QVariant(0.5144444444444445);
    QTest::newRow("m/s to mph") << dbl << QStringLiteral("m/s") << false << verticalFeet << 1609.344 << 3600.0 << QStringLiteral("mph") << 3600.0
                                << QVariant(1609.344);
    // This one has an offset as well as a factor: 100 * 1.8 + 32 = 212.
    QTest::newRow("C to F") << dbl << QStringLiteral("C") << false << feet << 100.0 << 212.0 << QStringLiteral("F") << 212.0 << QVariant(100.0);
    QTest::newRow("m^2 to hectares") << dbl << QStringLiteral("m^2") << false << feet << 10000.0 << 1.0 << QStringLiteral("ha") << 1.0
                                     << QVariant(10000.0);
    // This conversion applies to integer types too, unlike the metre rows below. 12.345 degrees is
    // 1234.5 raw and becomes the int 1235; the next row shows that halves go away from zero, to
    // -1235.
    QTest::newRow("centi-degrees for any type") << int(FactMetaData::valueTypeInt16) << QStringLiteral("centi-degrees") << false
                                                << feet << 1234.0 << 12.34 << QStringLiteral("deg") << 12.345 << QVariant(1235);
    QTest::newRow("centi-degrees rounded away from zero")
        << int(FactMetaData::valueTypeInt16) << QStringLiteral("Centi-Degrees") << false << metric << -1234.0 << -12.34 << QStringLiteral("deg")
        << -12.345 << QVariant(-1235);
    QTest::newRow("radians") << dbl << QStringLiteral("rad") << false << metric << 3.141592653589793 << 180.0 << QStringLiteral("deg") << 90.0
                             << QVariant(1.5707963267948966);
    QTest::newRow("integer m is not converted") << int(FactMetaData::valueTypeInt32) << QStringLiteral("m") << false << feet << 5.0
                                                << 5.0 << QStringLiteral("m") << 5.0 << QVariant(5.0);
    // The value is left alone, but the raw unit "vertical m" is still shown as plain m.
    QTest::newRow("integer vertical m shows m") << int(FactMetaData::valueTypeInt32) << QStringLiteral("vertical m") << false << feet
                                                << 5.0 << 5.0 << QStringLiteral("m") << 5.0 << QVariant(5.0);
    // Knots are chosen, yet 2.0 stays 2.0, because it is one of the listed enumeration values and
    // not a free measurement.
    QTest::newRow("choices are never converted") << flt << QStringLiteral("m/s") << true << feet << 2.0 << 2.0 << QStringLiteral("m/s") << 2.0
                                                 << QVariant(2.0);
    QTest::newRow("unknown units") << dbl << QStringLiteral("furlong") << false << feet << 2.0 << 2.0 << QStringLiteral("furlong") << 2.0
                                   << QVariant(2.0);
}

void FactUnitTranslationTest::translation()
{
    QFETCH(int, type);
    QFETCH(QString, units);
    QFETCH(bool, withEnum);
    QFETCH(QList<int>, choices);
    QFETCH(double, raw);
    QFETCH(double, cooked);
    QFETCH(QString, cookedUnits);
    QFETCH(double, cookedIn);
    QFETCH(QVariant, rawOut);

    // Written before the metadata is built, because translators that are already chosen do not
    // follow a later change.
    _chooseUnits(choices[0], choices[1], choices[2], choices[3], choices[4]);

    FactMetaData metaData(static_cast<FactMetaData::ValueType_t>(type));
    // Enumeration info goes in before the units, so it is known when setRawUnits() is applied.
    if (withEnum) {
        metaData.setEnumInfo({QStringLiteral("Slow"), QStringLiteral("Fast")}, {1.0, 2.0});
    }
    metaData.setRawUnits(units);
    QCOMPARE(metaData.cookedUnits(), cookedUnits);
    QCOMPARE(metaData.rawTranslator()(QVariant(raw)).toDouble(), cooked);
    const QVariant back = metaData.cookedTranslator()(QVariant(cookedIn));
    QCOMPARE(back.typeId(), rawOut.typeId());
    // QCOMPARE on doubles allows a tiny relative difference, so the long literals need not match
    // to the last bit, while 1.000000032 is still told apart from 1.
    QCOMPARE(back.toDouble(), rawOut.toDouble());
}

void FactUnitTranslationTest::unitStrings()
{
    using U = UnitsSettings;
    _chooseUnits(U::HorizontalDistanceUnitsFeet, U::VerticalDistanceUnitsMeters, 0, 0, 0);
    QCOMPARE(FactMetaData::horizontalDistanceUnitsString(), QStringLiteral("ft"));
    QCOMPARE(FactMetaData::verticalDistanceUnitsString(), QStringLiteral("m"));
    QCOMPARE(FactMetaData::metersToVerticalDistanceUnits(100.0).toDouble(), 100.0);

    // These follow a change at once, unlike metadata that already has its translators.
    _chooseUnits(U::HorizontalDistanceUnitsMeters, U::VerticalDistanceUnitsFeet, 0, 0, 0);
    QCOMPARE(FactMetaData::horizontalDistanceUnitsString(), QStringLiteral("m"));
    QCOMPARE(FactMetaData::verticalDistanceUnitsString(), QStringLiteral("ft"));
    QCOMPARE(FactMetaData::metersToVerticalDistanceUnits(100.0).toDouble(), 328.0839895013123);

    // A stored choice outside the enumeration matches no row.
    SettingsManager::instance()->unitsSettings()->verticalDistanceUnits()->setRawValue(7);
    // The choice before this was feet, so the m and the unchanged 100 come from the fallback and
    // not from the former setting.
    QCOMPARE(FactMetaData::verticalDistanceUnitsString(), QStringLiteral("m"));
    QCOMPARE(FactMetaData::metersToVerticalDistanceUnits(100.0).toDouble(), 100.0);
}

void FactUnitTranslationTest::decimalPlacesFollowTranslation()
{
    using U = UnitsSettings;
    _chooseUnits(U::HorizontalDistanceUnitsFeet, 0, U::AreaUnitsAcres, U::SpeedUnitsKilometersPerHour,
                 U::TemperatureUnitsFarenheit);
    // The places expected for each raw unit when none are set by hand. Small results need more of
    // them: 1 m^2 is about 0.000247 acres, which would read 0.00 with two places.
    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("m"), 2}, {QStringLiteral("m^2"), 6}, {QStringLiteral("m/s"), 2}, {QStringLiteral("C"), 1},
        {QStringLiteral("cm/px"), 3}};
    for (const auto &[units, places] : expected) {
        FactMetaData metaData(FactMetaData::valueTypeDouble);
        metaData.setRawUnits(units);
        // The units serve as the failure message, since entries of a loop have no row name to tell
        // them apart.
        QVERIFY2(metaData.decimalPlaces() == places, qPrintable(units));
    }
}

OBK_REGISTER_TEST(FactUnitTranslationTest);
#include "FactUnitTranslationTest.moc"
