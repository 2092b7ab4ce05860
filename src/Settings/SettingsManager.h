#pragma once

#include <QtCore/QObject>

class AppSettings;
class MavlinkSettings;
class UpdateSettings;

// Minimal stand-in for start-up order: creates the settings groups that
// start-up reads; the full set with override files arrives with the fact system.
class SettingsManager : public QObject
{
    Q_OBJECT

public:
    static SettingsManager *instance();

    void init();

    AppSettings *appSettings() const { return _appSettings; }
    MavlinkSettings *mavlinkSettings() const { return _mavlinkSettings; }
    UpdateSettings *updateSettings() const { return _updateSettings; }

private:
    explicit SettingsManager(QObject *parent);

    AppSettings *_appSettings = nullptr;
    MavlinkSettings *_mavlinkSettings = nullptr;
    UpdateSettings *_updateSettings = nullptr;
};
