/*
 * Decides which guided actions a vehicle can take and puts a confirmation step between asking for
 * one and flying it. Vehicle, firmware and mission state are gathered into a State, and the static
 * available() judges it. request() stores the action with its point or altitude, confirm() checks
 * availability again, and _execute() makes the vehicle call. Changes in the vehicle, its mission
 * items or the view's options go out as availabilityChanged, which also drops a waiting action
 * that no longer applies. The go-to target is tracked apart from the waiting action and outlives
 * it.
 */
#include "FlyView/GuidedActionsController.h"

#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "MissionManager/MissionManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(GuidedActionsControllerLog, "QMLControls.GuidedActionsController")

namespace {

// Null when there is no settings manager, so callers must check.
FlyViewSettings *flyViewSettings()
{
    const SettingsManager *manager = SettingsManager::instance();
    return manager ? manager->flyViewSettings() : nullptr;
}

// Reads one setting through a member pointer, so the same fallback rule serves different facts.
// The fallback is used when the settings are absent, when the value does not convert to a number,
// and when it is NaN or infinite.
double settingValue(Fact *(FlyViewSettings::*getter)(), double fallback)
{
    FlyViewSettings *settings = flyViewSettings();
    if (!settings) {
        return fallback;
    }
    bool ok = false;
    const double value = (settings->*getter)()->rawValue().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

} // namespace

GuidedActionsController::GuidedActionsController(QObject *parent)
    : QObject(parent)
{
    // Without settings there is nothing to watch, and the limits stay at their fallbacks.
    if (FlyViewSettings *settings = flyViewSettings()) {
        for (Fact *fact : {settings->guidedMinimumAltitude(), settings->guidedMaximumAltitude()}) {
            (void) connect(fact, &Fact::rawValueChanged, this, [this] {
                // The new limits are announced before the altitude is fitted to them, so a
                // listener has the new range when the value moves. With 50 kept and the maximum
                // lowered to 30, setAltitude(50) stores 30 and signals it.
                emit altitudeLimitsChanged();
                setAltitude(_altitude);
            });
        }
    }
    // Written directly rather than through setAltitude: nothing can be connected to a controller
    // still under construction.
    _altitude = minimumAltitude();
    // A waiting action the vehicle can no longer take (it landed, took off, disarmed) goes away
    // instead of waiting for a slide that would do nothing.
    (void) connect(this, &GuidedActionsController::availabilityChanged, this, [this] {
        // Qt calls slots in the order they were connected, so this check runs before listeners
        // that connect after construction.
        if (_pendingAction != ActionNone && !isAvailable(_pendingAction)) {
            qCDebug(GuidedActionsControllerLog) << "no longer available:" << _pendingAction;
            _clearPending();
        }
    });
}

GuidedActionsController::~GuidedActionsController() = default;

// Depends on nothing but its arguments, so it can be evaluated without a vehicle. Whether a
// vehicle exists at all is checked in isAvailable().
bool GuidedActionsController::available(Action action, const State &s)
{
    // A ground vehicle need not be flying to be under way: an armed rover counts as moving, while
    // an armed copter still on the ground does not.
    const bool moving = s.flying || (s.groundVehicle && s.armed);
    switch (action) {
    case ActionNone:
        return false;
    case ActionArm:
    case ActionForceArm:
        return !s.armed;
    case ActionDisarm:
        // Disarm is refused in the air; the emergency stop below covers exactly the armed and
        // flying case, so the two are not offered together.
        return s.armed && !s.flying;
    case ActionEmergencyStop:
        return s.emergencyStopAllowed && s.armed && s.flying;
    case ActionTakeoff:
        // Being armed is not required here, so takeoff can be requested for a disarmed vehicle.
        return !s.groundVehicle && !s.flying && s.guidedCapable && s.takeoffCapable;
    case ActionLand:
        // Excluding a vehicle already landing makes Land disappear once the descent has begun, and
        // drops a Land request still waiting.
        return !s.groundVehicle && s.flying && !s.landing && s.guidedCapable;
    case ActionRTL:
        return moving && s.guidedCapable;
    case ActionPause:
        return moving && s.pauseCapable;
    case ActionChangeAltitude:
        return !s.groundVehicle && s.flying && s.guidedCapable;
    case ActionGotoLocation:
        return moving && s.guidedCapable;
    case ActionOrbit:
        return s.orbitAllowed && !s.groundVehicle && s.flying && s.orbitCapable;
    case ActionROI:
        return s.roiAllowed && moving && s.roiCapable;
    case ActionStartMission:
        // Neither armed nor flying matters, since the same action starts a mission on the ground
        // and continues it in the air.
        return s.hasMission;
    case ActionVtolTransitionToFwdFlight:
        return s.vtol && s.flying && !s.inFwdFlight;
    case ActionVtolTransitionToMRFlight:
        return s.vtol && s.flying && s.inFwdFlight;
    }
    return false;
}

// Takes a fresh snapshot on each call; nothing is cached that could go stale. Without a vehicle
// only the view's options are filled in and the rest keeps its false defaults.
GuidedActionsController::State GuidedActionsController::_state() const
{
    State s;
    s.orbitAllowed = _orbitAllowed;
    s.roiAllowed = _roiAllowed;
    s.emergencyStopAllowed = _emergencyStopAllowed;
    const Vehicle *vehicle = _vehicle;
    if (!vehicle) {
        return s;
    }
    s.armed = vehicle->armed();
    s.flying = vehicle->flying();
    s.landing = vehicle->landing();
    s.groundVehicle = vehicle->rover() || vehicle->sub();
    s.vtol = vehicle->vtol();
    s.inFwdFlight = vehicle->vtolInFwdFlight();
    s.hasMission = vehicle->missionManager() && !vehicle->missionManager()->missionItems().isEmpty();
    // Without a firmware plugin the capability flags stay false. That rules out takeoff, land,
    // return, pause, go-to, orbit and ROI, while arming, disarming and starting a mission do not
    // depend on them.
    if (const FirmwarePlugin *plugin = vehicle->firmwarePlugin()) {
        s.guidedCapable = plugin->isCapable(vehicle, FirmwarePlugin::CapabilityGuidedMode);
        s.pauseCapable = plugin->isCapable(vehicle, FirmwarePlugin::CapabilityPauseVehicle);
        s.orbitCapable = plugin->isCapable(vehicle, FirmwarePlugin::CapabilityOrbitMode);
        s.roiCapable = plugin->isCapable(vehicle, FirmwarePlugin::CapabilityROIMode);
        s.takeoffCapable = plugin->isCapable(vehicle, FirmwarePlugin::CapabilityTakeoff);
    }
    return s;
}

// The show properties, request() and confirm() all go through this one test, so a visible button
// and an accepted request follow the same rules.
bool GuidedActionsController::isAvailable(int action) const
{
    return _vehicle && available(Action(action), _state());
}

// Lets go of the old vehicle completely before taking the new one, and signals last, when the
// state and connections are in place. Null is accepted and leaves the controller without a
// vehicle.
void GuidedActionsController::setVehicle(Vehicle *vehicle)
{
    if (_vehicle == vehicle) {
        return;
    }
    // If these stayed connected, the old vehicle leaving guided mode or disarming would erase the
    // go-to target of the new one.
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        (void) disconnect(connection);
    }
    _vehicleConnections.clear();
    // An action confirmed for one vehicle must never reach another.
    _clearPending();
    _setGotoTarget(QGeoCoordinate());
    _vehicle = vehicle;
    if (vehicle) {
        // One signal serves all these sources because availability is recomputed when read.
        const auto changed = [this] { emit availabilityChanged(); };
        _vehicleConnections = {
            connect(vehicle, &Vehicle::armedChanged, this, changed),
            connect(vehicle, &Vehicle::flyingChanged, this, changed),
            connect(vehicle, &Vehicle::landingChanged, this, changed),
            connect(vehicle, &Vehicle::vehicleTypeChanged, this, changed),
            connect(vehicle, &Vehicle::vtolInFwdFlightChanged, this, changed),
            connect(vehicle, &Vehicle::firmwareTypeChanged, this, changed),
            connect(vehicle, &QObject::destroyed, this, &GuidedActionsController::_vehicleDestroyed),
            // A go-to lasts while the vehicle stays in guided mode in the air.
            connect(vehicle, &Vehicle::guidedModeChanged, this, [this](bool guided) {
                if (!guided) {
                    _setGotoTarget(QGeoCoordinate());
                }
            }),
            connect(vehicle, &Vehicle::armedChanged, this, [this](bool armed) {
                if (!armed) {
                    _setGotoTarget(QGeoCoordinate());
                }
            }),
            connect(vehicle, &Vehicle::landingChanged, this, [this](bool landing) {
                if (landing) {
                    _setGotoTarget(QGeoCoordinate());
                }
            }),
        };
        // hasMission is read from the mission manager, so its changes must trigger a re-read too.
        // These connections have a different sender and join the same list so that the next
        // vehicle change removes them as well.
        if (MissionManager *missions = vehicle->missionManager()) {
            _vehicleConnections.append(connect(missions, &MissionManager::newMissionItemsAvailable, this, changed));
            _vehicleConnections.append(connect(missions, &MissionManager::sendComplete, this, changed));
        }
    }
    qCDebug(GuidedActionsControllerLog) << "vehicle" << vehicle;
    emit vehicleChanged();
    emit availabilityChanged();
}

