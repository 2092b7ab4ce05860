#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/OrbiskProcess.h"
#include "common/ScriptedVehicle.h"
#include "common/XvfbRun.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <csignal>
#include <memory>

namespace {

// Several programs start at once on a busy machine: each may take well over the usual wait.
constexpr int kStartWaitMs = 2 * OrbiskProcess::kTimeoutMs;
// The whole way from SIGTERM to the end, on a busy machine; far below what a hang would take.
constexpr int kQuitWaitMs = OrbiskProcess::kTimeoutMs;

const QString kLogging = QStringLiteral("--logging:Main,API.OBKApplication.Startup,Video.VideoManager,"
                                        "Video.GStreamer.GstVideoReceiver,Vehicle.MultiVehicleManager");
const QString kExiting = QStringLiteral("Exiting main");
const QString kAbandoned = QStringLiteral("abandoned");

// The program's video for a case: a small H.264 stream over RTP from GStreamer's own tools, to a
// UDP port held from before the program starts to the end of the case (the program binds it
// beside the holder), and the settings that point the program at it.
class VideoFeed
{
public:
    ~VideoFeed()
    {
        if (_sender.state() != QProcess::NotRunning) {
            _sender.kill();
            _sender.waitForFinished(OBKTest::peerStartMs);
        }
    }

    // False when no port could be held or the sender did not start.
    bool setUp(QSettings &settings)
    {
        if (_port.port() == 0) {
            return false;
        }
        settings.setValue(QStringLiteral("Video/videoSource"), QStringLiteral("UDP h.264 Video Stream"));
        settings.setValue(QStringLiteral("Video/udpUrl"), QStringLiteral("0.0.0.0:%1").arg(_port.port()));
        settings.setValue(QStringLiteral("Video/streamEnabled"), true);
        const QString pipeline = QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=15/1 "
                                                "! videoconvert ! openh264enc ! h264parse ! rtph264pay config-interval=1 pt=96 "
                                                "! udpsink host=127.0.0.1 port=%1")
                                     .arg(_port.port());
        _sender.setProcessChannelMode(QProcess::MergedChannels);
        _sender.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(pipeline));
        return _sender.waitForStarted(OBKTest::peerStartMs);
    }

private:
    OBKTest::HeldUdpPort _port;
    QProcess _sender;
};

bool waitForAll(OrbiskProcess &orbisk, const QStringList &texts)
{
    for (const QString &text : texts) {
        if (!orbisk.waitForOutput(text, kStartWaitMs)) {
            return false;
        }
    }
    return true;
}

} // namespace

// SIGTERM at the moments of start-up and streaming where a quit request was lost or waited on a
// question nobody answers: each time the real program ends by itself, in order, with exit code 0.
// The program's test hook (OBK_TEST_HOLD_AT) holds it at a named point of start-up until the
// signal has come, so that each point is hit every run, not by chance.
class ShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sigtermEndsTheProgram_data();
    void sigtermEndsTheProgram();
    void stuckStepIsAbandoned();
    void overrunEndsTheProcess();
    void displayLossEndsInOrder();
};

void ShutdownTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(),
             "gst-launch-1.0 is missing: scripts/setup.sh installs it");
}

