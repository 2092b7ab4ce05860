/*
 * Runs a vehicle's log manager against a local HTTP server whose JSON reply describes the form it
 * received, so the tests can check both what was sent and what the manager reports afterwards. A
 * typical test writes logs into a fresh folder, calls restart() so that a new manager lists them,
 * sets address and e-mail, and hands the names to upload(). Results are read from signal spies,
 * from the entries' flags and from the files left on disk. Entries and spies belong to one
 * manager, so both have to be obtained again after a restart(). The address rules are checked
 * through a static function, with neither vehicle nor request.
 */
#include "common/OBKTestMain.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MAVLinkLogFiles.h"
#include "Vehicle/MAVLinkLogManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
// An upper bound for a whole batch of uploads; the wait ends as soon as the manager stops
// uploading.
constexpr int kUploadWaitMs = 30000;
}

// Uploads of stored logs to a local HTTP server as a multipart form: the form's fields and file,
// the upload marker that survives a restart, a missing file that fails alone, and the addresses
// an upload may go to.
class MAVLinkLogUploadTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before everything else, and init() and cleanup() around each test and
    // each data row, so rows share the server but no files.
    void initTestCase();
    void init();
    void cleanup();
    void formFieldsAndMarker();
    // Qt Test pairs a test with its table by the _data suffix, so the two have to be renamed
    // together.
    void failingFilesLetTheNextGo_data();
    void failingFilesLetTheNextGo();
    void uploadTarget_data();
    void uploadTarget();
    void optInDefaults();

private:
    QString logDirectory() const { return QDir(_saveDir->path()).filePath(QStringLiteral("Logs")); }
    // Takes the name without extension, as the manager's entries carry it, and returns the full
    // path of the .ulg file.
    QString writeLog(const QString &name, const QByteArray &content) const;
    // The vehicle as the program starts it: its manager lists what is on disk.
    void restart();
    MAVLinkLogManager *manager() const { return _vehicle->mavlinkLogManager(); }
    // Null when no entry has that name, which is also how a test sees that a log was deleted.
    MAVLinkLogFiles *entry(const QString &name) const;
    // Selects the named entries, uploads them, and returns once the upload ended.
    bool upload(const QStringList &names);

    OBKHttpTestServer _server;
    std::unique_ptr<QTemporaryDir> _saveDir;
    // Declared last and so destroyed first, while the save folder and the server still exist.
    std::unique_ptr<Vehicle> _vehicle;
};

void MAVLinkLogUploadTest::initTestCase()
{
    // Has to come before init(), which sets the save path through these settings.
    SettingsManager::instance()->init();
    // A fixed version, so that the form's version field can be compared with a literal.
    QCoreApplication::setApplicationVersion(QStringLiteral("4.5.6"));
    QVERIFY(_server.start());
}

void MAVLinkLogUploadTest::init()
{
    _saveDir = std::make_unique<QTemporaryDir>();
    QVERIFY(_saveDir->isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir->path());
    // QFile creates no missing folders, so writeLog() depends on this one being there.
    QVERIFY(QDir().mkpath(logDirectory()));
}

void MAVLinkLogUploadTest::cleanup()
{
    // Tests that never call restart(), such as uploadTarget, have no vehicle and therefore no
    // manager to reset.
    if (_vehicle) {
        // Done while the manager still exists, so that no address, e-mail or deletion choice is
        // left for the next test; optInDefaults expects the default address.
        manager()->setEmailAddress(QString());
        manager()->setUploadURL(QString());
        manager()->setDeleteAfterUpload(false);
    }
    _vehicle.reset();
    _saveDir.reset();
}

