// Plans of simple waypoints opened through the plan controller's loadFromFile (what Plan view >
// Open calls), nothing drawn: the time of the call, the time until the work it queued is done, and
// the memory above the program before the load (its peak, and what the opened plan keeps), for
// each size in a process of its own. Given another build of this program (the code before a
// change), each size is opened by both, side by side in the same run:
//
//   bench_PlanLoad [--baseline <other bench_PlanLoad>] [items ...]      (default 1000 10000 50000)
//   bench_PlanLoad --open <plan file>                                  (one open, one result line)
//   bench_PlanLoad --write <plan file> <items>                         (the plan alone, for a profiler)
//
// Goals: 10,000 items in under 0.5 s and under 100 MB above the program before the load; time
// and memory growing linearly with the items.

#include "common/BenchHome.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

namespace {

const QGeoCoordinate kLaunch(47.3977420, 8.5455940, 488.0);

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    const QByteArray name(key);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
    }
}

std::unique_ptr<PlanMasterController> planView()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// Queued recomputations run once the load has returned; a few passes take what they queue too.
void drainEvents()
{
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A plan of `items` waypoints on a grid 30 m apart, written as the program saves one: its first
// waypoint saved by the program itself, repeated.
bool writePlan(const QString &path, int items, QString &error)
{
    auto plan = planView();
    plan->missionController()->setHomePosition(kLaunch);
    plan->missionController()->insertSimpleMissionItem(kLaunch.atDistanceAndAzimuth(30, 45), -1);
    if (!plan->saveToFile(path)) {
        error = QStringLiteral("could not save the template plan");
        return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject mission = json.value(QStringLiteral("mission")).toObject();
    const QJsonObject waypoint = mission.value(QStringLiteral("items")).toArray().at(0).toObject();
    const int columns = 100;
    QJsonArray array;
    for (int i = 0; i < items; ++i) {
        const double east = (i % columns) * 30.0;
        const double north = (i / columns) * 30.0;
        const QGeoCoordinate at = kLaunch.atDistanceAndAzimuth(30, 45).atDistanceAndAzimuth(east, 90).atDistanceAndAzimuth(north, 0);
        QJsonObject item = waypoint;
        QJsonArray params = item.value(QStringLiteral("params")).toArray();
        params[4] = at.latitude();
        params[5] = at.longitude();
        item[QStringLiteral("params")] = params;
        item[QStringLiteral("doJumpId")] = i + 1;
        array.append(item);
    }
    mission[QStringLiteral("items")] = array;
    json[QStringLiteral("mission")] = mission;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = out.errorString();
        return false;
    }
    out.write(QJsonDocument(json).toJson(QJsonDocument::Indented));
    return true;
}

// One open in this process: "items call-ms drained-ms peak-KB kept-KB".
int openOnce(const QString &path)
{
    auto plan = planView();
    // The one-time costs (command metadata, the first item's set-up) go with a warm-up plan.
    QTemporaryDir dir;
    QString error;
    const QString warmUp = dir.filePath(QStringLiteral("warmup.plan"));
    if (!writePlan(warmUp, 2, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    plan->loadFromFile(warmUp);
    drainEvents();

    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    plan->loadFromFile(path);
    const double callMs = double(timer.nsecsElapsed()) / 1e6;
    drainEvents();
    const double drainedMs = double(timer.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM:");
    const long kept = statusKb("VmRSS:");
    const int items = int(plan->missionController()->visualItems()->count()) - 1;
    std::printf("%d %.1f %.1f %ld %ld\n", items, callMs, drainedMs, peak - before, kept - before);
    return 0;
}

struct Result
{
    bool ok = false;
    int items = 0;
    double callMs = 0;
    double drainedMs = 0;
    double peakMb = 0;
    double keptMb = 0;
};

Result runOpen(const QString &program, const QString &path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Elevation tiles cannot be fetched here; their warnings would bury the table.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("Terrain.*.warning=false"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--open"), path});
    Result result;
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        return result;
    }
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (fields.size() != 5) {
        return result;
    }
    result.ok = true;
    result.items = fields.at(0).toInt();
    result.callMs = fields.at(1).toDouble();
    result.drainedMs = fields.at(2).toDouble();
    result.peakMb = fields.at(3).toDouble() / 1024;
    result.keptMb = fields.at(4).toDouble() / 1024;
    return result;
}

void printResult(const char *build, int size, const Result &result)
{
    if (!result.ok) {
        std::printf("%-9s %7d  failed\n", build, size);
        return;
    }
    std::printf("%-9s %7d  %9.1f  %9.1f  %7.1f  %7.1f  %8.1f  %8.3f\n", build, result.items, result.callMs,
                result.drainedMs, result.peakMb, result.keptMb, result.peakMb * 1024 / std::max(1, result.items),
                result.drainedMs / std::max(1, result.items));
}

} // namespace

int main(int argc, char *argv[])
{
    BenchHome home;
    // Nothing is drawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKPlanLoadBench"));
    SettingsManager::instance()->init();

    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--open")) {
        return openOnce(args.at(1));
    }
    if (args.size() == 3 && args.at(0) == QLatin1String("--write")) {
        QString error;
        if (!writePlan(args.at(1), args.at(2).toInt(), error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    QString baseline;
    if (args.size() >= 2 && args.at(0) == QLatin1String("--baseline")) {
        baseline = args.at(1);
        args = args.mid(2);
    }
    QList<int> sizes;
    for (const QString &arg : args) {
        sizes.append(std::max(1, arg.toInt()));
    }
    if (sizes.isEmpty()) {
        sizes = {1000, 10000, 50000};
    }

    QTemporaryDir dir;
    std::printf("plan of simple waypoints opened by loadFromFile, each in a fresh process after a warm-up plan\n");
    std::printf("%-9s %7s  %9s  %9s  %7s  %7s  %8s  %8s\n", "build", "items", "call ms", "done ms", "peak MB",
                "kept MB", "KB/item", "ms/item");
    for (int size : sizes) {
        const QString path = dir.filePath(QStringLiteral("plan-%1.plan").arg(size));
        QString error;
        if (!writePlan(path, size, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (!baseline.isEmpty()) {
            printResult("baseline", size, runOpen(baseline, path));
        }
        printResult("this", size, runOpen(QCoreApplication::applicationFilePath(), path));
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
