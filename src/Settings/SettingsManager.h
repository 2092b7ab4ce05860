/*
 * Gathers the settings groups in one QObject and hands them out twice: as typed pointers to C++
 * callers and as constant QObject properties to QML. The group pointers start null and are filled
 * by init(), so start-up has to run init() before C++ or QML asks for a group. Overrides read from
 * files are kept in one hash, keyed by group and then by setting name, and act on a setting's
 * metadata and visibility. The static functions let facts and the edition code take part without
 * holding a pointer to the manager.
 */
#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Forward declarations are enough here because this header only stores and returns pointers. The
// Q_MOC_INCLUDE lines below supply the full types to the moc-generated code, which has to convert
// a group pointer to QObject * and can do so only when it knows the inheritance. A new group
// therefore needs a declaration here, a moc include, a property, a getter and a field.
class ADSBVehicleManagerSettings;
class APMMavlinkStreamRateSettings;
class AppSettings;
class AutoConnectSettings;
class BatteryIndicatorSettings;
class FactMetaData;
class FirmwareUpgradeSettings;
class FlightMapSettings;
class FlightModeSettings;
class FlyViewSettings;
class GimbalControllerSettings;
class JoystickManagerSettings;
class LogManagerSettings;
class LogViewerSettings;
class MapsSettings;
class MavlinkActionsSettings;
class MavlinkSettings;
class NTRIPSettings;
class OfflineMapsSettings;
class PlanViewSettings;
class RemoteIDSettings;
class RTKSettings;
class SarvoSettings;
class UnitsSettings;
class UpdateSettings;
class VideoSettings;
class Viewer3DSettings;

// The process-wide owner of the application's settings groups. It also applies
// the settings override files (JSON files "*.settings" in the "Settings" folder
// of the save directory), which adjust or force individual settings.
class SettingsManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_MOC_INCLUDE("Settings/ADSBVehicleManagerSettings.h")
    Q_MOC_INCLUDE("Settings/APMMavlinkStreamRateSettings.h")
    Q_MOC_INCLUDE("Settings/AutoConnectSettings.h")
    Q_MOC_INCLUDE("Settings/BatteryIndicatorSettings.h")
    Q_MOC_INCLUDE("Settings/MavlinkActionsSettings.h")
    Q_MOC_INCLUDE("Settings/FirmwareUpgradeSettings.h")
    Q_MOC_INCLUDE("Settings/FlightMapSettings.h")
    Q_MOC_INCLUDE("Settings/FlightModeSettings.h")
    Q_MOC_INCLUDE("Settings/FlyViewSettings.h")
    Q_MOC_INCLUDE("Settings/GimbalControllerSettings.h")
    Q_MOC_INCLUDE("Settings/MapsSettings.h")
    Q_MOC_INCLUDE("Settings/OfflineMapsSettings.h")
    Q_MOC_INCLUDE("Settings/PlanViewSettings.h")
    Q_MOC_INCLUDE("Settings/RemoteIDSettings.h")
    Q_MOC_INCLUDE("Settings/SarvoSettings.h")
    Q_MOC_INCLUDE("Settings/RTKSettings.h")
    Q_MOC_INCLUDE("Settings/NTRIPSettings.h")
    Q_MOC_INCLUDE("Settings/VideoSettings.h")
    Q_MOC_INCLUDE("Settings/MavlinkSettings.h")
    Q_MOC_INCLUDE("Settings/JoystickManagerSettings.h")
    Q_MOC_INCLUDE("Settings/LogManagerSettings.h")
    Q_MOC_INCLUDE("Settings/LogViewerSettings.h")
    Q_MOC_INCLUDE("Settings/Viewer3DSettings.h")
    Q_MOC_INCLUDE("Settings/UpdateSettings.h")

    Q_PROPERTY(QObject *adsbVehicleManagerSettings READ adsbVehicleManagerSettings CONSTANT)
    Q_PROPERTY(QObject *apmMavlinkStreamRateSettings READ apmMavlinkStreamRateSettings CONSTANT)
    Q_PROPERTY(QObject *appSettings READ _appSettingsObject CONSTANT)
    Q_PROPERTY(QObject *autoConnectSettings READ autoConnectSettings CONSTANT)
    Q_PROPERTY(QObject *batteryIndicatorSettings READ batteryIndicatorSettings CONSTANT)
    Q_PROPERTY(QObject *mavlinkActionsSettings READ mavlinkActionsSettings CONSTANT)
    Q_PROPERTY(QObject *firmwareUpgradeSettings READ firmwareUpgradeSettings CONSTANT)
    Q_PROPERTY(QObject *flightMapSettings READ flightMapSettings CONSTANT)
    Q_PROPERTY(QObject *flightModeSettings READ flightModeSettings CONSTANT)
    Q_PROPERTY(QObject *flyViewSettings READ flyViewSettings CONSTANT)
    Q_PROPERTY(QObject *gimbalControllerSettings READ gimbalControllerSettings CONSTANT)
    Q_PROPERTY(QObject *mapsSettings READ mapsSettings CONSTANT)
    Q_PROPERTY(QObject *offlineMapsSettings READ offlineMapsSettings CONSTANT)
    Q_PROPERTY(QObject *planViewSettings READ planViewSettings CONSTANT)
    Q_PROPERTY(QObject *remoteIDSettings READ remoteIDSettings CONSTANT)
    Q_PROPERTY(QObject *sarvoSettings READ sarvoSettings CONSTANT)
    Q_PROPERTY(QObject *rtkSettings READ rtkSettings CONSTANT)
    Q_PROPERTY(QObject *unitsSettings READ _unitsSettingsObject CONSTANT)
    Q_PROPERTY(QObject *ntripSettings READ ntripSettings CONSTANT)
    Q_PROPERTY(QObject *videoSettings READ videoSettings CONSTANT)
    Q_PROPERTY(QObject *mavlinkSettings READ mavlinkSettings CONSTANT)
    Q_PROPERTY(QObject *joystickManagerSettings READ joystickManagerSettings CONSTANT)
    Q_PROPERTY(QObject *logManagerSettings READ logManagerSettings CONSTANT)
    Q_PROPERTY(QObject *logViewerSettings READ logViewerSettings CONSTANT)
    Q_PROPERTY(QObject *viewer3DSettings READ viewer3DSettings CONSTANT)
    Q_PROPERTY(QObject *updateSettings READ updateSettings CONSTANT)

