#include "VideoManager/VideoReceiver/GStreamer/GstEnvironment.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {
// The variables these cases touch, restored after each so later cases start from the same place.
const char *const touched[] = {"PATH", "SSL_CERT_FILE", "PYTHONHOME", "PYTHONNOUSERSITE", "GST_PLUGIN_PATH",
                               "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0",
                               "GST_PLUGIN_SCANNER", "GST_PLUGIN_SCANNER_1_0", "GST_PTP_HELPER", "GST_PTP_HELPER_1_0",
                               "GST_REGISTRY_FORK", "GST_REGISTRY_REUSE_PLUGIN_SCANNER", "GIO_EXTRA_MODULES"};

void touchFile(const QString &path, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    if (executable) {
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
}
}

// Pointing GStreamer at a runtime bundled beside the executable, and leaving the
// system's alone when there is none.
class GstEnvironmentTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingChangesWithoutBundledRuntime_data();
    void nothingChangesWithoutBundledRuntime();
    void bundledRuntimeApplied();
    void missingToolsLeaveVariablesUnset();

private:
    QTemporaryDir _root;
    QString _appDir;
    QHash<QByteArray, QByteArray> _saved;
};

void GstEnvironmentTest::init()
{
    QVERIFY(_root.isValid());
    _appDir = _root.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(_appDir));
    _saved.clear();
    for (const char *name : touched) {
        if (qEnvironmentVariableIsSet(name)) {
            _saved.insert(name, qgetenv(name));
        }
    }
    qputenv("GST_PLUGIN_PATH", "/somewhere/else");
    qputenv("PYTHONHOME", "/opt/python");
    qunsetenv("SSL_CERT_FILE");
}

void GstEnvironmentTest::cleanup()
{
    for (const char *name : touched) {
        if (_saved.contains(name)) {
            qputenv(name, _saved.value(name));
        } else {
            qunsetenv(name);
        }
    }
    QDir(_root.path()).removeRecursively();
    QDir().mkpath(_root.path());
}

void GstEnvironmentTest::nothingChangesWithoutBundledRuntime_data()
{
    QTest::addColumn<bool>("pluginDir");
    QTest::newRow("no plug-in folder") << false;
    QTest::newRow("plug-in folder without our marker") << true;
}

void GstEnvironmentTest::nothingChangesWithoutBundledRuntime()
{
    QFETCH(bool, pluginDir);
    if (pluginDir) {
        QVERIFY(QDir().mkpath(_root.filePath(QStringLiteral("lib/gstreamer-1.0"))));
    }
    touchFile(_root.filePath(QStringLiteral("etc/ssl/certs/ca-certificates.crt")), false);
    const QByteArray path = qgetenv("PATH");

    const auto result = GStreamer::Environment::prepareEnvironment(_appDir);
    QVERIFY(result.valid);
    QCOMPARE(qgetenv("PATH"), path);
    QCOMPARE(qgetenv("GST_PLUGIN_PATH"), QByteArray("/somewhere/else"));
    QCOMPARE(qgetenv("PYTHONHOME"), QByteArray("/opt/python"));
    QVERIFY(!qEnvironmentVariableIsSet("SSL_CERT_FILE"));
}

void GstEnvironmentTest::bundledRuntimeApplied()
{
    const QString pluginDir = _root.filePath(QStringLiteral("lib/gstreamer-1.0"));
    touchFile(QDir(pluginDir).filePath(QLatin1String(GStreamer::Environment::bundleMarker)), false);
    const QString scanner = _root.filePath(QStringLiteral("libexec/gstreamer-1.0/gst-plugin-scanner"));
    touchFile(scanner, true);
    touchFile(_root.filePath(QStringLiteral("etc/ssl/certs/ca-certificates.crt")), false);
    qputenv("PATH", "/usr/bin");

    LogLineRecorder log;
    QVERIFY(GStreamer::Environment::prepareEnvironment(_appDir).valid);
    QCOMPARE(qEnvironmentVariable("GST_PLUGIN_PATH"), pluginDir);
    QCOMPARE(qEnvironmentVariable("GST_PLUGIN_SYSTEM_PATH_1_0"), pluginDir);
    QCOMPARE(qEnvironmentVariable("GST_PLUGIN_SCANNER_1_0"), scanner);
    QCOMPARE(qgetenv("GST_REGISTRY_FORK"), QByteArray("no"));
    QCOMPARE(qgetenv("PYTHONNOUSERSITE"), QByteArray("1"));
    QVERIFY(!qEnvironmentVariableIsSet("PYTHONHOME"));
    QCOMPARE(qEnvironmentVariable("SSL_CERT_FILE"), _root.filePath(QStringLiteral("etc/ssl/certs/ca-certificates.crt")));
    QCOMPARE(qEnvironmentVariable("PATH"), _appDir + QDir::listSeparator() + QStringLiteral("/usr/bin"));
    QVERIFY(!log.contains(QStringLiteral("not executable")));

    // Again: the folder is on PATH already, and a certificate file of the user's stands.
    qputenv("SSL_CERT_FILE", "/etc/mine.pem");
    QVERIFY(GStreamer::Environment::prepareEnvironment(_appDir).valid);
    QCOMPARE(qEnvironmentVariable("PATH"), _appDir + QDir::listSeparator() + QStringLiteral("/usr/bin"));
    QCOMPARE(qgetenv("SSL_CERT_FILE"), QByteArray("/etc/mine.pem"));
}

void GstEnvironmentTest::missingToolsLeaveVariablesUnset()
{
    touchFile(_root.filePath(QStringLiteral("lib/gstreamer-1.0/%1").arg(QLatin1String(GStreamer::Environment::bundleMarker))), false);
    // Present but not executable: no better than missing.
    touchFile(_root.filePath(QStringLiteral("libexec/gstreamer-1.0/gst-plugin-scanner")), false);
    qputenv("GST_PLUGIN_SCANNER", "/usr/lib/old-scanner");
    qputenv("GST_PTP_HELPER", "/usr/lib/old-helper");

    LogLineRecorder log;
    QVERIFY(GStreamer::Environment::prepareEnvironment(_appDir).valid);
    QVERIFY(log.contains(QStringLiteral("gst-plugin-scanner is not executable:")));
    QVERIFY(!qEnvironmentVariableIsSet("GST_PLUGIN_SCANNER"));
    QVERIFY(!qEnvironmentVariableIsSet("GST_PTP_HELPER"));
    QVERIFY(!qEnvironmentVariableIsSet("SSL_CERT_FILE"));
}

OBK_REGISTER_TEST(GstEnvironmentTest);
#include "GstEnvironmentTest.moc"