QString MAVLinkLogUploadTest::writeLog(const QString &name, const QByteArray &content) const
{
    const QString path = QDir(logDirectory()).filePath(name + QStringLiteral(".ulg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
    return path;
}

void MAVLinkLogUploadTest::restart()
{
    // Destroys the old vehicle first; the assignment alone would build the new one while the old
    // one and its manager were still alive.
    _vehicle.reset();
    _vehicle = std::make_unique<Vehicle>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
}

MAVLinkLogFiles *MAVLinkLogUploadTest::entry(const QString &name) const
{
    for (int i = 0; i < manager()->logFiles()->count(); ++i) {
        auto *log = manager()->logFiles()->value<MAVLinkLogFiles *>(i);
        if (log->name() == name) {
            return log;
        }
    }
    return nullptr;
}

// True means only that the manager stopped uploading in time, not that a file arrived: callers
// count succeed and failed for that. An unlisted name returns false before anything is sent.
bool MAVLinkLogUploadTest::upload(const QStringList &names)
{
    for (const QString &name : names) {
        if (!entry(name)) {
            return false;
        }
        entry(name)->setSelected(true);
    }
    manager()->uploadLog();
    // Runs the event loop while waiting, which the network replies need. If the manager is already
    // idle, as when there is nothing to send, it returns at once.
    return QTest::qWaitFor([this] { return !manager()->uploading(); }, kUploadWaitMs);
}

void MAVLinkLogUploadTest::formFieldsAndMarker()
{
    // 8 header bytes and 5000 of filler, so the size checked in the form and after the restart is
    // 5008.
    const QByteArray content = QByteArray("ULog\x01\x12\x35\x01", 8) + QByteArray(5000, 'x');
    writeLog(QStringLiteral("001-2024-05-06-10-11-12-345"), content);
    writeLog(QStringLiteral("001-2024-05-06-11-00-00-000"), QByteArray(300, 'y'));
    restart();
    MAVLinkLogManager *logs = manager();
    QCOMPARE(logs->logFiles()->count(), 2);
    logs->setEmailAddress(QStringLiteral("pilot@example.org"));
    // The accented letter shows that text outside ASCII reaches the server unchanged.
    logs->setDescription(QStringLiteral("Test flight é"));
    logs->setUploadURL(_server.url(QStringLiteral("/upload")));
    logs->setWindSpeed(5);
    logs->setRating(QStringLiteral("good"));
    // Left empty on purpose: the form then carries "None Given".
    logs->setFeedback(QString());
    QSignalSpy responses(logs, &MAVLinkLogManager::readyRead);
    QSignalSpy succeeded(logs, &MAVLinkLogManager::succeed);
    QSignalSpy failed(logs, &MAVLinkLogManager::failed);

    QVERIFY(upload({QStringLiteral("001-2024-05-06-10-11-12-345")}));
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(responses.count(), 1);

    // The signal's first argument is the server's reply, whose "parts" array lists the form's
    // parts in the order received.
    const QJsonArray parts = QJsonDocument::fromJson(responses.at(0).at(0).toByteArray()).object().value("parts").toArray();
    // Compared by index, so the order counts too. The public and videoUrl values come from a
    // manager on which the test set neither.
    const QList<QPair<QString, QString>> fields = {
        {"email", "pilot@example.org"}, {"description", "Test flight é"}, {"source", "Orbisk"},
        {"version", "4.5.6"}, {"type", "flightreport"}, {"windSpeed", "5"}, {"rating", "good"},
        {"public", "false"}, {"feedback", "None Given"}, {"videoUrl", "None"},
    };
    // Ten text fields and the file, 11 parts; the file has to be the last one.
    QCOMPARE(parts.size(), fields.size() + 1);
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(parts.at(i).toObject().value("name").toString(), fields.at(i).first);
        QCOMPARE(parts.at(i).toObject().value("value").toString(), fields.at(i).second);
    }
    const QJsonObject filePart = parts.last().toObject();
    QCOMPARE(filePart.value("name").toString(), QStringLiteral("filearg"));
    QCOMPARE(filePart.value("filename").toString(), QStringLiteral("001-2024-05-06-10-11-12-345.ulg"));
    QCOMPARE(filePart.value("contentType").toString(), QStringLiteral("application/octet-stream"));
    QCOMPARE(filePart.value("size").toInt(), content.size());
    QCOMPARE(filePart.value("sha256").toString(),
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));

    QVERIFY(entry(QStringLiteral("001-2024-05-06-10-11-12-345"))->uploaded());
    QVERIFY(!entry(QStringLiteral("001-2024-05-06-10-11-12-345"))->uploading());
    QCOMPARE(entry(QStringLiteral("001-2024-05-06-10-11-12-345"))->progress(), 1.0);
    QVERIFY(!entry(QStringLiteral("001-2024-05-06-11-00-00-000"))->uploaded());
    // The marker sits beside the log under the same base name, and is what lets the next manager
    // know the log was uploaded.
    QVERIFY(QFileInfo::exists(QDir(logDirectory()).filePath(QStringLiteral("001-2024-05-06-10-11-12-345.uploaded"))));

    // Replaces the manager, so the logs pointer and the three spies above are of no use from here
    // on.
    restart();
    QVERIFY(entry(QStringLiteral("001-2024-05-06-10-11-12-345"))->uploaded());
    QVERIFY(!entry(QStringLiteral("001-2024-05-06-11-00-00-000"))->uploaded());
    QCOMPARE(entry(QStringLiteral("001-2024-05-06-10-11-12-345"))->size(), uint(content.size()));

    // An uploaded file selected again is only deselected; with deletion on, the next one goes
    // and its file and marker leave with it.
    manager()->setEmailAddress(QStringLiteral("pilot@example.org"));
    manager()->setUploadURL(_server.url(QStringLiteral("/upload")));
    manager()->setDeleteAfterUpload(true);
    QSignalSpy again(manager(), &MAVLinkLogManager::readyRead);
    QVERIFY(upload({QStringLiteral("001-2024-05-06-10-11-12-345"), QStringLiteral("001-2024-05-06-11-00-00-000")}));
    // Two entries were selected but only one reply came, so the log already uploaded was not sent
    // again.
    QCOMPARE(again.count(), 1);
    QVERIFY(!entry(QStringLiteral("001-2024-05-06-10-11-12-345"))->selected());
    QVERIFY(!entry(QStringLiteral("001-2024-05-06-11-00-00-000")));
    // Deletion spares the first log, since this run did not upload it. The listing is sorted by
    // name, which puts .ulg before .uploaded.
    QCOMPARE(QDir(logDirectory()).entryList(QDir::Files), QStringList({QStringLiteral("001-2024-05-06-10-11-12-345.ulg"),
                                                                        QStringLiteral("001-2024-05-06-10-11-12-345.uploaded")}));
}

