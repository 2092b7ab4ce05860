/*
 * Keeps a vehicle's camera list in step with the MAVLink components that announce themselves. The
 * first heartbeat of a component creates a CameraStruct and starts requests for its
 * CAMERA_INFORMATION; the reply creates a control through the firmware plugin, and from then on
 * the component's messages are decoded here and handed to that control. A repeating timer drops
 * cameras whose heartbeats stopped, and a simulated camera fills the list while no real one is
 * there. Step, start and stop calls go to the camera at _currentCameraIndex. _cameras and
 * _cameraLabels are parallel lists, so every insertion and removal has to touch both at the same
 * position.
 */
#include "OBKCameraManager.h"

#include "Camera/CameraMetaData.h"
#include "Camera/MavlinkCameraControlInterface.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "Camera/SimulatedCameraControl.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLinkLib.h"
#include "MAVLink/OBKMAVLink.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtQml/QQmlEngine>

#include <cmath>

OBK_LOGGING_CATEGORY(OBKCameraManagerLog, "Camera.OBKCameraManager")

// The vehicle's request queues hold only an opaque token per request. Tokens name entries of
// this table, never memory, so a result that arrives after its camera or its manager went finds
// nothing and does nothing. Main thread only.
class OBKCameraManagerRequests
{
public:
    // Holds the component id instead of a CameraStruct pointer, because the struct is deleted when
    // its camera is lost. A camera that returns gets a new struct under the same id and token, so
    // a late result of an old request is credited to the new struct.
    struct Context
    {
        QPointer<OBKCameraManager> manager;
        uint8_t compID = 0;
    };

    static quintptr add(OBKCameraManager *manager, uint8_t compID)
    {
        // Counting starts at 1, so token 0 is not handed out and a null context, as the field of
        // view request uses, matches no entry.
        const quintptr token = ++_next;
        _contexts.insert(token, Context{manager, compID});
        return token;
    }
    static void remove(quintptr token) { _contexts.remove(token); }

    // The struct a result is for, or null when the manager or its camera is gone.
    static OBKCameraManager::CameraStruct *cameraStruct(void *token)
    {
        // The token is converted back to a number and looked up, never dereferenced. The QPointer
        // test covers a manager that was destroyed while its entry was still in the table.
        const auto it = _contexts.constFind(quintptr(token));
        if (it == _contexts.constEnd() || !it->manager) {
            return nullptr;
        }
        OBKCameraManager::CameraStruct *camera = it->manager->_cameraInfoRequest.value(it->compID, nullptr);
        if (!camera) {
            qCDebug(OBKCameraManagerLog) << "Camera info request callback for removed camera. compId" << it->compID;
        }
        return camera;
    }

    // An accepted command needs no action, since the ack only says that the camera took the
    // request. The information arrives as a message of its own and goes to _handleCameraInfo().
    // Any other result counts as a failed attempt.
    static void commandResult(void *token, int, const mavlink_command_ack_t &ack,
                              VehicleTypes::MavCmdResultFailureCode_t failureCode)
    {
        OBKCameraManager::CameraStruct *camera = cameraStruct(token);
        if (!camera || ack.result == MAV_RESULT_ACCEPTED) {
            return;
        }
        qCDebug(OBKCameraManagerLog) << "MAV_CMD_REQUEST_CAMERA_INFORMATION failed. compId" << camera->compID
                                     << "Result:" << OBKMAVLink::mavResultToString(ack.result)
                                     << "FailureCode:" << MavCommandQueue::failureCodeText(failureCode)
                                     << "retryCount:" << camera->retryCount;
        camera->manager->_handleCameraInfoRetry(camera);
    }

    // Counterpart of commandResult() for the generic message request. The delivered message is
    // ignored even on success, because the control is made only on the path from
    // _mavlinkMessageReceived() to _handleCameraInfo().
    static void messageResult(void *token, MAV_RESULT result,
                              VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                              const mavlink_message_t &)
    {
        OBKCameraManager::CameraStruct *camera = cameraStruct(token);
        if (!camera || result == MAV_RESULT_ACCEPTED) {
            return;
        }
        qCDebug(OBKCameraManagerLog) << "MAV_CMD_REQUEST_MESSAGE:MAVLINK_MSG_ID_CAMERA_INFORMATION failed. compId"
                                     << camera->compID << "Result:" << OBKMAVLink::mavResultToString(result)
                                     << "FailureCode:" << failureName(failureCode)
                                     << "retryCount:" << camera->retryCount;
        camera->manager->_handleCameraInfoRetry(camera);
    }

