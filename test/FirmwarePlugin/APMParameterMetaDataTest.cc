/*
 * Runs the ArduPilot metadata reader along two paths and compares what comes out. The first path
 * goes through the files built into the program: each is loaded by a fresh reader, and one of them
 * is also parsed a second time with plain QJsonDocument so that the counts can be compared. The
 * second path writes a small JSON file per data row, loads it and asks for a single FactMetaData.
 * In both, loading comes first and the translation into FactMetaData happens on request, so
 * warnings about bad entries are expected at the request and not at the load.
 */
#include "FirmwarePlugin/APM/APMParameterMetaData.h"
#include "Utilities/FileSystem/OBKFileHelper.h"

#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// ArduPilot's metadata: every built-in file, the groups and categories of the
// Copter 4.8 file, and the translation of single entries on small files.
class APMParameterMetaDataTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in this order; a slot ending in _data fills the table for the
    // slot of the same name, which then runs once per row.
    void allBuiltInFilesLoad();
    void copter48();
    void groupFromParameterName_data();
    void groupFromParameterName();
    void entries_data();
    void entries();

private:
    // Holds the one file that entries() rewrites for each row; the directory goes away with the
    // test object.
    QTemporaryDir _dir;
};

namespace {

const QString kApmResources = QStringLiteral(":/FirmwarePlugin/APM");

} // namespace

// The file list comes from the pattern, so a new vehicle or version is picked up by the loop
// without an edit, but the fixed count of 38 must be changed with it.
void APMParameterMetaDataTest::allBuiltInFilesLoad()
{
    const QStringList files = QDir(kApmResources).entryList({QStringLiteral("APMParameterFactMetaData.*.json")});
    QCOMPARE(files.size(), 38);
    for (const QString &file : files) {
        const QString path = kApmResources + QLatin1Char('/') + file;
        // Kept as xz inside the program.
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The literal is in two pieces because a hex escape takes every hex digit that follows:
        // "\xFD7" would be read as one number. The length 6 is given since the last byte is a
        // zero, at which a length taken from the string would stop at 5.
        QCOMPARE(raw.read(6), QByteArray("\xFD" "7zXZ\x00", 6));

        APMParameterMetaData metaData;
        metaData.loadParameterFactMetaDataFile(path);
        QVERIFY2(metaData.loaded(), qPrintable(file));
        // A lower bound only; the exact number is checked for one file in copter48().
        QVERIFY2(metaData.rawEntryCount() > 100, qPrintable(file));
    }
}

// Compares the reader with a second, simpler reading of the same file, then pins the group and
// category of chosen names.
void APMParameterMetaDataTest::copter48()
{
    const QString path = kApmResources + QStringLiteral("/APMParameterFactMetaData.Copter.4.8.json");
    APMParameterMetaData metaData;
    metaData.loadParameterFactMetaDataFile(path);

    // The names as the file lists them, read independently of the reader.
    const QJsonObject root = QJsonDocument::fromJson(OBKFileHelper::readFile(path)).object();
    // A list and not a set, so a name standing in two groups would be counted twice and break the
    // total below.
    QStringList names;
    // Iterating a QJsonObject gives its values, here the groups. A value that is no object turns
    // into an empty one and adds no names.
    for (const QJsonValue &group : root) {
        const QJsonObject members = group.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            // Members that are plain values, such as a version number, are not parameters and are
            // passed over.
            if (it.value().isObject()) {
                names.append(it.key());
            }
        }
    }
    // The shipped file describes 5,745 parameters (none twice).
    QCOMPARE(names.size(), 5745);
    QCOMPARE(metaData.rawEntryCount(), 5745);

    // Counts the parameters whose category is "Other"; the remaining 5745 - 1239 = 4506 have a
    // different one. Float is passed for every name, whatever type a vehicle would report, since
    // only the category is looked at.
    int other = 0;
    for (const QString &name : std::as_const(names)) {
        if (metaData.getMetaDataForFact(name, FactMetaData::valueTypeFloat)->category() == QLatin1String("Other")) {
            ++other;
        }
    }
    QCOMPARE(other, 1239);

    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("SERVO10_FUNCTION"), FactMetaData::valueTypeInt16)->group(),
             QStringLiteral("SERVO"));
    // Cutting at the underscore would give "FORMAT", so the expected "Misc" shows that the prefix
    // alone does not settle the group.
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("FORMAT_VERSION"), FactMetaData::valueTypeInt16)->group(),
             QStringLiteral("Misc"));
    // A name without an entry still gets a usable record, not a null pointer: its group comes from
    // the name (FOO3_BAR gives FOO) and its category is "Advanced".
    FactMetaData *unknown = metaData.getMetaDataForFact(QStringLiteral("FOO3_BAR"), FactMetaData::valueTypeInt32);
    QCOMPARE(unknown->group(), QStringLiteral("FOO"));
    QCOMPARE(unknown->category(), QStringLiteral("Advanced"));
}