void MAVLinkLogUploadTest::failingFilesLetTheNextGo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("removeFirst");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("successes");

    // The first log fails and the second succeeds: one of each.
    QTest::newRow("missing file") << "/upload" << true << 1 << 1;
    // Both files exist, but the server turns down each request, so there are two failures and no
    // success.
    QTest::newRow("server refuses") << "/upload-rejected" << false << 2 << 0;
}

void MAVLinkLogUploadTest::failingFilesLetTheNextGo()
{
    QFETCH(QString, path);
    QFETCH(bool, removeFirst);
    QFETCH(int, failures);
    QFETCH(int, successes);

    const QString first = writeLog(QStringLiteral("001-a"), QByteArray(100, 'a'));
    writeLog(QStringLiteral("001-b"), QByteArray(100, 'b'));
    restart();
    manager()->setEmailAddress(QStringLiteral("pilot@example.org"));
    manager()->setUploadURL(_server.url(path));
    if (removeFirst) {
        // Removed only after restart() has listed it; removed earlier, it would have no entry and
        // upload() would return false.
        QVERIFY(QFile::remove(first));
    }
    QSignalSpy succeeded(manager(), &MAVLinkLogManager::succeed);
    QSignalSpy failed(manager(), &MAVLinkLogManager::failed);

    QVERIFY(upload({QStringLiteral("001-a"), QStringLiteral("001-b")}));
    QCOMPARE(failed.count(), failures);
    QCOMPARE(succeeded.count(), successes);
    QVERIFY(!entry(QStringLiteral("001-a"))->uploading());
    QVERIFY(!entry(QStringLiteral("001-a"))->uploaded());
    QVERIFY(!entry(QStringLiteral("001-b"))->uploading());
    // 001-a fails in both rows, so a single success can only be that of 001-b.
    QCOMPARE(entry(QStringLiteral("001-b"))->uploaded(), successes == 1);
    QVERIFY(!QFileInfo::exists(QDir(logDirectory()).filePath(QStringLiteral("001-a.uploaded"))));
}

