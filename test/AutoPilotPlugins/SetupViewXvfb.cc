/*
 * Connects a scripted vehicle, builds the main window around it and clicks through to the vehicle
 * setup view. open() works in stages, from the peer's start through the parameter load to the
 * window, and returns false at the first that fails. reset() takes it all down again, window
 * first, so that the next test can call open() afresh.
 */
#include "SetupViewXvfb.h"

#include "common/OBKTestHelpers.h"
#include "common/XvfbRun.h"

#include "Vehicle/Actuators/VehicleGeometryImageProvider.h"
#include "Vehicle/AutopilotVersionAnswer.h"
#include "Vehicle/Vehicle.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

SetupViewXvfb::SetupViewXvfb(const char *envFlag, const char *testClass, const char *screenshotPrefix)
    : MainWindowFixture(envFlag, testClass, screenshotPrefix, kWaitMs)
{
}

SetupViewXvfb::~SetupViewXvfb()
{
    // Has to happen here: the base class's destructor runs only after this class's members, the
    // peer among them, are gone.
    reset();
}

bool SetupViewXvfb::open(const QJsonObject &params, MAV_AUTOPILOT autopilot, const std::function<void(ParameterPeer &)> &prepare,
                         const QJsonObject &peerConfig, const std::function<void(ParameterPeer &)> &beforeLoad)
{
    _peer = std::make_unique<ParameterPeer>();
    if (!_peer->start(params, autopilot, peerConfig, vehicleType)) {
        return false;
    }
    // A PX4 autopilot reports its release as it connects (the connect sequence does not run here);
    // a test may set another.
    if (autopilot == MAV_AUTOPILOT_PX4) {
        _peer->fixture().vehicle()->setFirmwareVersion(OBKTest::kPx4Release.major, OBKTest::kPx4Release.minor,
                                                       OBKTest::kPx4Release.patch);
    }
    // Runs after the release is set, so a hook can replace it, and before the load, which may
    // depend on it.
    if (beforeLoad) {
        beforeLoad(*_peer);
    }
    if (!_peer->loadAll()) {
        return false;
    }
    if (prepare) {
        prepare(*_peer);
    }
    // Set before the window is created, so that the pages find a vehicle from the start.
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    // The pages were made before this engine; the program registers through the core plug-in's hook.
    if (!_engine->imageProvider(QStringLiteral("actuators"))) {
        _engine->addImageProvider(QStringLiteral("actuators"), GeometryImage::VehicleGeometryImageProvider::instance());
    }
    QObject::connect(_engine.get(), &QQmlEngine::warnings, _engine.get(), [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            // Keeps only warnings whose address lies in the setup pages; those from the rest of
            // the window are dropped.
            if (warning.url().toString().contains(QLatin1String("VehicleSetup"))) {
                _warnings << warning.toString();
            }
        }
    });
    _window->resize(1280, 800);
    return QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs) && clickShown(QStringLiteral("viewSelectButton"))
           && clickShown(QStringLiteral("selectView_vehicleConfig")) && shown(QStringLiteral("vehicleConfig_root"));
}

void SetupViewXvfb::reset()
{
    // The window closes while the vehicle still exists, since its pages are bound to it.
    closeWindow();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
    _warnings.clear();
}
