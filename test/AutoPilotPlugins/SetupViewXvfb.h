#pragma once

#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/MainWindowFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QQuickWindow;

// The vehicle setup view of the main window on Xvfb, reached by clicks from the view chooser, with
// a scripted vehicle serving a parameter file. Shared by the setup page window tests.
class SetupViewXvfb : public MainWindowFixture
{
public:
    static constexpr int kWaitMs = 60000;

    // As MainWindowFixture: the child process's flag, the test class and the screenshots' prefix.
    SetupViewXvfb(const char *envFlag, const char *testClass, const char *screenshotPrefix);
    ~SetupViewXvfb();

    using MainWindowFixture::clickShown;
    using MainWindowFixture::find;
    using MainWindowFixture::onDisplay;
    using MainWindowFixture::prepareProcess;
    using MainWindowFixture::screenshot;
    using MainWindowFixture::setUpWindowCase;
    using MainWindowFixture::shown;

    // Starts the vehicle with `params` (its "params" configuration) and `peerConfig` (the rest of
    // its configuration), runs `beforeLoad`, loads its parameters, runs `prepare` on the peer, then
    // opens the window at 1280 x 800 and the setup view.
    bool open(const QJsonObject &params, MAV_AUTOPILOT autopilot, const std::function<void(ParameterPeer &)> &prepare = {},
              const QJsonObject &peerConfig = {}, const std::function<void(ParameterPeer &)> &beforeLoad = {});
    // The kind of vehicle the next open() connects.
    MAV_TYPE vehicleType = MAV_TYPE_QUADROTOR;
    // Closes the window and stops the vehicle.
    void reset();

    ParameterPeer &peer() { return *_peer; }
    QQuickWindow *window() const { return _window.get(); }
    // QML warnings from the setup pages since the window opened.
    const QStringList &warnings() const { return _warnings; }

private:
    std::unique_ptr<ParameterPeer> _peer;
    QStringList _warnings;
};
