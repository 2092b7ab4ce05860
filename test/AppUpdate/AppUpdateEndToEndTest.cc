/*
 * Builds a small managed installation in a temporary folder, puts signed policies, feeds and
 * packages in a site folder that a local HTTP server shows, and runs the installed program against
 * it as a separate process. The key and the server are made once for all tests, while the site is
 * emptied and the work folder replaced before each test row. A test makes the installation first,
 * then fills the site, either through the packaging command or by writing the files itself, and
 * then starts the program. It judges the result by the exact text on standard output and by the
 * links, folders and manifest left on disk. One test instead drives the manager inside the test
 * process, which belongs to no managed installation.
 */
#include "common/OBKTestMain.h"

#include "AppUpdate/AppUpdateManager.h"
#include "AppUpdate/UpdaterBackend.h"
#include "PolicySigner.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKHttpTestServer.h"
#include "common/AppUpdateManagerTestAccess.h"
#include "common/OBKTestHelpers.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using namespace UpdateTestData;

namespace {

const QString kChannel = QStringLiteral("linux-stable");
// Relative to a version's tree, so the same text serves for building a tree, for the manifest's
// executable and for starting the program through the current link.
const QString kApp = QStringLiteral("bin/obkupdatetestapp");
// Bounds the packaging command and also the wait for the report of the version that runs after the
// hand-over, which appears after the first program has ended.
constexpr int kHelperMs = 60000;

// A file that cannot be opened reads as empty bytes, just like an empty file, so callers test for
// emptiness or let the comparison that follows fail.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and replaces old content. A short write counts as failure,
// because the result is true only when the number of bytes written equals the number given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The update service end to end: policy, feed and packages served over HTTP
// by the scripted server; a managed installation in a temporary folder whose
// tiny program checks, downloads and hands over; the apply helper that
// switches the installation and starts what runs next.
class AppUpdateEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fromTheBuildTree();
    void handOver_data();
    void handOver();
    void policyAheadOfTheFeed();
    void packageChangedAfterTheFeed();
    void channelSwitchToAnOlderRelease();

private:
    QString makeTree(const QString &version);
    bool makeInstallation();
    QByteArray makePackage(const QString &version);
    bool packageWithTheScript(const QString &version, QJsonObject *releaseOut, const QString &channel = kChannel);
    void publishPolicy(const QString &version, const QString &fileName, const QString &digest);
    void publish(const QString &version, const QByteArray &package);
    QString runInstalledApp(const QStringList &arguments = {"update"});

    // One key signs every policy of the run; runInstalledApp hands its public half to the program.
    std::unique_ptr<PolicySigner> _signer;
    // Kept for the whole run because the server is bound to its path once; init changes the
    // contents, not the location.
    QTemporaryDir _site;
    OBKHttpTestServer _server;
    // Holds the trees, packages, settings and installation of one test row. Replacing the pointer
    // deletes the previous row's folder.
    std::unique_ptr<QTemporaryDir> _work;
};

void AppUpdateEndToEndTest::initTestCase()
{
    SettingsManager::instance()->init();
    _signer = std::make_unique<PolicySigner>();
    QVERIFY2(_signer->isValid(), "openssl could not make an Ed25519 key");
    _server.setStaticRoot(_site.path());
    QVERIFY(_server.start());
    // Serves managers that live in the test process, as in fromTheBuildTree. The installed program
    // is a process of its own and gets its address from the environment in runInstalledApp. The
    // address is asked of the server at each call.
    AppUpdateManager::setUrlSource({.updateFeedUrl = [this] { return _server.url("/static/"); }, .downloadPageUrl = {}});
}

void AppUpdateEndToEndTest::init()
{
    // Clears what an earlier test's manager may have saved in this process's settings, such as a
    // version waiting to be applied. The installed program keeps its settings under the work
    // folder instead.
    QSettings().remove(QStringLiteral("AppUpdate"));
    // This removes the folder itself along with its contents, so it has to be made again at the
    // same path, where the server looks.
    QDir(_site.path()).removeRecursively();
    QDir().mkpath(_site.path());
    _work = std::make_unique<QTemporaryDir>();
}

