/*
 * Checks how the six display-unit choices are picked from a replaceable measurement-system source,
 * and how a stored choice takes precedence over it. Each test that reads units first installs a
 * source and then restarts the settings manager, working on the settings object that the restart
 * returns. The source is a static hook that outlives a single test, so it is cleared after the
 * last one, while the settings file is emptied before each test. The data-driven test also follows
 * the choices into newly made metadata, which must show its raw units as the chosen ones.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/UnitsSettings.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// The display-unit defaults follow the measurement system of the locale.
class UnitsSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void localeDefaults_data();
    void localeDefaults();
    void storedValueWinsOverLocale();
    void settingsDescription();

private:
    // The source hook takes a function without arguments that returns a measurement system. With
    // one such function per system, a test can force a locale whatever the machine's own is.
    static QLocale::MeasurementSystem _usImperial() { return QLocale::ImperialUSSystem; }
    static QLocale::MeasurementSystem _ukImperial() { return QLocale::ImperialUKSystem; }
    static QLocale::MeasurementSystem _metric() { return QLocale::MetricSystem; }
};

void UnitsSettingsTest::initTestCase()
{
    // The tests write through a default-constructed QSettings and expect the settings manager to
    // read the same store, so the store is selected once, before the first of them runs.
    SettingsTestHelpers::useIniSettingsFile();
}

void UnitsSettingsTest::init()
{
    // QTest calls init() before each test function and also before each data row, so a value left
    // by one of them, such as the 0 written in storedValueWinsOverLocale(), cannot replace the
    // defaults the next one looks for.
    SettingsTestHelpers::clearSettingsFile();
}

void UnitsSettingsTest::cleanupTestCase()
{
    // Without this the static source would keep pointing at one of this class's functions for
    // tests that run later in the same process.
    UnitsSettings::setMeasurementSystemSource(nullptr);
}

void UnitsSettingsTest::localeDefaults_data()
{
    // The system goes through the table as an int, and localeDefaults() maps it back to a source
    // function.
    QTest::addColumn<int>("locale");
    // The order must match the facts list in localeDefaults(), which compares the two by index.
    QTest::addColumn<QList<uint>>("choices"); // horizontal, vertical, area, speed, temperature, weight
    QTest::addColumn<QString>("distanceUnits");
    QTest::addColumn<QString>("speedUnits");
    QTest::addColumn<QString>("temperatureUnits");

    using U = UnitsSettings;
    QTest::newRow("US") << int(QLocale::ImperialUSSystem)
                        << QList<uint>({U::HorizontalDistanceUnitsFeet, U::VerticalDistanceUnitsFeet, U::AreaUnitsSquareMiles,
                                        U::SpeedUnitsMilesPerHour, U::TemperatureUnitsFarenheit, U::WeightUnitsOz})
                        << QStringLiteral("ft") << QStringLiteral("mph") << QStringLiteral("F");
    // Differs from the US row in weight alone: grams instead of ounces.
    QTest::newRow("UK") << int(QLocale::ImperialUKSystem)
                        << QList<uint>({U::HorizontalDistanceUnitsFeet, U::VerticalDistanceUnitsFeet, U::AreaUnitsSquareMiles,
                                        U::SpeedUnitsMilesPerHour, U::TemperatureUnitsFarenheit, U::WeightUnitsGrams})
                        << QStringLiteral("ft") << QStringLiteral("mph") << QStringLiteral("F");
    QTest::newRow("metric") << int(QLocale::MetricSystem)
                            << QList<uint>({U::HorizontalDistanceUnitsMeters, U::VerticalDistanceUnitsMeters,
                                            U::AreaUnitsSquareMeters, U::SpeedUnitsMetersPerSecond,
                                            U::TemperatureUnitsCelsius, U::WeightUnitsGrams})
                            << QStringLiteral("m") << QStringLiteral("m/s") << QStringLiteral("C");
}

void UnitsSettingsTest::localeDefaults()
{
    QFETCH(int, locale);
    QFETCH(QList<uint>, choices);
    QFETCH(QString, distanceUnits);
    QFETCH(QString, speedUnits);
    QFETCH(QString, temperatureUnits);

    // The source is set before the restart, so the new settings object sees this row's system
    // whether it asks during construction or on first access.
    switch (locale) {
    case QLocale::ImperialUSSystem:
        UnitsSettings::setMeasurementSystemSource(_usImperial);
        break;
    case QLocale::ImperialUKSystem:
        UnitsSettings::setMeasurementSystemSource(_ukImperial);
        break;
    default:
        UnitsSettings::setMeasurementSystemSource(_metric);
        break;
    }
    UnitsSettings *units = SettingsTestHelpers::restartSettingsManager()->unitsSettings();

    const QList<Fact *> facts = {units->horizontalDistanceUnits(), units->verticalDistanceUnits(), units->areaUnits(),
                                 units->speedUnits(), units->temperatureUnits(), units->weightUnits()};
    // Position i of both lists means the same unit: choices[5], for example, is checked against
    // weightUnits(), giving ounces in the US row and grams in the other two.
    for (int i = 0; i < facts.count(); ++i) {
        QCOMPARE(facts[i]->rawValue().toUInt(), choices[i]);
        // The default is held as an int although the facts are of type uint32, as
        // settingsDescription() checks. That is why the value is compared through toUInt() and the
        // default by its variant type.
        QCOMPARE(facts[i]->rawDefaultValue().typeId(), QMetaType::Int);
    }

    // Metadata that gets its units now shows them in the locale's units.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("m"), distanceUnits}, {QStringLiteral("m/s"), speedUnits}, {QStringLiteral("C"), temperatureUnits}};
    // The raw units are metric in every row. In the US row "m" must turn into "ft", "m/s" into
    // "mph" and "C" into "F", while the metric row leaves all three as they are.
    for (const auto &[raw, cooked] : expected) {
        FactMetaData metaData(FactMetaData::valueTypeDouble);
        metaData.setRawUnits(raw);
        QCOMPARE(metaData.cookedUnits(), cooked);
    }
}

void UnitsSettingsTest::storedValueWinsOverLocale()
{
    UnitsSettings::setMeasurementSystemSource(_usImperial);
    // Stored before the restart so that the new settings object finds it. Choice 0 is Celsius,
    // which differs from the US default of Fahrenheit; a stored value equal to the default would
    // prove nothing.
    QSettings().setValue(QStringLiteral("Units/temperatureUnits"), 0);
    UnitsSettings *units = SettingsTestHelpers::restartSettingsManager()->unitsSettings();
    QCOMPARE(units->temperatureUnits()->rawValue().toUInt(), uint(UnitsSettings::TemperatureUnitsCelsius));
    // Nothing is stored for speed, so it still follows the US source: a stored choice overrides
    // its own setting and no other.
    QCOMPARE(units->speedUnits()->rawValue().toUInt(), uint(UnitsSettings::SpeedUnitsMilesPerHour));
    // A kind the translators do not know reads as choice 0, not as another kind's choice.
    units->horizontalDistanceUnits()->setRawValue(UnitsSettings::HorizontalDistanceUnitsMeters);
    QCOMPARE(units->unitChoice(FactMetaData::Weight + 1), 0);
    // A known kind yields the choice its fact holds now, here the meters set just above and not
    // the US default of feet.
    QCOMPARE(units->unitChoice(FactMetaData::HorizontalDistance), int(UnitsSettings::HorizontalDistanceUnitsMeters));
}

void UnitsSettingsTest::settingsDescription()
{
    UnitsSettings::setMeasurementSystemSource(_metric);
    UnitsSettings *units = SettingsTestHelpers::restartSettingsManager()->unitsSettings();
    // Compares pointers: repeated calls must hand out one and the same fact, not a new one each
    // time.
    QCOMPARE(units->speedUnits(), units->speedUnits());

    const QList<Fact *> facts = {units->horizontalDistanceUnits(), units->verticalDistanceUnits(), units->areaUnits(),
                                 units->speedUnits(), units->temperatureUnits(), units->weightUnits()};
    for (Fact *fact : facts) {
        QVERIFY(fact->obkRebootRequired());
        QCOMPARE(fact->type(), FactMetaData::valueTypeUint32);
        QVERIFY(qobject_cast<SettingsFact *>(fact)->userVisible());
    }
    QCOMPARE(units->speedUnits()->label(), QStringLiteral("Speed"));
    // The whole list is compared, so a missing, extra or reordered entry fails as well.
    QCOMPARE(units->speedUnits()->enumStrings(),
             QStringList({QStringLiteral("Feet/second"), QStringLiteral("Meters/second"), QStringLiteral("Miles/hour"),
                          QStringLiteral("Kilometers/hour"), QStringLiteral("Knots")}));
    QCOMPARE(units->temperatureUnits()->enumStrings().last(), QStringLiteral("Fahrenheit"));
    QCOMPARE(units->weightUnits()->shortDescription(), QStringLiteral("Weight"));
    QCOMPARE(units->areaUnits()->enumValues().last(), QVariant(5u));
    QCOMPARE(units->horizontalDistanceUnits()->shortDescription(),
             QStringLiteral("Display unit for horizontal distances and ranges."));
}

OBK_REGISTER_TEST(UnitsSettingsTest);
#include "UnitsSettingsTest.moc"
