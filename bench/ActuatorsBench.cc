// The actuator model of an offline vehicle with 16 output groups of 8 channels and a geometry of
// 12 motors: one model update, a parameter load touching 100 watched parameters among 1,000, and
// the geometry image. Each figure is the median of the repetitions, in milliseconds.
//
//   bench_Actuators [repetitions]

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/Actuators/Actuators.h"
#include "Vehicle/Actuators/VehicleGeometryImageProvider.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <cmath>
#include <cstdio>

namespace {

// These sizes depend on each other. The groups give 16 x 8 = 128 output parameters, and the first
// 12 carry motors. That leaves 116 for the load test to flip, which is enough for the 100 watched
// writes. The other 900 of the 1,000 writes go to parameters the metadata never names.
constexpr int kOutputs = 16;
constexpr int kChannels = 8;
constexpr int kMotors = 12;
constexpr int kLoadParameters = 1000;
constexpr int kWatched = 100;

// The metadata object gets the manager as its parent, and it is attached to the fact before the
// first value is set. Facts are created for component 1.
void addParameter(ParameterManager *manager, const QString &name, FactMetaData::ValueType_t type, const QVariant &value)
{
    auto *metaData = new FactMetaData(type, name, manager);
    auto *fact = new Fact(1, name, type);
    fact->setMetaData(metaData);
    fact->setRawValue(value);
    manager->addParameter(fact);
}

// Parameter names in this document must match the ones main() creates, because the two are joined
// only by their text.
QJsonDocument metadata()
{
    QJsonArray outputs;
    for (int o = 0; o < kOutputs; ++o) {
        QJsonArray channels;
        for (int c = 0; c < kChannels; ++c) {
            channels.append(QJsonObject{{"label", QStringLiteral("Channel %1").arg(c + 1)}, {"param-index", c + 1}});
        }
        // arg() fills in only the group number and leaves ${i} as literal text, so group 3 yields
        // "OUT3_FUNC${i}". With a param-index from 1 to 8, that stands for OUT3_FUNC1 to
        // OUT3_FUNC8.
        const QJsonObject function{{"label", "Function"}, {"name", QStringLiteral("OUT%1_FUNC${i}").arg(o)}, {"function", "function"}};
        outputs.append(QJsonObject{{"label", QStringLiteral("Output %1").arg(o)},
                                   {"subgroups", QJsonArray{QJsonObject{{"per-channel-parameters", QJsonArray{function}},
                                                                        {"channels", channels},
                                                                        {"supported-actions", QJsonObject{{"beep", QJsonObject{}}}}}}}});
    }
    QJsonObject functions;
    for (int m = 0; m < kMotors; ++m) {
        // Motor functions are numbered from 101, so 12 motors take 101 to 112. The mixer's
        // function-min and function-max below spell out the same range as plain numbers and must
        // be changed together with kMotors.
        functions.insert(QString::number(101 + m), QJsonObject{{"label", QStringLiteral("Motor %1").arg(m + 1)}});
    }
    const QJsonArray items{QJsonObject{{"name", "CA_ROTOR${i}_PX"}, {"function", "posx"}},
                           QJsonObject{{"name", "CA_ROTOR${i}_PY"}, {"function", "posy"}},
                           QJsonObject{{"name", "CA_ROTOR${i}_PZ"}, {"function", "posz"}},
                           QJsonObject{{"name", "CA_ROTOR${i}_KM"}, {"function", "spin-dir"}, {"show-as", "true-if-positive"}}};
    // The single configuration depends on CA_AIRFRAME being 0 and takes its motor count from
    // CA_ROTOR_COUNT. main() therefore has to supply both parameters, as well as four per rotor,
    // numbered from 0.
    const QJsonObject mixer{
        {"actuator-types",
         QJsonObject{{"motor", QJsonObject{{"function-min", 101}, {"function-max", 112},
                                           {"values", QJsonObject{{"min", 0}, {"max", 1}, {"default-is-nan", true}}}}}}},
        {"config", QJsonArray{QJsonObject{{"option", "CA_AIRFRAME==0"}, {"type", "multirotor"},
                                          {"actuators", QJsonArray{QJsonObject{{"actuator-type", "motor"}, {"required", true},
                                                                               {"count", "CA_ROTOR_COUNT"},
                                                                               {"per-item-parameters", items}}}}}}}};
    return QJsonDocument(QJsonObject{{"outputs_v1", outputs}, {"functions_v1", functions}, {"mixer_v1", mixer}});
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plug-in while the application object is constructed, so this has to be
    // set first for the benchmark to run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKBench"));
    SettingsManager::instance()->init();
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 11;

    // Locals are destroyed in reverse order, so the vehicle and the model created below go away
    // before the scope and the clock.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    ParameterManager *manager = vehicle.parameterManager();
    addParameter(manager, QStringLiteral("CA_AIRFRAME"), FactMetaData::valueTypeInt32, 0);
    addParameter(manager, QStringLiteral("CA_ROTOR_COUNT"), FactMetaData::valueTypeInt32, kMotors);
    for (int m = 0; m < kMotors; ++m) {
        // The motors sit evenly on a unit circle, 30 degrees apart: motor 0 is at (1, 0) and motor
        // 3 at (0, 1). The sign of KM alternates, so neighbours get opposite spin directions.
        const double angle = 2 * M_PI * m / kMotors;
        addParameter(manager, QStringLiteral("CA_ROTOR%1_PX").arg(m), FactMetaData::valueTypeFloat, std::cos(angle));
        addParameter(manager, QStringLiteral("CA_ROTOR%1_PY").arg(m), FactMetaData::valueTypeFloat, std::sin(angle));
        addParameter(manager, QStringLiteral("CA_ROTOR%1_PZ").arg(m), FactMetaData::valueTypeFloat, 0.0);
        addParameter(manager, QStringLiteral("CA_ROTOR%1_KM").arg(m), FactMetaData::valueTypeFloat, m % 2 ? 0.05 : -0.05);
    }
    QList<Fact *> watched;
    for (int o = 0; o < kOutputs; ++o) {
        for (int c = 1; c <= kChannels; ++c) {
            const int index = o * kChannels + c - 1;
            const QString name = QStringLiteral("OUT%1_FUNC%2").arg(o).arg(c);
            // The index runs through all groups, so the motors fill group 0 and half of group 1.
            // Group 1, channel 4 has index 11 and gets function 112; channel 5 has index 12 and
            // gets 0.
            addParameter(manager, name, FactMetaData::valueTypeInt32, index < kMotors ? 101 + index : 0);
            watched.append(manager->getParameter(-1, name));
        }
    }
    QList<Fact *> others;
    for (int i = 0; i < kLoadParameters - kWatched; ++i) {
        const QString name = QStringLiteral("OTHER_%1").arg(i);
        addParameter(manager, name, FactMetaData::valueTypeFloat, 0.0);
        others.append(manager->getParameter(-1, name));
    }

    // The model is built last, when every parameter its metadata refers to already exists.
    Actuators actuators(nullptr, &vehicle);
    actuators.load(QStringLiteral("bench.json"), metadata());
    actuators.init();

    std::vector<double> update;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        // No value changes between these calls, so this times a refresh with unchanged parameters,
        // and only the work done before the call returns.
        actuators.parametersChanged();
        update.push_back(msecs(timer));
    }

