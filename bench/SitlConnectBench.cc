// Connects to the real ArduPilot vehicle in software-in-the-loop (../shared/sitl) the way the
// program does, through a relay that loses and duplicates datagrams both ways (drawn from a seed),
// and times each connect from the vehicle's start to its initial parameter load complete
// ("Initial load complete"). Clean connects of the same run, one before every tenth lossy one, are
// the yardstick: prints how many lossy connects completed, and the median and slowest as ratios
// to the median clean connect, with what each asked of the vehicle; and the same for the parameter
// load alone (from the connect sequence asking for it), which the steps before it do not move.
//
//   bench_SitlConnect [connects] [loss] [copter|plane|rover]
//
// Defaults 20, 0.2 (and 0.05 duplication) and copter. OBK_BENCH_SITL_SEED (default 1) seeds the
// relay, mixed with each connect's index. The vehicles run on instances OBK_SITL_INSTANCES
// ("first-last"); the ones kept for this bench by hand are 10-29.

#include "Vehicle/SitlConnectFixture.h"

#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "common/BenchHome.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr quint32 kParamRequestList = 21;
constexpr quint32 kParamRequestRead = 20;
constexpr int kOpenFileRO = 4;
constexpr int kReadFile = 5;
constexpr int kResetSessions = 2;
constexpr int kLoadBoundMs = 180000;

struct Connect
{
    bool complete = false;
    double ms = 0;
    // From the connect sequence asking for the parameters to their load complete.
    double parameterMs = 0;
    QString asked;
};

Connect connectOnce(SitlVehicle::Kind kind, double loss, quint32 seed)
{
    Connect result;
    SitlConnectFixture connect;
    QString error;
    if (!connect.start(kind, {loss, loss > 0 ? 0.05 : 0.0}, seed, &error)) {
        result.asked = error;
        return result;
    }
    const bool loaded = connect.waitForParameters(kLoadBoundMs);
    result.ms = double(connect.elapsedMs());
    result.parameterMs = connect.parametersAskedAtMs() >= 0 ? result.ms - double(connect.parametersAskedAtMs()) : result.ms;
    const ParameterManager *manager = loaded ? connect.vehicle()->parameterManager() : nullptr;
    result.complete = manager && !manager->missingParameters();
    result.asked = QStringLiteral("vehicle at %1 ms, parameters asked at %2 ms; %3 opens, %4 reads, %5 resets; %6 lists, "
                                  "%7 single parameter reads")
                       .arg(connect.vehicleMadeAtMs())
                       .arg(connect.parametersAskedAtMs())
                       .arg(connect.ftpRequests(kOpenFileRO))
                       .arg(connect.ftpRequests(kReadFile))
                       .arg(connect.ftpRequests(kResetSessions))
                       .arg(connect.sentToVehicle(kParamRequestList))
                       .arg(connect.sentToVehicle(kParamRequestRead));
    if (qEnvironmentVariableIsSet("OBK_BENCH_SITL_STEPS")) {
        result.asked += QStringLiteral("\n        steps: ") + connect.stepsText();
    }
    return result;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    QApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("bench_SitlConnect"));
    const int connects = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const double loss = argc > 2 ? atof(argv[2]) : 0.2;
    const QString kindName = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("copter");
    const SitlVehicle::Kind kind = kindName == QLatin1String("plane") ? SitlVehicle::Kind::Plane
        : kindName == QLatin1String("rover")                          ? SitlVehicle::Kind::Rover
                                                                      : SitlVehicle::Kind::Copter;
    const quint32 firstSeed = qEnvironmentVariableIsSet("OBK_BENCH_SITL_SEED") ? quint32(qEnvironmentVariableIntValue("OBK_BENCH_SITL_SEED")) : 1;

    std::vector<double> clean;
    std::vector<double> lossy;
    std::vector<double> cleanParameters;
    std::vector<double> lossyParameters;
    int complete = 0;
    int failures = 0;
    for (int i = 0; i < connects; ++i) {
        if (i % 10 == 0) {
            const Connect baseline = connectOnce(kind, 0, 0);
            std::printf("clean connect:        %8.0f ms  %s%s\n", baseline.ms, qPrintable(baseline.asked),
                        baseline.complete ? "" : "  (FAILED)");
            if (baseline.complete) {
                clean.push_back(baseline.ms);
                cleanParameters.push_back(baseline.parameterMs);
            } else {
                ++failures;
            }
        }
        const quint32 seed = firstSeed * 7919u + quint32(i) * 104729u;
        const Connect run = connectOnce(kind, loss, seed);
        std::printf("lossy connect %3d:    %8.0f ms  %s%s\n", i, run.ms, qPrintable(run.asked), run.complete ? "" : "  (FAILED)");
        std::fflush(stdout);
        complete += run.complete ? 1 : 0;
        failures += run.complete ? 0 : 1;
        lossy.push_back(run.ms);
        lossyParameters.push_back(run.parameterMs);
    }
    const auto ratiosTo = [](const std::vector<double> &values, double yardstick) {
        std::vector<double> ratios;
        for (const double ms : values) {
            ratios.push_back(yardstick > 0 ? ms / yardstick : 0.0);
        }
        return ratios;
    };
    const double cleanMs = median(clean);
    const std::vector<double> ratios = ratiosTo(lossy, cleanMs);
    const double cleanParameterMs = median(cleanParameters);
    const std::vector<double> parameterRatios = ratiosTo(lossyParameters, cleanParameterMs);
    std::printf("\n%s, %d of %d lossy connects complete at %.0f %% loss + 5 %% duplication both ways; clean %.0f ms "
                "(median of %zu); median x%.2f, slowest x%.2f (goals: all complete, slowest under 3)\n",
                qPrintable(kindName), complete, connects, loss * 100, cleanMs, clean.size(), median(ratios),
                ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()));
    std::printf("the parameters alone, from asked to loaded: clean %.0f ms; median x%.2f, slowest x%.2f\n", cleanParameterMs,
                median(parameterRatios), parameterRatios.empty() ? 0.0 : *std::max_element(parameterRatios.begin(), parameterRatios.end()));
    return failures == 0 ? 0 : 2;
}
