#include "common/OBKTestMain.h"

#include "AppUpdate/AppUpdateManager.h"
#include "AppUpdate/UpdaterInstallation.h"
#include "common/OrbiskProcess.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Installing copies the program and its core library.
constexpr int kInstallMs = 120000;

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kInstallMs);
    *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

// The project's install step: scripts/install.sh lays out a managed installation of the built
// program, which then runs from its own tree and checks for updates as an installation the
// updater may replace (run from the build tree it only tells of new releases).
class AppUpdateInstallTest : public QObject
{
    Q_OBJECT

private slots:
    void installedProgramIsManaged();
};

void AppUpdateInstallTest::installedProgramIsManaged()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("orbisk");
    const QString build = QFileInfo(QStringLiteral(OBK_ORBISK_EXECUTABLE)).absolutePath();
    const QString script = QStringLiteral(OBK_SOURCE_ROOT "/scripts/install.sh");
    // Installs running at once share the build folder: the install writes nothing there (the
    // top folder's install script would rewrite install_manifest.txt).
    const QFileInfo buildManifest(build + "/install_manifest.txt");
    const QDateTime manifestWritten = buildManifest.exists() ? buildManifest.lastModified() : QDateTime();
    int exitCode = 0;
    QString output = run("bash", {script, "--build", build, root}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(output));
    QFileInfo buildManifestAfter(build + "/install_manifest.txt");
    QCOMPARE(buildManifestAfter.exists() ? buildManifestAfter.lastModified() : QDateTime(), manifestWritten);

    // The layout the updater reads.
    const QString version = AppUpdateManager::applicationVersion();
    QFile manifestFile(root + "/install.json");
    QVERIFY(manifestFile.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    const QJsonObject expected{{"packageId", "orbisk"}, {"version", version}, {"channel", "linux-stable"},
                               {"executable", "bin/orbisk"}};
    QVERIFY2(manifest == expected, QJsonDocument(manifest).toJson().constData());
    QCOMPARE(QFileInfo(root + "/current").symLinkTarget(), QFileInfo(root + "/versions/" + version).absoluteFilePath());
    const QString program = root + "/current/bin/orbisk";
    QVERIFY(QFileInfo(program).isExecutable());
    const AppUpdate::UpdaterInstallation installation = AppUpdate::UpdaterInstallation::locate(program);
    QVERIFY2(installation.isValid(), qPrintable(installation.errorString()));
    QCOMPARE(installation.version(), version);
    QCOMPARE(installation.executablePath(), "bin/orbisk");

    // The installed program takes its core library from its own tree, not from the build.
    output = run("ldd", {program}, &exitCode);
    const QRegularExpressionMatch core = QRegularExpression("libobkcore\\.so => (\\S+)").match(output);
    QVERIFY2(core.hasMatch(), qPrintable(output));
    QCOMPARE(QFileInfo(core.captured(1)).canonicalFilePath(),
             QFileInfo(root + "/versions/" + version + "/lib/libobkcore.so").canonicalFilePath());

    // A second install of the same version changes nothing.
    output = run("bash", {script, "--build", build, root}, &exitCode);
    QVERIFY2(exitCode == 1 && output.contains(version + " is installed already"), qPrintable(output));
    QCOMPARE(QDir(root + "/versions").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{version});

    // Started from the installation, it boots and asks its update address for the channel's policy,
    // which only a managed installation does.
    const OrbiskProcess::Home home;
    const QString feed = home.path() + "/feed";
    QProcess orbisk;
    QProcessEnvironment environment = home.environment();
    environment.insert("OBK_UPDATE_FEED_URL", feed);
    orbisk.setProcessEnvironment(environment);
    orbisk.setWorkingDirectory(home.path());
    orbisk.setProcessChannelMode(QProcess::MergedChannels);
    orbisk.start(program, {"--simple-boot-test", "--allow-multiple",
                           "--logging:Main,AppUpdate.AppUpdateManager,AppUpdate.VelopackBackend"});
    QVERIFY(orbisk.waitForFinished(4 * OrbiskProcess::kTimeoutMs));
    output = QString::fromUtf8(orbisk.readAll());
    QVERIFY2(orbisk.exitStatus() == QProcess::NormalExit && orbisk.exitCode() == 0
                 && output.contains("Simple boot test completed"),
             qPrintable(output));
    QVERIFY2(output.contains("Fetching update policy \"" + feed + "/linux-stable/policy.linux-stable.json\""),
             qPrintable(output));
    QVERIFY2(!output.contains("No updater install context") && !output.contains("managed install"), qPrintable(output));
}

OBK_REGISTER_TEST(AppUpdateInstallTest);
#include "AppUpdateInstallTest.moc"