// The log and the e-mail travel only over https, except to this computer.
void MAVLinkLogUploadTest::uploadTarget_data()
{
    QTest::addColumn<QString>("text");
    // Empty when the address is refused.
    QTest::addColumn<QString>("url");

    QTest::newRow("bare host gets https") << "logs.example.org/upload" << "https://logs.example.org/upload";
    QTest::newRow("https kept") << "https://logs.example.org/upload" << "https://logs.example.org/upload";
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080/upload" << "http://127.0.0.1:8080/upload";
    QTest::newRow("http to localhost") << "http://localhost/upload" << "http://localhost/upload";
    QTest::newRow("http to IPv6 loopback") << "http://[::1]/upload" << "http://[::1]/upload";
    QTest::newRow("http to another host") << "http://logs.example.org/upload" << "";
    // A local network address is still another computer, so it gets no exception.
    QTest::newRow("http to a private address") << "http://192.168.1.10/upload" << "";
    // The exception for this computer covers http alone, not other schemes.
    QTest::newRow("other scheme") << "ftp://127.0.0.1/upload" << "";
}

void MAVLinkLogUploadTest::uploadTarget()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QString problem;
    const QUrl target = MAVLinkLogManager::uploadTarget(text, &problem);
    QCOMPARE(target.toString(), url);
    // A reason is given exactly when the address is refused: an accepted one must leave the text
    // empty.
    QCOMPARE(problem.isEmpty(), !url.isEmpty());
}

// A flight log and the operator's e-mail leave the computer, and become public, only when the operator opts in.
void MAVLinkLogUploadTest::optInDefaults()
{
    writeLog(QStringLiteral("001-a"), QByteArray(100, 'a'));
    writeLog(QStringLiteral("001-b"), QByteArray(100, 'b'));
    restart();
    // Read before any setter is called, so these are the values a new manager starts with.
    QVERIFY(!manager()->enableAutoUpload());
    QVERIFY(!manager()->publicLog());
    QCOMPARE(manager()->uploadURL(), QString::fromLatin1(MAVLinkLogManager::kDefaultUploadURL));

    // A plain http address elsewhere is refused without a request: the file fails, the next
    // one is tried the same way.
    manager()->setEmailAddress(QStringLiteral("pilot@example.org"));
    // An address from a range reserved for documentation, so no real host is involved.
    manager()->setUploadURL(QStringLiteral("http://192.0.2.1/upload"));
    QSignalSpy failed(manager(), &MAVLinkLogManager::failed);
    QSignalSpy responses(manager(), &MAVLinkLogManager::readyRead);
    QVERIFY(upload({QStringLiteral("001-a"), QStringLiteral("001-b")}));
    QCOMPARE(failed.count(), 2);
    // readyRead brings the server's replies, so none may arrive for a refused address.
    QCOMPARE(responses.count(), 0);
    QVERIFY(!entry(QStringLiteral("001-a"))->uploading());
    QVERIFY(!entry(QStringLiteral("001-b"))->uploading());
}

OBK_REGISTER_TEST(MAVLinkLogUploadTest);
#include "MAVLinkLogUploadTest.moc"
