#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>

class MavlinkCameraControlInterface;
class OBKVideoStreamInfo;
class Vehicle;
struct __mavlink_message;
typedef struct __mavlink_message mavlink_message_t;

// Stand-in until the camera support lands: the vehicle's camera manager. It knows the cameras
// only from their VIDEO_STREAM_INFORMATION: the first camera heard from becomes the current one,
// its first thermal stream the thermal one and its first other stream the main one.
class OBKCameraManager : public QObject
{
    Q_OBJECT

public:
    explicit OBKCameraManager(Vehicle *vehicle);
    ~OBKCameraManager() override;

    Vehicle *vehicle() const { return _vehicle; }

    // The current camera, or null; emits streamChanged when it or its streams change.
    MavlinkCameraControlInterface *currentCameraInstance() const { return _currentCamera; }
    void setCurrentCamera(MavlinkCameraControlInterface *camera);

    // VIDEO_STREAM_INFORMATION of one of the vehicle's components.
    void handleVideoStreamInformation(const mavlink_message_t &message);

signals:
    void streamChanged();

private:
    struct HeardCamera
    {
        MavlinkCameraControlInterface *control = nullptr;
        QHash<int, OBKVideoStreamInfo *> streams;
    };

    Vehicle *_vehicle = nullptr;
    MavlinkCameraControlInterface *_currentCamera = nullptr;
    QHash<int, HeardCamera> _heardCameras;
};
