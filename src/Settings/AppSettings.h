/*
 * Declares the settings group that QML and C++ share for application-wide choices. Facts are
 * created on demand by their getters and exposed as CONSTANT properties: the pointer stays the
 * same while the value inside the fact changes and signals for itself. The folder paths are
 * different: they are worked out from the save path at each read, so they carry savePathsChanged
 * to make bindings read them again. Static setters receive the start-up hooks, which belong to the
 * process and not to an instance, and so can be called before the group exists.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Only pointers to these types appear here. The generated meta-object code does need the complete
// Fact, which Q_MOC_INCLUDE supplies without burdening files that include this header.
class Fact;
class SettingsFact;

// The settings of the application as a whole, stored at the root of the settings
// file: preferred firmware and vehicle, offline-editing values, audio, the colour
// scheme, language, the save directory with its folder layout, map-service
// credentials and a few start-up switches. Map-service tokens live in the system's
// credential store, not in the settings file.
class AppSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *preferredFirmwareClass READ preferredFirmwareClass CONSTANT)
    Q_PROPERTY(Fact *preferredVehicleClass READ preferredVehicleClass CONSTANT)
    Q_PROPERTY(Fact *offlineEditingFirmwareClass READ offlineEditingFirmwareClass CONSTANT)
    Q_PROPERTY(Fact *offlineEditingVehicleClass READ offlineEditingVehicleClass CONSTANT)
    Q_PROPERTY(Fact *offlineEditingCruiseSpeed READ offlineEditingCruiseSpeed CONSTANT)
    Q_PROPERTY(Fact *offlineEditingHoverSpeed READ offlineEditingHoverSpeed CONSTANT)
    Q_PROPERTY(Fact *offlineEditingAscentSpeed READ offlineEditingAscentSpeed CONSTANT)
    Q_PROPERTY(Fact *offlineEditingDescentSpeed READ offlineEditingDescentSpeed CONSTANT)
    Q_PROPERTY(Fact *batteryPercentRemainingAnnounce READ batteryPercentRemainingAnnounce CONSTANT)
    Q_PROPERTY(Fact *defaultMissionItemAltitude READ defaultMissionItemAltitude CONSTANT)
    Q_PROPERTY(Fact *audioMuted READ audioMuted CONSTANT)
    Q_PROPERTY(Fact *audioVolume READ audioVolume CONSTANT)
    Q_PROPERTY(Fact *virtualJoystick READ virtualJoystick CONSTANT)
    Q_PROPERTY(Fact *virtualJoystickAutoCenterThrottle READ virtualJoystickAutoCenterThrottle CONSTANT)
    Q_PROPERTY(Fact *virtualJoystickLeftHandedMode READ virtualJoystickLeftHandedMode CONSTANT)
    Q_PROPERTY(Fact *uiScalePercent READ uiScalePercent CONSTANT)
    Q_PROPERTY(Fact *indoorPalette READ indoorPalette CONSTANT)
    Q_PROPERTY(Fact *savePath READ savePath CONSTANT)
    Q_PROPERTY(Fact *androidDontSaveToSDCard READ androidDontSaveToSDCard CONSTANT)
    Q_PROPERTY(Fact *useChecklist READ useChecklist CONSTANT)
    Q_PROPERTY(Fact *enforceChecklist READ enforceChecklist CONSTANT)
    Q_PROPERTY(Fact *enableMultiVehiclePanel READ enableMultiVehiclePanel CONSTANT)
    Q_PROPERTY(Fact *tiandituToken READ tiandituToken CONSTANT)
    Q_PROPERTY(Fact *mapboxToken READ mapboxToken CONSTANT)
    Q_PROPERTY(Fact *mapboxAccount READ mapboxAccount CONSTANT)
    Q_PROPERTY(Fact *mapboxStyle READ mapboxStyle CONSTANT)
    Q_PROPERTY(Fact *esriToken READ esriToken CONSTANT)
    Q_PROPERTY(Fact *linzKey READ linzKey CONSTANT)
    Q_PROPERTY(Fact *customURL READ customURL CONSTANT)
    Q_PROPERTY(Fact *vworldToken READ vworldToken CONSTANT)
    Q_PROPERTY(Fact *openaipToken READ openaipToken CONSTANT)
    Q_PROPERTY(Fact *gstDebugLevel READ gstDebugLevel CONSTANT)
    Q_PROPERTY(Fact *followTarget READ followTarget CONSTANT)
    Q_PROPERTY(Fact *qLocaleLanguage READ qLocaleLanguage CONSTANT)
    Q_PROPERTY(Fact *clearSettingsNextBoot READ clearSettingsNextBoot CONSTANT)
    Q_PROPERTY(Fact *disableAllPersistence READ disableAllPersistence CONSTANT)
    Q_PROPERTY(Fact *firstRunPromptIdsShown READ firstRunPromptIdsShown CONSTANT)
    Q_PROPERTY(Fact *favoriteParameters READ favoriteParameters CONSTANT)
    Q_PROPERTY(Fact *showAppLogTimestampAsElapsedTime READ showAppLogTimestampAsElapsedTime CONSTANT)
    Q_PROPERTY(QString missionSavePath READ missionSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString parameterSavePath READ parameterSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString telemetrySavePath READ telemetrySavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString logSavePath READ logSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString videoSavePath READ videoSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString photoSavePath READ photoSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString crashSavePath READ crashSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString mavlinkActionsSavePath READ mavlinkActionsSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString settingsSavePath READ settingsSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString planFileExtension READ planFileExtension CONSTANT)
    Q_PROPERTY(QString waypointsFileExtension READ waypointsFileExtension CONSTANT)
    Q_PROPERTY(QString parameterFileExtension READ parameterFileExtension CONSTANT)
    Q_PROPERTY(QString telemetryFileExtension READ telemetryFileExtension CONSTANT)
    Q_PROPERTY(QString kmlFileExtension READ kmlFileExtension CONSTANT)
    Q_PROPERTY(QString shpFileExtension READ shpFileExtension CONSTANT)
    Q_PROPERTY(QString logFileExtension READ logFileExtension CONSTANT)
    Q_PROPERTY(QString tilesetFileExtension READ tilesetFileExtension CONSTANT)
    Q_PROPERTY(QString settingsFileExtension READ settingsFileExtension CONSTANT)

public:
    // Construction has effects outside the object: it calls the theme follower, may store a first
    // save path and creates the save folders. Install the hooks and set the application name
    // beforehand.
    explicit AppSettings(QObject *parent = nullptr);
    ~AppSettings() override;

    // The getters are not const because the first call may create the fact and fill the member
    // pointer. A new setting needs a property, a getter and a pointer here, and a key in the
    // source file.
    Fact *preferredFirmwareClass();
    // A change to either preference, other than to 0, is copied to the offline-editing fact of the
    // same kind.
    Fact *preferredVehicleClass();
    Fact *offlineEditingFirmwareClass();
    Fact *offlineEditingVehicleClass();
    Fact *offlineEditingCruiseSpeed();
    Fact *offlineEditingHoverSpeed();
    Fact *offlineEditingAscentSpeed();
    Fact *offlineEditingDescentSpeed();
    Fact *batteryPercentRemainingAnnounce();
    Fact *defaultMissionItemAltitude();
    Fact *audioMuted();
    Fact *audioVolume();
    Fact *virtualJoystick();
    Fact *virtualJoystickAutoCenterThrottle();
    Fact *virtualJoystickLeftHandedMode();
    Fact *uiScalePercent();
    // The first call also connects the theme slot; the constructor makes that call.
    Fact *indoorPalette();
    // Changing this value emits savePathsChanged and creates the folder with its subfolders. If
    // the folder cannot be created, the operator gets a message.
    Fact *savePath();
    Fact *androidDontSaveToSDCard();
    Fact *useChecklist();
    Fact *enforceChecklist();
    Fact *enableMultiVehiclePanel();
    // Bound to the secret store by the getter, so take the fact from here and do not read the key
    // straight from the settings file. The same holds for the Mapbox, Esri, LINZ, VWorld and
    // OpenAIP credentials below.
    Fact *tiandituToken();
    Fact *mapboxToken();
    Fact *mapboxAccount();
    Fact *mapboxStyle();
    Fact *esriToken();
    Fact *linzKey();
    Fact *customURL();
    Fact *vworldToken();
    Fact *openaipToken();
    Fact *gstDebugLevel();
    Fact *followTarget();
    // The first call fills the list of offered languages and may reset the stored choice, so code
    // that wants the effective language should read it through this getter.
    Fact *qLocaleLanguage();
    Fact *clearSettingsNextBoot();
    Fact *disableAllPersistence();
    // Holds the ids as one comma-separated text; use the two helpers below to read and extend it.
    Fact *firstRunPromptIdsShown();
    Fact *favoriteParameters();
    Fact *showAppLogTimestampAsElapsedTime();

    // An empty result means there is nowhere to save, so callers must test for it before adding a
    // file name; otherwise the file would land at a path relative to the working directory. The
    // folder names must agree with the list in _checkSavePathDirectories().
    QString missionSavePath() { return _childSavePath(QStringLiteral("Missions")); }
    QString parameterSavePath() { return _childSavePath(QStringLiteral("Parameters")); }
    QString telemetrySavePath() { return _childSavePath(QStringLiteral("Telemetry")); }
    QString logSavePath() { return _childSavePath(QStringLiteral("Logs")); }
    QString videoSavePath() { return _childSavePath(QStringLiteral("Video")); }
    QString photoSavePath() { return _childSavePath(QStringLiteral("Photo")); }
    // The folder is "CrashLogs", apart from the "Logs" folder of logSavePath().
    QString crashSavePath() { return _childSavePath(QStringLiteral("CrashLogs")); }
    QString mavlinkActionsSavePath() { return _childSavePath(QStringLiteral("MavlinkActions")); }
    QString settingsSavePath() { return _childSavePath(QStringLiteral("Settings")); }

    // The extensions carry no leading dot, so a caller puts one in when building a name: "survey"
    // with this extension becomes "survey.plan".
    QString planFileExtension() const { return QStringLiteral("plan"); }
    QString waypointsFileExtension() const { return QStringLiteral("waypoints"); }
    QString parameterFileExtension() const { return QStringLiteral("params"); }
    // Telemetry logs and the "ulg" logs below have separate extensions as well as separate
    // folders.
    QString telemetryFileExtension() const { return QStringLiteral("tlog"); }
    QString kmlFileExtension() const { return QStringLiteral("kml"); }
    QString shpFileExtension() const { return QStringLiteral("shp"); }
    QString logFileExtension() const { return QStringLiteral("ulg"); }
    QString tilesetFileExtension() const { return QStringLiteral("obktiledb"); }
    QString settingsFileExtension() const { return QStringLiteral("settings"); }

    // The child folder under the save directory; empty when the save directory is
    // not set or does not exist. The child itself is not created.
    QString _childSavePath(const QString &childName);

    // The stored list of first-run prompt ids; parts that are not numbers give 0.
    static QList<int> promptIdListFromVariant(const QVariant &value);
    // Adds one id and leaves the rest in their order; calling it again with the same id changes
    // nothing.
    Q_INVOKABLE void firstRunPromptIdsMarkIdAsShown(int id);

    // The languages the program knows (Qt language code and display name), and
    // those with a complete translation.
    static const QList<QPair<int, QString>> &languageTable();
    // The codes must also be present in languageTable(), which supplies the display name and the
    // position in the menu.
    static const QList<int> &completeTranslations();
    // Languages listed here are offered after the complete ones, with " (Partial)" added to the
    // name. Keep the two lists free of common codes.
    static const QList<int> &partialTranslations();

    // Start-up wiring from above. A boot test keeps its save folder under the
    // temporary folder; the theme follower is told the "indoor" choice whenever
    // it is set, also as the group is built; the language follower runs when the
    // operator picks another language.
    static void setSavePathUnderTemp(bool underTemp);
    // A later call replaces the earlier follower, and an empty function removes it. Anything the
    // follower captures has to outlive its use, since it is kept for the life of the process.
    static void setThemeFollower(std::function<void(bool indoor)> follower);
    // Called without the new language, so it has to look the choice up itself. Building the group
    // does not run it.
    static void setLanguageFollower(std::function<void()> follower);

signals:
    // Follows the value of savePath(); a folder deleted or created on disk by other means does not
    // raise it.
    void savePathsChanged();

private slots:
    // Also called directly by the constructor, so it must not rely on having been started by a
    // signal.
    void _indoorPaletteChanged();
    // Runs at construction and after each change of the save path. An empty path is left alone,
    // and folders that already exist are kept.
    void _checkSavePathDirectories();
    void _qLocaleLanguageChanged();

private:
    // Each pointer starts null and is filled by its getter, so code inside the class should call
    // the getter too and not use the pointer directly.
    SettingsFact *_preferredFirmwareClassFact = nullptr;
    SettingsFact *_preferredVehicleClassFact = nullptr;
    SettingsFact *_offlineEditingFirmwareClassFact = nullptr;
    SettingsFact *_offlineEditingVehicleClassFact = nullptr;
    SettingsFact *_offlineEditingCruiseSpeedFact = nullptr;
    SettingsFact *_offlineEditingHoverSpeedFact = nullptr;
    SettingsFact *_offlineEditingAscentSpeedFact = nullptr;
    SettingsFact *_offlineEditingDescentSpeedFact = nullptr;
    SettingsFact *_batteryPercentRemainingAnnounceFact = nullptr;
    SettingsFact *_defaultMissionItemAltitudeFact = nullptr;
    SettingsFact *_audioMutedFact = nullptr;
    SettingsFact *_audioVolumeFact = nullptr;
    SettingsFact *_virtualJoystickFact = nullptr;
    SettingsFact *_virtualJoystickAutoCenterThrottleFact = nullptr;
    SettingsFact *_virtualJoystickLeftHandedModeFact = nullptr;
    SettingsFact *_uiScalePercentFact = nullptr;
    // Being null also means that the theme slot is not connected yet; indoorPalette() relies on
    // this to connect once.
    SettingsFact *_indoorPaletteFact = nullptr;
    SettingsFact *_savePathFact = nullptr;
    SettingsFact *_androidDontSaveToSDCardFact = nullptr;
    SettingsFact *_useChecklistFact = nullptr;
    SettingsFact *_enforceChecklistFact = nullptr;
    SettingsFact *_enableMultiVehiclePanelFact = nullptr;
    SettingsFact *_tiandituTokenFact = nullptr;
    SettingsFact *_mapboxTokenFact = nullptr;
    SettingsFact *_mapboxAccountFact = nullptr;
    SettingsFact *_mapboxStyleFact = nullptr;
    SettingsFact *_esriTokenFact = nullptr;
    SettingsFact *_linzKeyFact = nullptr;
    SettingsFact *_customURLFact = nullptr;
    SettingsFact *_vworldTokenFact = nullptr;
    SettingsFact *_openaipTokenFact = nullptr;
    SettingsFact *_gstDebugLevelFact = nullptr;
    SettingsFact *_followTargetFact = nullptr;
    // Being null also means that the language list has not been built; qLocaleLanguage() tests it
    // to do that work once.
    SettingsFact *_qLocaleLanguageFact = nullptr;
    SettingsFact *_clearSettingsNextBootFact = nullptr;
    SettingsFact *_disableAllPersistenceFact = nullptr;
    SettingsFact *_firstRunPromptIdsShownFact = nullptr;
    SettingsFact *_favoriteParametersFact = nullptr;
    SettingsFact *_showAppLogTimestampAsElapsedTimeFact = nullptr;
};
