#pragma once

#include "Vehicle/Parameter/ParameterPeer.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// The vehicle setup view of the main window on Xvfb, reached by clicks from the view chooser, with
// a scripted vehicle serving a parameter file. Shared by the setup page window tests.
class SetupViewXvfb
{
public:
    static constexpr int kWaitMs = 60000;

    SetupViewXvfb();
    ~SetupViewXvfb();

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
    QQuickItem *find(const QString &name) const;
    // The named item once visible, after a frame was drawn; null (with a warning) otherwise.
    QQuickItem *shown(const QString &name);
    bool clickShown(const QString &name);
    // Saves the window to OBK_TEST_BINARY_DIR "/artefacts/<file>.png".
    void screenshot(const QString &file);
    // QML warnings from the setup pages since the window opened.
    const QStringList &warnings() const { return _warnings; }

private:
    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QStringList _warnings;
};