public:
    // Null once the program's static objects have been destroyed.
    static SettingsManager *instance();

    // Creates the groups and loads the override files; once, at start-up.
    void init();

    // Applies the matching override to a setting's metadata and visibility, then
    // gives the edition its turn. Called for every setting before its value is read.
    static void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);

    // The edition's last word on every setting, installed by the core plug-in.
    static void setEditionAdjuster(std::function<void(const QString &, FactMetaData &, bool &)> adjuster);
    // Makes facts ask this manager for overrides and units (installed at start-up
    // by OBKCorePlugin::installHooks).
    static void installFactHooks();

    // The getters return the field as it is, so they give null until the group has been created.
    // The matching properties are declared CONSTANT and have no change signal, so a QML binding
    // that read null would not be told when the group appears. Callers borrow the pointer and must
    // not delete it.
    AppSettings *appSettings() const { return _appSettings; }
    // The type is only forward-declared, so a caller that wants to use the group, for instance to
    // call unitChoice(), has to include UnitsSettings.h itself.
    UnitsSettings *unitsSettings() const { return _unitsSettings; }
    ADSBVehicleManagerSettings *adsbVehicleManagerSettings() const { return _adsbVehicleManagerSettings; }
    APMMavlinkStreamRateSettings *apmMavlinkStreamRateSettings() const { return _apmMavlinkStreamRateSettings; }
    AutoConnectSettings *autoConnectSettings() const { return _autoConnectSettings; }
    BatteryIndicatorSettings *batteryIndicatorSettings() const { return _batteryIndicatorSettings; }
    MavlinkActionsSettings *mavlinkActionsSettings() const { return _mavlinkActionsSettings; }
    FirmwareUpgradeSettings *firmwareUpgradeSettings() const { return _firmwareUpgradeSettings; }
    FlightMapSettings *flightMapSettings() const { return _flightMapSettings; }
    FlightModeSettings *flightModeSettings() const { return _flightModeSettings; }
    FlyViewSettings *flyViewSettings() const { return _flyViewSettings; }
    GimbalControllerSettings *gimbalControllerSettings() const { return _gimbalControllerSettings; }
    MapsSettings *mapsSettings() const { return _mapsSettings; }
    OfflineMapsSettings *offlineMapsSettings() const { return _offlineMapsSettings; }
    PlanViewSettings *planViewSettings() const { return _planViewSettings; }
    RemoteIDSettings *remoteIDSettings() const { return _remoteIDSettings; }
    SarvoSettings *sarvoSettings() const { return _sarvoSettings; }
    RTKSettings *rtkSettings() const { return _rtkSettings; }
    NTRIPSettings *ntripSettings() const { return _ntripSettings; }
    // VideoSettings reads the hooks given to setVideoSide() in its constructor, when it lists the
    // local cameras, so those hooks have to be installed before this group is created.
    VideoSettings *videoSettings() const { return _videoSettings; }
    MavlinkSettings *mavlinkSettings() const { return _mavlinkSettings; }
    JoystickManagerSettings *joystickManagerSettings() const { return _joystickManagerSettings; }
    LogManagerSettings *logManagerSettings() const { return _logManagerSettings; }
    LogViewerSettings *logViewerSettings() const { return _logViewerSettings; }
    Viewer3DSettings *viewer3DSettings() const { return _viewer3DSettings; }
    UpdateSettings *updateSettings() const { return _updateSettings; }