    // Only logs, so it needs no token. The angles are taken up by _handleCameraFovStatus(), and a
    // failed request is not repeated from here; the next CAMERA_SETTINGS message leads to a new
    // one.
    static void fovResult(void *, MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                          const mavlink_message_t &message)
    {
        if (result != MAV_RESULT_ACCEPTED) {
            qCDebug(OBKCameraManagerLog) << "CAMERA_FOV_STATUS request failed, result:" << result
                                         << "failure:" << failureCode;
        } else if (message.msgid != MAVLINK_MSG_ID_CAMERA_FOV_STATUS) {
            qCDebug(OBKCameraManagerLog) << "Unexpected msg id:" << message.msgid;
        }
    }

    // The texts are indexed by the failure code, so their order has to follow the enum, and the
    // bound 5 has to grow with the table. Code 2 gives "Command Not Acked", code 5 gives "Unknown
    // (5)".
    static QString failureName(int code)
    {
        static const char *const names[] = {"No Failure", "Command Error", "Command Not Acked", "Message Not Received",
                                            "Duplicate Request"};
        return code >= 0 && code < 5 ? QString::fromLatin1(names[code]) : QStringLiteral("Unknown (%1)").arg(code);
    }

private:
    // One table serves the managers of all vehicles, which keeps tokens unique across them. An
    // entry stays until its manager's destructor removes it, even when the camera is lost in
    // between.
    static inline QHash<quintptr, Context> _contexts;
    static inline quintptr _next = 0;
};

// The timer has no parent, so this struct owns it and the destructor has to delete it. The
// autopilot is marked because it has its own attempt limit and is not asked again once that is
// used up.
OBKCameraManager::CameraStruct::CameraStruct(OBKCameraManager *manager_, uint8_t compID_, Vehicle *vehicle_)
    : compID(compID_)
    , isAutopilot(compID_ == MAV_COMP_ID_AUTOPILOT1)
    , backoffTimer(new OBKTimer)
    , vehicle(vehicle_)
    , manager(manager_)
{
    backoffTimer->setSingleShot(true);
    qCDebug(OBKCameraManagerLog) << "CameraStruct" << this;
}

OBKCameraManager::CameraStruct::~CameraStruct()
{
    qCDebug(OBKCameraManagerLog) << "~CameraStruct" << this;
    delete backoffTimer;
}

OBKCameraManager::OBKCameraManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _cameras(this)
{
    _simulatedCameraControl = new SimulatedCameraControl(vehicle, this);
    qCDebug(OBKCameraManagerLog) << this;
    qRegisterMetaType<CameraMetaData *>("CameraMetaData*");
    // The list starts with the simulated camera, so there is an entry before any real camera
    // reports. _addCameraControlToLists() takes it out when the first real one joins.
    _addCameraControlToLists(_simulatedCameraControl);

    (void)connect(vehicle, &Vehicle::initialConnectCompleteChanged, this, &OBKCameraManager::_initialConnectCompleted,
                  Qt::UniqueConnection);
    (void)connect(vehicle, &Vehicle::mavlinkMessageReceived, this, &OBKCameraManager::_mavlinkMessageReceived);

    const qint64 now = OBKClock::nowMsecs();
    // The rate limits count from construction, so a camera or stream step in the first second, or
    // a zoom or focus step in the first 40 ms, is dropped.
    _lastZoomChange = _lastFocusChange = _lastCameraChange = now;
    _camerasLostHeartbeatTimer = new OBKTimer(this);
    (void)connect(_camerasLostHeartbeatTimer, &OBKTimer::timeout, this, &OBKCameraManager::_checkForLostCameras);
    _camerasLostHeartbeatTimer->setSingleShot(false);
    // The check runs twice a second, so a loss is noticed up to about half a second after
    // kLostCameraMsecs has run out.
    _camerasLostHeartbeatTimer->start(500);
}

OBKCameraManager::~OBKCameraManager()
{
    // The structs are plain heap objects without a QObject parent, so they have to be deleted by
    // hand. Stopping and disconnecting the timer first makes sure that no retry starts during the
    // teardown.
    for (CameraStruct *camera : std::as_const(_cameraInfoRequest)) {
        camera->backoffTimer->stop();
        (void)camera->backoffTimer->disconnect();
        delete camera;
    }
    _cameraInfoRequest.clear();
    // The token table is static and outlives this object. Without this loop its entries would stay
    // for the rest of the program's run.
    for (const quintptr token : std::as_const(_requestContexts)) {
        OBKCameraManagerRequests::remove(token);
    }
    _requestContexts.clear();
    _camerasLostHeartbeatTimer->stop();
    qCDebug(OBKCameraManagerLog) << "~OBKCameraManager" << this;
}

