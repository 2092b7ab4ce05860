#include "common/OrbiskProcess.h"
#include "common/OBKTestMain.h"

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
// Several programs start at once on a busy machine: each may take well over the usual wait.
constexpr int kStartWaitMs = 4 * OrbiskProcess::kTimeoutMs;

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
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kGstReady), kStartWaitMs), qPrintable(orbisk.output()));
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kFirstFrame), kStartWaitMs), qPrintable(orbisk.output()));
    QVERIFY2(orbisk.quit(kStartWaitMs), qPrintable(orbisk.output()));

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

    // Ten starts, two at a time, all in one home folder; each is asked to quit as soon as it
    // reaches the point, and must end by itself with exit code 0.
    constexpr int kStarts = 10;
    constexpr int kTogether = 2;
    const OrbiskProcess::Home home;
    for (int round = 0; round < kStarts / kTogether; ++round) {
        std::vector<std::unique_ptr<OrbiskProcess>> runs;
        for (int i = 0; i < kTogether; ++i) {
            runs.push_back(std::make_unique<OrbiskProcess>(home));
            runs.back()->skipLeakChecks();
            QVERIFY(runs.back()->start(arguments()));
        }
        for (const std::unique_ptr<OrbiskProcess> &run : runs) {
            QVERIFY2(run->waitForOutput(quitAt, kStartWaitMs), qPrintable(run->output()));
            ::kill(pid_t(run->pid()), SIGTERM);
        }
        for (const std::unique_ptr<OrbiskProcess> &run : runs) {
            QVERIFY2(run->waitForFinished(kStartWaitMs), qPrintable(run->output()));
            QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0, qPrintable(run->output()));
            QVERIFY2(run->output().contains(QLatin1String("Exiting main")), qPrintable(run->output()));
        }
    }
}

OBK_REGISTER_TEST(StartupVideoTest);
#include "StartupVideoTest.moc"
