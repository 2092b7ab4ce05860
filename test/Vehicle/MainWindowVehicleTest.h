#pragma once

#include "Vehicle/VehicleCommsFixture.h"
#include "common/MainWindowFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

class Vehicle;

// Window tests that connect scripted vehicles through the vehicle manager, as the program does.
class MainWindowVehicleTest : public MainWindowFixture
{
protected:
    using MainWindowFixture::MainWindowFixture;

    // For init() and cleanup(): the vehicle manager's links in the child process.
    void setUpCase(VehicleCommsFixture::Time time = VehicleCommsFixture::Time::Manual);
    void tearDownCase();

    // Starts the scripted vehicle with `config`, sending to a new UDP link, and runs the fixture's
    // clock until its vehicle is the active one and `ready` holds; null on failure.
    Vehicle *startVehicle(QJsonObject config, const std::function<bool(Vehicle *)> &ready = {},
                          int timeoutMs = kWaitMs);
    // Runs the fixture's clock in small steps until `done` holds; false after the bound. Heartbeats
    // come often, so the clock runs ahead of real time while the test waits.
    bool advanceUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs);
    // The texts of the message boxes open in the window, but for the setup reminder that a
    // scripted vehicle's first connect raises.
    QStringList shownMessages() const;
    // Opens `view` ("fly", "plan", "analyze", ...) through the tool bar's view chooser by clicks and
    // waits until the item named `page` shows; false after the bound.
    bool chooseView(const QString &view, const QString &page);
    // Closes the tool bar's indicator drawer by a press outside it, as an operator does.
    bool closeIndicatorDrawer();

    static const QString kSetupReminder;

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    // The folder the vehicle's file server serves, unless the test gave its own.
    std::unique_ptr<QTemporaryDir> _vehicleFiles;
};