// Lays out one version as it would be installed: the test program under bin and a VERSION file.
// Returns an empty string on failure. The copy does not overwrite, so asking twice for a version
// fails while its first tree is still in place.
QString AppUpdateEndToEndTest::makeTree(const QString &version)
{
    const QString tree = _work->filePath("tree-" + version);
    QDir().mkpath(tree + "/bin");
    if (!QFile::copy(QStringLiteral(OBK_UPDATE_TEST_APP), tree + '/' + kApp)
        || !writeFile(tree + "/VERSION", version.toUtf8() + '\n')) {
        return {};
    }
    // Set outright, whatever mode the built file had: the program must be executable when started
    // from the installation, and tar carries the mode into the package.
    QFile::setPermissions(tree + '/' + kApp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return tree;
}

// Makes install/versions/1.0.0, the current link and install.json. The tree is moved rather than
// copied, and versions must exist before the move because a rename does not create parent folders.
// The link's target is relative, so it resolves from the folder that holds the link.
bool AppUpdateEndToEndTest::makeInstallation()
{
    const QString root = _work->filePath("install");
    const QString tree = makeTree("1.0.0");
    if (tree.isEmpty() || !QDir().mkpath(root + "/versions") || !QDir().rename(tree, root + "/versions/1.0.0")
        || !QFile::link("versions/1.0.0", root + "/current")) {
        return false;
    }
    const QJsonObject manifest{{"packageId", "orbisk"}, {"version", "1.0.0"}, {"channel", kChannel}, {"executable", kApp}};
    return writeFile(root + "/install.json", QJsonDocument(manifest).toJson());
}

// Packs the contents of the tree, not the tree folder: with -C and "." the entries start at ./bin
// and ./VERSION, without a leading tree-1.1.0. Empty bytes stand for any failure, be it a missing
// tree, a timeout or a non-zero exit of tar.
QByteArray AppUpdateEndToEndTest::makePackage(const QString &version)
{
    const QString tree = makeTree(version);
    const QString package = _work->filePath("package-" + version + ".tar.gz");
    QProcess tar;
    tar.start("tar", {"-czf", package, "-C", tree, "."});
    if (tree.isEmpty() || !tar.waitForFinished(30000) || tar.exitCode() != 0) {
        return {};
    }
    return readFile(package);
}

// The project's packaging command makes the package of `version`'s tree, its feed entry and the
// channel's policy, signed with the test's key.
bool AppUpdateEndToEndTest::packageWithTheScript(const QString &version, QJsonObject *releaseOut, const QString &channel)
{
    const QString tree = makeTree(version);
    // The list item carries a raw <b> so that handOver can see it escaped in the HTML notes and
    // untouched in the Markdown ones.
    const QString notes = _work->filePath("notes.md");
    if (tree.isEmpty() || !writeFile(notes, "Fixes.\n\n- the map <b>\n")) {
        return false;
    }
    QProcess packager;
    // The caller learns only true or false, so the script's own error text is passed through to
    // the test's output.
    packager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    packager.start("python3", {QStringLiteral(OBK_SOURCE_ROOT "/scripts/package-update.py"), "--feed", _site.path(),
                               "--channel", channel, "--tree", tree, "--version", version, "--notes", notes,
                               "--sign-key", _signer->keyPath(), "--key-id", _signer->keyId()});
    if (!packager.waitForFinished(kHelperMs) || packager.exitStatus() != QProcess::NormalExit || packager.exitCode() != 0) {
        return false;
    }
    // A missing or unreadable feed parses to an empty array and fails the size test below. One
    // entry is expected because init emptied the site; releaseOut is written only on success.
    const QJsonArray releases = QJsonDocument::fromJson(readFile(_site.filePath(channel + "/releases.json")))["releases"].toArray();
    if (releases.size() != 1) {
        return false;
    }
    *releaseOut = releases.at(0).toObject();
    return true;
}

// The signed policy of `version`, listing the package by its name and digest.
void AppUpdateEndToEndTest::publishPolicy(const QString &version, const QString &fileName, const QString &digest)
{
    // Dated one minute back, so that the policy is already published when the program reads it,
    // and still fresh.
    QJsonObject policy = PolicySigner::payload(kChannel, version,
                                               QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
    policy["artifacts"] = QJsonArray{QJsonObject{{"name", fileName}, {"sha256", digest}}};
    QVERIFY(writeFile(_site.filePath(kChannel) + "/policy." + kChannel + ".json",
                      _signer->envelope(QJsonDocument(policy).toJson(QJsonDocument::Compact))));
}

// The signed policy and the feed of 1.x, both listing `package` as it is now.
void AppUpdateEndToEndTest::publish(const QString &version, const QByteArray &package)
{
    // Takes any bytes as the package, so a test can publish something that is no archive at all.
    // Digests and size are computed from those bytes, and the same SHA-256 goes into policy and
    // feed; a disagreement between them has to be made by the test afterwards.
    const QString fileName = "orbisk-" + version + ".tar.gz";
    const QString digest = sha256(package);
    const QJsonObject release{{"packageId", "orbisk"},
                              {"version", version},
                              {"type", "Full"},
                              {"fileName", fileName},
                              {"sha1", QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha1).toHex())},
                              {"sha256", digest},
                              {"size", package.size()},
                              {"notesMarkdown", "Fixes."},
                              {"notesHtml", "<p>Fixes.</p>"}};
    const QString channelDir = _site.filePath(kChannel);
    publishPolicy(version, fileName, digest);
    QVERIFY(writeFile(channelDir + "/releases.json", QJsonDocument(QJsonObject{{"releases", QJsonArray{release}}}).toJson()));
    QVERIFY(writeFile(channelDir + '/' + fileName, package));
}

