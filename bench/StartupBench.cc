// Start-up time: the program's boot test (every service, the video back end and the main window,
// then out) with a warm home folder, against a bare Qt Quick window that shows one frame, both
// measured in this run, interleaved, under the offscreen platform. A third figure starts the boot
// test with an empty plug-in registry each time: what every start cost while the registry was
// not kept. Then a normal start to the main window's first frame (the program's own figure, from
// process start, and the wall clock to the line), without and with a video source configured:
// without one the video back end starts after that frame, with one as soon as the source is read.
//
//   build/bench/bench_Startup [runs]      (default 10)

#include "ProgramHome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = programHomeEnvironment(home);
    env.remove(QStringLiteral("GST_REGISTRY"));
    return env;
}

// Wall-clock milliseconds of one run, or -1 when it failed.
double timedRun(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), process.readAll().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// A normal start until the main window's first frame, then a quit: the program's own
// milliseconds to that frame, and the wall clock to its line in *wallMs; -1 when it failed.
double firstFrameRun(const QString &program, const QProcessEnvironment &env, double *wallMs)
{
    static const QRegularExpression line(QStringLiteral("First frame shown after (\\d+) ms"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {QStringLiteral("--allow-multiple"), QStringLiteral("--logging:API.OBKApplication.Startup")});
    QByteArray output;
    QRegularExpressionMatch match;
    while (!(match = line.match(QString::fromUtf8(output))).hasMatch()) {
        if (!process.waitForReadyRead(120000)) {
            std::fprintf(stderr, "no first frame:\n%s\n", output.constData());
            return -1;
        }
        output += process.readAll();
    }
    *wallMs = double(timer.nsecsElapsed()) / 1e6;
    process.terminate();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "quit failed:\n%s%s\n", output.constData(), process.readAll().constData());
        return -1;
    }
    return match.captured(1).toDouble();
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
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir home;
    const QProcessEnvironment env = homeEnvironment(home.path());
    const QString orbisk = QStringLiteral(OBK_ORBISK_EXECUTABLE);
    const QString bare = QStringLiteral(OBK_BARE_QUICK_WINDOW);
    const QStringList bootArgs{QStringLiteral("--simple-boot-test"), QStringLiteral("--allow-multiple")};

    // The first start fills the home folder: settings, caches, the plug-in registry.
    if (timedRun(orbisk, bootArgs, env) < 0 || timedRun(bare, {}, env) < 0) {
        return 1;
    }
    // A second home whose settings name a video source (nobody listens on port 9).
    QTemporaryDir sourceHome;
    const QProcessEnvironment sourceEnv = homeEnvironment(sourceHome.path());
    {
        QSettings stored(sourceHome.filePath(QStringLiteral(".config/Tollmark/OBK-Brakka-Mod.ini")), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Video/videoSource"), QStringLiteral("RTSP Video Stream"));
        stored.setValue(QStringLiteral("Video/rtspUrl"), QStringLiteral("rtsp://127.0.0.1:9/none"));
    }
    if (timedRun(orbisk, bootArgs, sourceEnv) < 0) {
        return 1;
    }
    Figures firstFrame;
    Figures firstFrameWall;
    Figures sourceFirstFrame;
    Figures sourceFirstFrameWall;
    Figures warm;
    Figures baseline;
    Figures emptyRegistry;
    for (int i = 0; i < runs; ++i) {
        warm.ms.push_back(timedRun(orbisk, bootArgs, env));
        baseline.ms.push_back(timedRun(bare, {}, env));
        QProcessEnvironment fresh = env;
        fresh.insert(QStringLiteral("GST_REGISTRY"), home.filePath(QStringLiteral("registry-%1.bin").arg(i)));
        emptyRegistry.ms.push_back(timedRun(orbisk, bootArgs, fresh));
        if (warm.ms.back() < 0 || baseline.ms.back() < 0 || emptyRegistry.ms.back() < 0) {
            return 1;
        }
        double wall = 0;
        firstFrame.ms.push_back(firstFrameRun(orbisk, env, &wall));
        firstFrameWall.ms.push_back(wall);
        sourceFirstFrame.ms.push_back(firstFrameRun(orbisk, sourceEnv, &wall));
        sourceFirstFrameWall.ms.push_back(wall);
        if (firstFrame.ms.back() < 0 || sourceFirstFrame.ms.back() < 0) {
            return 1;
        }
    }
    std::printf("%d runs each, wall-clock ms (median / best)\n", runs);
    std::printf("  bare Qt Quick window, first frame:     %8.1f / %8.1f\n", baseline.median(), baseline.best());
    std::printf("  boot test, warm home:                  %8.1f / %8.1f   ratio %.2fx\n", warm.median(), warm.best(),
                warm.median() / baseline.median());
    std::printf("  boot test, plug-in registry rebuilt:   %8.1f / %8.1f   ratio %.2fx\n", emptyRegistry.median(),
                emptyRegistry.best(), emptyRegistry.median() / baseline.median());
    std::printf("  normal start to first frame, no video source (program / wall):\n"
                "                                         %8.1f / %8.1f   wall %8.1f / %8.1f\n",
                firstFrame.median(), firstFrame.best(), firstFrameWall.median(), firstFrameWall.best());
    std::printf("  normal start to first frame, video source set (program / wall):\n"
                "                                         %8.1f / %8.1f   wall %8.1f / %8.1f\n",
                sourceFirstFrame.median(), sourceFirstFrame.best(), sourceFirstFrameWall.median(),
                sourceFirstFrameWall.best());
    return 0;
}