// The rule under test: keep what stands before the first underscore and drop the digits at its
// end.
void APMParameterMetaDataTest::groupFromParameterName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");

    QTest::newRow("digits before the underscore") << QStringLiteral("SERVO10_FUNCTION") << QStringLiteral("SERVO");
    QTest::newRow("one digit") << QStringLiteral("BATT2_MONITOR") << QStringLiteral("BATT");
    QTest::newRow("no underscore") << QStringLiteral("FRAME") << QStringLiteral("FRAME");
    // Nothing stands before the underscore, so the group is empty. QString() compares equal to an
    // empty string, whether null or not.
    QTest::newRow("leading underscore") << QStringLiteral("_HIDDEN") << QString();
}

void APMParameterMetaDataTest::groupFromParameterName()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QCOMPARE(APMParameterMetaData::_groupFromParameterName(name), group);
}

// Each row holds the JSON of one entry, the name and type it is asked for, and the expected
// result. Empty lists mean that no values are expected, an empty warning that none is awaited.
void APMParameterMetaDataTest::entries_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("enumValues");
    QTest::addColumn<QVariantList>("bitmaskValues");
    QTest::addColumn<bool>("rebootRequired");
    QTest::addColumn<int>("decimalPlaces");
    QTest::addColumn<QString>("warning");

    const QVariantList none;
    // Marks rows where the exact number of decimals does not matter; entries() then only checks
    // that it is not the 6 used for float gains.
    const int ownDecimals = -1;
    // As strings the keys sort 0, 10, 2, which is how QJsonObject hands them out; the expected 0,
    // 2, 10 needs a sort by number.
    QTest::newRow("values in numeric order")
        << QByteArray(R"({"Values": {"0": "Off", "10": "Ten", "2": "Two"}})") << QStringLiteral("ORDER_TEST")
        << int(FactMetaData::valueTypeInt32) << QVariantList{0, 2, 10} << none << false << ownDecimals << QString();
    // 255 does not fit an int8 and stands for the same byte as 255 - 256 = -1. The order follows
    // the key as written, 1 before 255, and not the converted value.
    QTest::newRow("int8 code written as its byte")
        << QByteArray(R"({"Values": {"255": "Auto", "1": "On"}})") << QStringLiteral("BYTE_TEST")
        << int(FactMetaData::valueTypeInt8) << QVariantList{1, -1} << none << false << ownDecimals << QString();
    // Bit 31 of an int32 is its sign, so the value is -2147483648. It is spelled as a subtraction
    // because the literal 2147483648 does not fit an int.
    QTest::newRow("int32 sign bit")
        << QByteArray(R"({"Bitmask": {"31": "Flag", "0": "Low"}})") << QStringLiteral("MASK_TEST")
        << int(FactMetaData::valueTypeInt32) << none << QVariantList{1, -2147483647 - 1} << false << ownDecimals
        << QString();
    // Bits end at 63 even in a 64-bit value. Only the bad bit is dropped: bit 1 still gives 1 << 1
    // = 2.
    QTest::newRow("bit 64 is out of range")
        << QByteArray(R"({"Bitmask": {"64": "Too far", "1": "One"}})") << QStringLiteral("WIDE_TEST")
        << int(FactMetaData::valueTypeInt32) << none << QVariantList{2} << false << ownDecimals
        << QStringLiteral("Skipping out-of-range bitmask index for \"WIDE_TEST\" bit: 64");
    QTest::newRow("reboot flag in capitals")
        << QByteArray(R"({"RebootRequired": "TRUE"})") << QStringLiteral("REBOOT_TEST")
        << int(FactMetaData::valueTypeInt32) << none << none << true << ownDecimals << QString();
    QTest::newRow("reboot flag as bool")
        << QByteArray(R"({"RebootRequired": true})") << QStringLiteral("REBOOT_TEST")
        << int(FactMetaData::valueTypeInt32) << none << none << true << ownDecimals << QString();
    // Only "true" counts, in whatever case, or a JSON true; another word leaves the flag off.
    QTest::newRow("reboot flag yes")
        << QByteArray(R"({"RebootRequired": "yes"})") << QStringLiteral("REBOOT_TEST")
        << int(FactMetaData::valueTypeInt32) << none << none << false << ownDecimals << QString();
    // 200 lies above the high limit of 100 and is skipped with a warning, while 5 stays: one bad
    // code does not cost the entry its other values. The limits are strings in the JSON, as the
    // codes are.
    QTest::newRow("enum code outside the range")
        << QByteArray(R"({"Range": {"low": "0", "high": "100"}, "Values": {"200": "X", "5": "Five"}})")
        << QStringLiteral("RANGE_TEST") << int(FactMetaData::valueTypeInt32) << QVariantList{5} << none << false
        << ownDecimals << QStringLiteral("Skipping invalid enum value for \"RANGE_TEST\" code: \"200\"");
    QTest::newRow("non-numeric code")
        << QByteArray(R"({"Values": {"a": "A", "1": "One"}})") << QStringLiteral("KEY_TEST")
        << int(FactMetaData::valueTypeInt32) << QVariantList{1} << none << false << ownDecimals
        << QStringLiteral("Non-numeric key: \"a\" for \"KEY_TEST\"");
    // This row and the next differ only in the type, so it is the float type together with the
    // gain that brings the six decimals.
    QTest::newRow("float gain shows six decimals")
        << QByteArray(R"({"DisplayName": "Roll P"})") << QStringLiteral("ATC_RAT_RLL_P")
        << int(FactMetaData::valueTypeFloat) << none << none << false << 6 << QString();
    QTest::newRow("int32 gain keeps its own decimals")
        << QByteArray(R"({"DisplayName": "Roll P"})") << QStringLiteral("ATC_RAT_RLL_P")
        << int(FactMetaData::valueTypeInt32) << none << none << false << ownDecimals << QString();
}

void APMParameterMetaDataTest::entries()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QVariantList, enumValues);
    QFETCH(QVariantList, bitmaskValues);
    QFETCH(bool, rebootRequired);
    QFETCH(int, decimalPlaces);
    QFETCH(QString, warning);

    // Wraps the entry in the layout of a real file, for example {"json": {"version": 0}, "GROUP_":
    // {"ORDER_TEST": {...}}}.
    const QByteArray file = "{\"json\": {\"version\": 0}, \"GROUP_\": {\"" + name.toUtf8() + "\": " + entry + "}}";
    const QString path = _dir.filePath(QStringLiteral("apm.json"));
    QFile out(path);
    // The rows share one path, so the old content must go first: the tail of a longer entry left
    // behind a shorter one would spoil the JSON.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    // Closing writes out what QFile still buffers; the reader opens the same path next.
    out.close();

    APMParameterMetaData metaData;
    metaData.loadParameterFactMetaDataFile(path);
    if (!warning.isEmpty()) {
        // Set up after the load and before the request, because the warning comes with the
        // translation. Qt Test fails the row if the message does not appear. The text is escaped
        // since it is plain text and not a pattern, and tied to the start only, so the message may
        // go on after it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(warning)));
    }
    FactMetaData *fact = metaData.getMetaDataForFact(name, FactMetaData::ValueType_t(type));
    QCOMPARE(fact->name(), name);
    QCOMPARE(fact->type(), FactMetaData::ValueType_t(type));

    // Compares the numbers as 64-bit integers, so the integer type held in each QVariant does not
    // count, while a wrong sign does: 255 and -1 stay different.
    const auto toLongs = [](const QVariantList &list) {
        QList<qint64> longs;
        for (const QVariant &value : list) {
            longs.append(value.toLongLong());
        }
        return longs;
    };
    QCOMPARE(toLongs(fact->enumValues()), toLongs(enumValues));
    QCOMPARE(toLongs(fact->bitmaskValues()), toLongs(bitmaskValues));
    QCOMPARE(fact->vehicleRebootRequired(), rebootRequired);
    if (decimalPlaces != -1) {
        QCOMPARE(fact->decimalPlaces(), decimalPlaces);
    } else {
        QVERIFY(fact->decimalPlaces() != 6);
    }
}

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output is
// included after it; without that include its meta-object code would be missing at link time.
OBK_REGISTER_TEST(APMParameterMetaDataTest);
#include "APMParameterMetaDataTest.moc"
