/*
 * Loads JSON metadata into the general and the parameter holder and checks what they keep, what
 * they refuse and which warning they log. write() puts a JSON object into a temporary directory
 * and returns the path, setJson() reads it, and the tests then look at the general holder's
 * entries by type or ask the parameter holder for one parameter's metadata. Where log lines
 * matter, a LogLineRecorder is created before setJson(), since the lines appear during loading.
 * initTestCase() runs ahead of the tests and stops them all if the directory could not be made.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Vehicle/ComponentInformation/CompInfoGeneral.h"
#include "Vehicle/ComponentInformation/CompInfoParam.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class CompInfoHoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generalEntries();
    void generalFilesRejectedWhole_data();
    void generalFilesRejectedWhole();
    void generalTypeOutOfRange_data();
    void generalTypeOutOfRange();
    void generalCrcOutOfRange_data();
    void generalCrcOutOfRange();
    void parameterTemplatesAndDefaults();
    void parameterFileVersions_data();
    void parameterFileVersions();
    void shippedPX4ParameterFile();

private:
    QString write(const QJsonObject &object);
    static QJsonObject parameterFile(int version);

    // Deleted together with the files in it when the test object goes.
    QTemporaryDir _dir;
    // Counts up for each file written, so no test or data row reads a file left by another, and a
    // path in a warning points to one load.
    int _files = 0;
};

void CompInfoHoldersTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Debug lines of these categories are switched on as well, so the recorders are not limited to
    // warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("ComponentInformation.*.debug=true"));
}

// Returns the full path, which the tests pass to setJson() and also expect inside some warnings.
// The QFile closes on return, so the contents are written out before a holder opens the file.
QString CompInfoHoldersTest::write(const QJsonObject &object)
{
    const QString name = _dir.filePath(QStringLiteral("file%1.json").arg(++_files));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(object).toJson());
    return name;
}

// A parameter file with one template, whose {n} stands for an index in the name and the
// descriptions, and one plain name. The version is left to the caller, so tests can vary it alone.
QJsonObject CompInfoHoldersTest::parameterFile(int version)
{
    return {{"version", version},
            {"parameters",
             QJsonArray{QJsonObject{{"name", "FOO{n}_BAR"}, {"type", "Int32"}, {"shortDesc", "Foo {n}"},
                                    {"longDesc", "Index {n} of foo"}},
                        QJsonObject{{"name", "EXACT"}, {"type", "Float"}, {"shortDesc", "Exact"}}}}};
}

void CompInfoHoldersTest::generalEntries()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    CompInfoGeneral general(1, nullptr);
    // Four entries, of which two survive. Type 1 has no CRC, and 2.5 is not a whole number; types
    // 4 and 5 are complete. The large CRCs are written as doubles because an int cannot hold them.
    general.setJson(write(
        {{"version", 1},
         {"metadataTypes",
          QJsonArray{QJsonObject{{"type", 1}, {"uri", "mftp://[;comp=1]/param.json"}},
                     QJsonObject{{"type", 4}, {"uri", "https://example.com/events.json"}, {"fileCrc", 4294967295.0},
                                 {"uriFallback", "https://example.com/fallback.json"}, {"fileCrcFallback", 4294967301.0},
                                 {"translationUri", "https://example.com/summary.json"}},
                     QJsonObject{{"type", 2.5}, {"uri", "x"}, {"fileCrc", 1}},
                     QJsonObject{{"type", 5}, {"uri", "mftp://[;comp=1]/actuators.json"}, {"fileCrc", 7}}}}}));

    QVERIFY(!general._typeEntries.contains(1));
    QVERIFY(log.contains(QStringLiteral("Metadata missing fields: type:uri:crcValid")));
    QCOMPARE(general._typeEntries.size(), size_t(2));
    const CompInfoUris &events = general._typeEntries.at(4);
    QVERIFY(events.fileCrcValid);
    // The highest value 32 bits can hold is still a valid CRC.
    QCOMPARE(events.fileCrc, 4294967295u);
    // 4294967301 is no CRC32: taken as absent, not cut to its low 32 bits (5).
    QVERIFY(!events.fileCrcFallbackValid);
    QCOMPARE(events.translationUri, QStringLiteral("https://example.com/summary.json"));
    QCOMPARE(general._typeEntries.at(5).fileCrc, 7u);
}

void CompInfoHoldersTest::generalFilesRejectedWhole_data()
{
    QTest::addColumn<QJsonObject>("file");
    QTest::addColumn<QString>("warning");
    // A valid entry, so in the first row the version alone is at fault.
    const QJsonArray types{QJsonObject{{"type", 1}, {"uri", "mftp://p.json"}, {"fileCrc", 1}}};
    QTest::newRow("version 2") << QJsonObject{{"version", 2}, {"metadataTypes", types}}
                               << QStringLiteral("Metadata json unsupported version");
    // Here the version is right and the shape is wrong: an object where an array is expected.
    QTest::newRow("types not an array") << QJsonObject{{"version", 1}, {"metadataTypes", QJsonObject{}}}
                                        << QStringLiteral("Metadata json validation failed: compid:");
}

void CompInfoHoldersTest::generalFilesRejectedWhole()
{
    QFETCH(QJsonObject, file);
    QFETCH(QString, warning);
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    CompInfoGeneral general(1, nullptr);
    general.setJson(write(file));
    // Nothing is kept, not even the entry that would load under version 1.
    QVERIFY(general._typeEntries.empty());
    QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
}

void CompInfoHoldersTest::generalTypeOutOfRange_data()
{
    QTest::addColumn<double>("type");
    QTest::addColumn<QString>("shown");
    // The second column is the value as the warning prints it, with six significant digits:
    // 2147483648 becomes 2.14748e+09.
    QTest::newRow("1e20") << 1e20 << QStringLiteral("1e+20");
    // One more than the largest 32-bit signed integer.
    QTest::newRow("2^31") << 2147483648.0 << QStringLiteral("2.14748e+09");
    // This one would fit an int, but a negative type is refused as well.
    QTest::newRow("-5") << -5.0 << QStringLiteral("-5");
}

// A type no integer holds is refused with a warning naming the file and key; the other entries load.
void CompInfoHoldersTest::generalTypeOutOfRange()
{
    QFETCH(double, type);
    QFETCH(QString, shown);
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    CompInfoGeneral general(1, nullptr);
    // The bad entry sits between two good ones, so loading has to carry on past it.
    const QString file = write(
        {{"version", 1},
         {"metadataTypes",
          QJsonArray{QJsonObject{{"type", 1}, {"uri", "mftp://[;comp=1]/param.json"}, {"fileCrc", 3}},
                     QJsonObject{{"type", type}, {"uri", "mftp://[;comp=1]/bad.json"}, {"fileCrc", 4}},
                     QJsonObject{{"type", 4}, {"uri", "mftp://[;comp=1]/events.json"}, {"fileCrc", 5}}}}});
    general.setJson(file);
    QCOMPARE(general._typeEntries.size(), size_t(2));
    QCOMPARE(general._typeEntries.at(1).fileCrc, 3u);
    QCOMPARE(general._typeEntries.at(4).fileCrc, 5u);
    // The index in the key counts from 0, so the second entry is metadataTypes[1].
    const QString warning = QStringLiteral("Metadata type out of range, refused: compid: 1 file: %1 key: metadataTypes[1].type value: %2")
                                .arg(file, shown);
    QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
}

void CompInfoHoldersTest::generalCrcOutOfRange_data()
{
    // A QJsonValue column, so that a row can hold text as well as numbers.
    QTest::addColumn<QJsonValue>("crc");
    QTest::addColumn<QString>("shown");
    QTest::newRow("-5") << QJsonValue(-5) << QStringLiteral("-5");
    // Printed with 17 significant digits, which shows the nearest double to 1e300 and hence the
    // trailing 1.
    QTest::newRow("1e300") << QJsonValue(1e300) << QStringLiteral("1.0000000000000001e+300");
    // One above the largest CRC, 4294967295.
    QTest::newRow("2^32") << QJsonValue(4294967296.0) << QStringLiteral("4294967296");
    QTest::newRow("2.5") << QJsonValue(2.5) << QStringLiteral("2.5");
    // Digits in a string are not converted. The warning names the JSON type instead of the value.
    QTest::newRow("text") << QJsonValue(QStringLiteral("12")) << QStringLiteral("String");
}

// A CRC outside 0..4294967295 was kept wrapped (-5 as 4294967291, 1e300 as 0) and marked valid: it
// counts as absent now, so a primary one drops its entry and a fallback one is not checked against.
void CompInfoHoldersTest::generalCrcOutOfRange()
{
    QFETCH(QJsonValue, crc);
    QFETCH(QString, shown);
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    CompInfoGeneral general(1, nullptr);
    // The same bad CRC is used in two places: as the primary one of type 1 and as the fallback of
    // type 4, whose primary CRC is good.
    const QString file = write(
        {{"version", 1},
         {"metadataTypes",
          QJsonArray{QJsonObject{{"type", 1}, {"uri", "mftp://[;comp=1]/param.json"}, {"fileCrc", crc}},
                     QJsonObject{{"type", 4}, {"uri", "mftp://[;comp=1]/events.json"}, {"fileCrc", 5},
                                 {"uriFallback", "https://example.com/events.json"}, {"fileCrcFallback", crc}}}}});
    general.setJson(file);
    QVERIFY(!general._typeEntries.contains(1));
    QCOMPARE(general._typeEntries.size(), size_t(1));
    // A bad fallback CRC costs type 4 its fallback check but neither the entry nor its own CRC.
    QVERIFY(general._typeEntries.at(4).fileCrcValid);
    QCOMPARE(general._typeEntries.at(4).fileCrc, 5u);
    QVERIFY(!general._typeEntries.at(4).fileCrcFallbackValid);
    // One load has to warn about both places, each under its own key.
    for (const char *key : {"metadataTypes[0].fileCrc", "metadataTypes[1].fileCrcFallback"}) {
        const QString warning = QStringLiteral("Metadata CRC out of range, taken as absent: compid: 1 file: %1 key: %2 value: %3")
                                    .arg(file, QLatin1String(key), shown);
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
    }
}

void CompInfoHoldersTest::parameterTemplatesAndDefaults()
{
    CompInfoParam param(1, nullptr);
    param.setJson(write(parameterFile(1)));
    QVERIFY(param.hasJsonMetaData());

    // FOO12_BAR matches the template FOO{n}_BAR with n = 12, and the index is filled into the name
    // and both descriptions.
    FactMetaData *indexed = param.metaDataForParameter(QStringLiteral("FOO12_BAR"), FactMetaData::valueTypeInt32);
    QCOMPARE(indexed->name(), QStringLiteral("FOO12_BAR"));
    QCOMPARE(indexed->shortDescription(), QStringLiteral("Foo 12"));
    QCOMPARE(indexed->longDescription(), QStringLiteral("Index 12 of foo"));
    // Asking again gives the same object, not a second copy, so a pointer from an earlier lookup
    // still matches.
    QCOMPARE(param.metaDataForParameter(QStringLiteral("FOO12_BAR"), FactMetaData::valueTypeInt32), indexed);
    QCOMPARE(param.metaDataForParameter(QStringLiteral("EXACT"), FactMetaData::valueTypeFloat)->shortDescription(),
             QStringLiteral("Exact"));

    // No index: not the template, a default of the parameter's group.
    FactMetaData *plain = param.metaDataForParameter(QStringLiteral("FOO_BAR"), FactMetaData::valueTypeInt32);
    // The group is the part of the name before the first underscore.
    QCOMPARE(plain->group(), QStringLiteral("FOO"));
    QVERIFY(plain->shortDescription().isEmpty());
    // Nothing before the first "_": the group stays the default one; the autopilot's own
    // parameters keep the default category.
    const FactMetaData defaults(FactMetaData::valueTypeInt32);
    // The expected group is taken from a fresh FactMetaData, so the test does not depend on how
    // the default is worded.
    QCOMPARE(param.metaDataForParameter(QStringLiteral("_ABC"), FactMetaData::valueTypeInt32)->group(), defaults.group());
    QCOMPARE(plain->category(), defaults.category());

    // No file is loaded here, and metadata still comes back, with the type that was asked for. For
    // component 25 the category names the component.
    CompInfoParam other(25, nullptr);
    FactMetaData *foreign = other.metaDataForParameter(QStringLiteral("X_Y"), FactMetaData::valueTypeUint8);
    QCOMPARE(foreign->category(), QStringLiteral("Component 25"));
    QCOMPARE(foreign->type(), FactMetaData::valueTypeUint8);
}

void CompInfoHoldersTest::parameterFileVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("used");
    // PX4's files say version 1 and the published schema of the same layout asks for 3: the reader
    // takes both (the schema's version bound was a warning on every PX4 file, and version 3 was
    // refused), and the schema check leaves the version to the reader.
    QTest::newRow("version 1") << 1 << true;
    QTest::newRow("version 3") << 3 << true;
    // 4 and 0 are the nearest versions outside the accepted ones, above and below.
    QTest::newRow("version 4 refused") << 4 << false;
    QTest::newRow("version 0 refused") << 0 << false;
}

void CompInfoHoldersTest::parameterFileVersions()
{
    QFETCH(int, version);
    QFETCH(bool, used);
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    CompInfoParam param(1, nullptr);
    param.setJson(write(parameterFile(version)));
    // Holds for the refused versions too: they are turned away by the reader's version check and
    // not by the schema.
    QVERIFY2(!log.contains(QStringLiteral("Metadata json schema validation failed")), qPrintable(log.lines().join('\n')));
    // The warning and the use of the file exclude each other: it appears exactly when the file is
    // refused.
    QCOMPARE(log.contains(QStringLiteral("Metadata json unsupported version")), !used);
    QCOMPARE(param.hasJsonMetaData(), used);
    // After a refusal the lookup still returns an object, but with an empty description in place
    // of "Foo 3".
    QCOMPARE(param.metaDataForParameter(QStringLiteral("FOO3_BAR"), FactMetaData::valueTypeInt32)->shortDescription(),
             used ? QStringLiteral("Foo 3") : QString());
}

// The parameter metadata PX4 publishes today passes the schema as it is, and is read.
void CompInfoHoldersTest::shippedPX4ParameterFile()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    CompInfoParam param(1, nullptr);
    // The directory macro is a string literal, which the compiler joins with the path that
    // follows.
    param.setJson(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4ParameterFactMetaData.json"));
    // Matches the start shared by the schema and version warnings, so either of them fails the
    // test and is printed.
    QVERIFY2(log.lines().filter(QStringLiteral("Metadata json")).isEmpty(), qPrintable(log.lines().join('\n')));
    QVERIFY(param.hasJsonMetaData());
    // Looking up a real parameter shows that the contents were read and not merely accepted.
    QCOMPARE(param.metaDataForParameter(QStringLiteral("ADSB_CALLSIGN_1"), FactMetaData::valueTypeInt32)->shortDescription(),
             QStringLiteral("First 4 characters of CALLSIGN"));
}

OBK_REGISTER_TEST(CompInfoHoldersTest);
#include "CompInfoHoldersTest.moc"
