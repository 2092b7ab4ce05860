/*
 * Stands in for a camera on vehicles that have none of their own on MAVLink. A photo is a trigger
 * sent through the vehicle followed by a short simulated busy time, while video is recorded by the
 * local video manager, reached through CameraHooks. What the camera can do is looked up at each
 * call, from whether video is present and from the fly view setting, so capabilities can come and
 * go while it lives. Recording status flows back only through the recordingChanged signal; the
 * start and stop methods move the clock but leave the status alone. Changes of status or mode are
 * forwarded to the two derived capture states that the panel shows.
 */
#include "SimulatedCameraControl.h"

#include "Camera/CameraHooks.h"
#include "FactSystem/Fact.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QTime>

OBK_LOGGING_CATEGORY(SimulatedCameraControlLog, "Camera.SimulatedCameraControl")

namespace {

// Null before the settings are set up (vehicles built by tests without them).
Fact *showSimpleCameraControl()
{
    FlyViewSettings *settings = SettingsManager::instance()->flyViewSettings();
    return settings ? settings->showSimpleCameraControl() : nullptr;
}

bool showingSimpleCameraControl()
{
    // A missing settings object reads the same as a setting that is switched off, so callers need
    // no null check of their own.
    Fact *fact = showSimpleCameraControl();
    return fact && fact->rawValue().toBool();
}

} // namespace

SimulatedCameraControl::SimulatedCameraControl(Vehicle *vehicle, QObject *parent)
    : MavlinkCameraControlInterface(vehicle, parent)
{
    qCDebug(SimulatedCameraControlLog) << this;
    (void)CameraHooks::connectVideo("recordingChanged(bool)", this, SLOT(_videoRecordingChanged(bool)));
    (void)CameraHooks::connectVideo("hasVideoChanged()", this, SIGNAL(infoChanged()));
    (void)CameraHooks::connectVideo("decodingChanged()", this, SIGNAL(infoChanged()));
    (void)CameraHooks::connectVideo("hasVideoChanged()", this, SIGNAL(captureVideoStateChanged()));
    (void)CameraHooks::connectVideo("decodingChanged()", this, SIGNAL(captureVideoStateChanged()));
    (void)connect(this, &SimulatedCameraControl::videoCaptureStatusChanged, this,
                  &SimulatedCameraControl::captureVideoStateChanged);
    (void)connect(this, &SimulatedCameraControl::photoCaptureStatusChanged, this,
                  &SimulatedCameraControl::captureVideoStateChanged);
    (void)connect(this, &SimulatedCameraControl::cameraModeChanged, this,
                  &SimulatedCameraControl::captureVideoStateChanged);
    (void)connect(this, &SimulatedCameraControl::photoCaptureStatusChanged, this,
                  &SimulatedCameraControl::capturePhotosStateChanged);
    (void)connect(this, &SimulatedCameraControl::cameraModeChanged, this,
                  &SimulatedCameraControl::capturePhotosStateChanged);
    // capturesPhotos() and hasModes() read this setting directly, so a change to it has to be
    // announced as changed camera info.
    if (Fact *fact = showSimpleCameraControl()) {
        (void)connect(fact, &Fact::rawValueChanged, this, &SimulatedCameraControl::infoChanged);
    }

    // Video wins when both are available. Without video the mode is photo if the simple camera
    // control is shown, and undefined if not. This is decided once: video that appears later does
    // not move the mode by itself.
    if (CameraHooks::videoHasVideo()) {
        _cameraMode = CAM_MODE_VIDEO;
    } else {
        _cameraMode = showingSimpleCameraControl() ? CAM_MODE_PHOTO : CAM_MODE_UNDEFINED;
    }
    // One tick a second matches the hh:mm:ss text. The tick only announces a change, as
    // recordTime() works the value out from the clock.
    _recordTimer->setInterval(1000);
    _recordTimer->setSingleShot(false);
    (void)connect(_recordTimer, &OBKTimer::timeout, this, &SimulatedCameraControl::recordTimeChanged);
}

SimulatedCameraControl::~SimulatedCameraControl()
{
    qCDebug(SimulatedCameraControlLog) << "~SimulatedCameraControl" << this;
}

