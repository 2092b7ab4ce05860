/*
 * Declares the settings group behind gimbal control and offers QML one Fact per setting. QML reads
 * a property, the accessor of the same name answers, and a pointer member that starts null keeps
 * the SettingsFact for that setting. The properties are CONSTANT because the Fact pointer stays
 * the same; a changed setting is seen through the Fact's own value. The key move belongs to
 * construction, ahead of the accessors.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

// A forward declaration is enough for the pointers used here; Q_MOC_INCLUDE in the class gives the
// moc output the full Fact type.
class Fact;
class SettingsFact;

// On-screen, joystick and keyboard control of a camera gimbal. Construction
// moves the values an older release stored under other key names.
class GimbalControllerSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *enableOnScreenControl READ enableOnScreenControl CONSTANT)
    Q_PROPERTY(Fact *clickAndDrag READ clickAndDrag CONSTANT)
    Q_PROPERTY(Fact *cameraVFov READ cameraVFov CONSTANT)
    Q_PROPERTY(Fact *cameraHFov READ cameraHFov CONSTANT)
    Q_PROPERTY(Fact *cameraSlideSpeed READ cameraSlideSpeed CONSTANT)
    Q_PROPERTY(Fact *onScreenControlDeadzone READ onScreenControlDeadzone CONSTANT)
    Q_PROPERTY(Fact *showAzimuthIndicatorOnMap READ showAzimuthIndicatorOnMap CONSTANT)
    Q_PROPERTY(Fact *toolbarIndicatorShowAzimuth READ toolbarIndicatorShowAzimuth CONSTANT)
    Q_PROPERTY(Fact *toolbarIndicatorShowAcquireReleaseControl READ toolbarIndicatorShowAcquireReleaseControl CONSTANT)
    Q_PROPERTY(Fact *joystickButtonsSpeed READ joystickButtonsSpeed CONSTANT)
    Q_PROPERTY(Fact *enableKeyboardControl READ enableKeyboardControl CONSTANT)
    Q_PROPERTY(Fact *keyboardSpeed READ keyboardSpeed CONSTANT)
    Q_PROPERTY(Fact *zoomMaxSpeed READ zoomMaxSpeed CONSTANT)
    Q_PROPERTY(Fact *zoomMinSpeed READ zoomMinSpeed CONSTANT)

public:
    explicit GimbalControllerSettings(QObject *parent = nullptr);
    ~GimbalControllerSettings() override;

    // The accessors are not const, since an accessor may have to fill its pointer member.
    Fact *enableOnScreenControl();
    Fact *clickAndDrag();
    Fact *cameraVFov();
    Fact *cameraHFov();
    Fact *cameraSlideSpeed();
    Fact *onScreenControlDeadzone();
    Fact *showAzimuthIndicatorOnMap();
    Fact *toolbarIndicatorShowAzimuth();
    Fact *toolbarIndicatorShowAcquireReleaseControl();
    Fact *joystickButtonsSpeed();
    Fact *enableKeyboardControl();
    Fact *keyboardSpeed();
    Fact *zoomMaxSpeed();
    Fact *zoomMinSpeed();

private:
    // Key names of the older release, old name to current name.
    static const QMap<QString, QString> &_oldKeyNames();
    // Has to come before a fact looks up its value, or that fact would miss a value still stored
    // under the old name. The map behind it holds one current name for each old name.
    void _moveOldKeys();

    SettingsFact *_enableOnScreenControlFact = nullptr;
    SettingsFact *_clickAndDragFact = nullptr;
    SettingsFact *_cameraVFovFact = nullptr;
    SettingsFact *_cameraHFovFact = nullptr;
    SettingsFact *_cameraSlideSpeedFact = nullptr;
    SettingsFact *_onScreenControlDeadzoneFact = nullptr;
    SettingsFact *_showAzimuthIndicatorOnMapFact = nullptr;
    SettingsFact *_toolbarIndicatorShowAzimuthFact = nullptr;
    SettingsFact *_toolbarIndicatorShowAcquireReleaseControlFact = nullptr;
    SettingsFact *_joystickButtonsSpeedFact = nullptr;
    SettingsFact *_enableKeyboardControlFact = nullptr;
    SettingsFact *_keyboardSpeedFact = nullptr;
    SettingsFact *_zoomMaxSpeedFact = nullptr;
    SettingsFact *_zoomMinSpeedFact = nullptr;
};
