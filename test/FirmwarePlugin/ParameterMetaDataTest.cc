/*
 * Checks how parameter metadata files are parsed, looked up by parameter name, versioned and
 * cached, using the PX4 and APM parsers and the firmware plug-ins. The cases build small JSON
 * texts, write them into one temporary directory and hand the paths to a parser or plug-in. They
 * then compare the descriptions, versions or cached file names that come back. The on-disk cache
 * is state shared by the cases, so init() empties it before each one, after initTestCase() has
 * made sure that it lies under the run's own home directory.
 */
#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"
#include "FirmwarePlugin/APM/APMParameterMetaData.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/PX4/PX4ParameterMetaData.h"
#include "FirmwarePlugin/ParameterMetaData.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// Loading a metadata file once, the default metadata of undescribed names, the
// version helpers, the bitmask rules and the version-keyed metadata cache.
class ParameterMetaDataTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each case and before each data row, so every row of cache_data()
    // starts from an empty cache.
    void init();
    void loadsOneFileOnly();
    void failedLoadLeavesRoomForAnother();
    void defaultMetaDataIsKept();
    void builtInFileParsedOnce();
    void backgroundLoad_data();
    void backgroundLoad();
    void versionFromJsonData_data();
    void versionFromJsonData();
    void versionFromFileName_data();
    void versionFromFileName();
    void bitmaskBits_data();
    void bitmaskBits();
    void cache_data();
    void cache();
    void genericPluginCachesNothing();
    void loaderPrefersNewerCachedFile_data();
    void loaderPrefersNewerCachedFile();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir _dir;
};

namespace {

// Both strings go into the JSON unescaped, so a quote or backslash in them would break the file.
// The two-argument arg() replaces both markers in one pass, so a percent marker inside name is not
// replaced by shortDesc.
QByteArray px4File(const QString &name, const QString &shortDesc)
{
    return QStringLiteral(R"({"version": 1, "parameters": [{"name": "%1", "type": "Int32", "shortDesc": "%2"}]})")
        .arg(name, shortDesc)
        .toUtf8();
}

QByteArray versionedFile(const QString &version)
{
    if (version.isEmpty()) {
        return QByteArrayLiteral(R"({"SERVO_": {}})");
    }
    const QStringList parts = version.split(QLatin1Char('.'));
    return QStringLiteral(R"({"parameter_version_major": %1, "parameter_version_minor": %2})")
        .arg(parts.at(0), parts.at(1))
        .toUtf8();
}

// A plug-in whose built-in metadata is a file of a given version.
class BuiltInFilePlugin : public FirmwarePlugin
{
public:
    QString _internalParameterMetaDataFile(const Vehicle *) const override { return builtInFile; }
    // This number leads the version in the cached file names that loaderPrefersNewerCachedFile()
    // writes, as in ParameterFactMetaData_12.4.6.json; change both together.
    int _parameterMetaDataFirmwareType() const override { return 12; }
    ParameterMetaData *_createParameterMetaData() override { return new PX4ParameterMetaData(); }

    QString builtInFile;
};

QByteArray describedFile(const QString &version, const QString &shortDesc)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    return QStringLiteral(R"({"version": 1, "parameter_version_major": %1, "parameter_version_minor": %2,
                             "parameters": [{"name": "P", "type": "Int32", "shortDesc": "%3"}]})")
        .arg(parts.at(0), parts.at(1), shortDesc)
        .toUtf8();
}

QStringList cachedFiles()
{
    // Sorted by name, so the result can be compared with an expected list as a whole. A cache
    // directory that does not exist gives an empty list.
    QStringList names = FirmwarePlugin::_parameterMetaDataCacheDir(false).entryList(QDir::Files, QDir::Name);
    return names;
}

} // namespace

void ParameterMetaDataTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    // The test's own HOME holds the cache: no run sees another's files.
    QVERIFY(FirmwarePlugin::_parameterMetaDataCacheDir(false).path().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    // Together with the check above this places the cache below the home directory, which matters
    // because init() deletes the cache directory with everything in it.
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::CacheLocation).startsWith(QDir::homePath()));
}

void ParameterMetaDataTest::init()
{
    QDir cacheDir = FirmwarePlugin::_parameterMetaDataCacheDir(false);
    QVERIFY(!cacheDir.exists() || cacheDir.removeRecursively());
}

QString ParameterMetaDataTest::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = _dir.filePath(name);
    QFile file(path);
    // Truncating matters because cases reuse names such as old.json and downloaded.json: a shorter
    // text must not keep the tail of a longer one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        return QString();
    }
    return path;
}

void ParameterMetaDataTest::loadsOneFileOnly()
{
    const QString first = writeFile(QStringLiteral("first.json"), px4File(QStringLiteral("A"), QStringLiteral("from A")));
    const QString second = writeFile(QStringLiteral("second.json"), px4File(QStringLiteral("B"), QStringLiteral("from B")));

    PX4ParameterMetaData metaData;
    metaData.loadParameterFactMetaDataFile(first);
    QVERIFY(metaData.loaded());
    metaData.loadParameterFactMetaDataFile(second);

    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("A"), FactMetaData::valueTypeInt32)->shortDescription(),
             QStringLiteral("from A"));
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("B"), FactMetaData::valueTypeInt32)->shortDescription(),
             QString());
}

// A missing file, malformed JSON and a root that is not an object must each leave loaded() false,
// otherwise the one-file rule of loadsOneFileOnly() would shut out the good file that follows.
void ParameterMetaDataTest::failedLoadLeavesRoomForAnother()
{
    const QString good = writeFile(QStringLiteral("good.json"), px4File(QStringLiteral("A"), QStringLiteral("loaded")));
    const QString notJson = writeFile(QStringLiteral("broken.json"), "{ not json");
    const QString arrayRoot = writeFile(QStringLiteral("array.json"), "[1, 2]");

    PX4ParameterMetaData metaData;
    // Each expected warning is registered just before the call that causes it and covers one
    // message. Qt Test fails the case when an announced message never comes, so the warnings are
    // checked as well as silenced.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to open parameter meta data file:")));
    metaData.loadParameterFactMetaDataFile(_dir.filePath(QStringLiteral("missing.json")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to open parameter meta data file:")));
    metaData.loadParameterFactMetaDataFile(notJson);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^JSON root is not an object:")));
    metaData.loadParameterFactMetaDataFile(arrayRoot);
    QVERIFY(!metaData.loaded());

    metaData.loadParameterFactMetaDataFile(good);
    QVERIFY(metaData.loaded());
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("A"), FactMetaData::valueTypeInt32)->shortDescription(),
             QStringLiteral("loaded"));
}

void ParameterMetaDataTest::defaultMetaDataIsKept()
{
    PX4ParameterMetaData metaData;
    FactMetaData *first = metaData.getMetaDataForFact(QStringLiteral("UNKNOWN"), FactMetaData::valueTypeUint16);
    QVERIFY(first);
    QCOMPARE(first->type(), FactMetaData::valueTypeUint16);
    // The parser is the parent, so the default metadata is deleted with it and the pointer must
    // not outlive metaData.
    QCOMPARE(first->parent(), static_cast<QObject *>(&metaData));
    // The name alone decides: asking again with another type returns the same object, still typed
    // Uint16 from the first lookup, so a pointer handed out earlier stays good.
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("UNKNOWN"), FactMetaData::valueTypeFloat), first);
}

