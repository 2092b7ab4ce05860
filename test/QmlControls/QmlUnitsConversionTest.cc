/*
 * Runs a table of unit conversions by method name and compares each answer, and the units label
 * that goes with it, with what the row expects. A row names a settings fact, the choice to put in
 * it, the method and its arguments. conversions() first sets all five unit facts to metric and
 * then changes the named one, so the rows do not depend on their order. The angle helpers take no
 * setting and are called directly.
 */
#include "QmlControls/QmlUnitsConversion.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/UnitsSettings.h"
#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// Values that are not facts, converted to and from the units the operator chose.
class QmlUnitsConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversions_data();
    void conversions();
    void angles();
};

void QmlUnitsConversionTest::initTestCase()
{
    // The settings manager is restarted last, once the file has been chosen and cleared, so that
    // it does not go on with values read earlier.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

void QmlUnitsConversionTest::conversions_data()
{
    // The values of a row must follow these columns in order and type. That is why the enum
    // choices below are cast to int, while plain string literals become QString by themselves.
    QTest::addColumn<QString>("setting"); // units-group fact chosen
    QTest::addColumn<int>("choice");
    // The compiler does not check these names. A misspelled one shows up as a failed call in
    // conversions().
    QTest::addColumn<QString>("method");
    // The length of the list picks the form of the call: one value, or a value and a number of
    // decimals.
    QTest::addColumn<QVariantList>("arguments");
    // The type held here picks the comparison: a string must match exactly, a number within a
    // small tolerance.
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<QString>("unitsProperty");
    QTest::addColumn<QString>("units");

    using U = UnitsSettings;
    // A knot is 1852 m per hour, so 1 m/s is 3600 / 1852 = 1.94384 knots. The next row goes the
    // other way.
    QTest::newRow("knots") << "speedUnits" << int(U::SpeedUnitsKnots) << "metersSecondToAppSettingsSpeedUnits"
                           << QVariantList{1} << QVariant(1.9438444924406046) << "appSettingsSpeedUnitsString" << "kn";
    QTest::newRow("knots back") << "speedUnits" << int(U::SpeedUnitsKnots) << "appSettingsSpeedUnitsToMetersSecond"
                                << QVariantList{1.9438444924406046} << QVariant(1.0) << "appSettingsSpeedUnitsString" << "kn";
    // The expected value is 4046.86 * 0.000247105. The factor is rounded, so the result lies just
    // under one acre, and a more exact factor would fail this row.
    QTest::newRow("acres") << "areaUnits" << int(U::AreaUnitsAcres) << "squareMetersToAppSettingsAreaUnits"
                           << QVariantList{4046.86} << QVariant(0.9999993403) << "appSettingsAreaUnitsString" << "ac";
    // One hectare is 10000 square metres, so 2 become 20000.
    QTest::newRow("hectares back") << "areaUnits" << int(U::AreaUnitsHectares) << "appSettingsAreaUnitsToSquareMeters"
                                   << QVariantList{2} << QVariant(20000.0) << "appSettingsAreaUnitsString" << "ha";
    QTest::newRow("pounds") << "weightUnits" << int(U::WeightUnitsLbs) << "gramsToAppSettingsWeightUnits"
                            << QVariantList{453.592} << QVariant(1.0) << "appSettingsWeightUnitsString" << "lbs";
    QTest::newRow("pounds back") << "weightUnits" << int(U::WeightUnitsLbs) << "appSettingsWeightUnitsToGrams"
                                 << QVariantList{1} << QVariant(453.592) << "appSettingsWeightUnitsString" << "lbs";
    // 100 / 0.3048 = 328.08, shown with one decimal when none are asked for.
    QTest::newRow("feet text") << "horizontalDistanceUnits" << int(U::HorizontalDistanceUnitsFeet)
                               << "metersToAppSettingsHorizontalDistanceUnitsString" << QVariantList{100}
                               << QVariant(QStringLiteral("328.1 ft")) << "appSettingsHorizontalDistanceUnitsString" << "ft";
    // The second argument sets the decimals: with 0 the same distance is rounded to 328.
    QTest::newRow("feet text, no decimals") << "horizontalDistanceUnits" << int(U::HorizontalDistanceUnitsFeet)
                                            << "metersToAppSettingsHorizontalDistanceUnitsString" << QVariantList{100, 0}
                                            << QVariant(QStringLiteral("328 ft")) << "appSettingsHorizontalDistanceUnitsString"
                                            << "ft";
    QTest::newRow("feet back") << "horizontalDistanceUnits" << int(U::HorizontalDistanceUnitsFeet)
                               << "appSettingsHorizontalDistanceUnitsToMeters" << QVariantList{1} << QVariant(0.3048)
                               << "appSettingsHorizontalDistanceUnitsString" << "ft";
    // Vertical feet leave horizontal distances in metres.
    QTest::newRow("vertical feet text") << "verticalDistanceUnits" << int(U::VerticalDistanceUnitsFeet)
                                        << "metersToAppSettingsVerticalDistanceUnitsString" << QVariantList{10}
                                        << QVariant(QStringLiteral("32.8 ft")) << "appSettingsVerticalDistanceUnitsString" << "ft";
    // The zero decimal stays in the text: 10 metres read "10.0 m", not "10 m".
    QTest::newRow("vertical feet, horizontal metres") << "verticalDistanceUnits" << int(U::VerticalDistanceUnitsFeet)
                                                      << "metersToAppSettingsHorizontalDistanceUnitsString" << QVariantList{10}
                                                      << QVariant(QStringLiteral("10.0 m"))
                                                      << "appSettingsHorizontalDistanceUnitsString" << "m";
    QTest::newRow("vertical feet back") << "verticalDistanceUnits" << int(U::VerticalDistanceUnitsFeet)
                                        << "appSettingsVerticalDistanceUnitsToMeters" << QVariantList{100} << QVariant(30.48)
                                        << "appSettingsVerticalDistanceUnitsString" << "ft";
    QTest::newRow("metres unchanged") << "horizontalDistanceUnits" << int(U::HorizontalDistanceUnitsMeters)
                                      << "metersToAppSettingsHorizontalDistanceUnits" << QVariantList{12.5} << QVariant(12.5)
                                      << "appSettingsHorizontalDistanceUnitsString" << "m";
}

void QmlUnitsConversionTest::conversions()
{
    QFETCH(QString, setting);
    QFETCH(int, choice);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariant, result);
    QFETCH(QString, unitsProperty);
    QFETCH(QString, units);

    // Every other choice metric, so only the chosen one converts.
    UnitsSettings *unitsSettings = SettingsManager::instance()->unitsSettings();
    // The facts belong to the shared settings manager and keep their values between rows, so an
    // earlier row's choice would otherwise still be in force.
    unitsSettings->horizontalDistanceUnits()->setRawValue(UnitsSettings::HorizontalDistanceUnitsMeters);
    unitsSettings->verticalDistanceUnits()->setRawValue(UnitsSettings::VerticalDistanceUnitsMeters);
    unitsSettings->areaUnits()->setRawValue(UnitsSettings::AreaUnitsSquareMeters);
    unitsSettings->speedUnits()->setRawValue(UnitsSettings::SpeedUnitsMetersPerSecond);
    unitsSettings->weightUnits()->setRawValue(UnitsSettings::WeightUnitsGrams);
    // An unknown fact name gives a null pointer. Checking it here fails the row before the next
    // line uses it.
    QVERIFY(unitsSettings->property(qPrintable(setting)).value<Fact *>());
    unitsSettings->property(qPrintable(setting)).value<Fact *>()->setRawValue(choice);

    // Called the way QML calls it.
    QmlUnitsConversion conversion;
    QVariant answer;
    bool called = false;
    if (arguments.size() == 1) {
        // invokeMethod() needs the exact return type. The numeric conversions return a QVariant;
        // for a method that returns a QString this call fails and the second try below succeeds.
        called = QMetaObject::invokeMethod(&conversion, qPrintable(method), Q_RETURN_ARG(QVariant, answer),
                                           Q_ARG(QVariant, arguments.at(0)));
        if (!called) {
            QString text;
            called = QMetaObject::invokeMethod(&conversion, qPrintable(method), Q_RETURN_ARG(QString, text),
                                               Q_ARG(QVariant, arguments.at(0)));
            answer = text;
        }
    } else {
        QString text;
        // The decimals are passed as int because the argument types, too, must match the method's
        // signature.
        called = QMetaObject::invokeMethod(&conversion, qPrintable(method), Q_RETURN_ARG(QString, text),
                                           Q_ARG(QVariant, arguments.at(0)), Q_ARG(int, arguments.at(1).toInt()));
        answer = text;
    }
    // Without this check a failed call would leave an empty answer, which reads as 0 or as empty
    // text and hides the real cause.
    QVERIFY(called);
    if (result.typeId() == QMetaType::QString) {
        QCOMPARE(answer.toString(), result.toString());
    } else {
        // The tolerance is absolute, 1e-9, and leaves room for floating-point rounding. On failure
        // the actual answer is printed.
        QVERIFY2(qAbs(answer.toDouble() - result.toDouble()) < 1e-9, qPrintable(answer.toString()));
    }
    // The label is read under the same settings, so a conversion and its unit text cannot drift
    // apart unnoticed.
    QCOMPARE(conversion.property(qPrintable(unitsProperty)).toString(), units);
}

void QmlUnitsConversionTest::angles()
{
    QmlUnitsConversion conversion;
    // QCOMPARE allows a small relative difference between doubles, so rounding in the last digits
    // passes.
    QCOMPARE(conversion.degreesToRadians(180), 3.141592653589793);
    QCOMPARE(conversion.radiansToDegrees(3.141592653589793), 180.0);
}

OBK_REGISTER_TEST(QmlUnitsConversionTest);
#include "QmlUnitsConversionTest.moc"