SimulatedCameraControl *OBKCameraManager::simulatedCamera() const
{
    return _simulatedCameraControl;
}

// Returns null for an index outside the list, which is why each forwarding method below tests the
// result before it uses it.
MavlinkCameraControlInterface *OBKCameraManager::currentCameraInstance() const
{
    if (_currentCameraIndex < 0 || _currentCameraIndex >= _cameras.count()) {
        return nullptr;
    }
    return qobject_cast<MavlinkCameraControlInterface *>(_cameras.objectAt(_currentCameraIndex));
}

void OBKCameraManager::setCurrentCamera(int index)
{
    // Out-of-range indexes are ignored, not clamped, and choosing the current camera again emits
    // nothing.
    if (index == _currentCameraIndex || index < 0 || index >= _cameras.count()) {
        return;
    }
    _currentCameraIndex = index;
    emit currentCameraChanged();
    // The streams belong to the current camera, so a change of camera also changes the stream that
    // listeners should look at.
    emit streamChanged();
}

void OBKCameraManager::_initialConnectCompleted()
{
    _initialConnectComplete = true;
}

// Also invoked by its name as a string from _mavlinkMessageReceived(), so a rename has to change
// that string, and the method has to stay known to the meta-object system.
void OBKCameraManager::_setCurrentZoomLevel(int level)
{
    if (level != _currentZoomLevel) {
        _currentZoomLevel = level;
        emit currentZoomLevelChanged();
    }
}

// Makes one token per component id and reuses it for both kinds of information request. The
// returned pointer is only a number in disguise and must not be dereferenced.
void *OBKCameraManager::_requestContext(uint8_t compId)
{
    auto it = _requestContexts.find(compId);
    if (it == _requestContexts.end()) {
        it = _requestContexts.insert(compId, OBKCameraManagerRequests::add(this, compId));
    }
    return reinterpret_cast<void *>(it.value());
}

// Searches the listed controls, the simulated one included, and returns the first with this id.
// Null is normal for a component that has sent heartbeats but not yet its camera information.
MavlinkCameraControlInterface *OBKCameraManager::_findCamera(int compId) const
{
    for (int i = 0; i < _cameras.count(); ++i) {
        auto *camera = qobject_cast<MavlinkCameraControlInterface *>(_cameras.objectAt(i));
        if (!camera) {
            qCCritical(OBKCameraManagerLog) << "Invalid MavlinkCameraControlInterface instance";
            continue;
        }
        if (camera->compID() == compId) {
            return camera;
        }
    }
    return nullptr;
}

void OBKCameraManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    // The connect sequence of a vehicle built without one (tests) never announces its end.
    if (!_initialConnectComplete) {
        if (!_vehicle->initialConnectComplete()) {
            return;
        }
        _initialConnectComplete = true;
    }
    // Other vehicles may share the link and use the same component ids, so the system id has to be
    // checked before anything is looked up by component.
    if (message.sysid != _vehicle->id()) {
        return;
    }
    const int compId = message.compid;
    // Only the autopilot, which may speak for a camera itself, and the six camera ids 100 to 105
    // pass. A gimbal at 154, for example, is dropped here.
    if (compId != MAV_COMP_ID_AUTOPILOT1 && (compId < MAV_COMP_ID_CAMERA || compId > MAV_COMP_ID_CAMERA6)) {
        return;
    }

    // This first switch handles what works without a control and discards types of no interest
    // before the list is searched. A new message type for the controls has to be added to both
    // switches, or the default here drops it.
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleHeartbeat(message);
        return;
    case MAVLINK_MSG_ID_CAMERA_INFORMATION:
        _handleCameraInfo(message);
        return;
    case MAVLINK_MSG_ID_CAMERA_FOV_STATUS:
        _handleCameraFovStatus(message);
        return;
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_CAMERA_SETTINGS:
    case MAVLINK_MSG_ID_STORAGE_INFORMATION:
    case MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS:
    case MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION:
    case MAVLINK_MSG_ID_VIDEO_STREAM_STATUS:
    case MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS:
    case MAVLINK_MSG_ID_PARAM_EXT_VALUE:
    case MAVLINK_MSG_ID_PARAM_EXT_ACK:
        break;
    default:
        return;
    }

    // Until the camera information has arrived there is no control, and messages meant for one are
    // dropped, not queued.
    MavlinkCameraControlInterface *camera = _findCamera(compId);
    if (!camera) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_BATTERY_STATUS: {
        mavlink_battery_status_t status;
        mavlink_msg_battery_status_decode(&message, &status);
        camera->handleBatteryStatus(status);
        break;
    }
    case MAVLINK_MSG_ID_CAMERA_SETTINGS: {
        mavlink_camera_settings_t settings;
        mavlink_msg_camera_settings_decode(&message, &settings);
        camera->handleCameraSettings(settings);
        // MAVLink reports an unknown zoom as NaN, which cannot be converted to int, so the level
        // then stays as it was. Fractions are cut off: 3.9 becomes 3.
        const int level = std::isfinite(settings.zoomLevel) ? int(settings.zoomLevel) : _currentZoomLevel;
        // The level is changed and announced on the manager's own thread. A call from another
        // thread is queued to it, so the new level may show up only after this method has
        // returned.
        if (QThread::currentThread() == thread()) {
            _setCurrentZoomLevel(level);
        } else {
            (void)QMetaObject::invokeMethod(this, "_setCurrentZoomLevel", Qt::QueuedConnection, Q_ARG(int, level));
        }
        // Zooming changes the angle of view, so each settings message leads to a new request for
        // the field of view.
        requestCameraFovForComp(compId);
        break;
    }
    case MAVLINK_MSG_ID_STORAGE_INFORMATION: {
        mavlink_storage_information_t storage;
        mavlink_msg_storage_information_decode(&message, &storage);
        camera->handleStorageInformation(storage);
        break;
    }
    case MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS: {
        mavlink_camera_capture_status_t status;
        mavlink_msg_camera_capture_status_decode(&message, &status);
        camera->handleCameraCaptureStatus(status);
        break;
    }
    case MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION: {
        mavlink_video_stream_information_t info;
        mavlink_msg_video_stream_information_decode(&message, &info);
        camera->handleVideoStreamInformation(info);
        // Emitted after the control has handled the message, so that listeners find its streams
        // already updated.
        emit streamChanged();
        break;
    }
    case MAVLINK_MSG_ID_VIDEO_STREAM_STATUS: {
        mavlink_video_stream_status_t status;
        mavlink_msg_video_stream_status_decode(&message, &status);
        camera->handleVideoStreamStatus(status);
        break;
    }
    case MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS: {
        mavlink_camera_tracking_image_status_t status;
        mavlink_msg_camera_tracking_image_status_decode(&message, &status);
        camera->handleTrackingImageStatus(status);
        break;
    }
    case MAVLINK_MSG_ID_PARAM_EXT_VALUE: {
        mavlink_param_ext_value_t value;
        mavlink_msg_param_ext_value_decode(&message, &value);
        camera->handleParamExtValue(value);
        break;
    }
    case MAVLINK_MSG_ID_PARAM_EXT_ACK: {
        mavlink_param_ext_ack_t ack;
        mavlink_msg_param_ext_ack_decode(&message, &ack);
        camera->handleParamExtAck(ack);
        break;
    }
    default:
        break;
    }
}

// Decides on each heartbeat whether to ask for camera information. A new component is asked at
// once, a finished one only has its time noted, a component that was silent starts over, and
// otherwise a request is repeated when the last one is old enough.
void OBKCameraManager::_handleHeartbeat(const mavlink_message_t &message)
{
    const uint8_t compId = message.compid;
    const qint64 now = OBKClock::nowMsecs();
    CameraStruct *camera = _cameraInfoRequest.value(compId, nullptr);
    if (!camera) {
        qCDebug(OBKCameraManagerLog) << "Heartbeat from" << compId;
        camera = new CameraStruct(this, compId, _vehicle);
        camera->lastInfoRequestMsecs = camera->lastHeartbeatMsecs = now;
        // The struct has to be in the map before the request goes out, because results find it
        // there by component id.
        _cameraInfoRequest.insert(compId, camera);
        _requestCameraInfo(camera);
        return;
    }

    const int attempts = camera->isAutopilot ? kAutopilotCameraInfoAttempts : kCameraInfoAttempts;
    // An autopilot that has used up its attempts stops here and is not started over after a
    // silence, since it may simply have no camera. Other components go on to the silence test
    // below.
    if (camera->infoReceived || (camera->isAutopilot && camera->retryCount >= kAutopilotCameraInfoAttempts)) {
        camera->lastHeartbeatMsecs = now;
        return;
    }
    // Compares with the previous heartbeat, so it has to come before lastHeartbeatMsecs is
    // updated. Resetting the count also gives a camera that had run out of attempts a fresh set.
    if (now - camera->lastHeartbeatMsecs > kLostCameraMsecs) {
        qCDebug(OBKCameraManagerLog) << "Camera" << compId
                                     << "reappeared after being silent. Resetting retry count and requesting info.";
        camera->retryCount = 0;
        camera->backoffTimer->stop();
        camera->lastHeartbeatMsecs = now;
        _requestCameraInfo(camera);
        return;
    }
    // Covers requests that brought no camera information in time, such as one that was accepted
    // but never answered. The count goes up after the request here, so a count of 1 still sends
    // the variant for odd counts and then becomes 2.
    if (camera->retryCount < attempts && now - camera->lastInfoRequestMsecs > kHeartbeatRequestMsecs) {
        _requestCameraInfo(camera);
        camera->retryCount++;
    }
    camera->lastHeartbeatMsecs = now;
}

