#include "FlyViewSettings.h"

#include "FactSystem/SettingsFact.h"

FlyViewSettings::FlyViewSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FlyView"), QStringLiteral("FlyView"), parent)
{
}

FlyViewSettings::~FlyViewSettings() = default;

Fact *FlyViewSettings::guidedMinimumAltitude()
{
    return _settingsFact(_guidedMinimumAltitudeFact, QStringLiteral("guidedMinimumAltitude"));
}

Fact *FlyViewSettings::guidedMaximumAltitude()
{
    return _settingsFact(_guidedMaximumAltitudeFact, QStringLiteral("guidedMaximumAltitude"));
}

Fact *FlyViewSettings::showLogReplayStatusBar()
{
    return _settingsFact(_showLogReplayStatusBarFact, QStringLiteral("showLogReplayStatusBar"));
}

Fact *FlyViewSettings::showAdditionalIndicatorsCompass()
{
    return _settingsFact(_showAdditionalIndicatorsCompassFact, QStringLiteral("showAdditionalIndicatorsCompass"));
}

Fact *FlyViewSettings::lockNoseUpCompass()
{
    return _settingsFact(_lockNoseUpCompassFact, QStringLiteral("lockNoseUpCompass"));
}

Fact *FlyViewSettings::maxGoToLocationDistance()
{
    return _settingsFact(_maxGoToLocationDistanceFact, QStringLiteral("maxGoToLocationDistance"));
}

Fact *FlyViewSettings::forwardFlightGoToLocationLoiterRad()
{
    return _settingsFact(_forwardFlightGoToLocationLoiterRadFact, QStringLiteral("forwardFlightGoToLocationLoiterRad"));
}

Fact *FlyViewSettings::goToLocationRequiresConfirmInGuided()
{
    return _settingsFact(_goToLocationRequiresConfirmInGuidedFact, QStringLiteral("goToLocationRequiresConfirmInGuided"));
}

Fact *FlyViewSettings::keepMapCenteredOnVehicle()
{
    return _settingsFact(_keepMapCenteredOnVehicleFact, QStringLiteral("keepMapCenteredOnVehicle"));
}

Fact *FlyViewSettings::showSimpleCameraControl()
{
    return _settingsFact(_showSimpleCameraControlFact, QStringLiteral("showSimpleCameraControl"));
}

Fact *FlyViewSettings::showObstacleDistanceOverlay()
{
    return _settingsFact(_showObstacleDistanceOverlayFact, QStringLiteral("showObstacleDistanceOverlay"));
}

Fact *FlyViewSettings::updateHomePosition()
{
    return _settingsFact(_updateHomePositionFact, QStringLiteral("updateHomePosition"));
}

Fact *FlyViewSettings::instrumentQmlFile2()
{
    return _settingsFact(_instrumentQmlFile2Fact, QStringLiteral("instrumentQmlFile2"));
}

Fact *FlyViewSettings::requestControlAllowTakeover()
{
    return _settingsFact(_requestControlAllowTakeoverFact, QStringLiteral("requestControlAllowTakeover"));
}

Fact *FlyViewSettings::requestControlTimeout()
{
    return _settingsFact(_requestControlTimeoutFact, QStringLiteral("requestControlTimeout"));
}

Fact *FlyViewSettings::enableAutomaticMissionPopups()
{
    return _settingsFact(_enableAutomaticMissionPopupsFact, QStringLiteral("enableAutomaticMissionPopups"));
}