// Runs the installed 1.0.0 (in its update mode unless told otherwise) and returns what it printed.
QString AppUpdateEndToEndTest::runInstalledApp(const QStringList &arguments)
{
    // Starts the program through the current link, as a user's launcher would, and waits for it to
    // end. Only standard output is returned, since the tests compare it word for word; standard
    // error is forwarded to keep log lines out of it.
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's own option for trying another feed.
    environment.insert("OBK_UPDATE_FEED_URL", _server.url("/static"));
    // Gives the program settings of its own that are empty at the start of each test row and
    // vanish with the work folder.
    environment.insert("XDG_CONFIG_HOME", _work->filePath("config"));
    // Passed as key id, colon and public key in hex, so that the program accepts policies signed
    // by this run's key.
    environment.insert("OBK_TEST_POLICY_KEY", _signer->keyId() + ':' + _signer->publicKeyHex());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(_work->filePath("install/current/" + kApp), arguments);
    // A program that hangs is killed and waited for, so none outlives the test. The text returned
    // matches no expected output, which makes the caller's comparison fail.
    if (!app.waitForFinished(OBKTest::peerStartMs)) {
        app.kill();
        app.waitForFinished();
        return QStringLiteral("did not finish");
    }
    return QString::fromUtf8(app.readAllStandardOutput()).trimmed();
}

// Uses the real back end in the test process. The published package need not unpack, as the check
// ends without offering an installation: the manager reports UpToDate with notifyOnly set and
// gives the reason in errorString.
void AppUpdateEndToEndTest::fromTheBuildTree()
{
    publish("1.1.0", "any package");
    auto manager = AppUpdateManagerTestAccess::make(std::make_unique<AppUpdate::UpdaterBackend>(), "1.0.0");
    manager->init();
    QVERIFY(!manager->isUpdaterAvailable());
    manager->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(manager->state(), AppUpdateManager::UpToDate, OBKTest::peerStartMs);
    QVERIFY(manager->notifyOnly());
    QVERIFY(!manager->installActionsAvailable());
    // The middle of the message depends on where the build lies, so only its start and end are
    // compared.
    QVERIFY2(manager->errorString().startsWith("not an updater-managed install: ")
                 && manager->errorString().endsWith("is not part of a managed installation"),
             qPrintable(manager->errorString()));
}

