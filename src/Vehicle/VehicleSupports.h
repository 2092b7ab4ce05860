/*
 * Gives QML read-only yes-or-no properties about one vehicle, each backed by a getter that goes
 * through the stored vehicle pointer. Only terrainFrame has a change signal; the others are
 * CONSTANT, so a binding reads them without watching for changes.
 */
#pragma once

#include <QtCore/QObject>

class FirmwarePlugin;
class Vehicle;

// Which vehicle features the user interface may offer, as the vehicle's firmware plug-in answers
// them. Nothing is kept: every read asks the plug-in again.
class VehicleSupports : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool throttleModeCenterZero READ throttleModeCenterZero CONSTANT)
    Q_PROPERTY(bool negativeThrust READ negativeThrust CONSTANT)
    Q_PROPERTY(bool jsButton READ jsButton CONSTANT)
    Q_PROPERTY(bool radio READ radio CONSTANT)
    Q_PROPERTY(bool motorInterference READ motorInterference CONSTANT)
    Q_PROPERTY(bool smartRTL READ smartRTL CONSTANT)
    Q_PROPERTY(bool terrainFrame READ terrainFrame NOTIFY terrainFrameChanged)
    Q_PROPERTY(bool guidedMode READ guidedMode CONSTANT)
    Q_PROPERTY(bool pauseVehicle READ pauseVehicle CONSTANT)
    Q_PROPERTY(bool orbitMode READ orbitMode CONSTANT)
    Q_PROPERTY(bool roiMode READ roiMode CONSTANT)
    Q_PROPERTY(bool takeoffMissionCommand READ takeoffMissionCommand CONSTANT)
    Q_PROPERTY(bool guidedTakeoffWithAltitude READ guidedTakeoffWithAltitude CONSTANT)
    Q_PROPERTY(bool guidedTakeoffWithoutAltitude READ guidedTakeoffWithoutAltitude CONSTANT)
    Q_PROPERTY(bool changeHeading READ changeHeading CONSTANT)

public:
    // The vehicle relays its firmwareTypeChanged as terrainFrameChanged.
    explicit VehicleSupports(Vehicle *vehicle);

    bool throttleModeCenterZero() const;
    bool negativeThrust() const;
    bool jsButton() const;
    bool radio() const;
    bool motorInterference() const;
    bool smartRTL() const;
    // Depends on the firmware type and not on the plug-in, which is why this property notifies.
    bool terrainFrame() const;
    bool guidedMode() const;
    bool pauseVehicle() const;
    bool orbitMode() const;
    bool roiMode() const;
    bool takeoffMissionCommand() const;
    bool guidedTakeoffWithAltitude() const;
    // True only when takeoff is supported but guided takeoff with an altitude is not.
    bool guidedTakeoffWithoutAltitude() const;
    bool changeHeading() const;

signals:
    void terrainFrameChanged();

private:
    // May return null; the getters check before they use it.
    FirmwarePlugin *_plugin() const;
    // Takes the flags as an int because FirmwarePlugin is only forward-declared here, so its
    // nested flag type cannot be named.
    bool _capable(int capabilities) const;

    // Also the QObject parent, which deletes this object. It must not be null, as the getters use
    // it unchecked.
    Vehicle *_vehicle = nullptr;
};
