// The parameter editor on 1,500 parameters of an offline vehicle: building the category and
// group lists, one search, saving the parameter file and comparing it with the vehicle. Each
// figure is the median of the repetitions, in milliseconds.
//
//   bench_ParameterEditor [repetitions]

#include "common/BenchHome.h"
#include "common/BenchTiming.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/ParameterEditor/ParameterEditorController.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Dividing by 30 for the group and by 12 for the category gives 60 distinct pairs, so 1500
// parameters put 25 in each; another count may leave the lists uneven.
constexpr int kParameters = 1500;

// Each call of the work is timed on its own, and whatever state it leaves carries over into the
// next call.
double medianMsecs(int repetitions, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(msecs(timer));
    }
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKBench"));
    SettingsManager::instance()->init();
    // Text that is not a number makes atoi return 0, which is raised to 1 so that the median has
    // at least one time to work on.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 11;

    // Clock and scope are declared ahead of the vehicle and the controller, so they are destroyed
    // after them.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    ParameterManager *manager = vehicle.parameterManager();
    for (int i = 0; i < kParameters; ++i) {
        // Number 1234 becomes GRP4_PARAM_1234 and 7 becomes GRP7_PARAM_0007. With the zero
        // padding, PARAM_1 occurs only in the 500 names from 1000 up.
        const QString name = QStringLiteral("GRP%1_PARAM_%2").arg(i % 30).arg(i, 4, 10, QLatin1Char('0'));
        const auto type = i % 3 ? FactMetaData::valueTypeFloat : FactMetaData::valueTypeInt32;
        auto *metaData = new FactMetaData(type, name, manager);
        metaData->setCategory(QStringLiteral("Category %1").arg(i % 12));
        metaData->setGroup(QStringLiteral("Group %1").arg(i % 30));
        metaData->setShortDescription(QStringLiteral("Short description of parameter %1").arg(i));
        metaData->setLongDescription(QStringLiteral("A longer description that the search looks through too, number %1").arg(i));
        auto *fact = new Fact(1, name, type);
        fact->setMetaData(metaData);
        // The value follows the type chosen above: every third parameter holds an integer, the
        // others a float in sevenths, such as 0.142857 for 1.
        fact->setRawValue(i % 3 ? QVariant(float(i) / 7.0f) : QVariant(i));
        manager->addParameter(fact);
    }

    // The controller lives only inside the work, so its destruction is timed too.
    const double lists = medianMsecs(repetitions, [&] { ParameterEditorController controller(&vehicle); });

    ParameterEditorController controller(&vehicle);
    // Switches a trailing space on and off, so that no repetition sets the same text as the one
    // before.
    int round = 0;
    const double search = medianMsecs(repetitions, [&] {
        // Two words, one of them found in the descriptions only; the timer runs the search.
        controller.setSearchText(QStringLiteral("param_1 number%1").arg(round++ % 2 ? "" : " "));
        // The search must fall due within the timed work; without this step only setting the text
        // would be measured.
        clock.advance(300);
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.params"));
    const double save = medianMsecs(repetitions, [&] { controller.saveToFile(path); });
    // Needs the file left by the last save. No value has changed since, so this times a comparison
    // of matching sets.
    const double diff = medianMsecs(repetitions, [&] { controller.buildDiffFromFile(path); });

    // The goals are only printed beside the medians; the exit status does not depend on them.
    std::printf("parameters: %d, repetitions: %d (median ms)\n", kParameters, repetitions);
    std::printf("lists:  %8.2f ms (goal <= 30)\n", lists);
    std::printf("search: %8.2f ms (goal <= 20)\n", search);
    std::printf("save:   %8.2f ms (goal <= 20)\n", save);
    std::printf("diff:   %8.2f ms (goal <= 20)\n", diff);
    return 0;
}
