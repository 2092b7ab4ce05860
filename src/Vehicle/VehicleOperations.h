#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>


class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(VehicleOperationsLog)

// The Fly view's vehicle actions that do more than forward: the guided actions behind their
// capability checks and refusal messages, orbit, region of interest, pause and the on-screen
// joystick. A refused action sends nothing. Main thread only, but for the joystick hook.
class VehicleOperations : public QObject
{
    Q_OBJECT

public:
    // Answers whether a real joystick flies `vehicle` (one is active and enabled for it). The
    // joystick manager installs it at start-up; without one no joystick ever does.

    explicit VehicleOperations(Vehicle *vehicle);

    void guidedModeRTL(bool smartRTL);
    void guidedModeLand();
    void guidedModeTakeoff(double altitudeRelative);
    void guidedModeChangeAltitude(double altitudeChange, bool pauseVehicle);
    void guidedModeChangeHeading(const QGeoCoordinate &headingCoord);
    void guidedModeChangeGroundSpeedMetersSecond(double groundspeed);
    void guidedModeChangeEquivalentAirspeedMetersSecond(double airspeed);
    void guidedModeOrbit(const QGeoCoordinate &centerCoord, double radius, double amslAltitude);
    void guidedModeROI(const QGeoCoordinate &centerCoord);
    void stopGuidedModeROI();
    void pauseVehicle();
    void virtualTabletJoystickValue(double roll, double pitch, double yaw, double thrust);

private:
    // False, with the refusal shown, when the firmware has no guided mode.
    bool _guidedCheck() const;
    bool _commandIntCapable() const;

    Vehicle *_vehicle = nullptr;
};
