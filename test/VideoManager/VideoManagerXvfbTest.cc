#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/OrbiskProcess.h"
#include "common/XvfbRun.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <algorithm>

namespace {

constexpr char kFlag[] = "OBK_VIDEO_XVFB";

// A 1280x720 H.264 stream over RTP to a UDP port of ours, from GStreamer's own tools.
class H264Sender
{
public:
    explicit H264Sender(quint16 port)
        : _port(port)
    {
        _process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~H264Sender() { stop(); }

    bool start()
    {
        const QString pipeline = QStringLiteral(
                                     "videotestsrc is-live=true ! video/x-raw,width=1280,height=720,framerate=10/1 "
                                     "! videoconvert ! openh264enc ! h264parse ! rtph264pay config-interval=1 pt=96 "
                                     "! udpsink host=127.0.0.1 port=%1")
                                     .arg(_port);
        _process.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(pipeline));
        return _process.waitForStarted(OBKTest::peerStartMs);
    }

    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(OBKTest::peerStartMs);
        }
    }

private:
    QProcess _process;
    quint16 _port;
};

// A colour far from grey: one channel well above another ("r,g,b" from ImageMagick).
bool saturated(const QString &rgb)
{
    const QStringList parts = rgb.split(QLatin1Char(','));
    if (parts.size() != 3) {
        return false;
    }
    const int r = parts[0].toInt(), g = parts[1].toInt(), b = parts[2].toInt();
    return qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) > 100;
}

// Waits until `text` occurs more than `seen` times in the program's output.
bool waitForMore(OrbiskProcess &orbisk, const QString &text, qsizetype seen, const QDeadlineTimer &deadline)
{
    while (orbisk.output().count(text) <= seen && !deadline.hasExpired()) {
        orbisk.waitForOutput(QStringLiteral("\x01never\x01"), int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
    return orbisk.output().count(text) > seen;
}

// Photographs the screen (artefacts/<name>.png) until a point of the picture, halfway across and
// three tenths down, shows a saturated colour, or none; false when the deadline passes first. The
// point lies above the window's middle, where dialogs and notices put text whose edges the font
// renderer colours.
bool waitForPicture(OrbiskProcess &orbisk, const QString &name, bool wantSaturated, const QDeadlineTimer &deadline)
{
    const QString shot = QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1.png").arg(name);
    while (!deadline.hasExpired()) {
        QProcess import;
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
        if (!import.waitForFinished(OrbiskProcess::kTimeoutMs) || import.exitCode() != 0) {
            return false;
        }
        QProcess pixel;
        pixel.start(QStringLiteral("convert"),
                    {shot, QStringLiteral("-format"),
                     QStringLiteral("%[fx:int(255*p{w/2,h*3/10}.r)],%[fx:int(255*p{w/2,h*3/10}.g)],%[fx:int(255*p{w/2,h*3/10}.b)]"),
                     QStringLiteral("info:")});
        if (!pixel.waitForFinished(OrbiskProcess::kTimeoutMs)) {
            return false;
        }
        if (saturated(QString::fromLatin1(pixel.readAllStandardOutput()).trimmed()) == wantSaturated) {
            return true;
        }
        orbisk.waitForOutput(QStringLiteral("\x01never\x01"), 200);
    }
    return false;
}

} // namespace

// The program itself on an X server, playing a stream from a UDP port: the picture appears,
// a stalled stream is stopped and shown lost, and comes back once the sender sends again.
class VideoManagerXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsStallsAndRecovers();
};

void VideoManagerXvfbTest::initTestCase()
{
    if (XvfbRun::onDisplay(kFlag)) {
        return;
    }
    XvfbRun::requireXvfb();
    for (const char *tool : {"gst-launch-1.0", "gst-inspect-1.0", "import"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: scripts/setup.sh installs it").arg(QLatin1String(tool))));
    }
    QProcess inspect;
    inspect.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("openh264enc")});
    QVERIFY(inspect.waitForFinished(OBKTest::peerStartMs));
    QVERIFY2(inspect.exitCode() == 0, "openh264enc is missing: scripts/setup.sh installs gstreamer1.0-plugins-bad");
}

