#pragma once

#include "Vehicle/PeerVehicleFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>

class OBKCameraManager;
class VehicleCameraControl;
class Vehicle;

// A vehicle on the scripted vehicle whose camera component (test/peers/lib/camera-server.js)
// is set up by the test, on the fixture's manual clock. The camera sends no heartbeats of its
// own: heartbeat() sends one.
class CameraPeer
{
public:
    // `camera` is the camera-server configuration; heartbeatMs 0 unless given.
    bool start(const QJsonObject &camera, QString *error);

    PeerVehicleFixture &fixture() { return *_fixture; }
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    OBKCameraManager *manager() const;
    // The listed MAVLink camera of `compid`, or null.
    VehicleCameraControl *camera(int compid = 100) const;

    // One HEARTBEAT from the component, dispatched by the vehicle with what it brought back.
    bool heartbeat(int compid = 100);
    // Heartbeat and answer: true once the camera of `compid` is listed.
    bool discover(int compid = 100);
    // Runs the clock on by `msecs` in steps of `stepMsecs`, letting the peer's answers in after each;
    // the camera sends a heartbeat every second of it unless told to keep silent.
    bool step(qint64 msecs, qint64 stepMsecs = 100);
    void setSilent(bool silent) { _silent = silent; }
    // Everything sent so far has reached the peer, and everything it answered was dispatched.
    bool settle();
    // The fields of the COMMAND_LONGs the peer received for `compid`, in order.
    QList<QJsonObject> commands(int compid = 100, int command = -1);
    void command(const QJsonObject &command);

private:
    std::unique_ptr<PeerVehicleFixture> _fixture;
    bool _silent = false;
    qint64 _sinceHeartbeat = 0;
    int _compid = 100;
};