// Qt clears QPointers before it emits destroyed, so _vehicle is already null here and listeners
// reading the properties see no vehicle. The connections end with their sender; only the stored
// handles need dropping.
void GuidedActionsController::_vehicleDestroyed()
{
    _vehicleConnections.clear();
    _clearPending();
    _setGotoTarget(QGeoCoordinate());
    emit vehicleChanged();
    emit availabilityChanged();
}

// Turning the option off while an orbit waits also cancels it, through the availabilityChanged
// handler set up in the constructor. The ROI and emergency stop switches work the same way.
void GuidedActionsController::setOrbitAllowed(bool allowed)
{
    if (_orbitAllowed != allowed) {
        _orbitAllowed = allowed;
        emit availabilityChanged();
    }
}

void GuidedActionsController::setRoiAllowed(bool allowed)
{
    if (_roiAllowed != allowed) {
        _roiAllowed = allowed;
        emit availabilityChanged();
    }
}

void GuidedActionsController::setEmergencyStopAllowed(bool allowed)
{
    if (_emergencyStopAllowed != allowed) {
        _emergencyStopAllowed = allowed;
        emit availabilityChanged();
    }
}

double GuidedActionsController::minimumAltitude() const
{
    return settingValue(&FlyViewSettings::guidedMinimumAltitude, 2.0);
}