// Sends one request, in a form chosen by the retry count: even counts use the generic
// MAV_CMD_REQUEST_MESSAGE, odd ones MAV_CMD_REQUEST_CAMERA_INFORMATION. A camera that knows only
// one of them is therefore reached by the second attempt. At the attempt limit nothing is sent.
void OBKCameraManager::_requestCameraInfo(CameraStruct *camera)
{
    const int attempts = camera->isAutopilot ? kAutopilotCameraInfoAttempts : kCameraInfoAttempts;
    if (camera->retryCount >= attempts) {
        qCDebug(OBKCameraManagerLog) << "Giving up requesting camera info after" << camera->retryCount
                                     << "attempts for compId" << camera->compID;
        return;
    }
    // Noted before sending, so that heartbeats arriving meanwhile do not trigger a second request
    // until kHeartbeatRequestMsecs has passed.
    camera->lastInfoRequestMsecs = OBKClock::nowMsecs();
    void *context = _requestContext(camera->compID);
    if (camera->retryCount % 2) {
        qCDebug(OBKCameraManagerLog) << "Using MAV_CMD_REQUEST_CAMERA_INFORMATION for compId" << camera->compID;
        VehicleTypes::MavCmdAckHandlerInfo_t handler;
        handler.resultHandler = &OBKCameraManagerRequests::commandResult;
        handler.resultHandlerData = context;
        _vehicle->mavCommandQueue()->sendWorker(false, false, &handler, camera->compID,
                                                MAV_CMD_REQUEST_CAMERA_INFORMATION, MAV_FRAME_GLOBAL, 1, 0, 0, 0, 0,
                                                0, 0);
    } else {
        qCDebug(OBKCameraManagerLog) << "Using MAV_CMD_REQUEST_MESSAGE:CAMERA_INFORMATION for compId"
                                     << camera->compID;
        _vehicle->requestMessageCoordinator()->requestMessage(&OBKCameraManagerRequests::messageResult, context,
                                                              camera->compID, MAVLINK_MSG_ID_CAMERA_INFORMATION);
    }
}

// Counts a failed attempt and plans the next. Odd counts try the other command at once, even
// counts wait first: failure 1 goes straight on, failure 2 waits 2 s, failure 3 goes straight on,
// failure 4 waits 4 s and failure 6 waits 8 s. The attempt limit is checked in
// _requestCameraInfo(), so a wait may end without a request.
void OBKCameraManager::_handleCameraInfoRetry(CameraStruct *camera)
{
    if (!camera->manager) {
        qCDebug(OBKCameraManagerLog) << "manager is unavailable for compId" << camera->compID;
        return;
    }
    const int n = ++camera->retryCount;
    if (n < 2 || n % 2) {
        _requestCameraInfo(camera);
        return;
    }
    const int waitSecs = 1 << (n / 2);
    qCDebug(OBKCameraManagerLog) << "Waiting" << waitSecs << "seconds before retry for compId" << camera->compID;
    // Every wait makes a new connection. Without the disconnect, the handlers of earlier waits
    // would fire as well and send several requests at once.
    camera->backoffTimer->stop();
    (void)camera->backoffTimer->disconnect();
    const QPointer<OBKCameraManager> manager = this;
    const uint8_t compId = camera->compID;
    (void)connect(camera->backoffTimer, &OBKTimer::timeout, this, [manager, compId] {
        if (!manager) {
            return;
        }
        // The struct is looked up again by id instead of being captured, because the camera may
        // have been removed during the wait.
        if (CameraStruct *again = manager->_cameraInfoRequest.value(compId, nullptr)) {
            manager->_requestCameraInfo(again);
        }
    });
    camera->backoffTimer->start(1000 * waitSecs);
}

