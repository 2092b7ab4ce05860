/*
 * Supplies the user interface with its switches, sizes, colours and addresses, which the base
 * answers with fixed values. QML reads most of them through properties. Those marked CONSTANT must
 * give one answer for the life of the object, because bindings are not told of a change; the rest
 * may vary if the override emits the matching signal. The plug-in is the QObject parent and so
 * deletes this object, while the Fly view's switches sit in a second object made in the
 * constructor and deleted in the destructor.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class OBKCorePlugin;
class OBKFlyViewOptions;

// OBKFlyViewOptions is just declared above, but the code moc generates for the flyView property
// needs the full type. This puts the include into the generated code and spares the users of this
// header.
Q_MOC_INCLUDE("API/OBKFlyViewOptions.h")

// The yes/no switches and small values that shape the user interface. Every
// value comes from a virtual so that an edition may answer differently; the
// change signals exist for QML bindings and the base never emits them.
class OBKOptions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Options are made by the core plug-in")
    Q_PROPERTY(bool allowJoystickSelection READ allowJoystickSelection NOTIFY allowJoystickSelectionChanged)
    Q_PROPERTY(bool checkFirmwareVersion READ checkFirmwareVersion CONSTANT)
    Q_PROPERTY(bool combineSettingsAndSetup READ combineSettingsAndSetup CONSTANT)
    Q_PROPERTY(bool enableSaveMainWindowPosition READ enableSaveMainWindowPosition CONSTANT)
    Q_PROPERTY(bool guidedActionsRequireRCRSSI READ guidedActionsRequireRCRSSI CONSTANT)
    Q_PROPERTY(bool missionWaypointsOnly READ missionWaypointsOnly NOTIFY missionWaypointsOnlyChanged)
    Q_PROPERTY(bool multiVehicleEnabled READ multiVehicleEnabled NOTIFY multiVehicleEnabledChanged)
    Q_PROPERTY(bool sensorsHaveFixedOrientation READ sensorsHaveFixedOrientation CONSTANT)
    Q_PROPERTY(bool showFirmwareUpgrade READ showFirmwareUpgrade NOTIFY showFirmwareUpgradeChanged)
    Q_PROPERTY(bool showMissionAbsoluteAltitude READ showMissionAbsoluteAltitude NOTIFY showMissionAbsoluteAltitudeChanged)
    Q_PROPERTY(bool showMissionStatus READ showMissionStatus CONSTANT)
    Q_PROPERTY(bool showOfflineMapExport READ showOfflineMapExport NOTIFY showOfflineMapExportChanged)
    Q_PROPERTY(bool showOfflineMapImport READ showOfflineMapImport NOTIFY showOfflineMapImportChanged)
    Q_PROPERTY(bool showPX4LogTransferOptions READ showPX4LogTransferOptions CONSTANT)
    Q_PROPERTY(bool showSensorCalibrationAccel READ showSensorCalibrationAccel NOTIFY showSensorCalibrationAccelChanged)
    Q_PROPERTY(bool showSensorCalibrationAirspeed READ showSensorCalibrationAirspeed NOTIFY showSensorCalibrationAirspeedChanged)
    Q_PROPERTY(bool showSensorCalibrationCompass READ showSensorCalibrationCompass NOTIFY showSensorCalibrationCompassChanged)
    Q_PROPERTY(bool showSensorCalibrationGyro READ showSensorCalibrationGyro NOTIFY showSensorCalibrationGyroChanged)
    Q_PROPERTY(bool showSensorCalibrationLevel READ showSensorCalibrationLevel NOTIFY showSensorCalibrationLevelChanged)
    Q_PROPERTY(bool showSimpleMissionStart READ showSimpleMissionStart NOTIFY showSimpleMissionStartChanged)
    Q_PROPERTY(bool useMobileFileDialog READ useMobileFileDialog CONSTANT)
    Q_PROPERTY(double toolbarHeightMultiplier READ toolbarHeightMultiplier CONSTANT)
    Q_PROPERTY(float devicePixelDensity READ devicePixelDensity NOTIFY devicePixelDensityChanged)
    Q_PROPERTY(float devicePixelRatio READ devicePixelRatio NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(OBKFlyViewOptions *flyView READ flyView CONSTANT)
    Q_PROPERTY(QString firmwareUpgradeSingleURL READ firmwareUpgradeSingleURL CONSTANT)
    Q_PROPERTY(QStringList surveyBuiltInPresetNames READ surveyBuiltInPresetNames CONSTANT)
    Q_PROPERTY(QUrl preFlightChecklistUrl READ preFlightChecklistUrl CONSTANT)

public:
    // The plug-in becomes the parent; with a null one the creator would have to delete the options
    // itself.
    explicit OBKOptions(OBKCorePlugin *plugin);
    // Deletes the fly view options by hand, since they have no parent to do it. The body is in the
    // .cc file, where their type is complete.
    ~OBKOptions() override;

    virtual bool combineSettingsAndSetup() const { return false; }
    // A factor, so 1.0 leaves the height as it is.
    virtual double toolbarHeightMultiplier() const { return 1.0; }
    virtual bool showMissionStatus() const { return true; }
    virtual QUrl preFlightChecklistUrl() const;
    // The two colours are not properties: C++ code can ask for them, but a QML binding cannot.
    virtual QColor colorLight() const { return QColor(Qt::white); }
    virtual QColor colorDark() const { return QColor(Qt::black); }
    // Each sensor has its own switch and its own signal, so an edition can hide one calibration
    // and leave the others.
    virtual bool showSensorCalibrationAccel() const { return true; }
    virtual bool showSensorCalibrationAirspeed() const { return true; }
    virtual bool showSensorCalibrationCompass() const { return true; }
    virtual bool showSensorCalibrationGyro() const { return true; }
    virtual bool showSensorCalibrationLevel() const { return true; }
    virtual bool allowJoystickSelection() const { return true; }
    virtual bool checkFirmwareVersion() const { return true; }
    // Constant for QML: an override must not let the answer follow the live state of the radio,
    // because bindings would keep the first value.
    virtual bool guidedActionsRequireRCRSSI() const { return false; }
    virtual bool missionWaypointsOnly() const { return false; }
    virtual bool multiVehicleEnabled() const { return true; }
    virtual bool sensorsHaveFixedOrientation() const { return false; }
    virtual bool showFirmwareUpgrade() const { return true; }
    virtual bool showMissionAbsoluteAltitude() const { return true; }
    virtual bool showOfflineMapExport() const { return true; }
    virtual bool showOfflineMapImport() const { return true; }
    virtual bool showPX4LogTransferOptions() const { return true; }
    // Unlike the other show switches, this one is off in the base, so an edition has to ask for
    // it.
    virtual bool showSimpleMissionStart() const { return false; }
    virtual bool enableSaveMainWindowPosition() const { return true; }
    // Presets of these names cannot be deleted by the operator.
    virtual QStringList surveyBuiltInPresetNames() const { return QStringList(); }
    virtual bool useMobileFileDialog() const { return false; }
    // Non-empty: the firmware upgrade offers this one image only.
    virtual QString firmwareUpgradeSingleURL() const { return QString(); }
    // 0 stands for no value: the screen tools then use the screen's own.
    virtual float devicePixelRatio() const { return 0.0f; }
    virtual float devicePixelDensity() const { return 0.0f; }
    // An edition with its own Fly view switches overrides this getter, because _flyView is private
    // and the constructor fills it with the base class. The destructor deletes _flyView alone, so
    // the override's object needs an owner of its own.
    virtual OBKFlyViewOptions *flyView() const { return _flyView; }

signals:
    // A QML binding ignores the argument and calls the getter again, so an override must have its
    // new answer ready before it emits any of these signals.
    void allowJoystickSelectionChanged(bool allow);
    void devicePixelDensityChanged();
    void devicePixelRatioChanged();
    void missionWaypointsOnlyChanged(bool missionWaypointsOnly);
    void multiVehicleEnabledChanged(bool multiVehicleEnabled);
    void showFirmwareUpgradeChanged(bool show);
    void showMissionAbsoluteAltitudeChanged();
    void showOfflineMapExportChanged();
    void showOfflineMapImportChanged();
    void showSensorCalibrationAccelChanged(bool show);
    void showSensorCalibrationAirspeedChanged(bool show);
    void showSensorCalibrationCompassChanged(bool show);
    void showSensorCalibrationGyroChanged(bool show);
    void showSensorCalibrationLevelChanged(bool show);
    void showSimpleMissionStartChanged();

private:
    // Unparented, but goes with these options: one per plug-in instance.
    OBKFlyViewOptions *_flyView = nullptr;
};
