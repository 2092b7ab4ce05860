#pragma once

#include "Vehicle/VehicleCommsFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class Vehicle;

// What the window tests share that open the program's main window on a real X server and connect
// scripted vehicles through the vehicle manager, as the program does: each case runs in a child
// process on a display of its own, with fresh window settings and a map that asks no outside host.
// A test class derives from QObject first and from this second.
class MainWindowVehicleTest
{
protected:
    static constexpr int kWaitMs = 30000;

    // `envFlag` marks the child process on the display; screenshots are saved as
    // artefacts/<screenshotPrefix>-<name>.png.
    MainWindowVehicleTest(const char *envFlag, const char *testClass, const char *screenshotPrefix);
    ~MainWindowVehicleTest();

    // For initTestCase(), init() and cleanup().
    void prepareProcess();
    void setUpCase();
    void tearDownCase();

    // True in the child process; in the parent, runs the current case on a display and is false.
    bool onDisplay();
    bool openWindow();
    // Starts the scripted vehicle with `config`, sending to a new UDP link, and runs the fixture's
    // clock until its vehicle is the active one and `ready` holds; null on failure.
    Vehicle *startVehicle(QJsonObject config, const std::function<bool(Vehicle *)> &ready = {},
                          int timeoutMs = kWaitMs);
    // Runs the fixture's clock in small steps until `done` holds; false after the bound. Heartbeats
    // come often, so the clock runs ahead of real time while the test waits.
    bool advanceUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs);
    QQuickItem *find(const QString &name) const;
    // The item, once it is shown and drawn where it stands; null after the bound.
    QQuickItem *shown(const QString &name);
    bool clickShown(const QString &name);
    void screenshot(const QString &name);

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;

private:
    const char *_envFlag;
    const char *_testClass;
    QString _screenshotPrefix;
};
