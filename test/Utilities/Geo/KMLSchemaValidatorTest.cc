/*
 * Checks the singleton that reads the KML 2.2 schema from an embedded resource and answers which
 * values an enumeration type allows. The first test triggers the one load and reads its log
 * output; the others use the loaded instance or compare the resource with its source file. Qt Test
 * runs slots in declaration order, so a test placed earlier that calls instance() would use up the
 * messages the first one waits for.
 */
#include "common/OBKTestMain.h"

#include "Utilities/Geo/KMLSchemaValidator.h"

#include <QtCore/QResource>
#include <QtTest/QtTest>

class KMLSchemaValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the singleton loads once per process, and this is where its
    // summary line can be seen.
    void loadsEmbeddedSchema()
    {
        // The rule has to be set before the first instance() call, because the expected debug
        // lines are written during the load. The empty rule string after the call takes it back,
        // so later tests do not inherit it.
        QLoggingCategory::setFilterRules(QStringLiteral("Utilities.KMLSchemaValidator.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, "Loaded KML schema with 11 enum types and 269 elements");
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^Extracted enum type: \"altitudeModeEnumType\" with values: "
                                                               "QList\\(\"clampToGround\", \"relativeToGround\", \"absolute\"\\)$")));
        // The pattern matches any warning that is not empty, so a complaint during the load fails
        // this test. It holds for this test function only.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const KMLSchemaValidator *validator = KMLSchemaValidator::instance();
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(KMLSchemaValidator::instance(), validator);
    }

    void resourceIsTheSchemaFileCompressed()
    {
        QFile source(QStringLiteral(OBK_KML_SCHEMA_DIR "/ogckml22.xsd"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QFile embedded(QStringLiteral(":/kml/ogckml22.xsd"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        QCOMPARE(embedded.readAll(), source.readAll());
        // Reading through QFile unpacks the data, so the byte comparison above cannot tell whether
        // the resource is compressed; only QResource can.
        QVERIFY(QResource(QStringLiteral(":/kml/ogckml22.xsd")).compressionAlgorithm() != QResource::NoCompression);
    }

    void enumValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("absolute") << QStringLiteral("altitudeModeEnumType") << QStringLiteral("absolute") << true;
        QTest::newRow("clampToGround") << QStringLiteral("altitudeModeEnumType") << QStringLiteral("clampToGround") << true;
        QTest::newRow("case matters") << QStringLiteral("altitudeModeEnumType") << QStringLiteral("Absolute") << false;
        QTest::newRow("extension value is not KML 2.2") << QStringLiteral("altitudeModeEnumType") << QStringLiteral("clampToSeaFloor") << false;
        QTest::newRow("empty value") << QStringLiteral("altitudeModeEnumType") << QString() << false;
        QTest::newRow("other enumeration") << QStringLiteral("colorModeEnumType") << QStringLiteral("random") << true;
        // The check is lenient for types it has no value list for: an unknown name, or a schema
        // type that is not an enumeration, accepts any text.
        QTest::newRow("unknown type accepts anything") << QStringLiteral("noSuchEnumType") << QStringLiteral("x") << true;
        QTest::newRow("non-enumeration type") << QStringLiteral("anglepos90Type") << QStringLiteral("x") << true;
    }

    void enumValues()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QCOMPARE(KMLSchemaValidator::instance()->isValidEnumValue(type, value), valid);
    }

    // The order matters beyond this test: the loader's warning for an invalid altitudeMode is
    // expected to list the values in this same sequence.
    void validEnumValuesInSchemaOrder()
    {
        const KMLSchemaValidator *validator = KMLSchemaValidator::instance();
        QCOMPARE(validator->validEnumValues(QStringLiteral("altitudeModeEnumType")),
                 (QStringList{QStringLiteral("clampToGround"), QStringLiteral("relativeToGround"), QStringLiteral("absolute")}));
        QCOMPARE(validator->validEnumValues(QStringLiteral("refreshModeEnumType")),
                 (QStringList{QStringLiteral("onChange"), QStringLiteral("onInterval"), QStringLiteral("onExpire")}));
        // An empty list therefore means that nothing is known about the type, not that no value is
        // allowed.
        QVERIFY(validator->validEnumValues(QStringLiteral("noSuchEnumType")).isEmpty());
    }
};

OBK_REGISTER_TEST(KMLSchemaValidatorTest);
#include "KMLSchemaValidatorTest.moc"