void VideoManagerXvfbTest::playsStallsAndRecovers()
{
    if (!XvfbRun::onDisplay(kFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(kFlag, "VideoManagerXvfbTest");
        return;
    }

    // Held until the case ends, so that no other process takes it before the program binds it.
    const OBKTest::HeldUdpPort heldPort;
    const quint16 port = heldPort.port();
    QVERIFY(port != 0);
    OrbiskProcess::Home home;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("firstRunPromptIdsShown"), QStringLiteral("3"));
        // The fly view shows the video large and the map in the small frame.
        settings.setValue(QStringLiteral("OBKQml/MainFlyWindowIsMap"), false);
        settings.beginGroup(QStringLiteral("Video"));
        settings.setValue(QStringLiteral("videoSource"), QStringLiteral("UDP h.264 Video Stream"));
        settings.setValue(QStringLiteral("udpUrl"), QStringLiteral("0.0.0.0:%1").arg(port));
        // Short, so that the stall is seen soon, but longer than a restarted pipeline takes to its
        // first frame on a busy machine (over four seconds at a load of 40): at one second no
        // restart lived long enough to see the returned stream.
        settings.setValue(QStringLiteral("rtspTimeout"), 5);
        settings.setValue(QStringLiteral("streamEnabled"), true);
    }

    H264Sender sender(port);
    QVERIFY(sender.start());

    OrbiskProcess orbisk(home);
    // Without the leak checks the address-checked program no longer unwinds the stack on each
    // allocation, so the GL driver cannot deadlock it, and it keeps Qt's own renderer: the
    // software one this process may have been given draws nothing of a video output.
    orbisk.skipLeakChecks();
    orbisk.unsetEnvironmentVariable(QStringLiteral("QT_QUICK_BACKEND"));
    orbisk.setEnvironmentVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    orbisk.setEnvironmentVariable(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    // A failure's message holds only the start of the program's log: the whole of it is kept.
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    const auto keepLog = qScopeGuard([&orbisk] {
        QFile log(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/video-xvfb-program-%1.log")
                      .arg(QCoreApplication::applicationPid()));
        if (QTest::currentTestFailed() && log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            log.write(orbisk.output().toUtf8());
        }
    });
    QVERIFY(orbisk.start({QStringLiteral("--allow-multiple"),
                          QStringLiteral("--logging:Video.VideoManager,Video.GStreamer.GstVideoReceiver")}));

    // One budget for the whole case, inside the time the parent gives this process: several
    // copies of the program decoding and drawing at once on a busy machine start slowly (over a
    // minute at a load of 40), and after the outage the retries are 30 s apart.
    const QDeadlineTimer deadline(600000);
    const auto seen = [&orbisk, &deadline](const QString &text) { return waitForMore(orbisk, text, 0, deadline); };
    const QString uri = QStringLiteral("udp://0.0.0.0:%1").arg(port);
    const QString decoding = QStringLiteral("decoding changed, active: yes");
    QVERIFY2(seen(QStringLiteral("New Video URI ") + uri), qPrintable(orbisk.output()));
    QVERIFY2(seen(decoding), qPrintable(orbisk.output()));
    QVERIFY2(seen(QStringLiteral("resized. New resolution: 1280 x 720")), qPrintable(orbisk.output()));
    QVERIFY2(seen(QStringLiteral("aspect ratio 1.77778")), qPrintable(orbisk.output()));

    // The colour bars reach the screen: the picture shows a saturated colour, not the dark
    // background. The first frames may still be on their way to the window.
    QVERIFY2(waitForPicture(orbisk, QStringLiteral("video-playing"), true, deadline), qPrintable(orbisk.output()));

    // Counted from here: a frame late on a loaded machine may already have timed the stream out once.
    const QString timeout = QStringLiteral("Stream timeout, no frames for");
    const QString stopped = QStringLiteral("Stop complete videoContent");
    const qsizetype timeoutsBefore = orbisk.output().count(timeout);
    const qsizetype stopsBefore = orbisk.output().count(stopped);
    const QString lost = QStringLiteral("video lost");
    const qsizetype lostBefore = orbisk.output().count(lost);
    sender.stop();
    QVERIFY2(waitForMore(orbisk, timeout, timeoutsBefore, deadline), qPrintable(orbisk.output()));
    QVERIFY2(waitForMore(orbisk, stopped, stopsBefore, deadline), qPrintable(orbisk.output()));
    // The last picture stays, dimmed under the "Video lost" notice: no colour bar shows through.
    QVERIFY2(waitForMore(orbisk, lost, lostBefore, deadline), qPrintable(orbisk.output()));
    QVERIFY2(waitForPicture(orbisk, QStringLiteral("video-lost"), false, deadline), qPrintable(orbisk.output()));

    const qsizetype decodedBefore = orbisk.output().count(decoding);
    QVERIFY(sender.start());
    QVERIFY2(waitForMore(orbisk, decoding, decodedBefore, deadline), qPrintable(orbisk.output()));
    QVERIFY2(waitForPicture(orbisk, QStringLiteral("video-back"), true, deadline), qPrintable(orbisk.output()));

    QVERIFY2(orbisk.quit(), qPrintable(orbisk.endReport()));
}

OBK_REGISTER_TEST(VideoManagerXvfbTest);
#include "VideoManagerXvfbTest.moc"
