#pragma once

#include <QtCore/QObject>

class OBKVideoStreamInfo;

// Stand-in until the camera support lands: what the video side asks of a vehicle's current
// camera, its main and thermal streams and the streaming commands.
class MavlinkCameraControlInterface : public QObject
{
    Q_OBJECT

public:
    explicit MavlinkCameraControlInterface(QObject *parent = nullptr);

    OBKVideoStreamInfo *currentStreamInstance() const { return _currentStream; }
    OBKVideoStreamInfo *thermalStreamInstance() const { return _thermalStream; }
    void setStreams(OBKVideoStreamInfo *current, OBKVideoStreamInfo *thermal);

    // MAV_CMD_VIDEO_STOP_STREAMING / MAV_CMD_VIDEO_START_STREAMING for the current stream;
    // the camera support sends them, until then they are only counted.
    virtual void stopStream();
    virtual void resumeStream();
    int stopStreamCalls() const { return _stopStreamCalls; }
    int resumeStreamCalls() const { return _resumeStreamCalls; }

private:
    OBKVideoStreamInfo *_currentStream = nullptr;
    OBKVideoStreamInfo *_thermalStream = nullptr;
    int _stopStreamCalls = 0;
    int _resumeStreamCalls = 0;
};