void AppUpdateEndToEndTest::handOver_data()
{
    // The column selects the path through handOver. Only "corrupt" and "digest in capitals" are
    // compared there; any other text, like that of the first row, takes the plain path.
    QTest::addColumn<QString>("package");
    QTest::newRow("the new version starts") << "made by the packaging command";
    QTest::newRow("the feed's digest in capitals") << "digest in capitals";
    QTest::newRow("a package that does not unpack leaves the old one") << "corrupt";
}

void AppUpdateEndToEndTest::handOver()
{
    QFETCH(QString, package);
    const bool corrupt = package == "corrupt";

    QVERIFY(makeInstallation());
    if (corrupt) {
        // Signed and listed as it is, but cut short.
        QByteArray bytes = makePackage("1.1.0");
        QVERIFY(!bytes.isEmpty());
        bytes.truncate(bytes.size() / 2);
        // The digests are taken from the bytes after the cut, so policy, feed and download agree
        // and the failure shows only when the package is unpacked.
        publish("1.1.0", bytes);
    } else {
        QJsonObject release;
        QVERIFY(packageWithTheScript("1.1.0", &release));
        // The entry tells the package as it is.
        const QByteArray bytes = readFile(_site.filePath(kChannel + "/orbisk-1.1.0.tar.gz"));
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(release["packageId"].toString(), "orbisk");
        QCOMPARE(release["version"].toString(), "1.1.0");
        QCOMPARE(release["type"].toString(), "Full");
        QCOMPARE(release["fileName"].toString(), "orbisk-1.1.0.tar.gz");
        QCOMPARE(release["sha1"].toString(), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
        QCOMPARE(release["sha256"].toString(), sha256(bytes));
        QCOMPARE(release["size"].toInteger(), qint64(bytes.size()));
        QCOMPARE(release["notesMarkdown"].toString(), "Fixes.\n\n- the map <b>\n");
        QCOMPARE(release["notesHtml"].toString(), "<p>Fixes.</p><ul><li>the map &lt;b&gt;</li></ul>");
        if (package == "digest in capitals") {
            // Only the feed entry changes; the signed policy stays as the command wrote it. The
            // row passes only if letter case does not count when digests are compared.
            release["sha256"] = sha256(bytes).toUpper();
            QVERIFY(writeFile(_site.filePath(kChannel + "/releases.json"),
                              QJsonDocument(QJsonObject{{"releases", QJsonArray{release}}}).toJson()));
        }
    }

    // The same text is expected in the corrupt row: the program reports that it handed over, not
    // how the switch ended.
    QCOMPARE(runInstalledApp(), "ready 1.1.0\nhanded over");
    const QString root = _work->filePath("install");
    const QString ran = corrupt ? "1.0.0" : "1.1.0";
    const QString report = root + "/report." + ran + ".txt";
    // The report is written by the program that starts after the hand-over, so it may not exist
    // yet. Waiting for a size above zero avoids reading a file that was just created and is still
    // empty.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(report).size() > 0, kHelperMs);
    // With a good package the text is "running 1.1.0" and "applyFailed " with nothing after the
    // space. In the corrupt row it is "running 1.0.0" and "applyFailed 1.1.0 1.0.0", the version
    // that was wanted and then the one still running.
    QCOMPARE(QString::fromUtf8(readFile(report)),
             QStringLiteral("running %1\napplyFailed %2\n").arg(ran, corrupt ? "1.1.0 1.0.0" : ""));
    QCOMPARE(QFileInfo(root + "/current").symLinkTarget(), QFileInfo(root + "/versions/" + ran).absoluteFilePath());
    QCOMPARE(QJsonDocument::fromJson(readFile(root + "/install.json"))["version"].toString(), ran);
    // A package that fails to unpack must leave no half-made version folder behind, while the old
    // version stays in every row.
    QCOMPARE(QFileInfo::exists(root + "/versions/1.1.0"), !corrupt);
    QVERIFY(QFileInfo::exists(root + "/versions/1.0.0/" + kApp));
}

void AppUpdateEndToEndTest::policyAheadOfTheFeed()
{
    QVERIFY(makeInstallation());
    QJsonObject release;
    // The command also writes a policy for 1.1.0, which the next call replaces with one for 1.2.0;
    // the two steps cannot change places.
    QVERIFY(packageWithTheScript("1.1.0", &release));
    // 1.2.0 is signed, but the feed does not list it yet: nothing to install, and no failure.
    publishPolicy("1.2.0", "orbisk-1.2.0.tar.gz", release["sha256"].toString());

    // Nothing follows "error" because the message is empty and runInstalledApp trims the trailing
    // space.
    QCOMPARE(runInstalledApp(), QStringLiteral("state %1 notifyOnly 0 error").arg(int(AppUpdateManager::UpToDate)));
    const QString root = _work->filePath("install");
    QCOMPARE(QFileInfo(root + "/current").symLinkTarget(), QFileInfo(root + "/versions/1.0.0").absoluteFilePath());
    // No packages folder means that no download was begun.
    QVERIFY(!QFileInfo::exists(root + "/packages"));
}

void AppUpdateEndToEndTest::packageChangedAfterTheFeed()
{
    QVERIFY(makeInstallation());
    const QByteArray package = makePackage("1.1.0");
    QVERIFY(!package.isEmpty());
    publish("1.1.0", package);
    // Same size, one byte different: only the digest tells.
    QByteArray changed = package;
    // Exclusive or with a non-zero value always alters the byte, whatever it was.
    changed[changed.size() / 2] = char(changed.at(changed.size() / 2) ^ 0x5a);
    QVERIFY(writeFile(_site.filePath(kChannel + "/orbisk-1.1.0.tar.gz"), changed));

    // The first arg call fills %1 with the state, the second fills %2 and %3. The digest named
    // "feed" in the message is that of the bytes downloaded; the feed's own claim still equals the
    // policy's.
    QCOMPARE(runInstalledApp(), QStringLiteral("state %1 notifyOnly 0 error SHA-256 mismatch for orbisk-1.1.0.tar.gz: "
                                               "policy %2, feed %3")
                                    .arg(int(AppUpdateManager::Error))
                                    .arg(sha256(package), sha256(changed)));
    const QString root = _work->filePath("install");
    QCOMPARE(QFileInfo(root + "/current").symLinkTarget(), QFileInfo(root + "/versions/1.0.0").absoluteFilePath());
    // Neither a new version folder nor update.log may appear: the run stops at the digest, before
    // anything is switched.
    QVERIFY(!QFileInfo::exists(root + "/versions/1.1.0"));
    QVERIFY(!QFileInfo::exists(root + "/update.log"));
}

// The installation is on linux-stable at 1.0.0 and the site holds only linux-dev with 0.9.0, so
// the offer can come only from the channel asked for. After the refusal the state is Idle again
// and the installation is unchanged.
void AppUpdateEndToEndTest::channelSwitchToAnOlderRelease()
{
    QVERIFY(makeInstallation());
    QJsonObject release;
    QVERIFY(packageWithTheScript("0.9.0", &release, "linux-dev"));

    // Offered only after a confirmation that the test declines: nothing is downloaded.
    QCOMPARE(runInstalledApp({"switch", "linux-dev"}),
             QStringLiteral("offer 0.9.0 confirm 1 installActions 0\nstate %1 offer").arg(int(AppUpdateManager::Idle)));
    const QString root = _work->filePath("install");
    QCOMPARE(QFileInfo(root + "/current").symLinkTarget(), QFileInfo(root + "/versions/1.0.0").absoluteFilePath());
    QVERIFY(!QFileInfo::exists(root + "/packages"));
}

OBK_REGISTER_TEST(AppUpdateEndToEndTest);
#include "AppUpdateEndToEndTest.moc"