void SimulatedCameraControl::_videoRecordingChanged(bool recording)
{
    // The record clock belongs to startVideoRecording and stopVideoRecording: a recording that the
    // video manager ended on its own leaves it running, unseen while the panel shows idle, until the
    // next start resets it.
    _videoCaptureStatus = recording ? VIDEO_CAPTURE_CAPTURING : VIDEO_CAPTURE_IDLE;
    emit videoCaptureStatusChanged();
}

bool SimulatedCameraControl::capturesVideo() const
{
    return CameraHooks::videoHasVideo();
}

bool SimulatedCameraControl::capturesPhotos() const
{
    return showingSimpleCameraControl();
}

bool SimulatedCameraControl::hasVideoStream() const
{
    return CameraHooks::videoDecoding();
}

MavlinkCameraControlInterface::CaptureVideoState SimulatedCameraControl::captureVideoState() const
{
    // The order matters: no video means disabled whatever else is going on, a running recording
    // comes next, and a photo in progress blocks a new recording only while none is running.
    if (!capturesVideo()) {
        return CaptureVideoStateDisabled;
    }
    // The video manager is asked as well as the stored status, so a recording that was already
    // running before this object was connected still shows as capturing.
    if (_videoCaptureStatus == VIDEO_CAPTURE_CAPTURING || CameraHooks::videoRecording()) {
        return CaptureVideoStateCapturing;
    }
    return _photoCaptureStatus == PHOTO_CAPTURE_IDLE ? CaptureVideoStateIdle : CaptureVideoStateDisabled;
}

MavlinkCameraControlInterface::CapturePhotosState SimulatedCameraControl::capturePhotosState() const
{
    switch (_photoCaptureStatus) {
    case PHOTO_CAPTURE_CAPTURING:
        return CapturePhotosStateCapturingSinglePhoto;
    case PHOTO_CAPTURE_INTERVAL_IDLE:
    case PHOTO_CAPTURE_INTERVAL_CAPTURING:
        return CapturePhotosStateCapturingMultiplePhotos;
    default:
        // Idle and undefined both land here, so the answer depends only on whether the simple
        // camera control is shown.
        return capturesPhotos() ? CapturePhotosStateIdle : CapturePhotosStateDisabled;
    }
}

quint32 SimulatedCameraControl::recordTime() const
{
    // A stopped timer means no recording started from here, and -1 means none was ever started;
    // both read as zero instead of a difference from a stale start.
    if (!_recordTimer->isActive() || _recordStartMsecs < 0) {
        return 0;
    }
    return quint32(OBKClock::nowMsecs() - _recordStartMsecs);
}

QString SimulatedCameraControl::recordTimeStr() const
{
    // QTime counts within one day, so the text starts again at 00:00:00 after 24 hours: 3,725,000
    // ms reads 01:02:05.
    return QTime(0, 0).addMSecs(int(recordTime())).toString(QStringLiteral("hh:mm:ss"));
}

// The single place where the mode changes after construction. It stays silent when the mode is the
// same, so listeners of the capture states are not woken for nothing.
void SimulatedCameraControl::_setMode(CameraMode mode)
{
    if (_cameraMode != mode) {
        _cameraMode = mode;
        emit cameraModeChanged();
    }
}

void SimulatedCameraControl::setCameraMode(CameraMode mode)
{
    qCDebug(SimulatedCameraControlLog) << cameraModeName(mode);
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Set camera mode denied - camera does not support modes";
        return;
    }
    // Survey mode is refused here although takePhoto() and toggleCameraMode() treat it like photo
    // mode.
    if (mode != CAM_MODE_PHOTO && mode != CAM_MODE_VIDEO) {
        qCWarning(SimulatedCameraControlLog) << "Invalid mode" << mode;
        return;
    }
    _setMode(mode);
}

void SimulatedCameraControl::setCameraModeVideo()
{
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not support modes";
        return;
    }
    _setMode(CAM_MODE_VIDEO);
}