// Keeping the result at or above the minimum also protects _clampAltitude, since std::clamp is
// undefined when its bounds are reversed. With a minimum of 10 and a maximum of 5, both limits
// read 10.
double GuidedActionsController::maximumAltitude() const
{
    // A maximum set below the minimum leaves only the minimum.
    return std::max(minimumAltitude(), settingValue(&FlyViewSettings::guidedMaximumAltitude, 121.92));
}

// NaN would pass through std::clamp unchanged, so values that are not finite are replaced by the
// minimum first.
double GuidedActionsController::_clampAltitude(double altitude) const
{
    if (!std::isfinite(altitude)) {
        return minimumAltitude();
    }
    return std::clamp(altitude, minimumAltitude(), maximumAltitude());
}

// Signals on a change, and also when the request was altered but the kept value did not move. With
// 100 kept as the maximum, asking for 150 clamps to 100 and still emits, so a slider left at 150
// is pulled back; asking for exactly 100 emits nothing.
void GuidedActionsController::setAltitude(double altitude)
{
    const double clamped = _clampAltitude(altitude);
    if (clamped != _altitude) {
        _altitude = clamped;
        emit altitudeChanged();
    } else if (clamped != altitude) {
        // The caller (a slider or a text field) shows what it asked for: tell it the value kept.
        emit altitudeChanged();
    }
}

// The radius is held between 5 and 10000, so 2 becomes 5. NaN or infinity leaves the current
// radius as it is, unlike the altitude, which falls back to its minimum.
void GuidedActionsController::setOrbitRadius(double radius)
{
    // Below a few metres an orbit is a hover on the spot.
    const double kept = std::isfinite(radius) ? std::clamp(radius, 5.0, 10000.0) : _orbitRadius;
    if (kept != _orbitRadius) {
        _orbitRadius = kept;
        emit orbitRadiusChanged();
    }
}

// NaN stands for "no vehicle", so a caller must test or clamp the result before calculating with
// it.
double GuidedActionsController::_relativeAltitude() const
{
    if (!_vehicle) {
        return NAN;
    }
    return _vehicle->altitudeRelative()->rawValue().toDouble();
}

bool GuidedActionsController::pendingNeedsAltitude() const
{
    return _pendingAction == ActionTakeoff || _pendingAction == ActionChangeAltitude;
}

// Chooses the wording only; the vehicle call for ActionStartMission is the same either way.
bool GuidedActionsController::_continuesMission() const
{
    return _vehicle && _vehicle->flying();
}

