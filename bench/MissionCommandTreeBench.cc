// Time of the mission command metadata: the tree built from all 18 MavCmdInfo files the firmware
// plug-ins name (goal under 20 ms), the same 18 files loaded again in rounds, and the first merge
// of each firmware and vehicle class pair (goal under 2 ms each). The figures are set against
// reading the base file's bytes alone, measured in the same run.
//
//   bench_MissionCommandTree [rounds]      (default 50)

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "MissionManager/MissionCommandList.h"
#include "MissionManager/MissionCommandTree.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Gathers the override file names from the firmware plug-ins, then takes three kinds of timing in
// a fixed order: the first MissionCommandTree::instance() call, repeated loads of the files next
// to a plain read of the first one, and one getUIInfo() call for each autopilot and vehicle type
// pair. The order matters, because an earlier use of the tree would leave its construction or a
// merge out of the figures. Samples are kept per round or pair and reduced to medians at the end.
int main(int argc, char *argv[])
{
    BenchHome home;
    QApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKMissionCommandTreeBench"));
    // Text that is no number converts to 0 and is raised to 1, so the medians always have at least
    // one sample.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    SettingsManager::instance()->init();

    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    QStringList files;
    for (int firmwareClass : manager->supportedFirmwareClasses()) {
        FirmwarePlugin *plugin = manager->firmwarePluginForAutopilot(firmwareClass, MAV_TYPE_QUADROTOR);
        for (OBKMAVLink::VehicleClass_t vehicleClass : OBKMAVLink::allVehicleClasses()) {
            const QString file = plugin->missionCommandOverrides(vehicleClass);
            if (!file.isEmpty()) {
                // The order of appending counts: the first name found is taken as the base file by
                // the loops below. Duplicates are not removed, so a file named twice is also
                // loaded twice.
                files.append(file);
            }
        }
    }

    QElapsedTimer timer;
    timer.start();
    MissionCommandTree *tree = MissionCommandTree::instance();
    const double build = msecs(timer);

    std::vector<double> loads;
    std::vector<double> reads;
    for (int round = 0; round < rounds; ++round) {
        timer.restart();
        // first() needs a non-empty list, so at least one plug-in must have named a file.
        QFile base(files.first());
        if (base.open(QIODevice::ReadOnly)) {
            (void) base.readAll();
        }
        reads.push_back(msecs(timer));

        // Owner of this round's lists. It is destroyed at the end of the round, after the time is
        // stored, so freeing them is not counted.
        QObject owner;
        timer.restart();
        for (int i = 0; i < files.size(); ++i) {
            new MissionCommandList(files.at(i), i == 0, &owner);
        }
        loads.push_back(msecs(timer));
    }

    std::vector<double> merges;
    const int autopilots[] = {MAV_AUTOPILOT_GENERIC, MAV_AUTOPILOT_PX4, MAV_AUTOPILOT_ARDUPILOTMEGA};
    const int types[] = {MAV_TYPE_GENERIC, MAV_TYPE_FIXED_WING, MAV_TYPE_QUADROTOR, MAV_TYPE_GROUND_ROVER,
                         MAV_TYPE_SUBMARINE, MAV_TYPE_VTOL_TILTROTOR};
    for (int autopilot : autopilots) {
        for (int type : types) {
            Vehicle vehicle{static_cast<MAV_AUTOPILOT>(autopilot), static_cast<MAV_TYPE>(type)};
            // Restarted after the vehicle is constructed, so only the getUIInfo() call is
            // measured. Each of the 3 x 6 = 18 pairs is asked for once.
            timer.restart();
            (void) tree->getUIInfo(&vehicle, OBKMAVLink::VehicleClassGeneric, MAV_CMD_NAV_WAYPOINT);
            merges.push_back(msecs(timer));
            std::printf("  merge autopilot %d type %d: %.3f ms\n", autopilot, type, merges.back());
        }
    }

    const double readMedian = median(reads);
    std::printf("files: %lld, base entries: %lld\n", static_cast<long long>(files.size()),
                static_cast<long long>(tree->baseCommandIds().size()));
    std::printf("tree built on first use: %.3f ms (goal < 20 ms)\n", build);
    // The ratio prints as 0.0 when the read median is zero, which avoids a division by zero.
    std::printf("18 files loaded again, median of %d: %.3f ms (%.1f x reading the base file's bytes, %.3f ms)\n",
                rounds, median(loads), readMedian > 0 ? median(loads) / readMedian : 0.0, readMedian);
    std::printf("first merge of a class pair, %zu pairs: median %.3f ms, max %.3f ms (goal < 2 ms)\n",
                merges.size(), median(merges), *std::max_element(merges.begin(), merges.end()));
    return 0;
}
