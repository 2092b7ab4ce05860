#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The Fly View: guided-flight limits, compass and map behaviour, the instrument
// widget and the vehicle-control handover.
class FlyViewSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *guidedMinimumAltitude READ guidedMinimumAltitude CONSTANT)
    Q_PROPERTY(Fact *guidedMaximumAltitude READ guidedMaximumAltitude CONSTANT)
    Q_PROPERTY(Fact *showLogReplayStatusBar READ showLogReplayStatusBar CONSTANT)
    Q_PROPERTY(Fact *showAdditionalIndicatorsCompass READ showAdditionalIndicatorsCompass CONSTANT)
    Q_PROPERTY(Fact *lockNoseUpCompass READ lockNoseUpCompass CONSTANT)
    Q_PROPERTY(Fact *maxGoToLocationDistance READ maxGoToLocationDistance CONSTANT)
    Q_PROPERTY(Fact *forwardFlightGoToLocationLoiterRad READ forwardFlightGoToLocationLoiterRad CONSTANT)
    Q_PROPERTY(Fact *goToLocationRequiresConfirmInGuided READ goToLocationRequiresConfirmInGuided CONSTANT)
    Q_PROPERTY(Fact *keepMapCenteredOnVehicle READ keepMapCenteredOnVehicle CONSTANT)
    Q_PROPERTY(Fact *showSimpleCameraControl READ showSimpleCameraControl CONSTANT)
    Q_PROPERTY(Fact *showObstacleDistanceOverlay READ showObstacleDistanceOverlay CONSTANT)
    Q_PROPERTY(Fact *updateHomePosition READ updateHomePosition CONSTANT)
    Q_PROPERTY(Fact *instrumentQmlFile2 READ instrumentQmlFile2 CONSTANT)
    Q_PROPERTY(Fact *requestControlAllowTakeover READ requestControlAllowTakeover CONSTANT)
    Q_PROPERTY(Fact *requestControlTimeout READ requestControlTimeout CONSTANT)
    Q_PROPERTY(Fact *enableAutomaticMissionPopups READ enableAutomaticMissionPopups CONSTANT)

public:
    explicit FlyViewSettings(QObject *parent = nullptr);
    ~FlyViewSettings() override;

    Fact *guidedMinimumAltitude();
    Fact *guidedMaximumAltitude();
    Fact *showLogReplayStatusBar();
    Fact *showAdditionalIndicatorsCompass();
    Fact *lockNoseUpCompass();
    Fact *maxGoToLocationDistance();
    Fact *forwardFlightGoToLocationLoiterRad();
    Fact *goToLocationRequiresConfirmInGuided();
    Fact *keepMapCenteredOnVehicle();
    Fact *showSimpleCameraControl();
    Fact *showObstacleDistanceOverlay();
    Fact *updateHomePosition();
    Fact *instrumentQmlFile2();
    Fact *requestControlAllowTakeover();
    Fact *requestControlTimeout();
    Fact *enableAutomaticMissionPopups();

private:
    SettingsFact *_guidedMinimumAltitudeFact = nullptr;
    SettingsFact *_guidedMaximumAltitudeFact = nullptr;
    SettingsFact *_showLogReplayStatusBarFact = nullptr;
    SettingsFact *_showAdditionalIndicatorsCompassFact = nullptr;
    SettingsFact *_lockNoseUpCompassFact = nullptr;
    SettingsFact *_maxGoToLocationDistanceFact = nullptr;
    SettingsFact *_forwardFlightGoToLocationLoiterRadFact = nullptr;
    SettingsFact *_goToLocationRequiresConfirmInGuidedFact = nullptr;
    SettingsFact *_keepMapCenteredOnVehicleFact = nullptr;
    SettingsFact *_showSimpleCameraControlFact = nullptr;
    SettingsFact *_showObstacleDistanceOverlayFact = nullptr;
    SettingsFact *_updateHomePositionFact = nullptr;
    SettingsFact *_instrumentQmlFile2Fact = nullptr;
    SettingsFact *_requestControlAllowTakeoverFact = nullptr;
    SettingsFact *_requestControlTimeoutFact = nullptr;
    SettingsFact *_enableAutomaticMissionPopupsFact = nullptr;
};