void OBKCameraManager::_handleCameraInfo(const mavlink_message_t &message)
{
    const int compId = message.compid;
    CameraStruct *camera = _cameraInfoRequest.value(compId, nullptr);
    // A component has to send a heartbeat first. Information that turns up before that is ignored,
    // and the request after the first heartbeat fetches it again.
    if (!camera) {
        qCDebug(OBKCameraManagerLog) << "Ignoring - Camera info not requested for component" << compId;
        return;
    }
    // Both request forms and their repeats can each bring a reply, and a second one would
    // otherwise add the same camera twice.
    if (camera->infoReceived) {
        qCDebug(OBKCameraManagerLog) << "Ignoring - Already received camera info for component" << compId;
        return;
    }
    mavlink_camera_information_t info;
    mavlink_msg_camera_information_decode(&message, &info);
    // The model name need not end in a zero when it fills its field, so the length is bounded by
    // the field size.
    qCDebug(OBKCameraManagerLog) << "Camera information received from" << compId << "Model:"
                                 << QString::fromUtf8(reinterpret_cast<const char *>(info.model_name),
                                                      qstrnlen(reinterpret_cast<const char *>(info.model_name),
                                                               sizeof(info.model_name)));
    qCDebug(OBKCameraManagerLog) << "Creating MavlinkCameraControlInterface for camera";
    MavlinkCameraControlInterface *control =
        _vehicle->firmwarePlugin() ? _vehicle->firmwarePlugin()->createCameraControl(&info, _vehicle, compId, this)
                                   : nullptr;
    // Without a plugin, or when it returns null, infoReceived stays false, so heartbeats go on
    // asking within the attempt limit.
    if (control) {
        _addCameraControlToLists(control);
        camera->infoReceived = true;
        camera->retryCount = 0;
        // A backoff wait may still be running from an earlier failure; stopping it prevents a
        // needless request.
        camera->backoffTimer->stop();
        qCDebug(OBKCameraManagerLog) << "Success for compId" << compId << "- reset retry counter";
    }

    // Height over width, used later to get the vertical angle from the horizontal one. Pixels are
    // preferred to the sensor size: 1920 by 1080 gives 0.5625. With neither known NaN is stored,
    // and _handleCameraFovStatus() falls back to its default.
    double ratio = std::nan("");
    if (info.resolution_h != 0 && info.resolution_v != 0) {
        ratio = double(info.resolution_v) / double(info.resolution_h);
    } else if (info.sensor_size_h > 0.0f && info.sensor_size_v > 0.0f) {
        ratio = double(info.sensor_size_v) / double(info.sensor_size_h);
    }
    _aspectRatios.insert(compId, ratio);
}

void OBKCameraManager::_addCameraControlToLists(MavlinkCameraControlInterface *camera)
{
    if (qobject_cast<SimulatedCameraControl *>(camera)) {
        qCDebug(OBKCameraManagerLog) << "Adding simulated camera to list";
    } else {
        qCDebug(OBKCameraManagerLog) << "Adding real camera to list - simulated camera will be removed if present";
    }
    // Appending comes before the removal below, so the list is not empty in between, when
    // listeners react to the signals.
    _cameras.append(camera);
    _cameraLabels.append(camera->modelName());
    emit camerasChanged();
    emit cameraLabelsChanged();

    // True only when the first real camera joins the simulated one. The real camera then moves
    // from index 1 to 0, so an unchanged current index of 0 now means another camera, and
    // currentCameraChanged has to be emitted although the number is the same.
    if (_cameras.count() == 2 && _cameras.objectAt(0) == _simulatedCameraControl.data()) {
        (void)_cameras.removeAt(0);
        _cameraLabels.removeAt(0);
        emit camerasChanged();
        emit cameraLabelsChanged();
        emit currentCameraChanged();
    }
}