void ShutdownTest::sigtermEndsTheProgram_data()
{
    QTest::addColumn<QString>("holdAt");
    // What the program says before the signal goes.
    QTest::addColumn<QStringList>("waitFor");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("vehicle");
    // What it says on its way out.
    QTest::addColumn<QStringList>("expected");

    const auto held = [](const char *point) { return QStringList{QStringLiteral("Held at %1").arg(QLatin1String(point))}; };
    const auto stopsBefore = [](const char *step) {
        return QStringList{QStringLiteral("Quit requested: start-up stops before %1").arg(QLatin1String(step)), kExiting};
    };

    // Before any handler of the program's own could have been installed, and before there is
    // anything to shut down.
    QTest::newRow("first line of main") << QStringLiteral("main") << held("main") << false << false << QStringList();
    QTest::newRow("application made") << QStringLiteral("application") << held("application") << false << false
                                      << stopsBefore("the settings");
    QTest::newRow("before the video preparation")
        << QStringLiteral("video") << held("video") << false << false << stopsBefore("the video back end");
    QTest::newRow("before the user interface")
        << QStringLiteral("user-interface") << held("user-interface") << false << false << stopsBefore("the user interface");
    QTest::newRow("before the services") << QStringLiteral("services") << held("services") << true << true
                                         << stopsBefore("the services");
    QTest::newRow("before the event loop")
        << QStringLiteral("event-loop") << held("event-loop") << true << true
        << QStringList{QStringLiteral("Quit requested during start-up: the event loop is not started"), kExiting};
    // The back end starts on a pool thread; the quit waits for it, bounded.
    QTest::newRow("while the video back end starts")
        << QStringLiteral("video-backend") << held("video-backend") << true << false << QStringList{kExiting};
    QTest::newRow("while frames flow") << QString() << QStringList{QStringLiteral("Source receiving frames (tee)")} << true
                                       << false << QStringList{QStringLiteral("Stopped \"udp://"), kExiting};
    // The main thread held just after the vehicle was made: its connect goes on around the quit.
    QTest::newRow("during the first vehicle's connect")
        << QStringLiteral("vehicle") << held("vehicle") << true << true << QStringList{kExiting};
    // Once connected, the main window's close would ask about the active vehicle: a signal asks nothing.
    QTest::newRow("vehicle connected, frames flowing")
        << QString()
        << QStringList{QStringLiteral("Adding new vehicle"), QStringLiteral("Source receiving frames (tee)")} << true << true
        << QStringList{QStringLiteral("Stopped \"udp://"), kExiting};
}

void ShutdownTest::sigtermEndsTheProgram()
{
    QFETCH(QString, holdAt);
    QFETCH(QStringList, waitFor);
    QFETCH(bool, video);
    QFETCH(bool, vehicle);
    QFETCH(QStringList, expected);

    const OrbiskProcess::Home home;
    VideoFeed feed;
    ScriptedVehicle peer;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("firstRunPromptIdsShown"), QStringLiteral("3"));
        if (video) {
            QVERIFY(feed.setUp(settings));
        }
        if (vehicle) {
            QString error;
            QVERIFY2(peer.start({{"transport", "tcp"}}, &error), qPrintable(error));
            settings.setValue(QStringLiteral("LinkConfigurations/count"), 1);
            settings.setValue(QStringLiteral("LinkConfigurations/Link0/name"), QStringLiteral("Vehicle"));
            settings.setValue(QStringLiteral("LinkConfigurations/Link0/type"), 2);
            settings.setValue(QStringLiteral("LinkConfigurations/Link0/auto"), true);
            settings.setValue(QStringLiteral("LinkConfigurations/Link0/host"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("LinkConfigurations/Link0/port"), peer.port());
        }
    }

    OrbiskProcess orbisk(home);
    orbisk.skipLeakChecks();
    if (!holdAt.isEmpty()) {
        orbisk.setEnvironmentVariable(QStringLiteral("OBK_TEST_HOLD_AT"), holdAt);
    }
    QVERIFY(orbisk.start({QStringLiteral("--allow-multiple"), kLogging}));
    QVERIFY2(waitForAll(orbisk, waitFor), qPrintable(orbisk.endReport()));

    QVERIFY2(orbisk.quit(kQuitWaitMs), qPrintable(orbisk.endReport()));
    const QString output = orbisk.output();
    for (const QString &text : std::as_const(expected)) {
        QVERIFY2(output.contains(text), qPrintable(text + QStringLiteral(" missing; ") + orbisk.endReport()));
    }
    QVERIFY2(!output.contains(kAbandoned), qPrintable(orbisk.endReport()));
}

// A video receiver whose worker thread never ends is given up after its step's bound (a third of
// the whole) and named in the log; the program still ends by itself, in order, before the
// watchdog's bound.
void ShutdownTest::stuckStepIsAbandoned()
{
    const OrbiskProcess::Home home;
    VideoFeed feed;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        QVERIFY(feed.setUp(settings));
    }
    OrbiskProcess orbisk(home);
    orbisk.skipLeakChecks();
    orbisk.setEnvironmentVariable(QStringLiteral("OBK_TEST_HANG_AT"), QStringLiteral("video-worker-end"));
    orbisk.setEnvironmentVariable(QStringLiteral("OBK_SHUTDOWN_TIMEOUT"), QStringLiteral("15"));
    QVERIFY(orbisk.start({QStringLiteral("--allow-multiple"), kLogging}));
    QVERIFY2(orbisk.waitForOutput(QStringLiteral("Source receiving frames (tee)"), kStartWaitMs), qPrintable(orbisk.endReport()));

    QVERIFY2(orbisk.quit(kQuitWaitMs), qPrintable(orbisk.endReport()));
    const QString output = orbisk.output();
    QVERIFY2(output.contains(QStringLiteral("Hanging at video-worker-end")), qPrintable(orbisk.endReport()));
    QVERIFY2(output.contains(QStringLiteral("did not end within 5000 ms of shut-down: abandoned")), qPrintable(orbisk.endReport()));
    QVERIFY2(output.contains(kExiting), qPrintable(orbisk.endReport()));
}

