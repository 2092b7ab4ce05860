#include "GimbalControllerSettings.h"

#include "FactSystem/SettingsFact.h"

#include <QtCore/QMap>
#include <QtCore/QSettings>

#include <algorithm>

GimbalControllerSettings::GimbalControllerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("GimbalController"), QStringLiteral("GimbalController"), parent)
{
    _moveOldKeys();
}

const QMap<QString, QString> &GimbalControllerSettings::_oldKeyNames()
{
    static const QMap<QString, QString> oldToCurrent = {
        {QStringLiteral("EnableOnScreenControl"), QStringLiteral("enableOnScreenControl")},
        {QStringLiteral("ControlType"), QStringLiteral("clickAndDrag")},
        {QStringLiteral("CameraVFov"), QStringLiteral("cameraVFov")},
        {QStringLiteral("CameraHFov"), QStringLiteral("cameraHFov")},
        {QStringLiteral("CameraSlideSpeed"), QStringLiteral("cameraSlideSpeed")},
    };
    return oldToCurrent;
}

void GimbalControllerSettings::_moveOldKeys()
{
    QSettings settings;
    settings.beginGroup(_settingsGroup);
    const QStringList storedKeys = settings.childKeys();
    for (auto it = _oldKeyNames().cbegin(); it != _oldKeyNames().cend(); ++it) {
        const QString &oldKey = it.key();
        const QString &newKey = it.value();
        if (!settings.contains(oldKey)) {
            continue;
        }
        // In a store that ignores letter case both names are one key: moving it
        // would write it and then remove it.
        const bool caseOnly = oldKey.compare(newKey, Qt::CaseInsensitive) == 0;
        const qsizetype spellings = std::count_if(storedKeys.cbegin(), storedKeys.cend(), [&](const QString &key) {
            return key.compare(oldKey, Qt::CaseInsensitive) == 0;
        });
        if (caseOnly && spellings == 1 && settings.contains(newKey)) {
            continue;
        }
        settings.setValue(newKey, settings.value(oldKey));
        settings.remove(oldKey);
    }
    settings.endGroup();
}

GimbalControllerSettings::~GimbalControllerSettings() = default;

Fact *GimbalControllerSettings::enableOnScreenControl()
{
    return _settingsFact(_enableOnScreenControlFact, QStringLiteral("enableOnScreenControl"));
}

Fact *GimbalControllerSettings::clickAndDrag()
{
    return _settingsFact(_clickAndDragFact, QStringLiteral("clickAndDrag"));
}

Fact *GimbalControllerSettings::cameraVFov()
{
    return _settingsFact(_cameraVFovFact, QStringLiteral("cameraVFov"));
}

Fact *GimbalControllerSettings::cameraHFov()
{
    return _settingsFact(_cameraHFovFact, QStringLiteral("cameraHFov"));
}

Fact *GimbalControllerSettings::cameraSlideSpeed()
{
    return _settingsFact(_cameraSlideSpeedFact, QStringLiteral("cameraSlideSpeed"));
}

Fact *GimbalControllerSettings::onScreenControlDeadzone()
{
    return _settingsFact(_onScreenControlDeadzoneFact, QStringLiteral("onScreenControlDeadzone"));
}

Fact *GimbalControllerSettings::showAzimuthIndicatorOnMap()
{
    return _settingsFact(_showAzimuthIndicatorOnMapFact, QStringLiteral("showAzimuthIndicatorOnMap"));
}

Fact *GimbalControllerSettings::toolbarIndicatorShowAzimuth()
{
    return _settingsFact(_toolbarIndicatorShowAzimuthFact, QStringLiteral("toolbarIndicatorShowAzimuth"));
}

Fact *GimbalControllerSettings::toolbarIndicatorShowAcquireReleaseControl()
{
    return _settingsFact(_toolbarIndicatorShowAcquireReleaseControlFact, QStringLiteral("toolbarIndicatorShowAcquireReleaseControl"));
}

Fact *GimbalControllerSettings::joystickButtonsSpeed()
{
    return _settingsFact(_joystickButtonsSpeedFact, QStringLiteral("joystickButtonsSpeed"));
}

Fact *GimbalControllerSettings::enableKeyboardControl()
{
    return _settingsFact(_enableKeyboardControlFact, QStringLiteral("enableKeyboardControl"));
}

Fact *GimbalControllerSettings::keyboardSpeed()
{
    return _settingsFact(_keyboardSpeedFact, QStringLiteral("keyboardSpeed"));
}

Fact *GimbalControllerSettings::zoomMaxSpeed()
{
    return _settingsFact(_zoomMaxSpeedFact, QStringLiteral("zoomMaxSpeed"));
}

Fact *GimbalControllerSettings::zoomMinSpeed()
{
    return _settingsFact(_zoomMinSpeedFact, QStringLiteral("zoomMinSpeed"));
}
