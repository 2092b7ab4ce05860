// Start-up time: the program's boot test (every service, the video back end and the main window,
// then out) with a warm home folder, against a bare Qt Quick window that shows one frame, both
// measured in this run, interleaved, under the offscreen platform. A third figure starts the boot
// test with an empty plug-in registry each time: what every start cost while the registry was
// not kept.
//
//   build/bench/bench_Startup [runs]      (default 10)

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"/.config", "/.local/share", "/.cache", "/runtime", "/tmp"}) {
        QDir().mkpath(home + QLatin1String(sub));
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Tiles from a port nobody listens on: nothing leaves the machine.
    env.insert(QStringLiteral("OBK_MAP_ORIGINS"), QStringLiteral("tiles=http://127.0.0.1:9"));
    env.remove(QStringLiteral("GST_REGISTRY"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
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
    }
    std::printf("%d runs each, wall-clock ms (median / best)\n", runs);
    std::printf("  bare Qt Quick window, first frame:     %8.1f / %8.1f\n", baseline.median(), baseline.best());
    std::printf("  boot test, warm home:                  %8.1f / %8.1f   ratio %.2fx\n", warm.median(), warm.best(),
                warm.median() / baseline.median());
    std::printf("  boot test, plug-in registry rebuilt:   %8.1f / %8.1f   ratio %.2fx\n", emptyRegistry.median(),
                emptyRegistry.best(), emptyRegistry.median() / baseline.median());
    return 0;
}
