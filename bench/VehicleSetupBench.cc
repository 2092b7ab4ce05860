// The vehicle setup view of an ArduPilot copter: the scripted vehicle (test/peers/vehicle.js) serves
// the offline Copter parameters over loopback UDP. Timed: the page list built when the parameters
// become ready (goal under 20 ms), and one keystroke in the view's search field up to the frame that
// shows the filtered list (goal under 16 ms). Each figure is the median of the rounds.
//
//   bench_VehicleSetup [rounds]      (default 21; offscreen unless QT_QPA_PLATFORM says otherwise)

#include "common/BenchHome.h"
#include "common/BenchTiming.h"
#include "common/PeerLink.h"
#include "common/QuickFirstFrame.h"

#include "AutoPilotPlugins/APM/APMAutoPilotPlugin.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

int visibleEntries(QQuickItem *item)
{
    if (!item || !item->isVisible()) {
        return 0;
    }
    int count = item->objectName().startsWith(QLatin1String("vehicleConfig_comp_")) ? 1 : 0;
    for (QQuickItem *child : item->childItems()) {
        count += visibleEntries(child);
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    BenchHome home;
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKVehicleSetupBench"));
    SettingsManager::instance()->init();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;

    // Paced as a vehicle on a real link sends its list: an unpaced burst only measures UDP losses.
    const QJsonObject peerConfig{
        {"autopilot", MAV_AUTOPILOT_ARDUPILOTMEGA}, {"heartbeatMs", 0},
        {"params", QJsonObject{{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")},
                               {"pace", QJsonObject{{"batch", 10}, {"ms", 1}}}}}};
    PeerLink peer;
    if (!peer.start(peerConfig)) {
        return 1;
    }
    Vehicle vehicle(peer.link(), 1, 1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    vehicle.parameterManager()->refreshAllParameters();
    if (!spin([&vehicle] { return vehicle.parameterManager()->parametersReady(); }, 120000)) {
        std::fprintf(stderr, "vehicle setup: the copter's parameters did not arrive\n");
        return 1;
    }

    // The page list, as the parameter manager's pre-check builds it on a fresh plug-in.
    int pages = 0;
    std::vector<double> listTimes;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto plugin = std::make_unique<APMAutoPilotPlugin>(&vehicle);
        plugin->parametersReadyPreChecks();
        listTimes.push_back(msecs(timer));
        pages = int(plugin->vehicleComponents().size());
    }

    // The view on the same vehicle, made active.
    MultiVehicleManager::instance()->setActiveVehicle(&vehicle);
    if (!spin([] { return MultiVehicleManager::instance()->parameterReadyVehicleAvailable(); }, 5000)) {
        std::fprintf(stderr, "vehicle setup: the copter did not become the active vehicle\n");
        return 1;
    }
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    view.resize(1280, 800);
    view.show();
    QQmlComponent component(view.engine());
    component.setData("import Orbisk.VehicleSetup\nVehicleConfigView {}", QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    if (!page) {
        std::fprintf(stderr, "vehicle setup: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(view.contentItem());
    page->setSize(view.size());
    QQuickItem *search = findItem(page.get(), QStringLiteral("vehicleConfig_searchField"));
    if (!search || !QuickFirstFrame::waitForFrame(view)) {
        std::fprintf(stderr, "vehicle setup: the view did not show\n");
        return 1;
    }
    const int shownPages = visibleEntries(page.get());

    // Typing "battery" and clearing it again: each step is one keystroke's filtering and frame.
    const QString word = QStringLiteral("battery");
    std::vector<double> keyTimes;
    int matching = 0;
    for (int i = 0; i < rounds; ++i) {
        for (int length = 1; length <= word.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            search->setProperty("text", word.left(length));
            view.update();
            if (!QuickFirstFrame::waitForFrame(view)) {
                std::fprintf(stderr, "vehicle setup: no frame after a keystroke\n");
                return 1;
            }
            keyTimes.push_back(msecs(timer));
        }
        matching = visibleEntries(page.get());
        search->setProperty("text", QString());
        (void) QuickFirstFrame::waitForFrame(view);
    }

    const double list = median(listTimes);
    const double key = median(keyTimes);
    std::printf("vehicle setup: platform %s, %d rounds (median ms)\n", qPrintable(QGuiApplication::platformName()), rounds);
    std::printf("page list:  %8.2f ms for %d pages (goal < 20)\n", list, pages);
    std::printf("keystroke:  %8.2f ms over %d listed pages, %d match \"%s\" (goal < 16)\n", key, shownPages, matching,
                qPrintable(word));
    return list < 20 && key < 16 ? 0 : 2;
}
