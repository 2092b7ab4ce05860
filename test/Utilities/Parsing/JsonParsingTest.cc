/*
 * Tests JsonParsing from key checks up to schema validation: parsing of plain and compressed data,
 * opening of files with a type and version, translation of chosen keys, and validation against
 * schema files. Failures come back as false or an empty object plus a text in an out parameter,
 * and the tests compare that text closely. Input files are written to one temporary directory
 * shared by the test functions, and compressed ones are made there by running xz and gzip.
 * Translation also needs lrelease, and its part of the test is skipped without it.
 */
#include "Utilities/Compression/OBKArchiveFixtures.h"

#include "Utilities/Parsing/JsonParsing.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLibraryInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>

#include <cmath>

#include <zlib.h>

// The context name has to equal the name of the opened file, .gz included, because a QTranslator
// lookup matches on context. "Open" also carries the comment "menu", so it is found only with that
// disambiguation; the other two have none.
static const char kJsonParsingTestTs[] = R"TS(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS><TS version="2.1" language="de_DE"><context><name>App.Meta.json.gz</name>
<message><source>Open</source><comment>menu</comment><translation>Öffnen</translation></message>
<message><source>Save</source><translation>Speichern</translation></message>
<message><source>Close</source><translation>Schließen</translation></message>
</context></TS>)TS";

// The version may only be 1, but it is not required. A document with version 7 therefore fails
// exactly when these bounds are applied.
static const char kJsonParsingTestSchema[] = R"JSON({
            "type": "object",
            "required": ["name", "count"],
            "properties": {
                "name": {"type": "string"},
                "count": {"type": "integer", "minimum": 0},
                "version": {"type": "integer", "minimum": 1, "maximum": 1}
            }
        })JSON";

class JsonParsingTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the test functions. If it fails, QtTest does not run them, so they can rely
    // on the directory.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void keyChecks()
    {
        // "count" holds a string on purpose, so that it clashes with the number type expected
        // below.
        const QJsonObject object{{"name", "x"}, {"count", "three"}, {"nan", QJsonValue::Null}};
        QString error;

        // Only the missing key is reported: types wait until all required
        // keys are there.
        QVERIFY(!JsonParsing::validateKeys(object, {{"name", QJsonValue::String, true},
                                                    {"count", QJsonValue::Double, false},
                                                    {"id", QJsonValue::Double, true},
                                                    {"other", QJsonValue::Bool, true}},
                                           error));
        QCOMPARE(error, QStringLiteral("The following required keys are missing: id, other"));

        // An optional key may be missing, but once present its type is checked. The message gives
        // key, found type and expected type.
        QVERIFY(!JsonParsing::validateKeys(object, {{"count", QJsonValue::Double, false}}, error));
        QCOMPARE(error, QStringLiteral("Incorrect value type - key:type:expected count:String:Double"));

        // The text of the failure above is still in there, and the check below wants to see that
        // success leaves no error.
        error.clear();
        // Three ways to pass: an optional key that is absent, a null where null is expected, and
        // Undefined, which accepts the string in "count".
        QVERIFY(JsonParsing::validateKeys(object, {{"absent", QJsonValue::Bool, false},
                                                   {"nan", QJsonValue::Null, true},
                                                   {"count", QJsonValue::Undefined, true}},
                                          error));
        QVERIFY(error.isEmpty());
        // Null as expected type is no wildcard: a string is refused, while the numbers 1.5 and 0
        // in the next call pass. It suits values that are a number or null, as doubleOrNaN() reads
        // them.
        QVERIFY(!JsonParsing::validateKeyTypes(QJsonObject{{"v", "s"}}, {"v"}, {QJsonValue::Null}, error));
        QCOMPARE(error, QStringLiteral("Incorrect value type - key:type:expected v:String:NULL"));
        QVERIFY(JsonParsing::validateKeyTypes(QJsonObject{{"a", 1.5}, {"b", 0}}, {"a", "b"},
                                              {QJsonValue::Null, QJsonValue::Null}, error));
        // The two lists are matched by index, so different lengths are an error of their own.
        QVERIFY(!JsonParsing::validateKeyTypes(object, {"a"}, {}, error));
        QCOMPARE(error, QStringLiteral("Mismatched key and type list sizes: keys=1 types=0"));

        // "count" is in the object but not in the list. The reverse, "optional" listed but absent,
        // is no error here.
        QVERIFY(!JsonParsing::validateNoUnknownKeys(object, {{"name", QJsonValue::String, true},
                                                             {"nan", QJsonValue::Null, false},
                                                             {"optional", QJsonValue::Bool, false}},
                                                    error));
        QCOMPARE(error, QStringLiteral("Unknown key: count"));
        // 64 is not a QJsonValue::Type value, so the fallback text with the number comes back.
        QCOMPARE(JsonParsing::jsonValueTypeName(64), QStringLiteral("Unknown type: 64"));
        QVERIFY(std::isnan(JsonParsing::doubleOrNaN(QJsonValue::Null)));
        QCOMPARE(JsonParsing::doubleOrNaN(QJsonValue("x")), 0.0);
    }

    void parsing()
    {
        QJsonDocument document;
        QString error;
        QVERIFY(JsonParsing::parseJsonData("{\"a\": 1}", document, error));
        QCOMPARE(document.object().value("a").toInt(), 1);

        QVERIFY(!JsonParsing::parseJsonData("{\"a\": 1, \"b\": ", document, error));
        // The text is 14 bytes long, so the offset points just past its end, where the value of
        // "b" should begin.
        QVERIFY(error.endsWith(QStringLiteral("(offset 14)")));
        // The document still held the result of the first parse; a failure must replace it with a
        // null one.
        QVERIFY(document.isNull());

        // Compressed input: the same texts after decompression.
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("cut.json")), "{\"a\": 1, \"b\": "));
        // -k keeps cut.json and -f overwrites an older cut.json.xz.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("xz"), {"-k", "-f", "cut.json"}, _dir.path()));
        QVERIFY(!JsonParsing::parseJsonData(OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("cut.json.xz"))),
                                            document, error));
        QVERIFY(error.endsWith(QStringLiteral("(offset 14)")));

        // A compressed stream that won't decompress fails at offset 0.
        QByteArray broken = OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("cut.json.xz")));
        // Twelve bytes are just the xz stream header: the data still looks compressed, but nothing
        // follows to decompress.
        broken.truncate(12);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(!JsonParsing::parseJsonData(broken, document, error));
        QCOMPARE(error, QStringLiteral("illegal value (offset 0)"));
    }

    // The error column holds only the part after the file name; versionedFiles() puts the path in
    // front. With 1 as the supported version, 2 is too new and 0 too old.
    void versionedFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("ok") << QByteArray(R"({"fileType": "Plan", "version": 1, "x": 2})") << QString();
        QTest::newRow("newer") << QByteArray(R"({"fileType": "Plan", "version": 2})")
                               << "File version 2 is newer than current supported version 1";
        QTest::newRow("older") << QByteArray(R"({"fileType": "Plan", "version": 0})")
                               << "File version 0 is no longer supported";
        QTest::newRow("no version") << QByteArray(R"({"fileType": "Plan"})")
                                    << "The following required keys are missing: version";
        QTest::newRow("wrong type") << QByteArray(R"({"fileType": "Mission", "version": 1})")
                                    << "Incorrect file type key expected:Plan actual:Mission";
    }

    void versionedFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        // Gives each row its own file, for example "v-wrong_type.plan" for the row "wrong type".
        const QString path = _dir.filePath(QStringLiteral("v-%1.plan").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        QVERIFY(OBKArchiveFixtures::writeFile(path, json));
        int version = -1;
        QString message;
        const QJsonObject root = JsonParsing::openJsonFile(path, QStringLiteral("Plan"), version, message);
        if (error.isEmpty()) {
            QVERIFY2(!root.isEmpty(), qPrintable(message));
            QCOMPARE(root.value("x").toInt(), 2);
        } else {
            QVERIFY(root.isEmpty());
            // arg() with two arguments fills both places in one pass, so a percent sign in the
            // path cannot be taken for a marker.
            QCOMPARE(message, QStringLiteral("Json file: '%1'. %2").arg(path, error));
        }
    }

    // Covers two failures that come before the type and version checks: a file that can't be
    // opened, and valid JSON whose root is an array.
    void openJsonFileFailures()
    {
        int version = 0;
        QString error;
        const QString missing = _dir.filePath(QStringLiteral("missing.json"));
        QVERIFY(JsonParsing::openJsonFile(missing, QStringLiteral("Plan"), version, error).isEmpty());
        // Only the start is compared, as the rest is the reason for the failed open.
        QVERIFY(error.startsWith(QStringLiteral("Unable to parse json file: %1 error: Failed to open file: ").arg(missing)));

        const QString array = _dir.filePath(QStringLiteral("array.json"));
        QVERIFY(OBKArchiveFixtures::writeFile(array, "[1, 2]"));
        QVERIFY(JsonParsing::openJsonFile(array, QStringLiteral("Plan"), version, error).isEmpty());
        QCOMPARE(error, QStringLiteral("Root of json file is not object: ") + array);
    }

    void compressedFileAndTranslation()
    {
        // "label" appears at the root, in an array element, in a nested object and in an array of
        // mixed types, so the walk through the document has to reach all of them.
        const QByteArray json = R"({"fileType": "Meta", "version": 1,
            "label": "#loc.disambiguation#menu#Open", "items": [{"label": "Save", "n": 1}],
            "nested": {"label": "Close"}, "mixed": [1, "two", [3], {"label": "Four"}]})";
        const QString path = _dir.filePath(QStringLiteral("App.Meta.json"));
        QVERIFY(OBKArchiveFixtures::writeFile(path, json));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "App.Meta.json"}, _dir.path()));

        int version = 0;
        QString error;
        // The last two lists are defaults for the keys to translate and the keys that identify
        // array elements. This file names none itself, so the defaults are also written into the
        // root, as checked below.
        QJsonObject root = JsonParsing::openJsonFile(path + QStringLiteral(".gz"), QStringLiteral("Meta"), version, error,
                                                     {"label"}, {"n"});
        QVERIFY2(!root.isEmpty(), qPrintable(error));
        QCOMPARE(version, 1);
        QCOMPARE(root.value("translateKeys").toString(), QStringLiteral("label"));
        QCOMPARE(root.value("_arrayIDKeys").toString(), QStringLiteral("n"));
        // No translation loaded: values stay as stored, prefix included.
        QCOMPARE(root.value("label").toString(), QStringLiteral("#loc.disambiguation#menu#Open"));
        // Elements that are not objects come through as they are.
        const QJsonArray mixed = root.value("mixed").toArray();
        QCOMPARE(mixed.size(), 4);
        QCOMPARE(mixed.at(0), QJsonValue(1));
        QCOMPARE(mixed.at(1), QJsonValue("two"));
        QCOMPARE(mixed.at(2), QJsonValue(QJsonArray{3}));
        QCOMPARE(mixed.at(3).toObject().value("label").toString(), QStringLiteral("Four"));

        // With a translation, every occurrence of the key is translated.
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("t.ts")), kJsonParsingTestTs));
        const QString lrelease = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
        // The copy in Qt's own tool directory is preferred. Without either one the test stops
        // here, with the checks above already done.
        if (!QFileInfo::exists(lrelease) && !OBKArchiveFixtures::hasTool(QStringLiteral("lrelease"))) {
            QSKIP("lrelease not installed");
        }
        QVERIFY(OBKArchiveFixtures::run(QFileInfo::exists(lrelease) ? lrelease : QStringLiteral("lrelease"),
                                        {"-silent", "t.ts", "-qm", "t.qm"}, _dir.path()));
        QTranslator *translator = JsonParsing::jsonTranslator();
        QVERIFY(translator);
        // Repeated calls must give the same object, since a translation loaded through this
        // pointer has to be the one openJsonFile() uses.
        QCOMPARE(JsonParsing::jsonTranslator(), translator);
        QVERIFY(translator->load(_dir.filePath(QStringLiteral("t.qm"))));
        root = JsonParsing::openJsonFile(path + QStringLiteral(".gz"), QStringLiteral("Meta"), version, error, {"label"});
        // The stored "#loc.disambiguation#menu#Open" splits into the disambiguation "menu" and the
        // source text "Open", which matches the first entry of the .ts file.
        QCOMPARE(root.value("label").toString(), QStringLiteral("Öffnen"));
        QCOMPARE(root.value("items").toArray().first().toObject().value("label").toString(), QStringLiteral("Speichern"));
        QCOMPARE(root.value("nested").toObject().value("label").toString(), QStringLiteral("Schließen"));

        // A file's own keys to translate, and of array elements, win over the default ones.
        QVERIFY(OBKArchiveFixtures::writeFile(
            path, R"({"fileType": "Meta", "version": 1, "translateKeys": "title", "_arrayIDKeys": "id", "label": "Save",
                      "title": "Close"})"));
        // The .gz from the first part exists by now, so -f is needed to replace it.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "App.Meta.json"}, _dir.path()));
        root = JsonParsing::openJsonFile(path + QStringLiteral(".gz"), QStringLiteral("Meta"), version, error, {"label"},
                                         {"n"});
        QCOMPARE(root.value("translateKeys").toString(), QStringLiteral("title"));
        QCOMPARE(root.value("_arrayIDKeys").toString(), QStringLiteral("id"));
        // "Save" has a translation, but the file lists only "title", so "label" stays as stored.
        QCOMPARE(root.value("label").toString(), QStringLiteral("Save"));
        QCOMPARE(root.value("title").toString(), QStringLiteral("Schließen"));
    }

    void schemaValidation()
    {
        const QString schema = _dir.filePath(QStringLiteral("plan.schema.json"));
        QVERIFY(OBKArchiveFixtures::writeFile(schema, kJsonParsingTestSchema));
        QString error;
        // Version 7 is outside the schema's bounds and still passes, because by default those
        // bounds are left out of the check.
        QVERIFY2(JsonParsing::validateAgainstSchema(QJsonDocument(QJsonObject{{"name", "a"}, {"count", 2}, {"version", 7}}),
                                                    schema, error),
                 qPrintable(error));
        QVERIFY(error.isEmpty());
        // A reader that leaves the version to the schema gets it checked, although the same
        // schema was compiled without its bounds just before.
        QVERIFY(!JsonParsing::validateAgainstSchema(QJsonDocument(QJsonObject{{"name", "a"}, {"count", 2}, {"version", 7}}),
                                                    schema, error, JsonParsing::SchemaVersionBounds::FromSchema));
        QVERIFY2(error.startsWith(QStringLiteral("<root>[version]: ")), qPrintable(error));
        QVERIFY(JsonParsing::validateAgainstSchema(QJsonDocument(QJsonObject{{"name", "a"}, {"count", 2}, {"version", 1}}),
                                                   schema, error, JsonParsing::SchemaVersionBounds::FromSchema));

        // Two separate faults, a number as name and a negative count. Both must be reported, so
        // validation does not stop at the first one.
        QVERIFY(!JsonParsing::validateAgainstSchema(QJsonDocument(QJsonObject{{"name", 5}, {"count", -1}}), schema, error));
        const QStringList parts = error.split(QStringLiteral("; "));
        // At least two and not exactly two, because one fault may bring more than one message.
        // Their order is left open too, hence the contains() checks below.
        QVERIFY2(parts.size() >= 2, qPrintable(error));
        for (const QString &part : parts) {
            QVERIFY2(part.contains(QStringLiteral(": ")), qPrintable(part));
        }
        QVERIFY2(error.contains(QStringLiteral("<root>[count]: Expected number greater than or equal to")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("<root>[name]: Value type not permitted")), qPrintable(error));

        // A null document is enough here, as the schema fails to open before the document matters.
        QVERIFY(!JsonParsing::validateAgainstSchema(QJsonDocument(), _dir.filePath(QStringLiteral("none.json")), error));
        QCOMPARE(error, QStringLiteral("Failed to open schema resource: ") + _dir.filePath(QStringLiteral("none.json")));

        const QString broken = _dir.filePath(QStringLiteral("broken.schema.json"));
        // This is valid JSON but no valid schema, as "type" must be a name or a list of names. It
        // gets past the parser and fails when the schema is loaded.
        QVERIFY(OBKArchiveFixtures::writeFile(broken, R"({"type": 12})"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to load schema")));
        QVERIFY(!JsonParsing::loadSchema(broken, error));
        QVERIFY(error.startsWith(QStringLiteral("Failed to load schema ") + broken + QStringLiteral(": ")));
    }

    void schemaIntegersReachSixtyFourBits_data()
    {
        // Raw JSON text and not a number, so that spellings such as "4294967296.0" or a quoted
        // number reach the parser unchanged.
        QTest::addColumn<QByteArray>("fileCrc");
        QTest::addColumn<bool>("valid");

        // The checksum a PX4 vehicle announces for its parameter metadata: a CRC32 of that file.
        QFile px4(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4ParameterFactMetaData.json"));
        QVERIFY(px4.open(QIODevice::ReadOnly));
        const QByteArray bytes = px4.readAll();
        // The inner call with Z_NULL returns zlib's starting value, which the outer call carries
        // over the bytes of the file.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
        // Makes sure the row proves something: a checksum up to 2147483647 would also fit a signed
        // 32-bit integer.
        QVERIFY(crc > 0x7fffffffUL);
        QTest::newRow("CRC32 of the PX4 parameter metadata") << QByteArray::number(qulonglong(crc)) << true;
        // Above 2147483647 but below 4294967296, so it fits 32 bits only when unsigned.
        QTest::newRow("CRC32 above 31 bits") << QByteArray("3132794843") << true;
        QTest::newRow("largest signed 64-bit") << QByteArray("9223372036854775807") << true;
        // One below the smallest signed 32-bit value.
        QTest::newRow("negative") << QByteArray("-2147483649") << true;
        // A number with a zero fraction counts as an integer: the value decides, not the way it is
        // written.
        QTest::newRow("whole, written with a fraction") << QByteArray("4294967296.0") << true;
        QTest::newRow("fraction") << QByteArray("3132794843.5") << false;
        // The quotes make it a JSON string, which is refused even though its digits would be
        // valid.
        QTest::newRow("text") << QByteArray("\"3132794843\"") << false;
    }

    // The general metadata of a vehicle against the schema the program ships.
    void schemaIntegersReachSixtyFourBits()
    {
        QFETCH(QByteArray, fileCrc);
        QFETCH(bool, valid);

        // Only fileCrc changes from row to row, so the outcome depends on that value alone.
        const QByteArray json = "{\"version\": 1, \"metadataTypes\": [{\"type\": 1, "
                                "\"uri\": \"mftp://etc/extras/parameters.json.xz\", \"fileCrc\": "
                                + fileCrc + "}]}";
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        // Rules out bad JSON first, so that a failure below comes from the schema check.
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QString error;
        const bool ok = JsonParsing::validateAgainstSchema(document, QStringLiteral(":/json/component_metadata/general.schema.json"),
                                                           error, JsonParsing::SchemaVersionBounds::FromSchema);
        QVERIFY2(ok == valid, qPrintable(error));
        if (!valid) {
            // The path runs through the array index to the field. The text ends in the "; "
            // separator, so at least one more message has to follow.
            QVERIFY2(error.startsWith(QStringLiteral("<root>[metadataTypes][0][fileCrc]: Value type not permitted by 'type' constraint.; ")),
                     qPrintable(error));
        }
    }

private:
    // Lives as long as the test object and is removed with its contents. Files stay there between
    // test functions, so a new test needs its own file names or must overwrite what it finds.
    QTemporaryDir _dir;
};

OBK_REGISTER_TEST(JsonParsingTest);
#include "JsonParsingTest.moc"