QString GuidedActionsController::pendingTitle() const
{
    switch (_pendingAction) {
    case ActionArm: return tr("Arm");
    case ActionForceArm: return tr("Force Arm");
    case ActionDisarm: return tr("Disarm");
    case ActionEmergencyStop: return tr("EMERGENCY STOP");
    case ActionTakeoff: return tr("Takeoff");
    case ActionLand: return tr("Land");
    case ActionRTL: return tr("Return");
    case ActionPause: return tr("Pause");
    case ActionChangeAltitude: return tr("Change Altitude");
    case ActionGotoLocation: return tr("Go To Location");
    case ActionOrbit: return tr("Orbit");
    case ActionROI: return tr("ROI");
    // In the air the vehicle goes on from its current item rather than from the start.
    case ActionStartMission: return _continuesMission() ? tr("Continue Mission") : tr("Start Mission");
    case ActionVtolTransitionToFwdFlight: return tr("Transition to Fixed Wing");
    case ActionVtolTransitionToMRFlight: return tr("Transition to Multi-Rotor");
    // ActionNone ends here, so the title is empty while nothing waits.
    default: return QString();
    }
}

QString GuidedActionsController::pendingMessage() const
{
    switch (_pendingAction) {
    case ActionArm: return tr("Arm the vehicle.");
    case ActionForceArm: return tr("WARNING: This will force arming of the vehicle bypassing any safety checks.");
    case ActionDisarm: return tr("Disarm the vehicle.");
    case ActionEmergencyStop: return tr("WARNING: THIS WILL STOP ALL MOTORS. IF VEHICLE IS CURRENTLY IN THE AIR IT WILL CRASH.");
    case ActionTakeoff: return tr("Takeoff from ground and hold position.");
    case ActionLand: return tr("Land the vehicle at the current position.");
    case ActionRTL: return tr("Return to the launch position of the vehicle.");
    case ActionPause: return tr("Pause the vehicle at its current position.");
    case ActionChangeAltitude: return tr("Change the altitude of the vehicle up or down.");
    case ActionGotoLocation: return tr("Move the vehicle to the specified location.");
    case ActionOrbit: return tr("Orbit the vehicle around the specified location.");
    case ActionROI: return tr("Make the specified location a Region Of Interest.");
    case ActionStartMission:
        return _continuesMission() ? tr("Continue the mission from the current waypoint.")
                                   : tr("Start the mission shown on the map.");
    case ActionVtolTransitionToFwdFlight: return tr("Transition VTOL to fixed wing flight.");
    case ActionVtolTransitionToMRFlight: return tr("Transition VTOL to multi-rotor flight.");
    default: return QString();
    }
}

// Besides storing the action, this prepares the altitude the operator is about to confirm. Both
// the preset and the point are in place before pendingChanged goes out, so a view opening on that
// signal shows the right values.
bool GuidedActionsController::request(int action, const QGeoCoordinate &coordinate)
{
    const bool needsPoint = action == ActionGotoLocation || action == ActionOrbit || action == ActionROI;
    // A refused request also discards whatever was waiting before, so a later confirm() cannot run
    // an older action the operator had moved on from.
    if (!isAvailable(action) || (needsPoint && !coordinate.isValid())) {
        qCDebug(GuidedActionsControllerLog) << "not available now:" << action;
        _clearPending();
        return false;
    }
    if (action == ActionGotoLocation && _vehicle->guidedMode()) {
        FlyViewSettings *settings = flyViewSettings();
        // Confirmation is skipped only when the setting can be read and is off; without settings
        // the go-to waits like any other action.
        if (settings && !settings->goToLocationRequiresConfirmInGuided()->rawValue().toBool()) {
            _clearPending();
            // _execute() takes the point from this member, so it is lent for the call and reset
            // afterwards. _pendingAction stays ActionNone throughout, so no confirmation appears.
            _pendingCoordinate = coordinate;
            _execute(action);
            _pendingCoordinate = QGeoCoordinate();
            return true;
        }
    }
    _pendingAction = action;
    // A coordinate passed with an action that does not use one is ignored rather than shown as its
    // point.
    _pendingCoordinate = needsPoint ? coordinate : QGeoCoordinate();
    if (action == ActionTakeoff) {
        // The higher of the two minimums wins: with a settings minimum of 2 and a vehicle minimum
        // of 3, the preset is 3. setAltitude still caps it at the maximum.
        setAltitude(std::max(minimumAltitude(), _vehicle->minimumTakeoffAltitudeMeters()));
    } else if (action == ActionChangeAltitude) {
        // Starts from the present height, so confirming without moving the slider asks for no
        // change, unless that height lies outside the limits and is clamped.
        setAltitude(_relativeAltitude());
    }
    qCDebug(GuidedActionsControllerLog) << "waiting for confirmation:" << action;
    emit pendingChanged();
    return true;
}

