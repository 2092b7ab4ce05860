#pragma once

#include "common/MainWindowFixture.h"

#include "mavlink_enums.h"

#include <QtCore/QString>

#include <memory>

class PeerVehicleFixture;

// The settings view of the main window on Xvfb, reached by clicks from the view chooser, with a
// scripted vehicle connected when a case asks for one. Shared by the settings window tests.
class SettingsWindowXvfb : public MainWindowFixture
{
protected:
    static constexpr int kWaitMs = 60000;

    SettingsWindowXvfb(const char *envFlag, const char *testClass, const char *screenshotPrefix);
    ~SettingsWindowXvfb();

    // For cleanup(): closes the window and lets the vehicle go.
    void closeCase();
    // Opens the window at 1280 x `height` and the settings view on its General page.
    bool openSettings(int height);
    // Clicks an entry of the page list, scrolled into its view first.
    bool clickInList(const QString &name);
    // Connects a scripted quad of that autopilot as the active vehicle; false with `error` said.
    bool startVehicle(MAV_AUTOPILOT autopilot, QString *error);

    std::unique_ptr<PeerVehicleFixture> _peer;

private:
    const char *_envFlag;
};