void ParameterMetaDataTest::builtInFileParsedOnce()
{
    // Every offline-editing vehicle reads the built-in file: the later ones take the last read.
    const QString builtIn = QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.Copter.4.0.json");
    const QString taken = QStringLiteral("Parameter meta data taken from the last read of");
    // Reuse leaves no trace in the results, so the case recognises it by this debug line; the
    // category's debug output has to be enabled before the loads.
    QLoggingCategory::setFilterRules(QStringLiteral("FirmwarePlugin.ParameterMetaData.debug=true"));
    // Filter rules are global. The guard resets them even when a failed check returns early.
    const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    LogLineRecorder log(QStringLiteral("FirmwarePlugin.ParameterMetaData"));
    APMParameterMetaData first;
    first.loadParameterFactMetaDataFile(builtIn);
    APMParameterMetaData second;
    second.loadParameterFactMetaDataFile(builtIn);
    QVERIFY(log.contains(taken));
    const QString description =
        second.getMetaDataForFact(QStringLiteral("RTL_ALT"), FactMetaData::valueTypeInt32)->shortDescription();
    QCOMPARE(description, QStringLiteral("RTL Altitude"));
    QCOMPARE(first.getMetaDataForFact(QStringLiteral("RTL_ALT"), FactMetaData::valueTypeInt32)->shortDescription(),
             description);

    // Another parser reads the file itself, and a file on disk (downloaded metadata) is read each
    // time: a change between two reads is seen.
    const int takenBefore = log.count(taken);
    PX4ParameterMetaData otherParser;
    otherParser.loadParameterFactMetaDataFile(builtIn);
    const QString path = writeFile(QStringLiteral("downloaded.json"), px4File(QStringLiteral("P"), QStringLiteral("old")));
    PX4ParameterMetaData before;
    before.loadParameterFactMetaDataFile(path);
    QVERIFY(!writeFile(QStringLiteral("downloaded.json"), px4File(QStringLiteral("P"), QStringLiteral("new"))).isEmpty());
    PX4ParameterMetaData after;
    after.loadParameterFactMetaDataFile(path);
    // Counting against takenBefore covers all three loads at once: neither the PX4 read of the
    // built-in file nor the two disk reads may add a line.
    QCOMPARE(log.count(taken), takenBefore);
    QCOMPARE(after.getMetaDataForFact(QStringLiteral("P"), FactMetaData::valueTypeInt32)->shortDescription(),
             QStringLiteral("new"));
}

void ParameterMetaDataTest::backgroundLoad_data()
{
    QTest::addColumn<bool>("lookUpAtOnce");
    QTest::addColumn<bool>("contextGone");

    QTest::newRow("looked up once the worker is done") << false << false;
    // The lookup waits for the worker's read and gets the file's description.
    QTest::newRow("looked up while the worker reads") << true << false;
    // With its context destroyed a callback must not run, while a waiter with a living context is
    // still told.
    QTest::newRow("waiter gone before the end") << false << true;
}

void ParameterMetaDataTest::backgroundLoad()
{
    QFETCH(bool, lookUpAtOnce);
    QFETCH(bool, contextGone);

    const QString good = writeFile(QStringLiteral("background.json"), px4File(QStringLiteral("B"), QStringLiteral("read")));
    PX4ParameterMetaData metaData;
    auto context = std::make_unique<QObject>();
    int readyCalls = 0;
    metaData.loadParameterFactMetaDataFileInBackground(good, context.get(), [&readyCalls] { ++readyCalls; });
    if (lookUpAtOnce) {
        // No event loop runs between the start of the load and this lookup, so the lookup itself
        // has to wait for the read instead of relying on the ready callback.
        QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("B"), FactMetaData::valueTypeInt32)->shortDescription(),
                 QStringLiteral("read"));
    }
    if (contextGone) {
        context.reset();
    }
    // A second waiter hears of the same load, not of a second one.
    int laterCalls = 0;
    metaData.loadParameterFactMetaDataFileInBackground(QString(), this, [&laterCalls] { ++laterCalls; });
    // Waiting for the later waiter first gives the zero expected for a destroyed context its
    // meaning: by then the end of the load has been announced.
    QTRY_COMPARE_WITH_TIMEOUT(laterCalls, 1, 10000);
    // Without a lookup the later waiter is told with the first, at the worker's end.
    QTRY_COMPARE_WITH_TIMEOUT(readyCalls, contextGone ? 0 : 1, 10000);
    QVERIFY(metaData.loaded());
    QCOMPARE(metaData.getMetaDataForFact(QStringLiteral("B"), FactMetaData::valueTypeInt32)->shortDescription(),
             QStringLiteral("read"));

    // Once loaded, a waiter is told before the call returns.
    bool toldAtOnce = false;
    metaData.loadParameterFactMetaDataFileInBackground(good, this, [&toldAtOnce] { toldAtOnce = true; });
    // Checked with no event loop in between, so a callback merely queued for later would fail
    // here.
    QVERIFY(toldAtOnce);
}