// The action and its point are copied first because _clearPending() wipes both members. The point
// is then put back for _execute(), which reads it from the member.
void GuidedActionsController::confirm()
{
    const int action = _pendingAction;
    if (action == ActionNone) {
        return;
    }
    // The vehicle may have landed, disarmed or changed since the request.
    if (!isAvailable(action)) {
        qCDebug(GuidedActionsControllerLog) << "dropped, no longer available:" << action;
        _clearPending();
        return;
    }
    // Cleared first: whatever the operation shows the operator, the action has been used once.
    const QGeoCoordinate coordinate = _pendingCoordinate;
    _clearPending();
    _pendingCoordinate = coordinate;
    _execute(action);
    _pendingCoordinate = QGeoCoordinate();
}

void GuidedActionsController::cancel()
{
    _clearPending();
}

// Does nothing, and emits nothing, when no action or point is held, so it can be called freely
// from the refusal and reset paths.
void GuidedActionsController::_clearPending()
{
    if (_pendingAction != ActionNone || _pendingCoordinate.isValid()) {
        _pendingAction = ActionNone;
        _pendingCoordinate = QGeoCoordinate();
        emit pendingChanged();
    }
}

// Two invalid coordinates compare equal, so clearing a target that is already clear sends no
// signal.
void GuidedActionsController::_setGotoTarget(const QGeoCoordinate &target)
{
    if (target != _gotoTarget) {
        _gotoTarget = target;
        emit gotoTargetChanged();
    }
}

// Needs a vehicle and does not check for one. Both callers pass isAvailable() first, which is
// false without a vehicle.
void GuidedActionsController::_execute(int action)
{
    Vehicle *vehicle = _vehicle;
    qCDebug(GuidedActionsControllerLog) << "executing" << action;
    switch (action) {
    case ActionArm:
        vehicle->setArmed(true);
        break;
    case ActionForceArm:
        vehicle->forceArm();
        break;
    case ActionDisarm:
        vehicle->setArmed(false);
        break;
    case ActionEmergencyStop:
        vehicle->emergencyStop();
        break;
    case ActionTakeoff:
        vehicle->guidedModeTakeoff(_altitude);
        break;
    case ActionLand:
        vehicle->guidedModeLand();
        break;
    case ActionRTL:
        vehicle->guidedModeRTL(false);
        break;
    case ActionPause:
        vehicle->pauseVehicle();
        break;
    case ActionChangeAltitude: {
        const double current = _relativeAltitude();
        // The vehicle call takes a difference, while _altitude is a height above home: a target of
        // 50 with the vehicle at 30 passes 20.
        vehicle->guidedModeChangeAltitude(_altitude - (std::isfinite(current) ? current : 0.0), false);
        break;
    }
    case ActionGotoLocation: {
        // The loiter radius setting applies in forward flight only; otherwise 0 is passed.
        const double loiterRadius = vehicle->inFwdFlight()
                                        ? settingValue(&FlyViewSettings::forwardFlightGoToLocationLoiterRad, 80.0)
                                        : 0.0;
        // The target is recorded only when the vehicle accepts the go-to. After a refusal the
        // previous target, if there was one, stays.
        if (vehicle->guidedModeGotoLocation(_pendingCoordinate, loiterRadius)) {
            _setGotoTarget(_pendingCoordinate);
        }
        break;
    }
    case ActionOrbit:
        // The orbit is flown at the vehicle's present altitude above sea level; the altitude
        // property plays no part.
        vehicle->guidedModeOrbit(_pendingCoordinate, _orbitRadius, vehicle->altitudeAMSL()->rawValue().toDouble());
        break;
    case ActionROI:
        vehicle->guidedModeROI(_pendingCoordinate);
        break;
    case ActionStartMission:
        vehicle->startMission();
        break;
    case ActionVtolTransitionToFwdFlight:
        vehicle->setVtolInFwdFlight(true);
        break;
    case ActionVtolTransitionToMRFlight:
        vehicle->setVtolInFwdFlight(false);
        break;
    default:
        // Returning here keeps an unhandled action from clearing the go-to target or being
        // reported as executed.
        return;
    }
    // Only a change of height or of where the camera looks keeps the vehicle on its way.
    if (action != ActionGotoLocation && action != ActionChangeAltitude && action != ActionROI) {
        // Pausing or starting a mission during a go-to, for example, ends it, so its marker must
        // not remain.
        _setGotoTarget(QGeoCoordinate());
    }
    emit executed(action);
}

static void obkRegisterGuidedActionsControllerQmlType()
{
    qmlRegisterType<GuidedActionsController>("OBK", 1, 0, "GuidedActionsController");
}
// Runs the registration when the QCoreApplication is created, so the type is known before QML
// loaded after that imports OBK 1.0.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterGuidedActionsControllerQmlType)
