#include "MavlinkCameraControlInterface.h"

MavlinkCameraControlInterface::MavlinkCameraControlInterface(QObject *parent)
    : QObject(parent)
{
}

void MavlinkCameraControlInterface::setStreams(OBKVideoStreamInfo *current, OBKVideoStreamInfo *thermal)
{
    _currentStream = current;
    _thermalStream = thermal;
}

void MavlinkCameraControlInterface::stopStream()
{
    if (_currentStream) {
        ++_stopStreamCalls;
    }
}

void MavlinkCameraControlInterface::resumeStream()
{
    if (_currentStream) {
        ++_resumeStreamCalls;
    }
}
