/*
 * Checks how PX4ParameterMetaData turns a JSON parameter file into FactMetaData, first on the
 * large embedded resource and then on small files written to a temporary directory. For the
 * embedded file, the test parses the same JSON on its own and compares the two results entry by
 * entry. Lookups go through getMetaDataForFact, which also answers for names the file lacks, so
 * the cases tell a real entry from a default by its name or description. Expected warnings are
 * announced before the load that prints them.
 */
#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "FirmwarePlugin/PX4/PX4ParameterMetaData.h"
#include "Utilities/FileSystem/OBKFileHelper.h"

#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// PX4's metadata: the built-in file as the program embeds it, and the
// adjustments and failure rules on small files.
class PX4ParameterMetaDataTest : public QObject
{
    Q_OBJECT

private slots:
    void builtInFile();
    void pluginLoadsBuiltInFile();
    void fixtures();
    void oldVersionGivesNothing_data();
    void oldVersionGivesNothing();

private:
    QString writeFile(const QByteArray &content);

    QTemporaryDir _dir;
};

namespace {

const QString kBuiltIn = QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json");

// Gives the value type named by an entry of the raw JSON, to compare with the type the loaded
// metadata reports.
FactMetaData::ValueType_t typeOf(const QJsonObject &entry)
{
    bool unknown = false;
    return FactMetaData::stringToType(entry.value(QStringLiteral("type")).toString(), unknown);
}

} // namespace

// Returns the path, or an empty string if the file cannot be opened. Each call overwrites the same
// px4.json, so a path from an earlier call then leads to the new content. The QFile closes on
// return, which puts the content on disk before the caller loads it.
QString PX4ParameterMetaDataTest::writeFile(const QByteArray &content)
{
    const QString path = _dir.filePath(QStringLiteral("px4.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    file.write(content);
    return path;
}

void PX4ParameterMetaDataTest::builtInFile()
{
    // The resource has to be stored compressed, so the loads below cover unpacking as well.
    QVERIFY(QResource(kBuiltIn).compressionAlgorithm() != QResource::NoCompression);

    // The entries as the file lists them, read independently of the reader.
    const QJsonArray entries =
        QJsonDocument::fromJson(OBKFileHelper::readFile(kBuiltIn)).object().value(QStringLiteral("parameters")).toArray();
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &entry : entries) {
        // insert() replaces an earlier entry of the same name, so the last one wins, matching the
        // reader's rule tested in fixtures().
        byName.insert(entry.toObject().value(QStringLiteral("name")).toString(), entry.toObject());
    }
    // Counts distinct names in the embedded file; this number and the volatile count below have to
    // follow when that file is updated.
    QCOMPARE(byName.size(), 1836);

    PX4ParameterMetaData metaData;
    metaData.loadParameterFactMetaDataFile(kBuiltIn);
    QVERIFY(metaData.loaded());

    int volatileCount = 0;
    QSet<QString> categories;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        // A default takes the type asked for, so asking for double makes the type check below
        // meaningful: an Int32 entry must still come back as Int32.
        FactMetaData *fact = metaData.getMetaDataForFact(it.key(), FactMetaData::valueTypeDouble);
        QVERIFY(fact);
        // A name only the file gives: the entry came from the file, not the default.
        QCOMPARE(fact->name(), it.key());
        QCOMPARE(fact->type(), typeOf(it.value()));
        QVERIFY2(!fact->shortDescription().contains(QLatin1Char('\n')), qPrintable(it.key()));
        QVERIFY2(!fact->longDescription().contains(QLatin1Char('\n')), qPrintable(it.key()));
        if (it->value(QStringLiteral("volatile")).toBool()) {
            ++volatileCount;
            // The file marks these as volatile, and the reader must turn that into read-only.
            QVERIFY2(fact->readOnly(), qPrintable(it.key()));
        }
        categories.insert(fact->category());
    }
    QCOMPARE(volatileCount, 104);
    // Comparing sets proves both that each of the three categories occurs and that no other one
    // gets through.
    QCOMPARE(categories, (QSet<QString>{"Standard", "System", "Developer"}));

    // An unknown name yields a usable default and not null: category Standard, group Misc and the
    // requested type.
    FactMetaData *unknown = metaData.getMetaDataForFact(QStringLiteral("NOT_IN_FILE"), FactMetaData::valueTypeInt32);
    QCOMPARE(unknown->category(), QStringLiteral("Standard"));
    QCOMPARE(unknown->group(), QStringLiteral("Misc"));
    QCOMPARE(unknown->type(), FactMetaData::valueTypeInt32);
}

void PX4ParameterMetaDataTest::pluginLoadsBuiltInFile()
{
    PX4FirmwarePlugin plugin;
    // The plugin hands back a raw pointer that the caller has to delete, so it goes straight into
    // a unique_ptr.
    std::unique_ptr<ParameterMetaData> metaData(plugin.loadParameterMetaData(nullptr));
    QVERIFY(metaData);
    QVERIFY(qobject_cast<PX4ParameterMetaData *>(metaData.get()));
    QVERIFY(metaData->loaded());
    // As in builtInFile(), the name is filled in only from the file, so it shows that the entry
    // was really read.
    QCOMPARE(metaData->getMetaDataForFact(QStringLiteral("ADSB_CALLSIGN_1"), FactMetaData::valueTypeInt32)->name(),
             QStringLiteral("ADSB_CALLSIGN_1"));
}

