#include "common/OrbiskProcess.h"
#include "common/OBKTestMain.h"

#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include <csignal>

// The video back end (GStreamer's start) is kept off the start path: it comes up after the main
// window's first frame, or sooner when a video source needs it, and a quit while it comes up
// ends cleanly. Tested on the real program.
class StartupVideoTest : public QObject
{
    Q_OBJECT

private slots:
    void backEndStartsWhenNeeded_data();
    void backEndStartsWhenNeeded();
    void quitRightAfterStart_data();
    void quitRightAfterStart();
    void quitWaitsForTheBackEndsStart();

private:
    static QStringList arguments()
    {
        return {"--allow-multiple", "--logging:Main,API.OBKApplication.Startup,Video.VideoManager,Video.GStreamer.GStreamer"};
    }
};

namespace {

constexpr char kFirstFrame[] = "First frame shown after";
constexpr char kBackEndStart[] = "Starting the video back end:";
constexpr char kGstReady[] = "GStreamer initialized:";
constexpr char kWaitAtQuit[] = "Waiting for the video back end's start before shutting down";

} // namespace

void StartupVideoTest::backEndStartsWhenNeeded_data()
{
    QTest::addColumn<QVariantHash>("settings");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("afterFirstFrame");

    QTest::newRow("no video source") << QVariantHash{} << QStringLiteral("first frame shown") << true;
    // Nobody listens on port 9: the receiver only tries.
    QTest::newRow("video source set") << QVariantHash{{QStringLiteral("Video/videoSource"), QStringLiteral("RTSP Video Stream")},
                                                      {QStringLiteral("Video/rtspUrl"), QStringLiteral("rtsp://127.0.0.1:9/none")}}
                                      << QStringLiteral("video source configured") << false;
}

void StartupVideoTest::backEndStartsWhenNeeded()
{
    QFETCH(QVariantHash, settings);
    QFETCH(QString, reason);
    QFETCH(bool, afterFirstFrame);

    const OrbiskProcess::Home home;
    {
        QSettings stored(home.settingsFile(), QSettings::IniFormat);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            stored.setValue(it.key(), it.value());
        }
    }
    OrbiskProcess orbisk(home);
    orbisk.skipLeakChecks();
    QVERIFY(orbisk.start(arguments()));
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kGstReady)), qPrintable(orbisk.output()));
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kFirstFrame)), qPrintable(orbisk.output()));
    QVERIFY2(orbisk.quit(), qPrintable(orbisk.output()));

    const QString output = orbisk.output();
    QCOMPARE(output.count(QLatin1String(kBackEndStart)), 1);
    QVERIFY2(output.contains(QLatin1String(kBackEndStart) + QLatin1Char(' ') + reason), qPrintable(output));
    const qsizetype firstFrame = output.indexOf(QLatin1String(kFirstFrame));
    const qsizetype gstReady = output.indexOf(QLatin1String(kGstReady));
    const qsizetype backEndStart = output.indexOf(QLatin1String(kBackEndStart));
    QVERIFY(backEndStart < gstReady);
    if (afterFirstFrame) {
        QVERIFY2(firstFrame < backEndStart, qPrintable(output));
    }
}

void StartupVideoTest::quitRightAfterStart_data()
{
    QTest::addColumn<QString>("quitAt");

    QTest::newRow("event loop started") << QStringLiteral("Starting application event loop");
    QTest::newRow("back end starting") << QString::fromLatin1(kBackEndStart);
}

void StartupVideoTest::quitRightAfterStart()
{
    QFETCH(QString, quitAt);

    // Ten starts, five at a time, all in one home folder; each is asked to quit as soon as it
    // reaches the point, and must end by itself with exit code 0.
    constexpr int kStarts = 10;
    constexpr int kTogether = 5;
    const OrbiskProcess::Home home;
    for (int round = 0; round < kStarts / kTogether; ++round) {
        std::vector<std::unique_ptr<OrbiskProcess>> runs;
        for (int i = 0; i < kTogether; ++i) {
            runs.push_back(std::make_unique<OrbiskProcess>(home));
            runs.back()->skipLeakChecks();
            QVERIFY(runs.back()->start(arguments()));
        }
        for (const std::unique_ptr<OrbiskProcess> &run : runs) {
            QVERIFY2(run->waitForOutput(quitAt), qPrintable(run->output()));
            ::kill(pid_t(run->pid()), SIGTERM);
        }
        for (const std::unique_ptr<OrbiskProcess> &run : runs) {
            QVERIFY2(run->waitForFinished(), qPrintable(run->output()));
            QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0, qPrintable(run->output()));
            QVERIFY2(run->output().contains(QLatin1String("Exiting main")), qPrintable(run->output()));
        }
    }
}

void StartupVideoTest::quitWaitsForTheBackEndsStart()
{
    // GStreamer's start is held in the plug-in scan (an empty registry is always scanned): the
    // scanner named to it waits for a file of the test's before it hands over to the real one.
    QProcess pkgConfig;
    pkgConfig.start(QStringLiteral("pkg-config"), {"--variable=pluginscannerdir", "gstreamer-1.0"});
    QVERIFY(pkgConfig.waitForFinished(OrbiskProcess::kTimeoutMs));
    const QString scanner = QString::fromLocal8Bit(pkgConfig.readAllStandardOutput()).trimmed()
                            + QStringLiteral("/gst-plugin-scanner");
    QVERIFY2(QFileInfo(scanner).isExecutable(), qPrintable(scanner));

    const OrbiskProcess::Home home;
    const QString release = home.path() + QStringLiteral("/release");
    const QString wrapper = home.path() + QStringLiteral("/scanner.sh");
    {
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\nexec '%2' \"$@\"\n")
                         .arg(release, scanner)
                         .toLocal8Bit());
    }
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    OrbiskProcess orbisk(home);
    orbisk.skipLeakChecks();
    orbisk.setEnvironmentVariable(QStringLiteral("GST_PLUGIN_SCANNER"), wrapper);
    orbisk.setEnvironmentVariable(QStringLiteral("GST_REGISTRY"), home.path() + QStringLiteral("/registry.bin"));
    orbisk.unsetEnvironmentVariable(QStringLiteral("GST_REGISTRY_FORK"));
    orbisk.unsetEnvironmentVariable(QStringLiteral("GST_REGISTRY_UPDATE"));
    QVERIFY(orbisk.start(arguments()));
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kBackEndStart)), qPrintable(orbisk.output()));

    // Asked to quit with the start in flight: the program waits for it, and only for it.
    ::kill(pid_t(orbisk.pid()), SIGTERM);
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kWaitAtQuit)), qPrintable(orbisk.output()));
    QVERIFY2(!orbisk.output().contains(QLatin1String(kGstReady)), qPrintable(orbisk.output()));
    {
        QFile file(release);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY2(orbisk.waitForFinished(), qPrintable(orbisk.output()));
    QVERIFY2(orbisk.exitStatus() == QProcess::NormalExit && orbisk.exitCode() == 0, qPrintable(orbisk.output()));
    // No receiver is made for a window that is going.
    QVERIFY2(!orbisk.output().contains(QLatin1String("creating receivers")), qPrintable(orbisk.output()));
}

OBK_REGISTER_TEST(StartupVideoTest);
#include "StartupVideoTest.moc"
