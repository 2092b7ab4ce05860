#include "OBKCameraManager.h"

#include "Camera/MavlinkCameraControlInterface.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "MAVLinkLib.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(OBKCameraManagerLog, "Camera.OBKCameraManager")

OBKCameraManager::OBKCameraManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

OBKCameraManager::~OBKCameraManager() = default;

void OBKCameraManager::setCurrentCamera(MavlinkCameraControlInterface *camera)
{
    _currentCamera = camera;
    emit streamChanged();
}

void OBKCameraManager::handleVideoStreamInformation(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION || !_vehicle || message.sysid != _vehicle->id()) {
        return;
    }
    mavlink_video_stream_information_t info;
    mavlink_msg_video_stream_information_decode(&message, &info);

    HeardCamera &camera = _heardCameras[message.compid];
    if (!camera.control) {
        camera.control = new MavlinkCameraControlInterface(this);
    }
    OBKVideoStreamInfo *&stream = camera.streams[info.stream_id];
    const bool newStream = !stream;
    if (newStream) {
        stream = new OBKVideoStreamInfo(camera.control);
    }
    stream->set(info.type, QString(), info.encoding, info.flags, double(info.hfov),
                QSize(info.resolution_h, info.resolution_v));
    stream->setUriField(info.uri, int(sizeof(info.uri)));
    qCDebug(OBKCameraManagerLog) << "camera" << message.compid << "stream" << info.stream_id << "type" << info.type
                                 << "encoding" << info.encoding << "flags" << info.flags;

    if (newStream) {
        OBKVideoStreamInfo *main = camera.control->currentStreamInstance();
        OBKVideoStreamInfo *thermal = camera.control->thermalStreamInstance();
        if (stream->isThermal() && !thermal) {
            thermal = stream;
        } else if (!stream->isThermal() && !main) {
            main = stream;
        }
        camera.control->setStreams(main, thermal);
    }
    if (!_currentCamera) {
        setCurrentCamera(camera.control);
    } else if (camera.control == _currentCamera) {
        emit streamChanged();
    }
}