void PX4ParameterMetaDataTest::fixtures()
{
    // In a raw string, \n stays a backslash and an n, which the JSON parser turns into a line
    // break. The entry without a name and the array [1, 2] must not stop the load: the second X
    // comes after them and still has to be read.
    const QString path = writeFile(R"({"version": 1, "parameters": [
        {"name": "X", "type": "Int32", "shortDesc": "first"},
        {"name": "VOL", "type": "Float", "volatile": true},
        {"name": "OTHER", "type": "Int32", "category": "Other"},
        {"name": "SYS", "type": "Int32", "category": "System"},
        {"name": "LINES", "type": "Int32", "shortDesc": "a\nb", "longDesc": "line one\nline two"},
        {"type": "Int32"},
        [1, 2],
        {"name": "X", "type": "Int32", "shortDesc": "second"},
        {"name": "BAD", "type": "Int32", "shortDesc": "lost", "noSuchKey": 1}
    ]})");

    PX4ParameterMetaData metaData;
    // QtTest fails a case when an announced message does not arrive, so these three lines are
    // checks too and must come before the load. The quotes around X and BAD are those QDebug puts
    // around a QString.
    QTest::ignoreMessage(QtWarningMsg, "Duplicate parameter: \"X\"");
    // A pattern, so that only the name of the offending key is fixed and not the wording around
    // it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchKey"));
    QTest::ignoreMessage(QtWarningMsg, "Skipping invalid parameter metadata: \"BAD\"");
    metaData.loadParameterFactMetaDataFile(path);

    // Of two entries with the same name the later one wins, and the duplicate costs only a
    // warning.
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("X"), FactMetaData::valueTypeInt32)->shortDescription(),
             QStringLiteral("second"));
    QVERIFY(metaData.getMetaDataForFact(QStringLiteral("VOL"), FactMetaData::valueTypeFloat)->readOnly());
    // "Other" is not a category the reader keeps, so it becomes Standard, while "System" below is
    // left as it is.
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("OTHER"), FactMetaData::valueTypeInt32)->category(),
             QStringLiteral("Standard"));
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("SYS"), FactMetaData::valueTypeInt32)->category(),
             QStringLiteral("System"));
    FactMetaData *lines = metaData.getMetaDataForFact(QStringLiteral("LINES"), FactMetaData::valueTypeInt32);
    // A line break becomes one space: "a\nb" reads "a b".
    QCOMPARE(lines->shortDescription(), QStringLiteral("a b"));
    QCOMPARE(lines->longDescription(), QStringLiteral("line one line two"));

    // A parameter whose entry was refused gets the default, and keeps the same one.
    FactMetaData *bad = metaData.getMetaDataForFact(QStringLiteral("BAD"), FactMetaData::valueTypeInt16);
    // The entry's text "lost" must not show up: one unknown key drops the whole entry, not just
    // that key.
    QCOMPARE(bad->shortDescription(), QString());
    QCOMPARE(bad->category(), QStringLiteral("Standard"));
    QCOMPARE(bad->group(), QStringLiteral("Misc"));
    QCOMPARE(bad->type(), FactMetaData::valueTypeInt16);
    // Compares addresses, so a second lookup must return the same object and not an equal copy.
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("BAD"), FactMetaData::valueTypeInt16), bad);
}

void PX4ParameterMetaDataTest::oldVersionGivesNothing_data()
{
    // Holds a piece of JSON with its trailing comma, so it can be placed in front of "parameters";
    // an empty piece still leaves a valid document.
    QTest::addColumn<QByteArray>("version");
    // Empty when the file is read.
    QTest::addColumn<QString>("warning");

    QTest::newRow("version 0") << QByteArray(R"("version": 0, )") << "Parameter JSON version too old: 0";
    QTest::newRow("no version is version 0") << QByteArray() << "Parameter JSON version too old: 0";
    QTest::newRow("version 1 is read") << QByteArray(R"("version": 1, )") << QString();
}

void PX4ParameterMetaDataTest::oldVersionGivesNothing()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, warning);
    const QString path =
        writeFile("{" + version + R"("parameters": [{"name": "X", "type": "Int32", "shortDesc": "described"}]})");

    PX4ParameterMetaData metaData;
    // An announced message that never comes would fail the row that expects the file to be read.
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    }
    metaData.loadParameterFactMetaDataFile(path);
    // X gets an entry either way. Only the description tells them apart: "described" if the file
    // was read, empty if it was refused and the default was returned.
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("X"), FactMetaData::valueTypeInt32)->shortDescription(),
             warning.isEmpty() ? QStringLiteral("described") : QString());
}

OBK_REGISTER_TEST(PX4ParameterMetaDataTest);
#include "PX4ParameterMetaDataTest.moc"
