#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class AppSettings;
class AutoConnectSettings;
class FactMetaData;
class MavlinkSettings;
class UnitsSettings;
class UpdateSettings;

// The process-wide owner of the application's settings groups. It also applies
// the settings override files (JSON files "*.settings" in the "Settings" folder
// of the save directory), which adjust or force individual settings.
class SettingsManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(QObject *appSettings READ _appSettingsObject CONSTANT)
    Q_PROPERTY(QObject *unitsSettings READ _unitsSettingsObject CONSTANT)
    Q_PROPERTY(QObject *mavlinkSettings READ _mavlinkSettingsObject CONSTANT)
    Q_PROPERTY(QObject *updateSettings READ _updateSettingsObject CONSTANT)
    Q_PROPERTY(QObject *autoConnectSettings READ _autoConnectSettingsObject CONSTANT)

public:
    // Null once the program's static objects have been destroyed.
    static SettingsManager *instance();

    // Creates the groups and loads the override files; once, at start-up.
    void init();

    // Applies the matching override to a setting's metadata and visibility, then
    // gives the core plug-in its turn. Called for every setting before its value is read.
    static void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);

    AppSettings *appSettings() const { return _appSettings; }
    UnitsSettings *unitsSettings() const { return _unitsSettings; }
    MavlinkSettings *mavlinkSettings() const { return _mavlinkSettings; }
    UpdateSettings *updateSettings() const { return _updateSettings; }
    AutoConnectSettings *autoConnectSettings() const { return _autoConnectSettings; }

private:
    explicit SettingsManager(QObject *parent = nullptr);
    ~SettingsManager() override;

    void _loadSettingsFiles();
    void _applyOverride(const QString &settingsGroup, FactMetaData &metaData, bool &visible) const;
    static bool _isSecretSetting(const QString &name);
    static void _deleteInstance();
    QObject *_appSettingsObject() const;
    QObject *_unitsSettingsObject() const;
    QObject *_mavlinkSettingsObject() const;
    QObject *_updateSettingsObject() const;
    QObject *_autoConnectSettingsObject() const;

    AppSettings *_appSettings = nullptr;
    UnitsSettings *_unitsSettings = nullptr;
    MavlinkSettings *_mavlinkSettings = nullptr;
    UpdateSettings *_updateSettings = nullptr;
    AutoConnectSettings *_autoConnectSettings = nullptr;
    // settings group -> setting name -> override object
    QHash<QString, QHash<QString, QJsonObject>> _settingsFileOverrides;
};