private:
    // Constructor and destructor are private, so no other class can create a second manager, put
    // one on the stack or delete this one directly.
    explicit SettingsManager(QObject *parent = nullptr);
    ~SettingsManager() override;

    // The overrides can act only on metadata that is adjusted after they were loaded, which ties
    // the place of this call in init() to the moment the groups first build their settings.
    void _loadSettingsFiles();
    // Const, because applying an override only looks things up in the hash; the results go back
    // through the two references, so the caller sees the changed metadata and visibility in place.
    void _applyOverride(const QString &settingsGroup, FactMetaData &metaData, bool &visible) const;
    // Gets the setting's name without its group, so two settings with the same name in different
    // groups get the same answer.
    static bool _isSecretSetting(const QString &name);
    static void _deleteInstance();
    // AppSettings and UnitsSettings have no Q_MOC_INCLUDE above, so the moc-generated code can't
    // count on converting their pointers to QObject *. These two readers are defined out of line,
    // where the full types can be included, and return the converted pointer. The properties can
    // use them although they are private, because the generated code is part of the class.
    QObject *_appSettingsObject() const;
    QObject *_unitsSettingsObject() const;

    // Raw pointers free nothing by themselves, so a group's lifetime rests on the QObject parent
    // given to its constructor. The null initialisers let a getter called too early return null
    // instead of an undefined pointer.
    AppSettings *_appSettings = nullptr;
    UnitsSettings *_unitsSettings = nullptr;
    ADSBVehicleManagerSettings *_adsbVehicleManagerSettings = nullptr;
    APMMavlinkStreamRateSettings *_apmMavlinkStreamRateSettings = nullptr;
    AutoConnectSettings *_autoConnectSettings = nullptr;
    BatteryIndicatorSettings *_batteryIndicatorSettings = nullptr;
    MavlinkActionsSettings *_mavlinkActionsSettings = nullptr;
    FirmwareUpgradeSettings *_firmwareUpgradeSettings = nullptr;
    FlightMapSettings *_flightMapSettings = nullptr;
    FlightModeSettings *_flightModeSettings = nullptr;
    FlyViewSettings *_flyViewSettings = nullptr;
    GimbalControllerSettings *_gimbalControllerSettings = nullptr;
    MapsSettings *_mapsSettings = nullptr;
    OfflineMapsSettings *_offlineMapsSettings = nullptr;
    PlanViewSettings *_planViewSettings = nullptr;
    RemoteIDSettings *_remoteIDSettings = nullptr;
    SarvoSettings *_sarvoSettings = nullptr;
    RTKSettings *_rtkSettings = nullptr;
    NTRIPSettings *_ntripSettings = nullptr;
    VideoSettings *_videoSettings = nullptr;
    MavlinkSettings *_mavlinkSettings = nullptr;
    JoystickManagerSettings *_joystickManagerSettings = nullptr;
    LogManagerSettings *_logManagerSettings = nullptr;
    LogViewerSettings *_logViewerSettings = nullptr;
    Viewer3DSettings *_viewer3DSettings = nullptr;
    UpdateSettings *_updateSettings = nullptr;
    // settings group -> setting name -> override object
    QHash<QString, QHash<QString, QJsonObject>> _settingsFileOverrides;
};
