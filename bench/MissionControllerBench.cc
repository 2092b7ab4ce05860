// Time of a 500-item plan: the flight path segments and the flight status recomputed (goal under
// 5 ms together), the plan file loaded (goal under 300 ms) and saved (goal under 50 ms). The
// figures are set against reading and parsing the same file's JSON alone, measured in the same run.
//
//   bench_MissionController [items] [rounds]      (defaults 500 and 20)

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<PlanMasterController> flyViewPlan()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan->setFlyView(true);
    plan->start();
    return plan;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchHome home;
    QApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKMissionControllerBench"));
    const int items = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 500;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 20;
    SettingsManager::instance()->init();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.plan"));

    // Fly view: no terrain queries, so only the controller's own work is timed.
    auto plan = flyViewPlan();
    MissionController *mission = plan->missionController();
    const QGeoCoordinate launch(47.0, 8.0, 400.0);
    mission->setHomePosition(launch);
    mission->insertTakeoffItem(QGeoCoordinate(), -1);
    for (int i = 1; i < items; ++i) {
        mission->insertSimpleMissionItem(launch.atDistanceAndAzimuth(50.0 * i, (i * 37) % 360), -1);
    }
    QCoreApplication::processEvents();

    std::vector<double> recalcs;
    std::vector<double> saves;
    std::vector<double> loads;
    std::vector<double> parses;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.restart();
        QMetaObject::invokeMethod(mission, "_recalcFlightPathSegments", Qt::DirectConnection);
        QMetaObject::invokeMethod(mission, "_recalcMissionFlightStatus", Qt::DirectConnection);
        recalcs.push_back(msecs(timer));

        timer.restart();
        (void) plan->saveToFile(path);
        saves.push_back(msecs(timer));

        timer.restart();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            (void) QJsonDocument::fromJson(file.readAll());
        }
        parses.push_back(msecs(timer));

        auto reloaded = flyViewPlan();
        timer.restart();
        reloaded->loadFromFile(path);
        loads.push_back(msecs(timer));
        QCoreApplication::processEvents();
    }
    std::printf("%d items, %d rounds (medians)\n", items, rounds);
    std::printf("segments and status recomputed: %.3f ms (goal < 5 ms)\n", median(recalcs));
    std::printf("plan file saved: %.3f ms (goal < 50 ms)\n", median(saves));
    std::printf("plan file loaded: %.3f ms (goal < 300 ms)\n", median(loads));
    std::printf("its JSON read and parsed alone: %.3f ms (load %.1fx)\n", median(parses),
                median(parses) > 0 ? median(loads) / median(parses) : 0.0);
    return 0;
}