// Removes cameras that have been silent for longer than kLostCameraMsecs. Components whose
// information never arrived are left out, since they have no control; _handleHeartbeat() deals
// with their silence when they speak again.
void OBKCameraManager::_checkForLostCameras()
{
    const qint64 now = OBKClock::nowMsecs();
    // Ids are collected first because taking entries out of the map while iterating over it would
    // invalidate the iterator.
    QList<int> lost;
    for (auto it = _cameraInfoRequest.cbegin(); it != _cameraInfoRequest.cend(); ++it) {
        if (it.value()->infoReceived && now - it.value()->lastHeartbeatMsecs > kLostCameraMsecs) {
            lost.append(it.key());
        }
    }
    bool removed = false;
    for (const int compId : std::as_const(lost)) {
        // With the struct gone, the next heartbeat from this id counts as the first one and
        // requests the information anew.
        CameraStruct *camera = _cameraInfoRequest.take(compId);
        if (MavlinkCameraControlInterface *control = _findCamera(compId)) {
            const int index = _cameras.indexOf(control);
            if (index >= 0) {
                qCDebug(OBKCameraManagerLog) << "Removing lost camera" << compId;
                _cameraLabels.removeAt(index);
                (void)_cameras.removeAt(index);
                // Deleted from the event loop, so that code still using the control in the current
                // call chain does not lose it under its feet.
                control->deleteLater();
                removed = true;
            }
        }
        delete camera;
    }
    if (!removed) {
        return;
    }
    // Puts the simulated camera back once the last real one has gone, so the list is not left
    // empty.
    if (_cameras.count() == 0 && _simulatedCameraControl) {
        _addCameraControlToLists(_simulatedCameraControl);
    }
    emit cameraLabelsChanged();
    emit camerasChanged();
    // After a loss the first entry becomes current, whichever camera went: with index 2 selected,
    // losing camera 1 also leads back to 0.
    if (_currentCameraIndex != 0) {
        _currentCameraIndex = 0;
        emit currentCameraChanged();
    }
    emit streamChanged();
}

// The answer does not come back to the caller. It arrives as a CAMERA_FOV_STATUS message and ends
// up in the gimbal settings.
void OBKCameraManager::requestCameraFovForComp(int compId)
{
    if (!_vehicle) {
        qCWarning(OBKCameraManagerLog) << "requestCameraFovForComp: vehicle is null";
        return;
    }
    _vehicle->requestMessageCoordinator()->requestMessage(&OBKCameraManagerRequests::fovResult, nullptr, compId,
                                                          MAVLINK_MSG_ID_CAMERA_FOV_STATUS);
}

void OBKCameraManager::_handleCameraFovStatus(const mavlink_message_t &message)
{
    mavlink_camera_fov_status_t fov;
    mavlink_msg_camera_fov_status_decode(&message, &fov);
    const double hfov = double(fov.hfov);
    // Rejects NaN, which MAVLink uses for an unknown angle, and anything outside 0 to 180 degrees,
    // where the half-angle tangent below has no usable value.
    if (!std::isfinite(hfov) || hfov <= 0.0 || hfov >= 180.0) {
        return;
    }
    double ratio = _aspectRatios.value(message.compid, std::nan(""));
    // Catches both a component without an entry and one stored as NaN, and assumes a 16:9 picture.
    if (!std::isfinite(ratio) || ratio <= 0.0) {
        ratio = 9.0 / 16.0;
    }
    // The picture sides relate as the tangents of the half angles, not as the angles themselves.
    // With hfov 90 and ratio 0.5625, tan 45 is 1, atan(0.5625) is about 29.4 degrees, and vfov is
    // about 58.7, where plain scaling would give 50.6.
    const double vfov = 2.0 * std::atan(std::tan(hfov * M_PI / 180.0 * 0.5) * ratio) * 180.0 / M_PI;
    if (!std::isfinite(vfov) || vfov <= 0.0 || vfov >= 180.0) {
        qCWarning(OBKCameraManagerLog) << "Invalid calculated VFOV:" << vfov << "hfov:" << hfov << "aspect:" << ratio
                                       << "compId:" << message.compid;
        return;
    }
    GimbalControllerSettings *settings = SettingsManager::instance()->gimbalControllerSettings();
    if (!settings) {
        return;
    }
    // Both angles are written only after both have passed their checks, so the settings do not get
    // a new width with an old height. The pair comes from whichever camera answered last.
    settings->cameraHFov()->setRawValue(hfov);
    settings->cameraVFov()->setRawValue(vfov);
}

// Updates the caller's timestamp only when the call passes, so refused calls do not prolong the
// wait. With a gap of 40, a call 40 ms after the last accepted one is refused and one at 41 ms
// passes.
bool OBKCameraManager::_rateLimitPassed(qint64 &lastMsecs, qint64 gapMsecs)
{
    const qint64 now = OBKClock::nowMsecs();
    if (now - lastMsecs <= gapMsecs) {
        return false;
    }
    lastMsecs = now;
    return true;
}

