/*
 * Puts a scripted camera behind a test vehicle and moves messages and time between them under the
 * test's control. start() comes first, since the other methods use the fixture it creates.
 * Messages move when the flushes in settle() and heartbeat() run, and step() combines these with
 * the manual clock.
 */
#include "CameraPeer.h"

#include "Camera/OBKCameraManager.h"
#include "Camera/VehicleCameraControl.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

bool CameraPeer::start(const QJsonObject &camera, QString *error)
{
    QJsonObject config = camera;
    _compid = camera.value(QStringLiteral("compid")).toInt(100);
    if (!config.contains(QStringLiteral("heartbeatMs"))) {
        config.insert(QStringLiteral("heartbeatMs"), 0);
    }
    _fixture = std::make_unique<PeerVehicleFixture>();
    return _fixture->start({{"camera", config}}, error);
}

OBKCameraManager *CameraPeer::manager() const
{
    return vehicle() ? vehicle()->cameraManager() : nullptr;
}

// Entries of another class are passed over. Needs a vehicle, as manager() is used without a null
// check.
VehicleCameraControl *CameraPeer::camera(int compid) const
{
    QmlObjectListModel *cameras = manager()->cameras();
    for (int i = 0; i < cameras->count(); ++i) {
        auto *camera = qobject_cast<VehicleCameraControl *>(cameras->objectAt(i));
        if (camera && camera->compID() == compid) {
            return camera;
        }
    }
    return nullptr;
}

bool CameraPeer::settle()
{
    // Outgoing first, so that the peer's answers are there to be collected by the second flush.
    return _fixture->flushToPeer() && _fixture->flushFromPeer();
}

bool CameraPeer::heartbeat(int compid)
{
    _fixture->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"compid", compid},
                              {"fields", QJsonObject{{"type", 30}, {"autopilot", 8}, {"mavlink_version", 3}}}});
    // The first flush delivers the heartbeat; settle() then carries whatever the vehicle sent in
    // response, and the answers.
    return _fixture->flushFromPeer() && settle();
}

bool CameraPeer::discover(int compid)
{
    // The extra settle() lets through requests set off by the first answers.
    return heartbeat(compid) && settle() && camera(compid) != nullptr;
}

// The last step is shortened to fit: 250 ms in steps of 100 runs 100, 100, 50. `stepMsecs` must be
// above 0 or the loop never ends.
bool CameraPeer::step(qint64 msecs, qint64 stepMsecs)
{
    while (msecs > 0) {
        const qint64 now = qMin(msecs, stepMsecs);
        _fixture->clock().advance(now);
        msecs -= now;
        _sinceHeartbeat += now;
        // At most one heartbeat per step, however long, and time beyond the second is dropped.
        if (!_silent && _sinceHeartbeat >= 1000) {
            _sinceHeartbeat = 0;
            if (!heartbeat(_compid)) {
                return false;
            }
        }
        if (!settle()) {
            return false;
        }
    }
    return true;
}

QList<QJsonObject> CameraPeer::commands(int compid, int command)
{
    QList<QJsonObject> found;
    for (const QJsonObject &fields : _fixture->fieldsAtPeer(QStringLiteral("COMMAND_LONG"))) {
        if (fields.value("target_component").toInt() == compid &&
            (command < 0 || fields.value("command").toInt() == command)) {
            found.append(fields);
        }
    }
    return found;
}

void CameraPeer::command(const QJsonObject &command)
{
    _fixture->peer().command(command);
}
