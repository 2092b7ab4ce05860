#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(GuidedActionsControllerLog)

// The Fly view's guided actions for one vehicle: which of them the vehicle can take now, and the
// confirmation step in front of each. An action is first requested (it then waits, with its
// altitude or point), and only confirm() calls the vehicle operation, exactly once. The checks and
// refusals of the operations themselves stay with the vehicle.
class GuidedActionsController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Vehicle/Vehicle.h")

    Q_PROPERTY(Vehicle *vehicle READ vehicle WRITE setVehicle NOTIFY vehicleChanged)
    // Switches of the fly-view options; the guided bar leaves those buttons out when false.
    Q_PROPERTY(bool orbitAllowed READ orbitAllowed WRITE setOrbitAllowed NOTIFY availabilityChanged)
    Q_PROPERTY(bool roiAllowed READ roiAllowed WRITE setRoiAllowed NOTIFY availabilityChanged)
    Q_PROPERTY(bool emergencyStopAllowed READ emergencyStopAllowed WRITE setEmergencyStopAllowed NOTIFY availabilityChanged)

    Q_PROPERTY(bool showArm READ showArm NOTIFY availabilityChanged)
    Q_PROPERTY(bool showForceArm READ showForceArm NOTIFY availabilityChanged)
    Q_PROPERTY(bool showDisarm READ showDisarm NOTIFY availabilityChanged)
    Q_PROPERTY(bool showEmergencyStop READ showEmergencyStop NOTIFY availabilityChanged)
    Q_PROPERTY(bool showTakeoff READ showTakeoff NOTIFY availabilityChanged)
    Q_PROPERTY(bool showLand READ showLand NOTIFY availabilityChanged)
    Q_PROPERTY(bool showRTL READ showRTL NOTIFY availabilityChanged)
    Q_PROPERTY(bool showPause READ showPause NOTIFY availabilityChanged)
    Q_PROPERTY(bool showChangeAltitude READ showChangeAltitude NOTIFY availabilityChanged)
    Q_PROPERTY(bool showGotoLocation READ showGotoLocation NOTIFY availabilityChanged)
    Q_PROPERTY(bool showOrbit READ showOrbit NOTIFY availabilityChanged)
    Q_PROPERTY(bool showROI READ showROI NOTIFY availabilityChanged)
    Q_PROPERTY(bool showStartMission READ showStartMission NOTIFY availabilityChanged)
    Q_PROPERTY(bool showVtolTransitionToFwdFlight READ showVtolTransitionToFwdFlight NOTIFY availabilityChanged)
    Q_PROPERTY(bool showVtolTransitionToMRFlight READ showVtolTransitionToMRFlight NOTIFY availabilityChanged)

    Q_PROPERTY(int pendingAction READ pendingAction NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingTitle READ pendingTitle NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingMessage READ pendingMessage NOTIFY pendingChanged)
    Q_PROPERTY(QGeoCoordinate pendingCoordinate READ pendingCoordinate NOTIFY pendingChanged)
    Q_PROPERTY(bool pendingNeedsAltitude READ pendingNeedsAltitude NOTIFY pendingChanged)
    Q_PROPERTY(QGeoCoordinate gotoTarget READ gotoTarget NOTIFY gotoTargetChanged)
    // Metres above home, for takeoff and change altitude; always within the limits below.
    Q_PROPERTY(double altitude READ altitude WRITE setAltitude NOTIFY altitudeChanged)
    Q_PROPERTY(double minimumAltitude READ minimumAltitude NOTIFY altitudeLimitsChanged)
    Q_PROPERTY(double maximumAltitude READ maximumAltitude NOTIFY altitudeLimitsChanged)
    Q_PROPERTY(double orbitRadius READ orbitRadius WRITE setOrbitRadius NOTIFY orbitRadiusChanged)

