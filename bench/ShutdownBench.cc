// The time from SIGTERM to the program's end: idle (its main window's first frame shown, nothing
// connected), and with the scripted vehicle connected over TCP while an H.264 stream plays from a
// UDP sender (GStreamer's own tools). Each run is a fresh process under the offscreen platform in
// a warm home folder; the idle figure is the baseline of the other.
//
//   build/bench/bench_Shutdown [runs]      (default 10)

#include "ProgramHome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

QString settingsFile(const QString &home)
{
    return home + QStringLiteral("/.config/Tollmark/OBK-Brakka-Mod.ini");
}

// Starts the program, waits for every text of `ready` in its output in turn, sends SIGTERM and
// returns the milliseconds until the process has ended, or -1 when something failed.
double quitRun(const QProcessEnvironment &env, const QStringList &ready)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(OBK_ORBISK_EXECUTABLE),
                  {QStringLiteral("--allow-multiple"),
                   QStringLiteral("--logging:API.OBKApplication.Startup,Vehicle.MultiVehicleManager,"
                                  "Video.GStreamer.GstVideoReceiver")});
    QByteArray output;
    for (const QString &text : ready) {
        while (!output.contains(text.toUtf8())) {
            if (!process.waitForReadyRead(120000)) {
                std::fprintf(stderr, "never saw \"%s\":\n%s\n", qPrintable(text), output.right(2000).constData());
                process.kill();
                process.waitForFinished();
                return -1;
            }
            output += process.readAll();
        }
    }
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "quit failed:\n%s\n", (output + process.readAll()).right(2000).constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures
{
    std::vector<double> ms;
    double median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[ms.size() / 2];
    }
    double best() const { return ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()); }
    double worst() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
};

// A peer process that must end with the benchmark.
class Peer
{
public:
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    // The scripted vehicle, on TCP: it serves every program of the runs in turn.
    Peer vehicle;
    const QDir peers = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../test/peers"));
    vehicle.process.setWorkingDirectory(peers.path());
    vehicle.process.start(QStringLiteral("node"), {peers.filePath(QStringLiteral("vehicle.js")),
                                                  QStringLiteral(R"({"transport":"tcp","heartbeatMs":250})")});
    if (!vehicle.process.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the scripted vehicle did not start\n");
        return 1;
    }
    const int vehiclePort = QJsonDocument::fromJson(vehicle.process.readLine()).object().value("port").toInt();

    // The stream goes to a port the program listens on.
    quint16 videoPort = 0;
    {
        QUdpSocket probe;
        videoPort = probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
    }
    Peer sender;
    sender.process.start(QStringLiteral("gst-launch-1.0"),
                         QProcess::splitCommand(QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=640,height=360,framerate=30/1 "
                                                               "! videoconvert ! openh264enc ! h264parse ! rtph264pay config-interval=1 "
                                                               "pt=96 ! udpsink host=127.0.0.1 port=%1")
                                                    .arg(videoPort)));
    if (videoPort == 0 || !sender.process.waitForStarted(30000)) {
        std::fprintf(stderr, "the video sender did not start\n");
        return 1;
    }

    QTemporaryDir idleHome;
    QTemporaryDir busyHome;
    const QProcessEnvironment idleEnv = programHomeEnvironment(idleHome.path());
    const QProcessEnvironment busyEnv = programHomeEnvironment(busyHome.path());
    for (const QString &home : {idleHome.path(), busyHome.path()}) {
        QSettings settings(settingsFile(home), QSettings::IniFormat);
        settings.setValue(QStringLiteral("firstRunPromptIdsShown"), QStringLiteral("3"));
    }
    {
        QSettings settings(settingsFile(busyHome.path()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Video/videoSource"), QStringLiteral("UDP h.264 Video Stream"));
        settings.setValue(QStringLiteral("Video/udpUrl"), QStringLiteral("0.0.0.0:%1").arg(videoPort));
        settings.setValue(QStringLiteral("LinkConfigurations/count"), 1);
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/name"), QStringLiteral("Vehicle"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/type"), 2);
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/auto"), true);
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/host"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/port"), vehiclePort);
    }

    const QStringList idleReady{QStringLiteral("First frame shown after")};
    const QStringList busyReady{QStringLiteral("Adding new vehicle"), QStringLiteral("Source flow: teeFrames=")};
    // The first start of each fills its home folder (settings, caches, the plug-in registry).
    if (quitRun(idleEnv, idleReady) < 0 || quitRun(busyEnv, busyReady) < 0) {
        return 1;
    }
    Figures idle;
    Figures busy;
    for (int i = 0; i < runs; ++i) {
        idle.ms.push_back(quitRun(idleEnv, idleReady));
        busy.ms.push_back(quitRun(busyEnv, busyReady));
        if (idle.ms.back() < 0 || busy.ms.back() < 0) {
            return 1;
        }
    }
    std::printf("%d runs each, SIGTERM to the end of the process, ms (median / best / worst)\n", runs);
    std::printf("  idle, after the first frame:               %8.1f / %8.1f / %8.1f\n", idle.median(), idle.best(),
                idle.worst());
    std::printf("  vehicle connected, video stream playing:   %8.1f / %8.1f / %8.1f   ratio %.2fx\n", busy.median(),
                busy.best(), busy.worst(), busy.median() / idle.median());
    return 0;
}
