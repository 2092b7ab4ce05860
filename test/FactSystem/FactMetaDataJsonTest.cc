/*
 * Writes small JSON documents and arrays, feeds them to the static readers of FactMetaData, and
 * checks both the facts that come back and the warnings printed on the way. Warnings are half of
 * the contract here: QTest::ignoreMessage() has to announce each expected one before the reader
 * runs, and a test fails if an announced warning never arrives. Tests that go through a file put
 * it into one temporary directory held by the test object, while the others hand over a QJsonArray
 * directly. The facts are children of a local QObject, so they live until the end of the test
 * function, and the map holds plain pointers to them.
 */
#include "FactSystem/FactMetaData.h"

#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cmath>

// Reading fact metadata files: the file header, every key of a fact object,
// the three sources of choices and what is dropped with a warning.
class FactMetaDataJsonTest : public QObject
{
    Q_OBJECT

private slots:
    void rejectedFiles_data();
    void rejectedFiles();
    void factObjects();
    void arrayElementsThatAreNoObject();
    void numbersOutsideTheirType();
    void splitTranslatedList();

private:
    QString _writeFile(const QString &name, const QByteArray &content);

    // Lives as long as the test object and removes its directory when destroyed, so the files
    // written by the tests need no cleanup.
    QTemporaryDir _dir;
};

// Puts the content into the shared temporary directory and returns the full path, or an empty
// string if the file cannot be opened. Writing to a name again replaces the earlier content, which
// lets the rows of rejectedFiles() share one file name.
QString FactMetaDataJsonTest::_writeFile(const QString &name, const QByteArray &content)
{
    const QString path = _dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    // The QFile is local, so its destructor flushes and closes it on return. The bytes are on disk
    // before the caller hands the path to the reader.
    file.write(content);
    return path;
}

// Each row pairs a document with a regular expression for the one warning it must cause. The
// patterns start with ^ and let .* stand for the part in front of the fixed text, which is not
// spelled out here.
void FactMetaDataJsonTest::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    QTest::newRow("file type differs in case")
        << QByteArray(R"({"fileType": "factmetadata", "version": 1, "OBK.MetaData.Facts": []})")
        << QStringLiteral("^Internal Error: \".*Incorrect file type key expected:FactMetaData actual:factmetadata\"$");
    // One above the supported version 1, while the next row takes 0, one below it. Together they
    // pin the accepted range to exactly 1.
    QTest::newRow("newer version")
        << QByteArray(R"({"fileType": "FactMetaData", "version": 2, "OBK.MetaData.Facts": []})")
        << QStringLiteral("^Internal Error: \".*File version 2 is newer than current supported version 1\"$");
    QTest::newRow("version 0") << QByteArray(R"({"fileType": "FactMetaData", "version": 0, "OBK.MetaData.Facts": []})")
                               << QStringLiteral("^Internal Error: \".*File version 0 is no longer supported\"$");
    QTest::newRow("no facts") << QByteArray(R"({"fileType": "FactMetaData", "version": 1})")
                              << QStringLiteral("^Json document incorrect format: \"The following required keys are "
                                                "missing: OBK.MetaData.Facts\"$");
    // This pattern has no closing $, so whatever follows the fixed words of the parse failure may
    // differ.
    QTest::newRow("not json") << QByteArray("{ nope") << QStringLiteral("^Internal Error: \"Unable to parse json file");
}

// A file refused as a whole must yield an empty map and its warning, not a partly filled map.
void FactMetaDataJsonTest::rejectedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    const QString path = _writeFile(QStringLiteral("rejected.json"), content);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QObject parent;
    QVERIFY(FactMetaData::createMapFromJsonFile(path, &parent).isEmpty());
}

