/*
 * Runs a camera control against a scripted MAVLink camera and checks how it obtains its
 * definition, caches it, and exchanges setting values. A test usually calls serve() to put the
 * definition on a local web server, then startCamera() to bring up the peer, and then moves the
 * peer's clock with step() while counting the messages that reached it. The definition itself
 * travels in real time, while the retry and time-out checks run on the peer's clock. The server,
 * the peer and two temporary folders are members, renewed in init() before each test or data row.
 * cleanup() ends the peer and the server but leaves the folders, which lets one test restart
 * against a filled cache.
 */
#include "CameraPeer.h"

#include "Camera/VehicleCameraControl.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Camera definitions fetched from a real HTTP server (python3 -m http.server) and over the
// scripted vehicle's MAVLink FTP, their cache, and the settings' transfer with the camera.
class CameraDefinitionPeerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void httpDefinitionIsCachedAndReused();
    void silentCameraSettingsAreAskedOneByOne();
    void definitionOverFtp_data();
    void definitionOverFtp();
    void unsafeVendorWritesNothing();
    void untrustedCertificateLoadsNothing();
    void valuesOnTheWire();
    void unansweredWriteIsReadAgain();
    void settingChangeReadsItsUpdatesOnce();
    void refusedWrite_data();
    void refusedWrite();

private:
    // Serves `folder` over http (or https with a self-signed certificate); the base URL.
    QString serve(const QString &folder, bool tls = false);
    // A camera at 100 naming `uri`, discovered; the definition fetched, and its start-up done.
    VehicleCameraControl *startCamera(const QString &uri, const QJsonObject &extra = {},
                                      const QString &vendor = QStringLiteral("Acme"));
    // The name is built from what startCamera() reports: vendor Acme, model Cam1, and version 2
    // padded to three digits. Changing any of these there means changing this path too.
    QString cachePath() const { return _saveDir->filePath(QStringLiteral("Parameters/Acme_Cam1_002.xml")); }

    std::unique_ptr<QTemporaryDir> _saveDir;
    std::unique_ptr<QTemporaryDir> _web;
    // Null until serve() is called, and it stays null in the FTP test.
    std::unique_ptr<QProcess> _server;
    std::unique_ptr<CameraPeer> _peer;
};

