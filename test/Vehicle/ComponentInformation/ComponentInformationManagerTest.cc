#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "MAVLink/LibEvents/EventArguments.h"
#include "Vehicle/PeerVehicleFixture.h"

#include "Vehicle/ComponentInformation/CompInfoParam.h"
#include "Vehicle/ComponentInformation/ComponentInformationCache.h"
#include "Vehicle/ComponentInformation/ComponentInformationManager.h"
#include "Vehicle/ComponentInformation/ComponentInformationTranslation.h"
#include "Vehicle/ComponentInformation/RequestMetaDataTypeStateMachine.h"
#include "Vehicle/Events/MAVLinkEventManager.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

constexpr quint32 kGeneralCrc = 0x0eadbeef;
constexpr quint32 kParamCrc = 0x1a2b3c4d;
constexpr int kTerminateSession = 1;
constexpr int kOpenFileRO = 4;
constexpr int kBurstReadFile = 15;
constexpr int kWaitMs = 60000;
// test.json: "Arguments: {1} {2} {3} {4} {5:.2}", event of component 1.
constexpr uint32_t kTestArgumentsEvent = 2307445;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

QJsonObject parameterFile()
{
    return {{"version", 1},
            {"parameters", QJsonArray{QJsonObject{{"name", "FOO"}, {"type", "Float"}, {"shortDesc", "Foo speed"},
                                                  {"category", "Standard"}}}},
            {"translation",
             QJsonObject{{"items", QJsonObject{{"parameters", QJsonObject{{"list", QJsonObject{
                             {"key", "name"}, {"translate", QJsonArray{"shortDesc"}},
                             {"translate-global", QJsonArray{"category"}}}}}}}}}}};
}

} // namespace

class ComponentInformationManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ftpMetadataIsCachedAndReused();
    void silentVehicleStillCompletes();
    void httpFallbackAndTranslation_data();
    void httpFallbackAndTranslation();
    void foreignSchemeCountsAsAbsent();
    void slowFtpDownloads();
    void timedOutDownloadIsCancelled();
    void lateFtpResultAfterTimeOut();
    void eventsFileReachesTheEventHandler_data();
    void eventsFileReachesTheEventHandler();

private:
    // A vehicle on the scripted peer that serves _root over FTP and answers COMPONENT_METADATA
    // with `metadataUri` (none: no answer to either message request).
    bool startVehicle(const QString &metadataUri, quint32 crc);
    ComponentInformationManager *manager() const { return _fixture->vehicle()->compInfoManager(); }
    // Starts the run; `done` turns true in the completion callback.
    void request();
    static void completed(void *userData) { ++*static_cast<int *>(userData); }
    // What the peer got so far: everything sent before the call has reached it.
    QList<int> ftpOpcodes() const;
    QList<int> requestedMessages() const;
    // A general file offering one type, written to the FTP root as `name`.
    void writeGeneral(const QString &name, const QJsonObject &entry);

    QTemporaryDir _root;
    std::unique_ptr<PeerVehicleFixture> _fixture;
    int _done = 0;
};

void ComponentInformationManagerTest::initTestCase()
{
    QVERIFY(_root.isValid());
    QLoggingCategory::setFilterRules(QStringLiteral("ComponentInformation.*.debug=true"));
    ComponentInformationTranslation::setLocaleNameForTesting(QStringLiteral("en_US"));
}

void ComponentInformationManagerTest::init()
{
    _done = 0;
    writeFile(_root.filePath("general.json"),
              json({{"version", 1},
                    {"metadataTypes", QJsonArray{QJsonObject{{"type", 1}, {"uri", "mftp://[;comp=1]/param.json"},
                                                             {"fileCrc", double(kParamCrc)}}}}}));
    writeFile(_root.filePath("param.json"), json(parameterFile()));
}

void ComponentInformationManagerTest::cleanup()
{
    _fixture.reset();
    ComponentInformationTranslation::setLocaleNameForTesting(QStringLiteral("en_US"));
}