// A step with no bound of its own that never returns: the watchdog ends the process at its bound
// and says so. The bound leaves room for the way from the signal to that step on a loaded machine
// (seconds there), or the watchdog would end the process before the step is reached.
void ShutdownTest::overrunEndsTheProcess()
{
    const OrbiskProcess::Home home;
    OrbiskProcess orbisk(home);
    orbisk.skipLeakChecks();
    orbisk.setEnvironmentVariable(QStringLiteral("OBK_TEST_HANG_AT"), QStringLiteral("shutdown"));
    orbisk.setEnvironmentVariable(QStringLiteral("OBK_SHUTDOWN_TIMEOUT"), QStringLiteral("12"));
    QVERIFY(orbisk.start({QStringLiteral("--allow-multiple"), kLogging}));
    QVERIFY2(orbisk.waitForOutput(QStringLiteral("Starting application event loop"), kStartWaitMs), qPrintable(orbisk.endReport()));

    QCOMPARE(::kill(pid_t(orbisk.pid()), SIGTERM), 0);
    QVERIFY2(orbisk.waitForFinished(kQuitWaitMs), qPrintable(orbisk.endReport()));
    QCOMPARE(orbisk.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orbisk.exitCode(), 3);
    const QString output = orbisk.output();
    QVERIFY2(output.contains(QStringLiteral("Hanging at shutdown")), qPrintable(orbisk.endReport()));
    QVERIFY2(output.contains(QStringLiteral("shut-down did not end within 12 s: ending the process now")),
             qPrintable(orbisk.endReport()));
    QVERIFY(!output.contains(kExiting));
}

// The X server goes away under the program while it plays video: it stops the video and ends with
// status 1, saying why; the exit routines no longer run under its live threads (they crashed).
void ShutdownTest::displayLossEndsInOrder()
{
    XvfbRun::requireXvfb();
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    const QByteArray display = OBKTest::waitForPeerLine(xvfb).trimmed();
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");

    const OrbiskProcess::Home home;
    VideoFeed feed;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("firstRunPromptIdsShown"), QStringLiteral("3"));
        QVERIFY(feed.setUp(settings));
    }
    OrbiskProcess orbisk(home);
    orbisk.skipLeakChecks();
    orbisk.unsetEnvironmentVariable(QStringLiteral("QT_QUICK_BACKEND"));
    orbisk.setEnvironmentVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    orbisk.setEnvironmentVariable(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    QVERIFY(orbisk.start({QStringLiteral("--allow-multiple"), kLogging}));
    QVERIFY2(orbisk.waitForOutput(QStringLiteral("Source receiving frames (tee)"), kStartWaitMs), qPrintable(orbisk.endReport()));

    xvfb.kill();
    QVERIFY(xvfb.waitForFinished(OBKTest::peerStartMs));
    QVERIFY2(orbisk.waitForFinished(kQuitWaitMs), qPrintable(orbisk.endReport()));
    QVERIFY2(orbisk.exitStatus() == QProcess::NormalExit && orbisk.exitCode() == 1, qPrintable(orbisk.endReport()));
    const QString output = orbisk.output();
    QVERIFY2(output.contains(QStringLiteral("The display is gone: the program ends without its window")),
             qPrintable(orbisk.endReport()));
    QVERIFY2(output.contains(QStringLiteral("Stopped \"udp://")), qPrintable(orbisk.endReport()));
    QVERIFY2(!output.contains(QStringLiteral("fatal signal")), qPrintable(orbisk.endReport()));
}

OBK_REGISTER_TEST(ShutdownTest);
#include "ShutdownTest.moc"