namespace {

QByteArray fixture()
{
    // A missing file gives an empty array, which init() turns into a failure because it demands
    // that more than zero bytes are written.
    QFile file(QStringLiteral(OBK_TEST_SOURCE_DIR "/Camera/definitions/acme_cam1.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The type is the number sent with the value on the wire, for example 2 for the INT8 CAM_LEVEL and
// 11 for the text CAM_LABEL.
QJsonObject param(const QString &name, int type, const QJsonValue &value)
{
    return {{"name", name}, {"type", type}, {"value", value}};
}

// What the camera serves for the fixture's settings.
QJsonArray cameraParams()
{
    // CAM_ISO at 200 is the reference for the write tests: they set 400, so reading 200 afterwards
    // means the camera's value came back.
    return {param("CAM_MODE", 5, 0),    param("CAM_EXPMODE", 5, 1), param("CAM_ISO", 5, 200),
            param("CAM_SHUTTERSPD", 9, 0.5), param("CAM_WBMODE", 5, 0),
            // An INT8 0xFF for a setting the definition calls Uint8: the camera's type decides.
            param("CAM_LEVEL", 2, -1), param("CAM_LABEL", 11, "day")};
}

} // namespace

void CameraDefinitionPeerTest::initTestCase()
{
    // Debug messages of a category that is switched off never reach a message handler, and two
    // tests look for lines logged by the camera code.
    QLoggingCategory::setFilterRules(QStringLiteral("Camera.VehicleCameraControl.debug=true"));
}

void CameraDefinitionPeerTest::init()
{
    // Replacing the old object deletes its folder, so each test starts with an empty cache.
    _saveDir = std::make_unique<QTemporaryDir>();
    _web = std::make_unique<QTemporaryDir>();
    QVERIFY(_saveDir->isValid() && _web->isValid());
    SettingsManager::instance()->init();
    // Has to be set before a camera starts, because the definition cache is written below the save
    // path.
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir->path());
    QVERIFY(QDir(_saveDir->path()).mkpath(QStringLiteral("Parameters")));
    QFile file(_web->filePath(QStringLiteral("acme.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(fixture()) > 0);
    _peer = std::make_unique<CameraPeer>();
}

// Also called in the middle of a test to simulate a restart. A second call does no harm, since the
// server pointer is null by then.
void CameraDefinitionPeerTest::cleanup()
{
    _peer.reset();
    if (_server) {
        _server->kill();
        _server->waitForFinished();
        _server.reset();
    }
}

QString CameraDefinitionPeerTest::serve(const QString &folder, bool tls)
{
    _server = std::make_unique<QProcess>();
    _server->setWorkingDirectory(folder);
    _server->setProcessChannelMode(QProcess::MergedChannels);
    if (!tls) {
        // Port 0 lets the system pick a free port, so the real one must be read from the start
        // line. Without -u Python would hold that line back in its buffer when writing to a pipe.
        _server->start(QStringLiteral("python3"), {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1"});
        const QByteArray serving = OBKTest::waitForPeerLine(*_server, "Serving HTTP");
        // From a line containing "port 40123 (..." the first section leaves "40123 (..." and the
        // second cuts at the space, giving "40123".
        const QString port = QString::fromLatin1(serving).section(QStringLiteral(" port "), 1).section(' ', 0, 0);
        return serving.isEmpty() ? QString() : QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    const QString key = _web->filePath(QStringLiteral("key.pem"));
    const QString cert = _web->filePath(QStringLiteral("cert.pem"));
    // The key is left without a passphrase so that Python can load it unattended. execute() blocks
    // until openssl ends, so both files exist before the server starts, and a missing openssl also
    // gives a nonzero result.
    if (QProcess::execute(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                           "-keyout", key, "-out", cert}) != 0) {
        return QString();
    }
    const QString script = QStringLiteral(
        "import http.server, ssl, sys\n"
        "server = http.server.HTTPServer(('127.0.0.1', 0), http.server.SimpleHTTPRequestHandler)\n"
        "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
        "context.load_cert_chain(sys.argv[1], sys.argv[2])\n"
        "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
        "print('port', server.server_address[1], flush=True)\n"
        "server.serve_forever()\n");
    // With -c, sys.argv[0] is "-c" itself, so the certificate is argv[1] and the key argv[2], the
    // order load_cert_chain() expects.
    _server->start(QStringLiteral("python3"), {"-u", "-c", script, cert, key});
    const QByteArray line = OBKTest::waitForPeerLine(*_server, "port");
    // mid(5) drops "port " from the script's line, so "port 40123" becomes "40123".
    return line.isEmpty() ? QString() : QStringLiteral("https://127.0.0.1:%1").arg(QString::fromLatin1(line.mid(5)));
}

VehicleCameraControl *CameraDefinitionPeerTest::startCamera(const QString &uri, const QJsonObject &extra,
                                                            const QString &vendor)
{
    QJsonObject config{{"information", QJsonObject{{"vendor_name", vendor},
                                                   {"model_name", "Cam1"},
                                                   {"flags", 2},
                                                   {"cam_definition_version", 2},
                                                   {"cam_definition_uri", uri}}},
                       {"settings", QJsonObject{{"mode_id", 0}}},
                       {"params", cameraParams()}};
    // insert() replaces the whole value of an existing key. An extra "params" would therefore
    // stand in for the full list and not be merged with it.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        config.insert(it.key(), it.value());
    }
    QString error;
    if (!_peer->start(config, &error) || !_peer->discover()) {
        qWarning() << "camera did not start" << error;
        return nullptr;
    }
    VehicleCameraControl *camera = _peer->camera();
    // The definition travels in real time (HTTP, or FTP replies on the fixture's clock).
    if (!QTest::qWaitFor([&] { return camera->version() != 0 || camera->paramComplete() || !_peer->settle(); },
                         20000)) {
        // Reached when 20 s pass without a definition version or a complete parameter set; the
        // latter covers a camera that stays basic. A failing settle() ends the wait as well but
        // still returns the camera, so callers check for themselves what was loaded.
        return nullptr;
    }
    return camera;
}

void CameraDefinitionPeerTest::httpDefinitionIsCachedAndReused()
{
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"));
    QVERIFY(camera);
    QVERIFY(!camera->isBasic());
    QCOMPARE(camera->version(), 2);

    QFile cache(cachePath());
    QVERIFY(cache.open(QIODevice::ReadOnly));
    // The copy cached from HTTP ends with one more newline than the served file. The FTP test
    // expects the bytes unchanged.
    QCOMPARE(cache.readAll(), fixture() + "\n");
    const QList<QJsonObject> lists = _peer->fixture().fieldsAtPeer(QStringLiteral("PARAM_EXT_REQUEST_LIST"));
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().value("target_component").toInt(), 100);
    // startCamera() may return as soon as the definition is known, so the values need this time to
    // arrive.
    QVERIFY(_peer->step(200));
    QVERIFY(camera->paramComplete());
    QCOMPARE(camera->getFact(QStringLiteral("CAM_ISO"))->rawValue().toUInt(), 200u);

    // Again, with the server gone: the cache serves the same definition.
    cleanup();
    _peer = std::make_unique<CameraPeer>();
    // Must exist before startCamera(), because the line it looks for is logged during start-up.
    LogLineRecorder log(QStringLiteral("Camera."));
    // The address differs from the first one, so the cached file has to be found by vendor, model
    // and version and not by where it came from.
    camera = startCamera(QStringLiteral("http://127.0.0.1:9/acme.xml"));
    QVERIFY(camera);
    QVERIFY(!camera->isBasic());
    QVERIFY(log.contains(QStringLiteral("Using cached camera definition file:")));
}

void CameraDefinitionPeerTest::silentCameraSettingsAreAskedOneByOne()
{
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    // The peer leaves both the list request and the single reads unanswered, so progress comes
    // from the camera control's own timer.
    VehicleCameraControl *camera =
        startCamera(base + QStringLiteral("/acme.xml"), {{"paramList", false}, {"paramReads", false}});
    QVERIFY(camera);
    QVERIFY(!camera->isBasic());
    // Counts the reads of a single setting, since the other settings are requested with the same
    // message.
    const auto reads = [this] {
        int count = 0;
        for (const QJsonObject &read : _peer->fixture().fieldsAtPeer(QStringLiteral("PARAM_EXT_REQUEST_READ"))) {
            count += read.value("param_id").toString() == QLatin1String("CAM_ISO") ? 1 : 0;
        }
        return count;
    };
    // Asked at 3.5, 7 and 10.5 s after the list request, given up at 14 s.
    const struct {
        qint64 at;
        int reads;
        bool complete;
    } marks[] = {{3400, 0, false}, {3500, 1, false}, {6900, 1, false},   {7000, 2, false},
                 {10400, 2, false}, {10500, 3, false}, {13900, 3, false}, {14000, 3, true}};
    qint64 now = 0;
    for (const auto &mark : marks) {
        // The marks are absolute and step() takes a difference: after 3500 the mark 6900 advances
        // 3400 ms. Each pair looks 100 ms before a deadline and then at it, which catches a timer
        // that fires early as well as one that fires late. At 14 s the camera counts as complete
        // although no value ever came.
        QVERIFY(_peer->step(mark.at - now));
        now = mark.at;
        QCOMPARE(reads(), mark.reads);
        QCOMPARE(camera->paramComplete(), mark.complete);
    }
}

void CameraDefinitionPeerTest::definitionOverFtp_data()
{
    // "served" is the name the file gets in the FTP root, while the camera asks for acme.xml.XZ in
    // both rows.
    QTest::addColumn<QString>("served");
    QTest::addColumn<bool>("loads");
    QTest::newRow("compressed") << "acme.xml.XZ" << true;
    // A refused download ends as an HTTP failure does: a basic camera, started.
    QTest::newRow("not on the vehicle") << "other.xml.XZ" << false;
}

void CameraDefinitionPeerTest::definitionOverFtp()
{
    QFETCH(QString, served);
    QFETCH(bool, loads);
    QTemporaryDir root;
    // xz replaces its input with the compressed file, so it works on a copy in a folder of its
    // own.
    QVERIFY(QFile::copy(_web->filePath(QStringLiteral("acme.xml")), root.filePath(QStringLiteral("acme.xml"))));
    QCOMPARE(QProcess::execute(QStringLiteral("xz"), {root.filePath(QStringLiteral("acme.xml"))}), 0);
    // xz writes a lower-case suffix; the rename gives the file the exact name the row calls for.
    QVERIFY(QFile::rename(root.filePath(QStringLiteral("acme.xml.xz")), root.filePath(served)));
    VehicleCameraControl *camera = startCamera(QStringLiteral("mftp://acme.xml.XZ"), {{"ftpRoot", root.path()}});
    QVERIFY(camera);
    QVERIFY(_peer->step(200));
    QCOMPARE(camera->isBasic(), !loads);
    QVERIFY(camera->paramComplete());
    QCOMPARE(QFile::exists(cachePath()), loads);
    // The compressed download must not stay beside the cache, whether or not the definition
    // loaded.
    QVERIFY(!QFile::exists(cachePath() + QStringLiteral(".xz")));
    if (loads) {
        QFile cache(cachePath());
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QCOMPARE(cache.readAll(), fixture());
    }
}

// Names the camera reports never steer where its cache file goes.
void CameraDefinitionPeerTest::unsafeVendorWritesNothing()
{
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"), {}, QStringLiteral("../x"));
    QVERIFY(camera);
    // The definition is still used; what the vendor name prevents is the cache file.
    QVERIFY(!camera->isBasic());
    QStringList written;
    // Placed unchanged in the file name, "../x" would lead out of the Parameters folder. The
    // search starts one level above the save folder to notice files outside it too, and matches on
    // the model name, which does not depend on the vendor.
    for (QDirIterator it(QFileInfo(_saveDir->path()).absolutePath(), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        if (file.contains(QLatin1String("Cam1"))) {
            written.append(file);
        }
    }
    QCOMPARE(written, QStringList());
}

// The definition server's certificate is checked: a definition from an unknown server is not trusted.
void CameraDefinitionPeerTest::untrustedCertificateLoadsNothing()
{
    const QString base = serve(_web->path(), true);
    QVERIFY2(!base.isEmpty(), "the https server did not start");
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"));
    QVERIFY(camera);
    // Start-up must finish without the definition: the camera is complete yet basic, and nothing
    // is cached.
    QVERIFY(camera->paramComplete());
    QVERIFY(camera->isBasic());
    QVERIFY(!QFile::exists(cachePath()));
}

void CameraDefinitionPeerTest::valuesOnTheWire()
{
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"));
    QVERIFY(camera);
    QVERIFY(_peer->step(200));
    // Read as Uint8, the same byte 0xFF would show as 255.
    QCOMPARE(camera->getFact(QStringLiteral("CAM_LEVEL"))->rawValue().toInt(), -1);
    QCOMPARE(camera->getFact(QStringLiteral("CAM_LABEL"))->rawValue().toString(), QStringLiteral("day"));

    camera->getFact(QStringLiteral("CAM_LABEL"))->setRawValue(QStringLiteral("0123456789"));
    const QJsonObject set = _peer->fixture().peer().waitForEvent(QStringLiteral("paramExtSet"));
    QCOMPARE(set.value("name").toString(), QStringLiteral("CAM_LABEL"));
    QCOMPARE(set.value("type").toInt(), 11);
    // Ten characters make 20 hex digits, and 236 zeros fill them up to 256, which is the 128-byte
    // value field of the message.
    QCOMPARE(set.value("bytes").toString(),
             QString::fromLatin1(QByteArray("0123456789").toHex()) + QString(236, QLatin1Char('0')));
}

void CameraDefinitionPeerTest::unansweredWriteIsReadAgain()
{
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"), {{"paramAck", "silent"}});
    QVERIFY(camera);
    // Brings the camera's own 200 in before the write, so that the later return to 200 is a real
    // change from 400.
    QVERIFY(_peer->step(200));
    LogLineRecorder log(QStringLiteral("Camera."));
    const auto sets = [this] {
        return _peer->fixture().peer().events(QStringLiteral("paramExtSet"), {{"name", "CAM_ISO"}}).size();
    };
    const auto reads = [this] {
        int count = 0;
        for (const QJsonObject &read : _peer->fixture().fieldsAtPeer(QStringLiteral("PARAM_EXT_REQUEST_READ"))) {
            count += read.value("param_id").toString() == QLatin1String("CAM_ISO") ? 1 : 0;
        }
        return count;
    };
    camera->getFact(QStringLiteral("CAM_ISO"))->setRawValue(400u);
    QVERIFY(_peer->settle());
    QCOMPARE(sets(), 1);
    // Sent again at 3, 6 and 9 s; at 12 s it is abandoned and, since the camera may or may not
    // hold the new value, its own value is read back rather than the operator's kept.
    for (const int expected : {2, 3, 4}) {
        // Each round checks at 2.9 s that nothing new was sent and at 3 s that one more was,
        // giving totals of 2, 3 and 4 at 3, 6 and 9 s.
        QVERIFY(_peer->step(2900));
        QCOMPARE(sets(), expected - 1);
        QVERIFY(_peer->step(100));
        QCOMPARE(sets(), expected);
    }
    // No single read has gone out so far, so the one counted below comes from abandoning the
    // write.
    QCOMPARE(reads(), 0);
    QVERIFY(_peer->step(3000));
    QCOMPARE(sets(), 4);
    QVERIFY(log.contains(QStringLiteral("No response for param set:")));
    QCOMPARE(reads(), 1);
    // Time for the read's answer, which puts 200 back in place of 400.
    QVERIFY(_peer->step(200));
    QCOMPARE(camera->getFact(QStringLiteral("CAM_ISO"))->rawValue().toUInt(), 200u);
}

// The white balance names the shutter speed to be read again after it changed: twice within
// 500 ms still asks once.
void CameraDefinitionPeerTest::settingChangeReadsItsUpdatesOnce()
{
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"));
    QVERIFY(camera);
    // The values that arrive at start-up are changes too: their reads are done first.
    QVERIFY(_peer->step(2000));
    const auto reads = [this] {
        int count = 0;
        for (const QJsonObject &read : _peer->fixture().fieldsAtPeer(QStringLiteral("PARAM_EXT_REQUEST_READ"))) {
            count += read.value("param_id").toString() == QLatin1String("CAM_SHUTTERSPD") ? 1 : 0;
        }
        return count;
    };
    // Start-up may already have caused reads of the shutter speed, so the checks are relative to
    // this count.
    const int before = reads();
    Fact *whiteBalance = camera->getFact(QStringLiteral("CAM_WBMODE"));
    // Called directly, as if the value had changed, without writing anything to the camera.
    camera->cameraParameterChanged(whiteBalance);
    QVERIFY(_peer->step(200));
    // This second call comes at 200 ms and does not restart the delay: the read is absent at 400
    // ms and present at 500 ms, counted from the first call.
    camera->cameraParameterChanged(whiteBalance);
    QVERIFY(_peer->step(200));
    QCOMPARE(reads(), before);
    QVERIFY(_peer->step(100));
    QCOMPARE(reads(), before + 1);
    QVERIFY(_peer->step(1000));
    QCOMPARE(reads(), before + 1);
    // A setting without updates asks for nothing.
    camera->cameraParameterChanged(camera->getFact(QStringLiteral("CAM_LEVEL")));
    QVERIFY(_peer->step(1000));
    QCOMPARE(reads(), before + 1);
}

void CameraDefinitionPeerTest::refusedWrite_data()
{
    // "sends" is the number of writes the peer receives, and "shown" the ISO value left in the
    // fact afterwards.
    QTest::addColumn<int>("ackResult");
    QTest::addColumn<int>("sends");
    QTest::addColumn<uint>("shown");
    // The camera's value replaces the operator's.
    QTest::newRow("value unsupported") << 1 << 1 << 200u;
    // The first failure lets the write time-out send it again; the second ends it, and the
    // operator's value stays shown.
    QTest::newRow("failed") << 2 << 2 << 400u;
}

void CameraDefinitionPeerTest::refusedWrite()
{
    QFETCH(int, ackResult);
    QFETCH(int, sends);
    QFETCH(uint, shown);
    const QString base = serve(_web->path());
    QVERIFY(!base.isEmpty());
    VehicleCameraControl *camera = startCamera(base + QStringLiteral("/acme.xml"), {{"paramAck", ackResult}});
    QVERIFY(camera);
    QVERIFY(_peer->step(200));
    Fact *iso = camera->getFact(QStringLiteral("CAM_ISO"));
    QCOMPARE(iso->rawValue().toUInt(), 200u);
    iso->setRawValue(400u);
    // 15 s lies beyond the 12 s after which an unanswered write is given up, so a further repeat
    // would show in the count.
    QVERIFY(_peer->step(15000, 500));
    QCOMPARE(_peer->fixture().peer().events(QStringLiteral("paramExtSet"), {{"name", "CAM_ISO"}}).size(), sends);
    QCOMPARE(iso->rawValue().toUInt(), shown);
}

// The class is declared in a .cc file with Q_OBJECT, so its generated moc code has to be included
// at the end, after the declaration.
OBK_REGISTER_TEST(CameraDefinitionPeerTest);
#include "CameraDefinitionPeerTest.moc"