void SimulatedCameraControl::setCameraModePhoto()
{
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not support modes";
        return;
    }
    _setMode(CAM_MODE_PHOTO);
}

void SimulatedCameraControl::toggleCameraMode()
{
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Toggle camera mode denied - camera does not support modes";
        return;
    }
    // An undefined mode matches neither branch, so toggling leaves it undefined; a mode must first
    // be set explicitly.
    if (_cameraMode == CAM_MODE_PHOTO || _cameraMode == CAM_MODE_SURVEY) {
        setCameraModeVideo();
    } else if (_cameraMode == CAM_MODE_VIDEO) {
        setCameraModePhoto();
    }
}

bool SimulatedCameraControl::takePhoto()
{
    if (!capturesPhotos()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not handle image capture";
        return false;
    }
    // The status stays at capturing for 500 ms after each photo, so a second call within that time
    // is turned away.
    if (_photoCaptureStatus != PHOTO_CAPTURE_IDLE) {
        qCWarning(SimulatedCameraControlLog) << "Camera not idle";
        return false;
    }
    if (_cameraMode != CAM_MODE_PHOTO && _cameraMode != CAM_MODE_SURVEY) {
        qCWarning(SimulatedCameraControlLog) << "Camera not in correct mode:" << cameraModeName(_cameraMode);
        return false;
    }
    if (_photoCaptureMode != PHOTO_CAPTURE_SINGLE) {
        showAppMessage(tr("Time lapse capture not supported by this camera"));
        return false;
    }
    // The trigger comes after the last check, so a refused photo never reaches the vehicle.
    _vehicle->triggerSimpleCamera();
    _photoCaptureStatus = PHOTO_CAPTURE_CAPTURING;
    emit photoCaptureStatusChanged();
    // Nothing reports the end of the photo, so the timer ends it. It is bound to this object, and
    // the callback is dropped if the camera is destroyed within the half second.
    OBKTimer::singleShot(500, this, [this] {
        _photoCaptureStatus = PHOTO_CAPTURE_IDLE;
        emit photoCaptureStatusChanged();
    });
    return true;
}

void SimulatedCameraControl::setPhotoCaptureMode(PhotoCaptureMode mode)
{
    // Refused here so that takePhoto() does not meet a mode it cannot serve; the previous mode is
    // kept and no signal is sent.
    if (mode == PHOTO_CAPTURE_TIMELAPSE) {
        qCWarning(SimulatedCameraControlLog) << "Time lapse capture not supported by simulated camera";
        return;
    }
    if (_photoCaptureMode != mode) {
        _photoCaptureMode = mode;
        emit photoCaptureModeChanged();
    }
}

bool SimulatedCameraControl::startVideoRecording()
{
    if (!capturesVideo()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not handle video capture";
        return false;
    }
    // Only photo mode blocks recording. An undefined mode is let through, which matters when the
    // simple camera control is hidden and modes cannot be set at all.
    if (_cameraMode == CAM_MODE_PHOTO) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not take video in photo mode";
        return false;
    }
    if (_videoCaptureStatus == VIDEO_CAPTURE_CAPTURING) {
        qCWarning(SimulatedCameraControlLog) << "Camera already recording";
        return false;
    }
    // The start time is taken before the timer runs, so that the first tick already measures from
    // this recording and not from an earlier one. The capturing status follows later, when the
    // video manager signals that it records.
    _recordStartMsecs = OBKClock::nowMsecs();
    _recordTimer->start();
    CameraHooks::startVideoRecording();
    return true;
}

bool SimulatedCameraControl::stopVideoRecording()
{
    // Tests the status, not the timer, so a stop requested before the video manager has confirmed
    // the start is refused.
    if (_videoCaptureStatus != VIDEO_CAPTURE_CAPTURING) {
        qCWarning(SimulatedCameraControlLog) << "Camera not recording";
        return false;
    }
    _recordTimer->stop();
    CameraHooks::stopVideoRecording();
    return true;
}

bool SimulatedCameraControl::toggleVideoRecording()
{
    return _videoCaptureStatus == VIDEO_CAPTURE_CAPTURING ? stopVideoRecording() : startVideoRecording();
}