bool ComponentInformationManagerTest::startVehicle(const QString &metadataUri, quint32 crc)
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QJsonObject metadata{{"xml", QStringLiteral(OBK_MAVLINK_DEFINITIONS_DIR "/common.xml")}};
    if (metadataUri.isEmpty()) {
        metadata.insert("silent", true);
    } else {
        metadata.insert("metadata", QJsonObject{{"uri", metadataUri}, {"crc", double(crc)}});
    }
    QString error;
    if (!_fixture->start({{"ftp", QJsonObject{{"root", _root.path()}}}, {"componentMetadata", metadata}}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void ComponentInformationManagerTest::request()
{
    manager()->requestAllComponentInformation(&ComponentInformationManagerTest::completed, &_done);
}

void ComponentInformationManagerTest::writeGeneral(const QString &name, const QJsonObject &entry)
{
    writeFile(_root.filePath(name), json({{"version", 1}, {"metadataTypes", QJsonArray{entry}}}));
}

QList<int> ComponentInformationManagerTest::requestedMessages() const
{
    QList<int> requested;
    if (!_fixture->flushToPeer()) {
        return {-1};
    }
    for (const QJsonObject &command : _fixture->commandsAtPeer(512)) {
        requested.append(int(command.value("fields").toObject().value("param1").toDouble()));
    }
    return requested;
}

QList<int> ComponentInformationManagerTest::ftpOpcodes() const
{
    QList<int> opcodes;
    // The peer reports a request before it answers, but its report and its answer travel apart:
    // a marker sent after everything else comes back only behind all earlier reports.
    if (!_fixture->flushToPeer()) {
        return {-1};
    }
    for (const QJsonObject &event : _fixture->peer().events(QStringLiteral("ftp"))) {
        opcodes.append(event.value("opcode").toInt());
    }
    return opcodes;
}

void ComponentInformationManagerTest::ftpMetadataIsCachedAndReused()
{
    const QDir cacheDir(ComponentInformationCache::defaultInstance().directoryPath());
    {
        LogLineRecorder log(QStringLiteral("ComponentInformation."));
        QVERIFY(startVehicle(QStringLiteral("mftp://[;comp=1]/general.json"), kGeneralCrc));
        QSignalSpy progress(manager(), &OBKStateMachine::progressUpdate);
        request();
        QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);

        QVERIFY(log.contains(QStringLiteral("COMPONENT_METADATA available, skipping COMPONENT_INFORMATION")));
        QVERIFY(log.contains(QStringLiteral("COMP_METADATA_TYPE_PARAMETER : downloaded via FTP (primary)")));
        QVERIFY(log.contains(QStringLiteral("Skipping events metadata, not supported")));
        QVERIFY(log.contains(QStringLiteral("Skipping actuators metadata, not supported")));
        QCOMPARE(ftpOpcodes().count(kOpenFileRO), 2);

        QList<float> values;
        for (const QList<QVariant> &signal : progress) {
            values.append(signal.at(0).toFloat());
        }
        // Right after the start the machine is not running yet: 1, then one value per step.
        QCOMPARE(values, (QList<float>{1.0f, 0.0f, 1 / 6.0f, 2 / 6.0f, 3 / 6.0f, 4 / 6.0f, 5 / 6.0f}));

        for (const QString &tag : {QStringLiteral("0eadbeef_00_0"), QStringLiteral("1a2b3c4d_01_0")}) {
            QVERIFY2(cacheDir.exists(tag + ".cache"), qPrintable(tag));
            QFile meta(cacheDir.filePath(tag + ".meta"));
            QVERIFY(meta.open(QIODevice::ReadOnly));
            const QByteArray record = meta.readAll();
            QCOMPARE(record.size(), 16);
            QCOMPARE(record.left(8), QByteArray::fromHex("0EAD9C9A00000000"));
        }
        FactMetaData *foo = manager()->compInfoParam(1)->metaDataForParameter("FOO", FactMetaData::valueTypeFloat);
        QCOMPARE(foo->shortDescription(), QStringLiteral("Foo speed"));
        // Only the cache keeps files: the manager's own folder holds nothing after the run.
        QCOMPARE(QDir(manager()->ftpDirectory()).entryList(QDir::Files), QStringList());
        QCOMPARE(QFileInfo(manager()->workDirectory()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    // The next connection of the same vehicle takes both files from the cache.
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    QVERIFY(startVehicle(QStringLiteral("mftp://[;comp=1]/general.json"), kGeneralCrc));
    _done = 0;
    request();
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);
    QCOMPARE(log.count(QStringLiteral("Using cached file")), 2);
    QVERIFY(log.contains(QStringLiteral("COMP_METADATA_TYPE_PARAMETER : loaded from cache (primary)")));
    QVERIFY(!ftpOpcodes().contains(kOpenFileRO));
    QCOMPARE(manager()->compInfoParam(1)->metaDataForParameter("FOO", FactMetaData::valueTypeFloat)->shortDescription(),
             QStringLiteral("Foo speed"));
}

void ComponentInformationManagerTest::silentVehicleStillCompletes()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    QVERIFY(startVehicle(QString(), 0));
    request();
    // Nothing answers: the message requests give up on the clock, one step at a time.
    for (int step = 0; step < 60 && _done == 0; ++step) {
        _fixture->advance(500);
        QVERIFY(_fixture->flushToPeer());
    }
    QCOMPARE(_done, 1);
    const QList<int> requested = requestedMessages();
    QVERIFY(!requested.isEmpty());
    QVERIFY(requested.contains(397));
    QVERIFY(requested.contains(395));
    for (const char *text : {"Skipping parameter metadata, not supported", "Skipping events metadata, not supported",
                             "Skipping actuators metadata, not supported",
                             "COMP_METADATA_TYPE_GENERAL : failed to load metadata (primary and fallback)"}) {
        QVERIFY2(log.contains(QString::fromLatin1(text)), text);
    }
    QVERIFY(ftpOpcodes().isEmpty());
}

void ComponentInformationManagerTest::httpFallbackAndTranslation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shortDesc");
    QTest::addColumn<QString>("category");
    QTest::newRow("de_DE") << "de_DE" << QStringLiteral("Geschwindigkeit von Foo") << QStringLiteral("Standardmäßig");
    QTest::newRow("en_US") << "en_US" << QStringLiteral("Foo speed") << QStringLiteral("Standard");
}

void ComponentInformationManagerTest::httpFallbackAndTranslation()
{
    QFETCH(QString, locale);
    QFETCH(QString, shortDesc);
    QFETCH(QString, category);
    ComponentInformationTranslation::setLocaleNameForTesting(locale);

    QTemporaryDir web;
    QVERIFY(web.isValid());
    QProcess server;
    server.setWorkingDirectory(web.path());
    server.start(QStringLiteral("python3"), {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1"});
    const QByteArray serving = OBKTest::waitForPeerLine(server, "Serving HTTP");
    QVERIFY2(!serving.isEmpty(), "http.server did not start");
    const QString port = QString::fromLatin1(serving).section(QStringLiteral(" port "), 1).section(' ', 0, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    // Fresh CRCs per row: the fallback is downloaded, not found in the file cache.
    const quint32 row = locale == QLatin1String("de_DE") ? 1 : 2;
    writeFile(web.filePath("general.json"),
              json({{"version", 1},
                    {"metadataTypes",
                     QJsonArray{QJsonObject{{"type", 1}, {"uri", base + "missing.json"}, {"fileCrc", double(0x100 + row)},
                                            {"uriFallback", base + "param.json.gz"},
                                            {"fileCrcFallback", double(0x200 + row)},
                                            {"translationUri", base + "summary.json.gz"}}}}}));
    writeFile(web.filePath("param.json"), json(parameterFile()));
    QCOMPARE(QProcess::execute(QStringLiteral("gzip"), {"-kf", web.filePath("param.json")}), 0);
    // A compressed summary is unpacked into a file of its own.
    writeFile(web.filePath("summary.json"), json({{"de_DE", QJsonObject{{"url", base + "de.ts"}}}}));
    QCOMPARE(QProcess::execute(QStringLiteral("gzip"), {"-kf", web.filePath("summary.json")}), 0);
    writeFile(web.filePath("de.ts"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\" language=\"de_DE\">"
              "<context><name>/parameters/FOO/shortDesc</name><message><source>Foo speed</source>"
              "<translation>Geschwindigkeit von Foo</translation></message></context>"
              "<context><name>$globals/category/Standard</name><message><source>Standard</source>"
              "<translation>Standardmäßig</translation></message></context></TS>");

    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    QVERIFY(startVehicle(base + "general.json", 0x300 + row));
    request();
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);

    QVERIFY2(log.contains(QStringLiteral("COMP_METADATA_TYPE_PARAMETER : downloaded via HTTP (fallback)")),
             qPrintable(log.lines().join('\n')));
    FactMetaData *foo = manager()->compInfoParam(1)->metaDataForParameter("FOO", FactMetaData::valueTypeFloat);
    QCOMPARE(foo->shortDescription(), shortDesc);
    QCOMPARE(foo->category(), category);
    server.terminate();
    QVERIFY(server.waitForFinished(OBKTest::peerStartMs));
    const QByteArray requests = server.readAllStandardError();
    QVERIFY(requests.contains("GET /missing.json"));
    QCOMPARE(requests.contains("GET /de.ts"), locale == QLatin1String("de_DE"));
    // The translated copy went once it was handed over.
    QVERIFY(!QFile::exists(QDir(manager()->workDirectory()).filePath("obk_translated_metadata.json")));
}

// Only the vehicle's files (mftp) and the web (http, https) are fetched: a vehicle must not make
// the program read files of the computer it runs on.
void ComponentInformationManagerTest::foreignSchemeCountsAsAbsent()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    QVERIFY(startVehicle(QStringLiteral("file:///etc/hostname"), 5));
    request();
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);
    QVERIFY(log.contains(QStringLiteral("Ignoring metadata address of unknown scheme")));
    // No address was taken: the older message is asked for next, and nothing is fetched.
    QCOMPARE(requestedMessages(), (QList<int>{397, 395}));
    QVERIFY(log.contains(QStringLiteral("COMP_METADATA_TYPE_GENERAL : failed to load metadata (primary and fallback)")));
    QVERIFY(ftpOpcodes().isEmpty());
}

void ComponentInformationManagerTest::slowFtpDownloads()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    writeFile(_root.filePath("slow.json"), QByteArray(4000, ' '));
    QVERIFY(startVehicle(QStringLiteral("mftp://[;comp=1]/slow.json"), 0x51005100));
    _fixture->vehicle()->ftpManager()->setAckTimeoutMsecs(120000);
    _fixture->peer().command({{"do", "ftp"}, {"silentOpcodes", QJsonArray{kBurstReadFile}}});
    // The flush goes through the peer's commands behind the change: it is in force once the flush is back.
    QVERIFY(_fixture->flushFromPeer());
    request();
    QVERIFY(!_fixture->peer().waitForEvent("ftp", {{"opcode", kBurstReadFile}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());

    _fixture->clock().advance(12000);
    RequestMetaDataTypeStateMachine *machine = manager()->typeRequest();
    // 30 % after 12 s makes 40 s in all: still worth waiting for.
    QMetaObject::invokeMethod(machine, "_ftpDownloadProgress", Q_ARG(float, 0.3f));
    QVERIFY(_fixture->vehicle()->ftpManager()->busy());
    QCOMPARE(_done, 0);
    // 20 % makes 60 s: given up.
    QMetaObject::invokeMethod(machine, "_ftpDownloadProgress", Q_ARG(float, 0.2f));
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);
    QVERIFY(log.contains(QStringLiteral("Slow download, aborting. Total time (s): 60")));
    QVERIFY(log.contains(QStringLiteral(": FTP download failed:")));
    QVERIFY(!_fixture->vehicle()->ftpManager()->busy());
    QVERIFY(!QFile::exists(QDir(ComponentInformationCache::defaultInstance().directoryPath()).filePath("51005100_00_0.cache")));
}

void ComponentInformationManagerTest::timedOutDownloadIsCancelled()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    writeFile(_root.filePath("stuck.json"), QByteArray(4000, ' '));
    QVERIFY(startVehicle(QStringLiteral("mftp://[;comp=1]/stuck.json"), 0x57005700));
    _fixture->vehicle()->ftpManager()->setAckTimeoutMsecs(120000);
    _fixture->peer().command({{"do", "ftp"}, {"silentOpcodes", QJsonArray{kBurstReadFile}}});
    // The flush goes through the peer's commands behind the change: it is in force once the flush is back.
    QVERIFY(_fixture->flushFromPeer());
    request();
    QVERIFY(!_fixture->peer().waitForEvent("ftp", {{"opcode", kBurstReadFile}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());

    // The download state gives up after 30 s: its download goes with it, and the run ends.
    _fixture->clock().advance(30000);
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!_fixture->vehicle()->ftpManager()->busy(), kWaitMs);
    QVERIFY(log.contains(QStringLiteral("COMP_METADATA_TYPE_GENERAL : failed to load metadata (primary and fallback)")));
    QVERIFY(!QFile::exists(QDir(ComponentInformationCache::defaultInstance().directoryPath()).filePath("57005700_00_0.cache")));
}

void ComponentInformationManagerTest::lateFtpResultAfterTimeOut()
{
    // The general file comes from the cache, so that FTP serves only the parameter files: the
    // primary one never arrives, the fallback one does.
    constexpr quint32 kLateGeneralCrc = 0x1a7e0000;
    constexpr quint32 kStuckCrc = 0x1a7e0001;
    constexpr quint32 kFallbackCrc = 0x1a7e0002;
    const QString staged = _root.filePath("general-late.json");
    writeGeneral("general-late.json", {{"type", 1},
                                        {"uri", "mftp://[;comp=1]/stuck.json"},
                                        {"fileCrc", double(kStuckCrc)},
                                        {"uriFallback", "mftp://[;comp=1]/param.json"},
                                        {"fileCrcFallback", double(kFallbackCrc)}});
    ComponentInformationCache &cache = ComponentInformationCache::defaultInstance();
    QVERIFY(!cache.insert(RequestMetaDataTypeStateMachine::fileTag(kLateGeneralCrc, 0), staged).isEmpty());
    writeFile(_root.filePath("stuck.json"), json(parameterFile()));

    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    QVERIFY(startVehicle(QStringLiteral("mftp://[;comp=1]/general-late.json"), kLateGeneralCrc));
    _fixture->vehicle()->ftpManager()->setAckTimeoutMsecs(120000);
    _fixture->peer().command({{"do", "ftp"}, {"silentOpcodes", QJsonArray{kBurstReadFile}}});
    // The flush goes through the peer's commands behind the change: it is in force once the flush is back.
    QVERIFY(_fixture->flushFromPeer());
    request();
    const QJsonObject stuck = _fixture->peer().waitForEvent("ftp", {{"opcode", kBurstReadFile}});
    QVERIFY(!stuck.isEmpty());
    // From here on the peer reads again; the flush also makes sure it took the change.
    _fixture->peer().command({{"do", "ftp"}, {"silentOpcodes", QJsonArray{}}});
    QVERIFY(_fixture->flushFromPeer());

    // The primary download is given up: its session is closed, and only then, once its late end
    // has come back, does the fallback start.
    _fixture->clock().advance(30000);
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);
    QVERIFY2(log.contains(QStringLiteral("COMP_METADATA_TYPE_PARAMETER : downloaded via FTP (fallback)")),
             qPrintable(log.lines().join('\n')));
    QVERIFY(!log.contains(QStringLiteral("FTPManager::download returned failure")));
    const QJsonObject closed = _fixture->peer().waitForEvent("ftp", {{"opcode", kTerminateSession}});
    QCOMPARE(closed.value("session"), stuck.value("session"));
    QCOMPARE(manager()->compInfoParam(1)->metaDataForParameter("FOO", FactMetaData::valueTypeFloat)->shortDescription(),
             QStringLiteral("Foo speed"));

    // Nothing of the abandoned request was kept, and nothing is left to arrive.
    const QDir cacheDir(cache.directoryPath());
    QVERIFY(cacheDir.exists(RequestMetaDataTypeStateMachine::fileTag(kFallbackCrc, 1) + ".cache"));
    QVERIFY(!cacheDir.exists(RequestMetaDataTypeStateMachine::fileTag(kStuckCrc, 1) + ".cache"));
    QVERIFY(!_fixture->vehicle()->ftpManager()->busy());
    QCOMPARE(QDir(manager()->ftpDirectory()).entryList(QDir::Files), QStringList());
}

void ComponentInformationManagerTest::eventsFileReachesTheEventHandler_data()
{
    QTest::addColumn<QString>("served");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("events file served") << QStringLiteral("events.json") << quint32(0xe0e00001)
                                        << QStringList{QStringLiteral("Arguments: 7 0 0 0 0.00")};
    // A file that cannot be had still reaches the event manager, as no file: the event waits on.
    QTest::newRow("events file missing") << QString() << quint32(0xe0e00002) << QStringList();
}

void ComponentInformationManagerTest::eventsFileReachesTheEventHandler()
{
    QFETCH(QString, served);
    QFETCH(quint32, crc);
    QFETCH(QStringList, texts);
    QFile::remove(_root.filePath("events.json"));
    if (!served.isEmpty()) {
        QVERIFY(QFile::copy(autopilotDataFile("mavlink-libevents/test.json"), _root.filePath(served)));
    }
    writeGeneral("general-events.json",
                 {{"type", 4}, {"uri", "mftp://[;comp=1]/events.json"}, {"fileCrc", double(crc)}});

    LogLineRecorder log(QStringLiteral("MAVLink.LibEvents."));
    // The general file's CRC differs per row: each row downloads its own.
    QVERIFY(startVehicle(QStringLiteral("mftp://[;comp=1]/general-events.json"), crc + 0x100));
    MAVLinkEventManager *events = _fixture->vehicle()->eventManager();
    QSignalSpy shown(events, &MAVLinkEventManager::statusTextMessageFromEvent);
    // An event that comes before its metadata is held back.
    _fixture->peer().command(eventCommand(7, kTestArgumentsEvent, EventArguments().add(int8_t(7))));
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(shown.isEmpty());

    request();
    QTRY_COMPARE_WITH_TIMEOUT(_done, 1, kWaitMs);
    QStringList seen;
    for (const QList<QVariant> &text : shown) {
        seen.append(text.at(2).toString());
    }
    QCOMPARE(seen, texts);
    QCOMPARE(log.contains(QStringLiteral("Failed to load events JSON metadata file")), served.isEmpty());
}

OBK_REGISTER_TEST(ComponentInformationManagerTest);
#include "ComponentInformationManagerTest.moc"