    std::vector<double> load;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kWatched; ++i) {
            // Skipping the first 12 entries leaves the motor assignments alone. For i from 0 to 99
            // this picks entries 12 to 111; the modulo would matter only if kWatched grew beyond
            // 116.
            Fact *fact = watched.at(kMotors + i % (watched.size() - kMotors));
            // Switching between 0 and 201 makes each write a real change: the first repetition
            // writes 201, the second 0, and so on. 201 lies outside the motor range of 101 to 112.
            fact->setRawValue(fact->rawValue().toInt() == 0 ? 201 : 0);
        }
        for (Fact *fact : std::as_const(others)) {
            // The value starts at 1.0 because the parameters were created with 0.0. Each
            // repetition therefore writes something new, never the value already stored.
            fact->setRawValue(r + 1.0);
        }
        // Work that the writes queued on the event loop is run here, before the timer is read.
        // Without this call its cost would be missing from the load figure.
        QCoreApplication::processEvents();
        load.push_back(msecs(timer));
    }

    GeometryImage::VehicleGeometryImageProvider *provider = GeometryImage::VehicleGeometryImageProvider::instance();
    std::vector<double> image;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        QSize size;
        provider->requestPixmap(QString(), &size, QSize(200, 200));
        image.push_back(msecs(timer));
    }

    std::printf("outputs: %d x %d channels, motors: %d, repetitions: %d (median ms)\n", kOutputs, kChannels, kMotors,
                repetitions);
    std::printf("update: %8.2f ms (goal <= 2)\n", median(update));
    std::printf("load:   %8.2f ms (goal <= 300, %d parameters, %d watched)\n", median(load), kLoadParameters, kWatched);
    std::printf("image:  %8.2f ms (goal <= 3)\n", median(image));
    // The goals are only printed. A slow run still exits with 0, so a script has to read the
    // figures.
    return 0;
}