void OBKCameraManager::_stepCamera(int direction)
{
    if (!_rateLimitPassed(_lastCameraChange, 1000)) {
        return;
    }
    qCDebug(OBKCameraManagerLog) << "Step Camera" << direction;
    const int count = _cameras.count();
    if (count == 0) {
        return;
    }
    // Wraps at both ends: with three cameras, a step forward from 2 goes to 0 and a step back from
    // 0 goes to 2. With a single camera the index stays the same and setCurrentCamera() does
    // nothing.
    int index = _currentCameraIndex + direction;
    if (index < 0) {
        index = count - 1;
    } else if (index >= count) {
        index = 0;
    }
    setCurrentCamera(index);
}

void OBKCameraManager::_stepStream(int direction)
{
    // Shares its timestamp with _stepCamera(), so a stream step within a second of a camera step
    // is dropped, and the other way round.
    if (!_rateLimitPassed(_lastCameraChange, 1000)) {
        return;
    }
    MavlinkCameraControlInterface *camera = currentCameraInstance();
    if (!camera) {
        return;
    }
    qCDebug(OBKCameraManagerLog) << "Step Camera Stream" << direction;
    const int count = camera->streams() ? camera->streams()->count() : 0;
    int index = camera->currentStream() + direction;
    if (index < 0) {
        index = count - 1;
    } else if (index >= count) {
        index = 0;
    }
    camera->setCurrentStream(index);
}

// The limit thins out a fast series of steps; those in between are dropped, not added up.
void OBKCameraManager::_stepZoom(int direction)
{
    if (!_rateLimitPassed(_lastZoomChange, 40)) {
        return;
    }
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        qCDebug(OBKCameraManagerLog) << "Step Camera Zoom" << direction;
        camera->stepZoom(direction);
    }
}

// Start and stop have no rate limit, because a dropped stop would leave the zoom running.
void OBKCameraManager::_startZoom(int direction)
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        qCDebug(OBKCameraManagerLog) << "Start Camera Zoom" << direction;
        camera->startZoom(direction);
    }
}

void OBKCameraManager::_stopZoom()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        qCDebug(OBKCameraManagerLog) << "Stop Camera Zoom";
        camera->stopZoom();
    }
}

void OBKCameraManager::_stepFocus(int direction)
{
    // Focus has its own timestamp, so zoom steps and focus steps do not hold each other up.
    if (!_rateLimitPassed(_lastFocusChange, 40)) {
        return;
    }
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        qCDebug(OBKCameraManagerLog) << "Step Camera Focus" << direction;
        camera->stepFocus(direction);
    }
}

void OBKCameraManager::_startFocus(int direction)
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        qCDebug(OBKCameraManagerLog) << "Start Camera Focus" << direction;
        camera->startFocus(direction);
    }
}

void OBKCameraManager::_stopFocus()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        qCDebug(OBKCameraManagerLog) << "Stop Camera Focus";
        camera->stopFocus();
    }
}

// Does nothing without a current camera. Here and in the recording methods below the camera's
// answer is discarded, so the caller does not learn of a refusal.
void OBKCameraManager::_triggerCamera()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void)camera->takePhoto();
    }
}

void OBKCameraManager::_startVideoRecording()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void)camera->startVideoRecording();
    }
}

void OBKCameraManager::_stopVideoRecording()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void)camera->stopVideoRecording();
    }
}

void OBKCameraManager::_toggleVideoRecording()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void)camera->toggleVideoRecording();
    }
}

// QML reads the cameras and their enumerations but never creates them.
static void obkRegisterCameraQmlTypes()
{
    // QML shows this text as the error when a document tries to create one of these types.
    const QString reason = QStringLiteral("Each vehicle makes its own");
    qmlRegisterUncreatableType<OBKCameraManager>("OBK", 1, 0, "OBKCameraManager", reason);
    // The class is abstract, so it could not be registered as creatable. The registration also
    // makes its Q_ENUM values usable in QML by the type's name.
    qmlRegisterUncreatableType<MavlinkCameraControlInterface>("OBK", 1, 0, "MavlinkCameraControlInterface", reason);
    qmlRegisterUncreatableType<OBKVideoStreamInfo>("OBK", 1, 0, "OBKVideoStreamInfo", reason);
}
// Runs the function when the QCoreApplication is constructed, so the types are known before the
// application can load any QML.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterCameraQmlTypes)