// Loads one file that mixes good, faulty and odd facts, so it also shows that a bad fact does not
// stop the ones after it. The expected warnings come first, then the load, then the checks fact by
// fact.
void FactMetaDataJsonTest::factObjects()
{
    // The order of the facts matters: the two typeLower entries decide which duplicate wins, and
    // badKey stands before unknownType, which decides which of them fills the entry with the empty
    // name.
    const QByteArray content = R"({
        "fileType": "FactMetaData",
        "version": 1,
        "comment": "extra root keys are allowed",
        "OBK.MetaData.Defines": {
            "Rates": "Slow,Medium,Fast",
            "RateValues": "1,5,10"
        },
        "OBK.MetaData.Facts": [
            { "name": "typeLower", "type": "uint32", "label": "first" },
            { "name": "typeLower", "type": "Uint8", "label": "second" },
            42,
            { "name": "enumMismatch", "type": "Uint32", "enumStrings": "A,B,C", "enumValues": "1,2" },
            { "name": "enumTrim", "type": "Uint32", "enumStrings": " One , Two ,,Three", "enumValues": "1, 2,3" },
            { "name": "enumIdeographic", "type": "Uint32", "enumStrings": "甲、乙，丙", "enumValues": "1,2,3" },
            { "name": "enumBadValue", "type": "Int32", "enumStrings": "A,B,C", "enumValues": "1,2,x" },
            { "name": "minAfterDefault", "type": "Int32", "min": 10, "default": 5 },
            { "name": "nullDouble", "type": "Double", "default": null },
            { "name": "nullUint", "type": "Uint32", "default": null },
            { "name": "bits", "type": "Uint32", "bitmask": [
                { "description": "Zero", "index": 0 }, { "description": "One", "index": 1 },
                { "description": "Forty", "index": 40 } ] },
            { "name": "valuesSecondBad", "type": "Uint32",
              "values": [ { "description": "Good", "value": 1 }, 5 ],
              "enumStrings": "X", "enumValues": "9" },
            { "name": "valuesFirstBad", "type": "Uint32", "values": [ 5 ],
              "bitmask": [ { "description": "Three", "index": 3 } ] },
            { "name": "enumWithUnits", "type": "Double", "units": "m/s", "enumStrings": "Slow,Fast", "enumValues": "1,2" },
            { "name": "defineRef", "type": "Uint8", "enumStrings": "OBK.MetaData.Defines.Rates",
              "enumValues": "OBK.MetaData.Defines.RateValues" },
            { "name": "defineMissing", "type": "Uint8", "enumStrings": "OBK.MetaData.Defines.Nope", "enumValues": "1" },
            { "name": "badKey", "type": "Uint8", "Default": 1 },
            { "name": "unknownType", "type": "integer" },
            { "name": "flags", "type": "Double", "label": "Flags", "shortDesc": "short", "longDesc": "long",
              "control": false, "rebootRequired": true, "obkRebootRequired": true, "readOnly": true,
              "volatile": true, "category": "Cat", "group": "Grp", "decimalPlaces": 2, "increment": 0.5,
              "min": -5, "max": 5, "userMin": -1, "userMax": 1, "default": 0.25, "units": "norm",
              "maxStringLength": 7 }
        ]
    })";
    const QString path = _writeFile(QStringLiteral("facts.json"), content);

    QTest::ignoreMessage(QtWarningMsg, "Duplicate fact name: \"typeLower\"");
    // An element that is no object is skipped.
    QTest::ignoreMessage(QtWarningMsg, "JsonValue is not an object");
    QTest::ignoreMessage(QtWarningMsg,
                         "FactMetaData::createFromJsonObject _parseEnum for 'enumMismatch' failed. Enum strings/values "
                         "count mismatch - name: 'enumMismatch' strings: 'A,B,C'[3] values: '1,2'[2]");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^FactMetaData::createFromJsonObject convertAndValidateRaw on enum value for enumBadValue failed. type: "
        "FactMetaData::valueTypeInt32 value: QVariant\\(QString, x\\) error: Invalid number$")));
    // Null is no Uint32 number, so this default is refused. The same null on the Double fact
    // nullDouble gives NaN and has no warning announced.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid default value, name: \"nullUint\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^FactMetaData::createFromJsonObject _parseValueDescriptionArray for 'valuesSecondBad' failed. Value in "
        "\"values\" array is not an object.$")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^FactMetaData::createFromJsonObject _parseValueDescriptionArray for 'valuesFirstBad' failed.")));
    // Keys are matched with their case: "Default" is unknown although "default" is a valid key.
    QTest::ignoreMessage(QtWarningMsg, "Unknown key: Default");
    QTest::ignoreMessage(QtWarningMsg, "Unknown type \"integer\"");
    // Both badKey and unknownType are rejected and come back without a name. The first takes the
    // empty key in the map and the second collides with it, which causes this warning.
    QTest::ignoreMessage(QtWarningMsg, "Duplicate fact name: \"\"");

    QObject parent;
    const QMap<QString, FactMetaData *> map = FactMetaData::createMapFromJsonFile(path, &parent);

    // The first typeLower wins over the duplicate: it is Uint32 with the label "first", the later
    // one Uint8 with "second". The type name is also written in lower case as "uint32" and still
    // recognised.
    QCOMPARE(map.value(QStringLiteral("typeLower"))->type(), FactMetaData::valueTypeUint32);
    QCOMPARE(map.value(QStringLiteral("typeLower"))->label(), QStringLiteral("first"));
    QVERIFY(map.value(QStringLiteral("enumMismatch"))->enumStrings().isEmpty());
    // Blanks around an entry are trimmed and the empty entry between the two commas is dropped.
    // That leaves three strings for the three values, so the count check passes.
    QCOMPARE(map.value(QStringLiteral("enumTrim"))->enumStrings(),
             QStringList({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    QCOMPARE(map.value(QStringLiteral("enumTrim"))->enumValues(), QVariantList({1u, 2u, 3u}));
    // The ideographic comma and the full-width comma separate entries just like the ASCII one.
    QCOMPARE(map.value(QStringLiteral("enumIdeographic"))->enumStrings().count(), 3);
    // The value "x" is left out with its warning, while 1 and 2 stay.
    QCOMPARE(map.value(QStringLiteral("enumBadValue"))->enumValues(), QVariantList({1, 2}));

    FactMetaData *minAfterDefault = map.value(QStringLiteral("minAfterDefault"));
    // The default is read before the limits take effect on it: 5 is kept although the minimum is
    // 10.
    QCOMPARE(minAfterDefault->rawDefaultValue(), QVariant(5));
    QCOMPARE(minAfterDefault->rawMin(), QVariant(10));

    QVERIFY(std::isnan(map.value(QStringLiteral("nullDouble"))->rawDefaultValue().toDouble()));
    QVERIFY(!map.value(QStringLiteral("nullUint"))->defaultValueAvailable());

    FactMetaData *bits = map.value(QStringLiteral("bits"));
    // An index becomes the value 1 << index, so 0 gives 1 and 1 gives 2. Index 40 lies past the 32
    // bits of a Uint32, and its description is dropped along with its value.
    QCOMPARE(bits->bitmaskStrings(), QStringList({QStringLiteral("Zero"), QStringLiteral("One")}));
    QCOMPARE(bits->bitmaskValues(), QVariantList({1u, 2u}));

    // A source that stopped with an error gives nothing, and hides the later sources.
    FactMetaData *valuesSecondBad = map.value(QStringLiteral("valuesSecondBad"));
    QVERIFY(valuesSecondBad->enumStrings().isEmpty());
    QVERIFY(valuesSecondBad->bitmaskStrings().isEmpty());
    // Here the very first element of "values" fails, and the bitmask is still read: index 3 gives
    // 1 << 3 = 8. In valuesSecondBad one good element came before the failure, and the enumStrings
    // "X" stayed unused.
    QCOMPARE(map.value(QStringLiteral("valuesFirstBad"))->bitmaskValues(), QVariantList({8u}));

    FactMetaData *enumWithUnits = map.value(QStringLiteral("enumWithUnits"));
    QCOMPARE(enumWithUnits->cookedUnits(), QStringLiteral("m/s"));
    // With enum choices the raw value passes through unchanged, so a raw 2.0 still corresponds to
    // the enum value 2.
    QCOMPARE(enumWithUnits->rawTranslator()(QVariant(2.0)), QVariant(2.0));

    QCOMPARE(map.value(QStringLiteral("defineRef"))->enumStrings(),
             QStringList({QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast")}));
    QCOMPARE(map.value(QStringLiteral("defineRef"))->enumValues(), QVariantList({1u, 5u, 10u}));
    // A reference to a define that does not exist stays as literal text. It counts as one string,
    // which matches the single enum value "1".
    QCOMPARE(map.value(QStringLiteral("defineMissing"))->enumStrings(),
             QStringList({QStringLiteral("OBK.MetaData.Defines.Nope")}));

    FactMetaData *placeholder = map.value(QString());
    // QMap::value() returns null for an absent key, so the pointer is checked before it is used.
    QVERIFY(placeholder);
    // The placeholder is Uint32 although badKey asked for Uint8: nothing of the rejected object is
    // taken over.
    QCOMPARE(placeholder->type(), FactMetaData::valueTypeUint32);
    QVERIFY(!map.contains(QStringLiteral("badKey")));
    QVERIFY(!map.contains(QStringLiteral("unknownType")));

    FactMetaData *flags = map.value(QStringLiteral("flags"));
    QCOMPARE(flags->label(), QStringLiteral("Flags"));
    QCOMPARE(flags->shortDescription(), QStringLiteral("short"));
    QCOMPARE(flags->longDescription(), QStringLiteral("long"));
    QVERIFY(!flags->hasControl());
    QVERIFY(flags->vehicleRebootRequired());
    QVERIFY(flags->obkRebootRequired());
    QVERIFY(flags->readOnly());
    QVERIFY(flags->volatileValue());
    QCOMPARE(flags->category(), QStringLiteral("Cat"));
    QCOMPARE(flags->group(), QStringLiteral("Grp"));
    QCOMPARE(flags->decimalPlaces(), 2);
    QCOMPARE(flags->rawIncrement(), 0.5);
    QCOMPARE(flags->rawMin(), QVariant(-5.0));
    QCOMPARE(flags->rawMax(), QVariant(5.0));
    QCOMPARE(flags->rawUserMin(), QVariant(-1.0));
    QCOMPARE(flags->rawUserMax(), QVariant(1.0));
    // The user limits shown in the cooked unit, each from its own raw limit.
    QCOMPARE(flags->cookedUserMin().toDouble(), -100.0);
    QCOMPARE(flags->cookedUserMax().toDouble(), 100.0);
    QCOMPARE(flags->rawDefaultValue(), QVariant(0.25));
    // The raw unit "norm" is shown as a percentage, which is why the raw user limits of -1 and 1
    // read -100 and 100 above.
    QCOMPARE(flags->cookedUnits(), QStringLiteral("%"));
    QCOMPARE(flags->maxStringLength(), 7);
    // The object passed to the reader becomes the parent of the facts and deletes them with
    // itself.
    QCOMPARE(flags->parent(), &parent);

    // This fact sets nothing beyond name, type and label, so it shows the values used for absent
    // keys.
    FactMetaData *plain = map.value(QStringLiteral("typeLower"));
    QVERIFY(plain->hasControl());
    QCOMPARE(plain->category(), QStringLiteral("Other"));
    QCOMPARE(plain->group(), QStringLiteral("Misc"));
    QCOMPARE(plain->decimalPlaces(), 3);
}

// Unlike a rejected object, an element that is no object leaves no placeholder: the map has the
// key "kept" and no empty one.
void FactMetaDataJsonTest::arrayElementsThatAreNoObject()
{
    QJsonArray array;
    array.append(42);
    QJsonObject fact;
    fact[QStringLiteral("name")] = QStringLiteral("kept");
    fact[QStringLiteral("type")] = QStringLiteral("Bool");
    array.append(fact);

    QTest::ignoreMessage(QtWarningMsg, "JsonValue is not an object");
    QObject parent;
    const QMap<QString, FactMetaData *> map = FactMetaData::createMapFromJsonArray(array, {}, &parent);
    QCOMPARE(map.keys(), QStringList({QStringLiteral("kept")}));
}

void FactMetaDataJsonTest::numbersOutsideTheirType()
{
    // Each number lies outside the C type of its fact: refused with a warning that names the fact
    // and the field, never taken wrapped (a Uint32 min of -5 was 4294967291, a max of 1e20 was 0).
    const QJsonArray facts = QJsonDocument::fromJson(R"([
        { "name": "U32", "type": "Uint32", "min": -5, "max": 1e20, "default": 7 },
        { "name": "I32", "type": "Int32", "default": 3e9 },
        { "name": "U8", "type": "Uint8", "min": -1, "max": 200 },
        { "name": "I8", "type": "Int8", "values": [ { "value": 1e20, "description": "huge" },
                                                   { "value": -3, "description": "small" } ] },
        { "name": "BITS", "type": "Uint32", "bitmask": [ { "index": 4294967296, "description": "past int" },
                                                        { "index": 1e20, "description": "far past" },
                                                        { "index": 3, "description": "three" } ] }
    ])").array();
    const struct {
        const char *fact;
        const char *field;
    } refused[] = {{"U32", "min"}, {"U32", "max"}, {"I32", "default"}, {"U8", "min"}};
    for (const auto &row : refused) {
        // The pattern names the field before the fact, so the arguments are passed in the reverse
        // order of the struct's members.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid %1 value, name: \"%2\" .* error: "
                                                                             "\"Invalid number\"$")
                                                                  .arg(QLatin1String(row.field), QLatin1String(row.fact))));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^FactMetaData::createFromJsonObject convertAndValidateRaw on enum value for I8 failed. .* value: "
        "QVariant\\(double, 1e\\+20\\) error: Invalid number$")));

    QObject parent;
    const QMap<QString, FactMetaData *> map = FactMetaData::createMapFromJsonArray(facts, {}, &parent);
    FactMetaData *u32 = map.value(QStringLiteral("U32"));
    // A refused limit leaves the limit of the type in force: 0 and 4294967295 for Uint32. The
    // valid default of 7 in the same fact is still taken.
    QCOMPARE(u32->rawMin(), QVariant(0u));
    QCOMPARE(u32->rawMax(), QVariant(4294967295u));
    QCOMPARE(u32->rawDefaultValue(), QVariant(7u));
    // 3e9 is above the Int32 maximum of 2147483647, so the fact ends up with no default at all.
    QVERIFY(!map.value(QStringLiteral("I32"))->defaultValueAvailable());
    QCOMPARE(map.value(QStringLiteral("U8"))->rawMin(), QVariant(0u));
    QCOMPARE(map.value(QStringLiteral("U8"))->rawMax(), QVariant(200u));
    // Entries are judged one at a time: 1e20 is dropped and -3 after it is kept.
    QCOMPARE(map.value(QStringLiteral("I8"))->enumValues(), QVariantList({-3}));
    // Converting these indices to int unchecked was undefined; they name no bit of the value.
    QCOMPARE(map.value(QStringLiteral("BITS"))->bitmaskValues(), QVariantList({8u}));
}

// One input covers the three separators, blanks around entries and empty entries at the end. A
// null string gives an empty list, not a list with one empty string.
void FactMetaDataJsonTest::splitTranslatedList()
{
    QCOMPARE(FactMetaData::splitTranslatedList(QStringLiteral(" a ,b，c、 d ,,")),
             QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    QVERIFY(FactMetaData::splitTranslatedList(QString()).isEmpty());
}

// The Q_OBJECT class is defined in this .cc file, so the moc output is included after it to supply
// its meta-object code.
OBK_REGISTER_TEST(FactMetaDataJsonTest);
#include "FactMetaDataJsonTest.moc"