public:
    enum Action {
        ActionNone,
        ActionArm,
        ActionForceArm,
        ActionDisarm,
        ActionEmergencyStop,
        ActionTakeoff,
        ActionLand,
        ActionRTL,
        ActionPause,
        ActionChangeAltitude,
        ActionGotoLocation,
        ActionOrbit,
        ActionROI,
        ActionStartMission,
        ActionVtolTransitionToFwdFlight,
        ActionVtolTransitionToMRFlight,
    };
    Q_ENUM(Action)

    // What availability is decided from: the vehicle's state, its firmware's capabilities and
    // the view's options.
    struct State {
        bool armed = false;
        bool flying = false;
        bool landing = false;
        bool groundVehicle = false; // rover, boat or submarine: never takes off or lands
        bool vtol = false;
        bool inFwdFlight = false;
        bool hasMission = false;
        bool guidedCapable = false;
        bool pauseCapable = false;
        bool orbitCapable = false;
        bool roiCapable = false;
        bool takeoffCapable = false;
        bool orbitAllowed = true;
        bool roiAllowed = true;
        bool emergencyStopAllowed = true;
    };
    static bool available(Action action, const State &state);

    explicit GuidedActionsController(QObject *parent = nullptr);
    ~GuidedActionsController() override;

    Vehicle *vehicle() const { return _vehicle; }
    void setVehicle(Vehicle *vehicle);

    bool orbitAllowed() const { return _orbitAllowed; }
    void setOrbitAllowed(bool allowed);
    bool roiAllowed() const { return _roiAllowed; }
    void setRoiAllowed(bool allowed);
    bool emergencyStopAllowed() const { return _emergencyStopAllowed; }
    void setEmergencyStopAllowed(bool allowed);

    // False without a vehicle.
    Q_INVOKABLE bool isAvailable(int action) const;

    bool showArm() const { return isAvailable(ActionArm); }
    bool showForceArm() const { return isAvailable(ActionForceArm); }
    bool showDisarm() const { return isAvailable(ActionDisarm); }
    bool showEmergencyStop() const { return isAvailable(ActionEmergencyStop); }
    bool showTakeoff() const { return isAvailable(ActionTakeoff); }
    bool showLand() const { return isAvailable(ActionLand); }
    bool showRTL() const { return isAvailable(ActionRTL); }
    bool showPause() const { return isAvailable(ActionPause); }
    bool showChangeAltitude() const { return isAvailable(ActionChangeAltitude); }
    bool showGotoLocation() const { return isAvailable(ActionGotoLocation); }
    bool showOrbit() const { return isAvailable(ActionOrbit); }
    bool showROI() const { return isAvailable(ActionROI); }
    bool showStartMission() const { return isAvailable(ActionStartMission); }
    bool showVtolTransitionToFwdFlight() const { return isAvailable(ActionVtolTransitionToFwdFlight); }
    bool showVtolTransitionToMRFlight() const { return isAvailable(ActionVtolTransitionToMRFlight); }

    int pendingAction() const { return _pendingAction; }
    QString pendingTitle() const;
    QString pendingMessage() const;
    QGeoCoordinate pendingCoordinate() const { return _pendingCoordinate; }
    bool pendingNeedsAltitude() const;
    // Where a confirmed go-to sends the vehicle, while it is on its way or holds there in guided
    // mode; invalid once it leaves guided mode, lands, disarms, is sent elsewhere or another
    // vehicle becomes the controller's.
    QGeoCoordinate gotoTarget() const { return _gotoTarget; }

    double altitude() const { return _altitude; }
    void setAltitude(double altitude);
    double minimumAltitude() const;
    double maximumAltitude() const;
    double orbitRadius() const { return _orbitRadius; }
    void setOrbitRadius(double radius);

    // Makes the action wait for confirmation (replacing one already waiting); false, with nothing
    // waiting, when the vehicle cannot take it now. A go-to in guided mode runs at once when the
    // settings do not ask for its confirmation.
    Q_INVOKABLE bool request(int action, const QGeoCoordinate &coordinate = QGeoCoordinate());
    // Runs the waiting action, once; dropped when the vehicle can no longer take it.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void vehicleChanged();
    void availabilityChanged();
    void pendingChanged();
    void gotoTargetChanged();
    void altitudeChanged();
    void altitudeLimitsChanged();
    void orbitRadiusChanged();
    // The vehicle operation of the action was called.
    void executed(int action);

private:
    State _state() const;
    void _execute(int action);
    void _clearPending();
    void _setGotoTarget(const QGeoCoordinate &target);
    void _vehicleDestroyed();
    double _clampAltitude(double altitude) const;
    double _relativeAltitude() const;
    bool _continuesMission() const;

    QPointer<Vehicle> _vehicle;
    QList<QMetaObject::Connection> _vehicleConnections;
    bool _orbitAllowed = true;
    bool _roiAllowed = true;
    bool _emergencyStopAllowed = true;
    int _pendingAction = ActionNone;
    QGeoCoordinate _pendingCoordinate;
    QGeoCoordinate _gotoTarget;
    double _altitude = 0.0;
    double _orbitRadius = 50.0;
};