void ParameterMetaDataTest::versionFromJsonData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("ok");

    QTest::newRow("both keys") << QByteArray(R"({"parameter_version_major": 4, "parameter_version_minor": 6})")
                               << QStringLiteral("4.6") << true;
    // A missing minor counts as 0; a missing or negative major gives a null version, yet the data
    // still counts as parsed.
    QTest::newRow("major only") << QByteArray(R"({"parameter_version_major": 4})") << QStringLiteral("4.0") << true;
    QTest::newRow("negative major") << QByteArray(R"({"parameter_version_major": -2})") << QString() << true;
    QTest::newRow("empty object") << QByteArray("{}") << QString() << true;
    QTest::newRow("not json") << QByteArray("version 4.6") << QString() << false;
}

void ParameterMetaDataTest::versionFromJsonData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, version);
    QFETCH(bool, ok);

    // Starts as the opposite of the expected value, so the check passes only when
    // versionFromJsonData() really writes the flag.
    bool parsed = !ok;
    QCOMPARE(ParameterMetaData::versionFromJsonData(data, &parsed), QVersionNumber::fromString(version));
    QCOMPARE(parsed, ok);
}

void ParameterMetaDataTest::versionFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("version");

    QTest::newRow("built-in name") << QStringLiteral("APMParameterFactMetaData.Copter.4.6.json") << QStringLiteral("4.6");
    // The last two numbers before .json are the version: 3.4.12 gives 4.12, and the 3 in front is
    // not part of it.
    QTest::newRow("cache name") << QStringLiteral("ParameterFactMetaData_3.4.12.json") << QStringLiteral("4.12");
    QTest::newRow("no version") << QStringLiteral("PX4ParameterFactMetaData.json") << QString();
    QTest::newRow("one number") << QStringLiteral("Meta.4.json") << QString();
    QTest::newRow("compressed") << QStringLiteral("Meta.4.6.json.xz") << QString();
}

void ParameterMetaDataTest::versionFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, version);

    QCOMPARE(ParameterMetaData::versionFromFileName(fileName), QVersionNumber::fromString(version));
}

void ParameterMetaDataTest::bitmaskBits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("bits");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("warning");

    // Bit 7 is 1 << 7 = 128, which as a signed 8-bit number is -128, so the sign bit counts as
    // valid.
    QTest::newRow("int8 sign bit") << int(FactMetaData::valueTypeInt8) << QStringList{"0", "7"}
                                   << QVariantList{1, -128} << QString();
    // A bad index is skipped alone: bit 64 yields nothing, while bit 1 still yields 1 << 1 = 2.
    QTest::newRow("bit 64 is out of range") << int(FactMetaData::valueTypeInt8) << QStringList{"1", "64"}
                                            << QVariantList{2}
                                            << QStringLiteral("Skipping out-of-range bitmask index for");
    QTest::newRow("not a number") << int(FactMetaData::valueTypeUint16) << QStringList{"x", "15"}
                                  << QVariantList{32768} << QStringLiteral("Skipping invalid bitmask index for");
    QTest::newRow("int32 sign bit") << int(FactMetaData::valueTypeInt32) << QStringList{"31"}
                                    << QVariantList{-2147483647 - 1} << QString();
    // 1 << 8 is 256, beyond the uint8 maximum of 255. The index itself is valid, so the warning
    // speaks of the value.
    QTest::newRow("too wide for uint8") << int(FactMetaData::valueTypeUint8) << QStringList{"8"} << QVariantList()
                                        << QStringLiteral("Skipping invalid bitmask value for");
    QTest::newRow("int64 sign bit") << int(FactMetaData::valueTypeInt64) << QStringList{"63"}
                                    << QVariantList{std::numeric_limits<qint64>::min()} << QString();
}

void ParameterMetaDataTest::bitmaskBits()
{
    QFETCH(int, type);
    QFETCH(QStringList, bits);
    QFETCH(QVariantList, values);
    QFETCH(QString, warning);

    FactMetaData metaData(FactMetaData::ValueType_t(type), QStringLiteral("BITS"));
    QList<ParameterMetaData::ValueDescPair> pairs;
    for (const QString &bit : bits) {
        pairs.append({bit, QStringLiteral("bit ") + bit});
    }
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^") + warning + QStringLiteral(" \"BITS\"")));
    }
    ParameterMetaData::setBitmaskFromPairs(&metaData, pairs);

    QCOMPARE(metaData.bitmaskValues().size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(metaData.bitmaskValues().at(i).toLongLong(), values.at(i).toLongLong());
    }
}

void ParameterMetaDataTest::cache_data()
{
    QTest::addColumn<QStringList>("cached");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("expected");
    // The cached file that holds the file just offered; empty when it was not kept.
    QTest::addColumn<QString>("fresh");

    // Expected names read as 3, then major, then minor: 3.4.7 is version 4.7 for
    // APMFirmwarePlugin.
    QTest::newRow("older than the cached one changes nothing")
        << QStringList{"4.7"} << QStringLiteral("4.6") << QStringList{"ParameterFactMetaData_3.4.7.json"} << QString();
    QTest::newRow("newer replaces every older one")
        << QStringList{"4.5", "4.6"} << QStringLiteral("4.7") << QStringList{"ParameterFactMetaData_3.4.7.json"}
        << QStringLiteral("ParameterFactMetaData_3.4.7.json");
    QTest::newRow("the same version replaces the cached one")
        << QStringList{"4.6"} << QStringLiteral("4.6") << QStringList{"ParameterFactMetaData_3.4.6.json"}
        << QStringLiteral("ParameterFactMetaData_3.4.6.json");
    // Only files with the same major compete, so 4.5 and 5.0 stay side by side; expected is in
    // name order, as cachedFiles() returns it.
    QTest::newRow("another major version is left alone")
        << QStringList{"4.5"} << QStringLiteral("5.0")
        << QStringList{"ParameterFactMetaData_3.4.5.json", "ParameterFactMetaData_3.5.0.json"}
        << QStringLiteral("ParameterFactMetaData_3.5.0.json");
    QTest::newRow("without a version it is 1.0")
        << QStringList() << QString() << QStringList{"ParameterFactMetaData_3.1.0.json"}
        << QStringLiteral("ParameterFactMetaData_3.1.0.json");
}

void ParameterMetaDataTest::cache()
{
    QFETCH(QStringList, cached);
    QFETCH(QString, version);
    QFETCH(QStringList, expected);
    QFETCH(QString, fresh);

    APMFirmwarePlugin plugin;
    for (const QString &old : cached) {
        // Each round overwrites old.json, so the cache must hold a copy of its own rather than
        // refer to the offered file.
        plugin.cacheParameterMetaDataFile(writeFile(QStringLiteral("old.json"), versionedFile(old)));
    }
    // Told apart from a cached file of the same version by a key of its own.
    QByteArray content = versionedFile(version);
    // Goes right after the opening brace. Its trailing comma is valid JSON because versionedFile()
    // always puts at least one key in the object.
    content.insert(1, R"("fresh": true, )");
    plugin.cacheParameterMetaDataFile(writeFile(QStringLiteral("new.json"), content));

    QCOMPARE(cachedFiles(), expected);
    for (const QString &name : expected) {
        QFile file(FirmwarePlugin::_parameterMetaDataCacheDir(false).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Each cached file holds the metadata its name announces, unchanged.
        const QVersionNumber inFile = ParameterMetaData::versionFromJsonData(bytes);
        // A file without version keys is cached as 1.0, so a null version inside has to pair with
        // that name.
        QCOMPARE(ParameterMetaData::versionFromFileName(name), inFile.isNull() ? QVersionNumber(1, 0) : inFile);
        // Two booleans are compared: the file named by fresh must equal the offered bytes and each
        // other one must differ. With an empty fresh no cached file may match, which shows that an
        // older offer left the cache alone.
        QCOMPARE(bytes == content, name == fresh);
    }
}

void ParameterMetaDataTest::genericPluginCachesNothing()
{
    FirmwarePlugin plugin;
    plugin.cacheParameterMetaDataFile(writeFile(QStringLiteral("generic.json"), versionedFile(QStringLiteral("4.6"))));
    QVERIFY(cachedFiles().isEmpty());

    APMFirmwarePlugin apm;
    apm.cacheParameterMetaDataFile(writeFile(QStringLiteral("notjson.json"), "not json"));
    QVERIFY(cachedFiles().isEmpty());
}

void ParameterMetaDataTest::loaderPrefersNewerCachedFile_data()
{
    QTest::addColumn<QStringList>("cached");
    QTest::addColumn<QString>("loaded");

    // The loaded column is the expected short description: either that of the built-in file, which
    // is version 4.5, or the version of a cached file.
    QTest::newRow("nothing cached") << QStringList() << QStringLiteral("built-in");
    // Out of order, so the loader has to compare versions rather than take the first or last file;
    // the cached 4.5 only equals the built-in one and loses to 4.6.
    QTest::newRow("newer of the same major") << QStringList{"4.4", "4.6", "4.5"} << QStringLiteral("4.6");
    QTest::newRow("older only") << QStringList{"4.4"} << QStringLiteral("built-in");
    QTest::newRow("newer major is not used") << QStringList{"5.1"} << QStringLiteral("built-in");
}

void ParameterMetaDataTest::loaderPrefersNewerCachedFile()
{
    QFETCH(QStringList, cached);
    QFETCH(QString, loaded);

    // Written straight into the cache: caching itself would keep only the newest.
    QDir cacheDir = FirmwarePlugin::_parameterMetaDataCacheDir(true);
    for (const QString &version : cached) {
        QFile file(cacheDir.filePath(QStringLiteral("ParameterFactMetaData_12.%1.json").arg(version)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The version doubles as the description, so the lookup below names the file that won. The
        // QFile closes at the end of each round, before the loader runs.
        file.write(describedFile(version, version));
    }

    BuiltInFilePlugin plugin;
    plugin.builtInFile =
        writeFile(QStringLiteral("Meta.4.5.json"), describedFile(QStringLiteral("4.5"), QStringLiteral("built-in")));
    std::unique_ptr<ParameterMetaData> metaData(plugin.loadParameterMetaData(nullptr));
    QVERIFY(metaData);
    QCOMPARE(metaData->getMetaDataForFact(QStringLiteral("P"), FactMetaData::valueTypeInt32)->shortDescription(),
             loaded);

    FirmwarePlugin generic;
    // The base plug-in returns null, so callers have to check the result before they use it.
    QVERIFY(!generic.loadParameterMetaData(nullptr));
}

OBK_REGISTER_TEST(ParameterMetaDataTest);
#include "ParameterMetaDataTest.moc"
