/*
 * Drives one MAVLink camera component: it tracks the camera's state from incoming messages and
 * changes it through commands and extended parameters. Construction fetches the definition file,
 * whose parameters become facts with one transfer object each, and then _initWhenReady() spreads
 * the first requests over two seconds. Requests for settings, capture status, storage and streams
 * each have a timer and a retry count, and switch between the newer and the legacy command from
 * one try to the next. Answers arrive in the handle methods, and command results in
 * _mavCommandResult(), which also releases queued zoom and focus commands. While a settings reset
 * is pending, mode, capture and format calls are refused.
 */
#include "VehicleCameraControl.h"

#include "Camera/CameraDefinitionFetcher.h"
#include "Camera/CameraHooks.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/OBKCameraParamIO.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MAVLinkLib.h"
#include "MissionManager/MissionCommandTree.h"
#include "MAVLink/OBKMAVLink.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtCore/QTime>
#include <QtQml/QJSEngine>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>
#include <QtXml/QDomNodeList>

#include <cmath>
#include <cstring>

OBK_LOGGING_CATEGORY(VehicleCameraControlLog, "Camera.VehicleCameraControl")
OBK_LOGGING_CATEGORY(VehicleCameraControlVerboseLog, "Camera.VehicleCameraControl.Verbose")

namespace {

// These keys hold no vehicle or component id, so the values are shared: what is chosen on one
// camera is the starting value for the next camera object built.
const QString kPhotoCaptureModeKey = QStringLiteral("PhotoCaptureMode");
const QString kPhotoLapseKey = QStringLiteral("PhotoLapse");
const QString kPhotoLapseCountKey = QStringLiteral("PhotoLapseCount");
const QString kThermalOpacityKey = QStringLiteral("ThermalOpacity");
const QString kThermalModeKey = QStringLiteral("ThermalMode");

QString fieldText(const void *field, size_t size)
{
    const char *text = static_cast<const char *>(field);
    // The length is bounded by the field, because MAVLink text that fills its field has no
    // terminator.
    return QString::fromUtf8(text, qstrnlen(text, size));
}

QString commandName(int command)
{
    // Used for log texts. Without a command tree, or for a command it has no name for, the number
    // is shown, such as MAV_CMD(2000).
    if (MissionCommandTree *tree = MissionCommandTree::instance()) {
        const QString name = tree->rawName(command);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QStringLiteral("MAV_CMD(%1)").arg(command);
}

// Flags of the definition file: on unless the attribute reads exactly "0".
bool attributeFlag(const QDomElement &element, const QString &name, bool absent)
{
    // The third argument answers for a missing attribute only. Since just "0" switches off, an
    // attribute written as "false" still counts as on.
    return element.hasAttribute(name) ? element.attribute(name) != QLatin1String("0") : absent;
}

QString normalisedLocale(const QString &name)
{
    // Brings both spellings of a locale together: "pt-BR" and "pt_BR" become "pt_br".
    return name.toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

VehicleCameraControl::VehicleCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle, int compID,
                                           QObject *parent)
    : MavlinkCameraControlInterface(vehicle, parent)
    , _compID(compID)
    , _captureStatusTimer(new OBKTimer(this))
    , _streamInfoTimer(new OBKTimer(this))
    , _streamStatusTimer(new OBKTimer(this))
    , _cameraSettingsTimer(new OBKTimer(this))
    , _settingsRefreshTimer(new OBKTimer(this))
    , _storageInfoTimer(new OBKTimer(this))
    , _streams(this)
{
    if (info) {
        // The message is copied, so it need not outlive the constructor.
        _info = *info;
    }
    // Stops a QML engine from garbage-collecting the camera when a C++ method hands it to a
    // script.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    _vendor = fieldText(_info.vendor_name, sizeof(_info.vendor_name));
    _modelName = fieldText(_info.model_name, sizeof(_info.model_name));

    QSettings settings;
    // The defaults here apply when nothing has been stored: single photos, a lapse of one second,
    // no count, and a thermal picture blended at 85 percent.
    _photoCaptureMode = PhotoCaptureMode(settings.value(kPhotoCaptureModeKey, int(PHOTO_CAPTURE_SINGLE)).toInt());
    _photoLapse = settings.value(kPhotoLapseKey, 1.0).toDouble();
    _photoLapseCount = settings.value(kPhotoLapseCountKey, 0).toInt();
    _thermalOpacity = settings.value(kThermalOpacityKey, 85.0).toDouble();
    _thermalMode = ThermalViewMode(settings.value(kThermalModeKey, uint(THERMAL_BLEND)).toUInt());

    _recordTimer->setSingleShot(false);
    // About three ticks a second, so the seconds shown never lag far behind the clock.
    _recordTimer->setInterval(333);
    (void)connect(_recordTimer, &OBKTimer::timeout, this, &VehicleCameraControl::_recTimerHandler);
    // Accepted zoom and focus commands restart this timer. As a single shot of one second, a quick
    // run of steps ends in one settings request after the last step, not one for each.
    _settingsRefreshTimer->setSingleShot(true);
    _settingsRefreshTimer->setInterval(1000);
    (void)connect(_settingsRefreshTimer, &OBKTimer::timeout, this, [this] {
        // An earlier series may have used up its tries; the refresh starts a new one, beginning
        // with the newer request form.
        _cameraSettingsRetries = 0;
        _requestCameraSettings();
    });
    // Kept as separate flags because the two tracking starts check their own kind: a camera may
    // follow points but not rectangles.
    _trackingRectSupported = (_info.flags & CAMERA_CAP_FLAGS_HAS_TRACKING_RECTANGLE) != 0;
    _trackingPointSupported = (_info.flags & CAMERA_CAP_FLAGS_HAS_TRACKING_POINT) != 0;

    qCDebug(VehicleCameraControlLog) << "Camera Info:";
    qCDebug(VehicleCameraControlLog) << "   vendor:" << _vendor;
    qCDebug(VehicleCameraControlLog) << "   model:" << _modelName;
    qCDebug(VehicleCameraControlLog) << "   version:" << _info.cam_definition_version;
    qCDebug(VehicleCameraControlLog) << "   firmware:" << firmwareVersion();
    qCDebug(VehicleCameraControlLog) << "   focal length:" << focalLength();
    qCDebug(VehicleCameraControlLog) << "   sensor size:" << sensorSize();
    qCDebug(VehicleCameraControlLog) << "   resolution:" << resolution();
    qCDebug(VehicleCameraControlLog) << "   captures video:" << capturesVideo();
    qCDebug(VehicleCameraControlLog) << "   captures photos:" << capturesPhotos();
    qCDebug(VehicleCameraControlLog) << "   has modes:" << hasModes();
    qCDebug(VehicleCameraControlLog) << "   has zoom:" << hasZoom();
    qCDebug(VehicleCameraControlLog) << "   has focus:" << hasFocus();
    qCDebug(VehicleCameraControlLog) << "   has tracking:" << hasTracking();
    qCDebug(VehicleCameraControlLog) << "   has video stream:" << hasVideoStream();
    qCDebug(VehicleCameraControlLog) << "   photos in video mode:" << photosInVideoMode();
    qCDebug(VehicleCameraControlLog) << "   video in photo mode:" << videoInPhotoMode();

    (void)connect(this, &VehicleCameraControl::dataReady, this, &VehicleCameraControl::_dataReady);
    // Built after the vendor and model names were read, since it takes them as arguments.
    // Connected before fetch() is called, so that a result delivered at once is not lost.
    _definitionFetcher =
        new CameraDefinitionFetcher(vehicle, compID, _vendor, _modelName, _info.cam_definition_version, this);
    (void)connect(_definitionFetcher, &CameraDefinitionFetcher::fetched, this,
                  [this](const QByteArray &data, bool fromDisk) {
                      // Once set the flag stays set. It later keeps loadCameraDefinition() from
                      // writing back a file that was read from disk.
                      _definitionOnDisk = _definitionOnDisk || fromDisk;
                      emit dataReady(data);
                  });
    const QString uri = fieldText(_info.cam_definition_uri, sizeof(_info.cam_definition_uri));
    // With a URI the start-up continues from _dataReady() when the fetch ends; without one there
    // is nothing to wait for and it continues here.
    if (!uri.isEmpty()) {
        _definitionFetcher->fetch(uri);
    } else {
        _initWhenReady();
    }
}

VehicleCameraControl::~VehicleCameraControl()
{
    // The timers may still be running. Stopping them first means that no timeout reaches a
    // half-destroyed camera.
    for (OBKTimer *timer : {_captureStatusTimer, _recordTimer, _streamInfoTimer, _streamStatusTimer,
                            _cameraSettingsTimer, _settingsRefreshTimer, _storageInfoTimer}) {
        timer->stop();
    }
}

QString VehicleCameraControl::definitionCachePath() const
{
    // An empty path tells loadCameraDefinition() that there is nowhere to save the file.
    return _definitionFetcher ? _definitionFetcher->cachePath() : QString();
}

// ---- Capabilities and texts ----

QString VehicleCameraControl::firmwareVersion() const
{
    // The version is packed with the major number in the lowest byte: 0x00030201 reads 1.2.3 and
    // 0x04030201 reads 1.2.3.4. The fourth part is shown only when the top byte is not zero, and a
    // version of 0 counts as unknown and gives an empty text.
    const quint32 version = _info.firmware_version;
    if (version == 0) {
        return QString();
    }
    const auto byte = [version](int i) { return int((version >> (8 * i)) & 0xff); };
    if (version < (1u << 24)) {
        return QString::asprintf("%d.%d.%d", byte(0), byte(1), byte(2));
    }
    return QString::asprintf("%d.%d.%d.%d", byte(0), byte(1), byte(2), byte(3));
}

bool VehicleCameraControl::capturesVideo() const
{
    // A stream alone is enough, because startVideoRecording() can have the video manager record it
    // locally.
    return _info.flags & (CAMERA_CAP_FLAGS_CAPTURE_VIDEO | CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
}

bool VehicleCameraControl::capturesPhotos() const
{
    // A stream alone is enough here too: takePhoto() then grabs a frame from the video instead of
    // commanding the camera.
    return _info.flags & (CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
}

bool VehicleCameraControl::hasModes() const
{
    return _info.flags & CAMERA_CAP_FLAGS_HAS_MODES;
}

bool VehicleCameraControl::hasZoom() const
{
    return _info.flags & CAMERA_CAP_FLAGS_HAS_BASIC_ZOOM;
}

bool VehicleCameraControl::hasFocus() const
{
    return _info.flags & CAMERA_CAP_FLAGS_HAS_BASIC_FOCUS;
}

bool VehicleCameraControl::hasVideoStream() const
{
    return _info.flags & CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM;
}

bool VehicleCameraControl::photosInVideoMode() const
{
    return _info.flags & CAMERA_CAP_FLAGS_CAN_CAPTURE_IMAGE_IN_VIDEO_MODE;
}

bool VehicleCameraControl::videoInPhotoMode() const
{
    return _info.flags & CAMERA_CAP_FLAGS_CAN_CAPTURE_VIDEO_IN_IMAGE_MODE;
}

QString VehicleCameraControl::storageFreeStr() const
{
    const QLocale locale;
    // The stored figure is in MiB and each unit is 1024 of the one below. 1023 stays in MB, 1536
    // becomes 1.5 GB and 1572864 becomes 1.50 TB, with the decimal sign of the user's locale.
    if (_storageFree <= 1023) {
        return locale.toString(_storageFree) + QStringLiteral(" MB");
    }
    if (_storageFree <= 1048575) {
        return locale.toString(double(_storageFree) / 1024.0, 'f', 1) + QStringLiteral(" GB");
    }
    return locale.toString(double(_storageFree) / 1048576.0, 'f', 2) + QStringLiteral(" TB");
}

QString VehicleCameraControl::batteryRemainingStr() const
{
    // Negative means that no charge has been reported, which is shown as an empty text and not as
    // a number.
    if (_batteryRemaining < 0) {
        return QString();
    }
    return QLocale().toString(_batteryRemaining) + QStringLiteral(" %");
}

QString VehicleCameraControl::recordTimeStr() const
{
    // QTime covers one day, so a recording longer than 24 hours starts again at 00:00:00.
    return QTime(0, 0).addMSecs(int(_recordTime)).toString(QStringLiteral("hh:mm:ss"));
}

Fact *VehicleCameraControl::_findFact(const QString &name) const
{
    // Null for a name the definition file did not contain, so callers have to check.
    return _nameToFactMap.value(name, nullptr);
}

Fact *VehicleCameraControl::_activeFact(const QString &name) const
{
    // A setting is handed out only once the parameters are complete and while the rules leave it
    // active. The getters below can therefore turn null when another setting excludes theirs, and
    // should be read again after activeSettingsChanged.
    return _paramComplete && _activeSettings.contains(name) ? _findFact(name) : nullptr;
}

Fact *VehicleCameraControl::exposureMode() const
{
    return _activeFact(QStringLiteral("CAM_EXPMODE"));
}

Fact *VehicleCameraControl::ev() const
{
    return _activeFact(QStringLiteral("CAM_EV"));
}

Fact *VehicleCameraControl::iso() const
{
    return _activeFact(QStringLiteral("CAM_ISO"));
}

Fact *VehicleCameraControl::shutterSpeed() const
{
    return _activeFact(QStringLiteral("CAM_SHUTTERSPD"));
}

Fact *VehicleCameraControl::aperture() const
{
    return _activeFact(QStringLiteral("CAM_APERTURE"));
}

Fact *VehicleCameraControl::wb() const
{
    return _activeFact(QStringLiteral("CAM_WBMODE"));
}

Fact *VehicleCameraControl::mode() const
{
    // Does not ask whether the setting is active, unlike its neighbours. setCameraMode() relies on
    // this to choose between a parameter write and a command, and a rule that hides the setting
    // must not change that choice.
    return _paramComplete ? _findFact(QStringLiteral("CAM_MODE")) : nullptr;
}

QStringList VehicleCameraControl::activeSettings() const
{
    qCDebug(VehicleCameraControlLog) << "Active:" << _activeSettings;
    return _activeSettings;
}

// ---- Start-up ----

void VehicleCameraControl::_sendCommand(MAV_CMD command, bool showError, float param1, float param2, float param3,
                                        float param4)
{
    // Addressed to this camera's component, not to the autopilot. Without a vehicle the command is
    // dropped silently, so a caller gets no result to wait for. The last three command values are
    // sent as 0.
    if (_vehicle) {
        _vehicle->mavCommandQueue()->sendWorker(false, showError, nullptr, _compID, command, MAV_FRAME_GLOBAL, param1,
                                                param2, param3, param4, 0, 0, 0);
    }
}

// Runs when the definition is settled, whether it loaded, failed or was not offered. The first
// requests are spaced out, with settings after 500 ms, streams after 1000, capture status after
// 1500 and storage after 2000, so that a slow link is not hit by them together. The unique
// connections matter because this runs again if another definition arrives.
void VehicleCameraControl::_initWhenReady()
{
    qCDebug(VehicleCameraControlLog) << "_initWhenReady()";
    if (isBasic()) {
        qCDebug(VehicleCameraControlLog) << "Basic, MAVLink only messages, no parameters.";
        // A camera without parameters is complete at once. Without this, whoever waits for
        // parametersReady would wait forever.
        _paramComplete = true;
        emit parametersReady();
    } else {
        // parametersReady follows later, from _paramDone(), when the last awaited value is in.
        _requestAllParameters();
    }
    OBKTimer::singleShot(500, this, [this] { _requestCameraSettings(); });
    (void)connect(_cameraSettingsTimer, &OBKTimer::timeout, this, &VehicleCameraControl::_cameraSettingsTimeout,
                  Qt::UniqueConnection);
    OBKTimer::singleShot(1000, this, [this] { _checkForVideoStreams(); });
    if (_vehicle) {
        (void)connect(_vehicle, &Vehicle::mavCommandResult, this, &VehicleCameraControl::_mavCommandResult,
                      Qt::UniqueConnection);
    }
    (void)connect(_captureStatusTimer, &OBKTimer::timeout, this, &VehicleCameraControl::_requestCaptureStatus,
                  Qt::UniqueConnection);
    // Not periodic: handleCameraCaptureStatus() decides after each answer whether and how soon to
    // ask again.
    _captureStatusTimer->setSingleShot(true);
    _captureStatusTimer->start(1500);
    (void)connect(_storageInfoTimer, &OBKTimer::timeout, this, &VehicleCameraControl::_storageInfoTimeout,
                  Qt::UniqueConnection);
    OBKTimer::singleShot(2000, this, [this] { _requestStorageInfo(); });

    (void)CameraHooks::connectVideo("recordingChanged(bool)", this, SIGNAL(captureVideoStateChanged()));
    (void)CameraHooks::connectVideo("recordingChanged(bool)", this, SLOT(_onVideoManagerRecordingChanged(bool)));
    (void)connect(this, &VehicleCameraControl::videoCaptureStatusChanged, this,
                  &VehicleCameraControl::captureVideoStateChanged, Qt::UniqueConnection);
    (void)connect(this, &VehicleCameraControl::photoCaptureStatusChanged, this,
                  &VehicleCameraControl::captureVideoStateChanged, Qt::UniqueConnection);
    (void)connect(this, &VehicleCameraControl::cameraModeChanged, this,
                  &VehicleCameraControl::captureVideoStateChanged, Qt::UniqueConnection);
    (void)connect(this, &VehicleCameraControl::photoCaptureStatusChanged, this,
                  &VehicleCameraControl::capturePhotosStateChanged, Qt::UniqueConnection);
    (void)connect(this, &VehicleCameraControl::cameraModeChanged, this,
                  &VehicleCameraControl::capturePhotosStateChanged, Qt::UniqueConnection);
    emit infoChanged();
}

// ---- Modes ----

void VehicleCameraControl::setCameraModeVideo()
{
    // During a reset the camera may be changing the same settings, so the request is dropped and
    // not kept for later.
    if (_resetting) {
        return;
    }
    if (!hasModes()) {
        qCWarning(VehicleCameraControlLog) << "Camera does not support modes";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Camera set to video mode";
    setCameraMode(CAM_MODE_VIDEO);
}

void VehicleCameraControl::setCameraModePhoto()
{
    if (_resetting) {
        return;
    }
    if (!hasModes()) {
        qCWarning(VehicleCameraControlLog) << "Camera does not support modes";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Camera set to photo mode";
    setCameraMode(CAM_MODE_PHOTO);
}

void VehicleCameraControl::setCameraMode(CameraMode mode)
{
    // The checks are repeated here because this setter can be called directly and not only through
    // the two methods above.
    if (_resetting) {
        return;
    }
    if (!hasModes()) {
        qCWarning(VehicleCameraControlLog) << "Camera does not support modes";
        return;
    }
    // Survey mode can be reported by a camera but not chosen from here.
    if (mode != CAM_MODE_PHOTO && mode != CAM_MODE_VIDEO) {
        qCWarning(VehicleCameraControlLog) << "Invalid camera mode" << mode;
        return;
    }
    // Nothing is sent for the mode already held, so callers may repeat themselves without traffic
    // on the link.
    if (mode == _cameraMode) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Camera mode set to" << cameraModeName(mode);
    // If the definition has a CAM_MODE parameter the mode travels as a parameter write, which
    // carries its own retries; if not, the MAVLink command is used. Only one of the two is sent.
    if (Fact *modeFact = this->mode()) {
        modeFact->setRawValue(int(mode));
    } else {
        _sendCommand(MAV_CMD_SET_CAMERA_MODE, true, 0, float(mode));
    }
    // Taken on before the camera has confirmed, so the panel reacts at once. If the camera stays
    // in its old mode, the next CAMERA_SETTINGS message sets it back.
    _setCameraMode(mode);
}

void VehicleCameraControl::toggleCameraMode()
{
    if (_resetting) {
        return;
    }
    // Survey counts as photo. In an undefined mode nothing is sent, as there is no opposite to
    // switch to.
    if (_cameraMode == CAM_MODE_PHOTO || _cameraMode == CAM_MODE_SURVEY) {
        setCameraModeVideo();
    } else if (_cameraMode == CAM_MODE_VIDEO) {
        setCameraModePhoto();
    }
}

// Shared by local changes and by CAMERA_SETTINGS messages. Only a real change signals, so a camera
// that repeats its mode causes no updates.
void VehicleCameraControl::_setCameraMode(CameraMode mode)
{
    if (_cameraMode != mode) {
        _cameraMode = mode;
        emit cameraModeChanged();
        // Asks for the current stream's status a second after the mode changed, so that values
        // which differ between modes, such as the resolution, are brought up to date.
        _streamStatusTimer->start(1000);
    }
}

// ---- Photo and video ----

MavlinkCameraControlInterface::CapturePhotosState VehicleCameraControl::capturePhotosState() const
{
    // The capture status decides first, and the capability counts only when idle. A sequence stays
    // in the multiple state between its shots, which is what lets stopTakePhoto() work in the
    // pauses.
    switch (_photoCaptureStatus) {
    case PHOTO_CAPTURE_CAPTURING:
        return CapturePhotosStateCapturingSinglePhoto;
    case PHOTO_CAPTURE_INTERVAL_IDLE:
    case PHOTO_CAPTURE_INTERVAL_CAPTURING:
        return CapturePhotosStateCapturingMultiplePhotos;
    case PHOTO_CAPTURE_IDLE:
        return capturesPhotos() ? CapturePhotosStateIdle : CapturePhotosStateDisabled;
    // An undefined status disables photos until the camera reports a status that is known.
    default:
        return CapturePhotosStateDisabled;
    }
}

MavlinkCameraControlInterface::CaptureVideoState VehicleCameraControl::captureVideoState() const
{
    // Checked before anything else, so a running recording shows as capturing in any mode and can
    // be stopped. The video manager counts too, as it may record the stream of a camera that
    // itself reports idle.
    if (_videoCaptureStatus == VIDEO_CAPTURE_CAPTURING || CameraHooks::videoRecording()) {
        return CaptureVideoStateCapturing;
    }
    if (_photoCaptureStatus != PHOTO_CAPTURE_IDLE) {
        return CaptureVideoStateDisabled;
    }
    // For cameras with modes, photo and survey mode disable the start of a recording; the user has
    // to switch to video first.
    if (hasModes() && (_cameraMode == CAM_MODE_PHOTO || _cameraMode == CAM_MODE_SURVEY)) {
        return CaptureVideoStateDisabled;
    }
    return capturesVideo() ? CaptureVideoStateIdle : CaptureVideoStateDisabled;
}

bool VehicleCameraControl::takePhoto()
{
    if (_resetting) {
        return false;
    }
    // The state already combines status and capability, so the two refusals below cover an
    // undefined status, a missing capability, a photo in progress and a running sequence.
    const CapturePhotosState state = capturePhotosState();
    if (state == CapturePhotosStateDisabled) {
        qCWarning(VehicleCameraControlLog) << "Take photo denied - photo capture is disabled";
        return false;
    }
    if (state != CapturePhotosStateIdle) {
        qCWarning(VehicleCameraControlLog) << "Take photo denied - already capturing";
        return false;
    }
    qCDebug(VehicleCameraControlLog) << "takePhoto()";
    const bool stills = _info.flags & CAMERA_CAP_FLAGS_CAPTURE_IMAGE;
    // The camera takes the picture itself if it can do so in its present mode. Otherwise, for
    // instance for a camera that only streams, the code below grabs a frame from the local video.
    if (stills && (_cameraMode != CAM_MODE_VIDEO || photosInVideoMode())) {
        const bool single = _photoCaptureMode == PHOTO_CAPTURE_SINGLE;
        // A single photo is sent with interval 0 and count 1. A time lapse sends the stored
        // values: 2.0 and 5 ask for five photos two seconds apart, and a count of 0 means no limit
        // in MAVLink.
        _sendCommand(MAV_CMD_IMAGE_START_CAPTURE, true, 0, single ? 0.0f : float(_photoLapse),
                     single ? 1.0f : float(_photoLapseCount));
        // Set before the camera answers, so a second press is refused at once. A refusal puts it
        // back to idle in _mavCommandResult().
        _setPhotoCaptureStatus(PHOTO_CAPTURE_CAPTURING);
        // A new capture gets its full number of tries, whatever an earlier failed one used up.
        _captureInfoRetries = 0;
        return true;
    }
    if (_photoCaptureMode == PHOTO_CAPTURE_SINGLE) {
        CameraHooks::grabVideoImage();
        _setPhotoCaptureStatus(PHOTO_CAPTURE_CAPTURING);
        // No camera message will ever report the end of a local frame grab, so a timer ends the
        // busy state.
        OBKTimer::singleShot(500, this, [this] { _setPhotoCaptureStatus(PHOTO_CAPTURE_IDLE); });
        return true;
    }
    showAppMessage(tr("Timelapse photo capture is not supported on cameras without still capture capability"));
    return false;
}

bool VehicleCameraControl::stopTakePhoto()
{
    if (_resetting) {
        return false;
    }
    // Only a sequence can be stopped. A single photo in progress is refused here and ends through
    // the next capture status.
    if (capturePhotosState() != CapturePhotosStateCapturingMultiplePhotos) {
        qCWarning(VehicleCameraControlLog) << "Stop taking photos requested - not currently capturing multiple photos";
        return false;
    }
    qCDebug(VehicleCameraControlLog) << "Camera stop taking photos";
    _sendCommand(MAV_CMD_IMAGE_STOP_CAPTURE, true);
    // Shown as stopped without waiting for the answer. If the camera goes on, its next capture
    // status brings the sequence back.
    _setPhotoCaptureStatus(PHOTO_CAPTURE_IDLE);
    _captureInfoRetries = 0;
    return true;
}

void VehicleCameraControl::_setPhotoCaptureStatus(PhotoCaptureStatus status)
{
    // Reports a change only, so the status poll can repeat the same value without waking the
    // listeners.
    if (_photoCaptureStatus != status) {
        qCDebug(VehicleCameraControlLog) << "Set Photo Status:" << status;
        _photoCaptureStatus = status;
        emit photoCaptureStatusChanged();
    }
}

bool VehicleCameraControl::startVideoRecording()
{
    if (_resetting) {
        return false;
    }
    const CaptureVideoState state = captureVideoState();
    if (state == CaptureVideoStateCapturing) {
        qCWarning(VehicleCameraControlLog) << "Start video denied - already recording";
        return false;
    }
    if (state == CaptureVideoStateDisabled) {
        qCWarning(VehicleCameraControlLog) << "Start video denied - video capture is disabled";
        return false;
    }
    // The camera's own recorder is preferred; a camera that merely streams is recorded locally.
    // stopVideoRecording() chooses by the same flag, which must stay so, or the stop would go to
    // the side that is not recording.
    const bool camera = _info.flags & CAMERA_CAP_FLAGS_CAPTURE_VIDEO;
    qCDebug(VehicleCameraControlLog) << "Start video recording:" << (camera ? "MAVLink command" : "VideoManager");
    if (camera) {
        // The capturing status is not set here but when the command is accepted, so a refused
        // start never shows as a recording.
        _sendCommand(MAV_CMD_VIDEO_START_CAPTURE, true);
    } else {
        CameraHooks::startVideoRecording();
    }
    return true;
}

bool VehicleCameraControl::stopVideoRecording()
{
    if (_resetting) {
        return false;
    }
    // Stopping what is already stopped counts as success, so a caller who only wants no recording
    // to run needs no special case.
    if (captureVideoState() == CaptureVideoStateIdle) {
        qCWarning(VehicleCameraControlLog) << "Stop video recording requested - already idle";
        return true;
    }
    const bool camera = _info.flags & CAMERA_CAP_FLAGS_CAPTURE_VIDEO;
    qCDebug(VehicleCameraControlLog) << "Camera stop video recording" << (camera ? "MAVLink command" : "VideoManager");
    if (camera) {
        _sendCommand(MAV_CMD_VIDEO_STOP_CAPTURE, true);
    } else {
        CameraHooks::stopVideoRecording();
    }
    return true;
}

bool VehicleCameraControl::toggleVideoRecording()
{
    if (_resetting) {
        return false;
    }
    // Follows the derived state, so a recording made by the video manager is stopped as well,
    // though the camera's own status may read idle.
    return captureVideoState() == CaptureVideoStateCapturing ? stopVideoRecording() : startVideoRecording();
}

void VehicleCameraControl::_setRecordTime(quint32 msecs)
{
    // Signals on each call without comparing; while recording that is once per timer tick.
    _recordTime = msecs;
    emit recordTimeChanged();
}

void VehicleCameraControl::_setVideoCaptureStatus(VideoCaptureStatus status)
{
    // Only a change moves the record clock: the status poll repeats the status every few seconds
    // while the camera records, and an idle camera repeats idle while the video manager records.
    if (_videoCaptureStatus == status) {
        return;
    }
    _videoCaptureStatus = status;
    emit videoCaptureStatusChanged();
    if (status == VIDEO_CAPTURE_CAPTURING) {
        _recordTime = 0;
        // The start is noted before the timer runs, because each tick measures from it.
        _recordStartMsecs = OBKClock::nowMsecs();
        _recordTimer->start();
    } else {
        // An undefined status ends the clock just as idle does, since only capturing lets it run.
        _recordTimer->stop();
        _setRecordTime(0);
    }
}

void VehicleCameraControl::_recTimerHandler()
{
    // Measured from the start time and not added up from ticks, so late ticks cause no drift. Held
    // at 0 because a negative difference would wrap to a huge unsigned number.
    _setRecordTime(quint32(qMax<qint64>(0, OBKClock::nowMsecs() - _recordStartMsecs)));
}

void VehicleCameraControl::_onVideoManagerRecordingChanged(bool recording)
{
    // While the camera records by itself its clock has precedence, so a local recording that
    // starts or ends meanwhile does not reset it.
    if (_videoCaptureStatus == VIDEO_CAPTURE_CAPTURING) {
        return;
    }
    if (recording) {
        // A local recording leaves the camera's status alone and moves the clock only, which is
        // why the same few steps appear here beside _setVideoCaptureStatus().
        _recordTime = 0;
        _recordStartMsecs = OBKClock::nowMsecs();
        _recordTimer->start();
    } else {
        _recordTimer->stop();
        _setRecordTime(0);
    }
}

void VehicleCameraControl::resetSettings()
{
    if (_resetting) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "resetSettings()";
    // Locks out mode, capture and format calls until _mavCommandResult() clears it. Each final
    // result has to clear it, failures included, or the camera would stay locked.
    _resetting = true;
    _sendCommand(MAV_CMD_RESET_CAMERA_SETTINGS, true, 1);
}

void VehicleCameraControl::formatCard(int id)
{
    if (_resetting) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "formatCard()";
    // The first value is the storage id and the second, 1, is what tells MAVLink to format it.
    _sendCommand(MAV_CMD_STORAGE_FORMAT, true, float(id), 1);
}

// ---- Zoom and focus ----

void VehicleCameraControl::setZoomLevel(double level)
{
    qCDebug(VehicleCameraControlLog) << "Camera set zoom level to" << level;
    if (hasZoom()) {
        // Given as a percentage and bounded, so 130 is sent as 100. The stored zoom level is not
        // touched; it changes when the camera reports the new level in CAMERA_SETTINGS.
        _sendLensCommand(MAV_CMD_SET_CAMERA_ZOOM, ZOOM_TYPE_RANGE, float(qBound(0.0, level, 100.0)));
    }
}

void VehicleCameraControl::setFocusLevel(double level)
{
    qCDebug(VehicleCameraControlLog) << "Camera set focus level to" << level;
    if (hasFocus()) {
        // Works as for zoom: bounded to 0 to 100, and the focus level shown waits for the camera's
        // report.
        _sendLensCommand(MAV_CMD_SET_CAMERA_FOCUS, FOCUS_TYPE_RANGE, float(qBound(0.0, level, 100.0)));
    }
}

void VehicleCameraControl::stepZoom(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera step zoom" << direction;
    if (hasZoom()) {
        // The direction is passed on unbounded: in MAVLink, 1 steps in and -1 steps out.
        _sendLensCommand(MAV_CMD_SET_CAMERA_ZOOM, ZOOM_TYPE_STEP, float(direction));
    }
}

void VehicleCameraControl::startZoom(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera start zoom" << direction;
    if (hasZoom()) {
        // The lens keeps moving after this until stopZoom() sends the same type with 0, so each
        // start needs its stop.
        _sendLensCommand(MAV_CMD_SET_CAMERA_ZOOM, ZOOM_TYPE_CONTINUOUS, float(direction));
    }
}

void VehicleCameraControl::stopZoom()
{
    qCDebug(VehicleCameraControlLog) << "Camera stop zoom";
    if (hasZoom()) {
        // Goes through the same queue as the start, so it cannot overtake a start that is still
        // waiting.
        _sendLensCommand(MAV_CMD_SET_CAMERA_ZOOM, ZOOM_TYPE_CONTINUOUS, 0);
    }
}

void VehicleCameraControl::stepFocus(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera step focus" << direction;
    if (hasFocus()) {
        // Queued separately from zoom, so a slow zoom answer does not hold up focusing.
        _sendLensCommand(MAV_CMD_SET_CAMERA_FOCUS, FOCUS_TYPE_STEP, float(direction));
    }
}

void VehicleCameraControl::startFocus(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera start focus" << direction;
    if (hasFocus()) {
        // Runs on until stopFocus() sends a speed of 0.
        _sendLensCommand(MAV_CMD_SET_CAMERA_FOCUS, FOCUS_TYPE_CONTINUOUS, float(direction));
    }
}

void VehicleCameraControl::stopFocus()
{
    qCDebug(VehicleCameraControlLog) << "Camera stop focus";
    if (hasFocus()) {
        _sendLensCommand(MAV_CMD_SET_CAMERA_FOCUS, FOCUS_TYPE_CONTINUOUS, 0);
    }
}

void VehicleCameraControl::_sendLensCommand(MAV_CMD command, float type, float value)
{
    // Zoom and focus have a slot each, with one command in flight and the rest waiting in order.
    // Three quick zoom steps send the first at once and hold two; each answer then releases the
    // next, so none is refused by the command queue as a duplicate.
    LensCommand &slot = command == MAV_CMD_SET_CAMERA_ZOOM ? _zoomCommand : _focusCommand;
    if (slot.inFlight) {
        slot.waiting.append({type, value});
        return;
    }
    if (!_vehicle) {
        return;
    }
    // The answer, or the queue's giving up, comes back through the vehicle's command result.
    (void)connect(_vehicle, &Vehicle::mavCommandResult, this, &VehicleCameraControl::_mavCommandResult,
                  Qt::UniqueConnection);
    // Set before sending, so that a result which arrives during the send finds the slot busy and
    // can free it again.
    slot.inFlight = true;
    _sendCommand(command, false, type, value);
}

void VehicleCameraControl::_lensCommandAnswered(MAV_CMD command)
{
    LensCommand &slot = command == MAV_CMD_SET_CAMERA_ZOOM ? _zoomCommand : _focusCommand;
    // Has to be cleared before the next command is sent, since _sendLensCommand() would otherwise
    // put it back at the end of the queue.
    slot.inFlight = false;
    if (!slot.waiting.isEmpty()) {
        const auto [type, value] = slot.waiting.takeFirst();
        _sendLensCommand(command, type, value);
    }
}

// ---- Persisted values ----

void VehicleCameraControl::setPhotoCaptureMode(PhotoCaptureMode mode)
{
    if (_resetting) {
        return;
    }
    _photoCaptureMode = mode;
    // Stored at once under the key the constructor reads, so the choice survives a restart.
    QSettings().setValue(kPhotoCaptureModeKey, int(mode));
    emit photoCaptureModeChanged();
}

void VehicleCameraControl::setPhotoLapse(double interval)
{
    // Interval in seconds, saved as given. It has no effect on a running sequence, because
    // takePhoto() reads it when the next one starts.
    _photoLapse = interval;
    QSettings().setValue(kPhotoLapseKey, interval);
    emit photoLapseChanged();
}

void VehicleCameraControl::setPhotoLapseCount(int count)
{
    // Number of photos in a time lapse; 0, also the default, leaves the sequence without a limit.
    _photoLapseCount = count;
    QSettings().setValue(kPhotoLapseCountKey, count);
    emit photoLapseCountChanged();
}

void VehicleCameraControl::setThermalMode(ThermalViewMode mode)
{
    // Saved as an unsigned number, which is how the constructor reads it back.
    QSettings().setValue(kThermalModeKey, uint(mode));
    _thermalMode = mode;
    emit thermalModeChanged();
}

void VehicleCameraControl::setThermalOpacity(double value)
{
    // Bounded first, so the comparison sees the value that would be kept. Steps of 0.1 or less are
    // dropped: from 85.0 a move to 85.05 neither writes the settings nor signals.
    value = qBound(0.0, value, 100.0);
    if (std::abs(value - _thermalOpacity) > 0.1) {
        _thermalOpacity = value;
        QSettings().setValue(kThermalOpacityKey, value);
        emit thermalOpacityChanged();
    }
}

// ---- Status requests ----

void VehicleCameraControl::_requestCameraSettings()
{
    if (!_vehicle) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "_requestCameraSettings() - retries:" << _cameraSettingsRetries
                                     << "timer active:" << _cameraSettingsTimer->isActive();
    // Even tries use the generic message request and odd ones the older dedicated command, so
    // cameras that know only one of them still answer. The count is raised by the timeout, not
    // here, so a fresh series starts with the newer form.
    if (_cameraSettingsRetries % 2 == 0) {
        qCDebug(VehicleCameraControlLog) << "  Sending REQUEST_MESSAGE:MAVLINK_MSG_ID_CAMERA_SETTINGS";
        _sendCommand(MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_CAMERA_SETTINGS);
    } else {
        qCDebug(VehicleCameraControlLog) << "  Sending MAV_CMD_REQUEST_CAMERA_SETTINGS (legacy)";
        _sendCommand(MAV_CMD_REQUEST_CAMERA_SETTINGS, false, 1);
    }
    qCDebug(VehicleCameraControlLog) << (_cameraSettingsTimer->isActive()
                                             ? "_requestCameraSettings() - RESTARTING already active timer"
                                             : "_requestCameraSettings() - starting timer");
    _cameraSettingsTimer->setSingleShot(true);
    // Restarting a timer that is already running moves its deadline, so two overlapping requests
    // share one timeout.
    _cameraSettingsTimer->start(1000);
}

void VehicleCameraControl::_cameraSettingsTimeout()
{
    ++_cameraSettingsRetries;
    qCDebug(VehicleCameraControlLog) << "_cameraSettingsTimeout() - retries now:" << _cameraSettingsRetries;
    // The count includes the try that just timed out, so the limit is the total number of requests
    // and not of repeats.
    if (_cameraSettingsRetries < kStatusRequestAttempts) {
        qCDebug(VehicleCameraControlLog) << "_cameraSettingsTimeout() - calling _requestCameraSettings()";
        _requestCameraSettings();
        return;
    }
    qCWarning(VehicleCameraControlLog) << "Giving up requesting camera settings after" << _cameraSettingsRetries
                                       << "retries";
    _cameraSettingsTimer->stop();
}

void VehicleCameraControl::handleCameraSettings(const mavlink_camera_settings_t &settings)
{
    qCDebug(VehicleCameraControlLog) << "Received CAMERA_SETTINGS - stopping timer, resetting retries:"
                                     << "\n\tMode:" << settings.mode_id << "\n\tZoom level:" << settings.zoomLevel
                                     << "\n\tFocus level:" << settings.focusLevel;
    // A CAMERA_SETTINGS message ends the retry series whether it was asked for or sent by the
    // camera itself.
    _cameraSettingsTimer->stop();
    _cameraSettingsRetries = 0;
    // Goes through the setter that only tracks the mode. Calling setCameraMode() here would send
    // the camera its own mode back.
    _setCameraMode(CameraMode(settings.mode_id));
    // Cameras may send NaN for a level they do not know; the last known level is then kept.
    if (std::isfinite(settings.zoomLevel) && double(settings.zoomLevel) != _zoomLevel) {
        _zoomLevel = double(settings.zoomLevel);
        emit zoomLevelChanged();
    }
    if (std::isfinite(settings.focusLevel) && double(settings.focusLevel) != _focusLevel) {
        _focusLevel = double(settings.focusLevel);
        emit focusLevelChanged();
    }
}

void VehicleCameraControl::_requestCaptureStatus()
{
    qCDebug(VehicleCameraControlLog) << "Camera request capture status - retries:" << _captureStatusRetries;
    // Counted at sending, unlike for settings and storage, because this timer has no timeout step
    // of its own. The first request is number 0 and uses the newer form.
    if (_captureStatusRetries++ % 2 == 0) {
        qCDebug(VehicleCameraControlLog) << "  Sending REQUEST_MESSAGE:MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS";
        _sendCommand(MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS);
    } else {
        qCDebug(VehicleCameraControlLog) << "  Sending MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS (legacy)";
        _sendCommand(MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS, false, 1);
    }
}

void VehicleCameraControl::handleCameraCaptureStatus(const mavlink_camera_capture_status_t &status)
{
    static const char *const imageNames[] = {"Idle", "Capturing", "Idle: Interval set", "Capturing: Interval set"};
    static const char *const videoNames[] = {"Idle", "Capturing"};
    qCDebug(VehicleCameraControlLog) << "Received CAMERA_CAPTURE_STATUS - stopping timer, resetting retries:"
                                     << "\n\tImage status:" << (status.image_status < 4 ? imageNames[status.image_status] : "Unknown")
                                     << "\n\tVideo status:" << (status.video_status < 2 ? videoNames[status.video_status] : "Unknown")
                                     << "\n\tInterval:" << status.image_interval
                                     << "\n\tRecording time (ms):" << status.recording_time_ms
                                     << "\n\tCapacity:" << status.available_capacity;
    // Stops the poll first; the end of this method starts it again if the state calls for it.
    _captureStatusTimer->stop();
    _captureStatusRetries = 0;
    // Converting a NaN or a value too large for the target is undefined in C++, so both are dealt
    // with before the cast: NaN and negatives become 0, and 5e9 becomes 4294967295.
    const quint32 free = std::isfinite(status.available_capacity) && status.available_capacity > 0
                             ? quint32(qMin(double(status.available_capacity), 4294967295.0))
                             : 0;
    if (free != _storageFree) {
        _storageFree = free;
        emit storageFreeChanged();
    }
    // Only idle and capturing are defined for video, so any higher number becomes undefined and is
    // not cast to a status that does not exist.
    _setVideoCaptureStatus(status.video_status <= 1 ? VideoCaptureStatus(status.video_status) : VIDEO_CAPTURE_UNDEFINED);
    // The camera's own recording time sets the clock, after the status so that a recording the
    // camera reports as it starts keeps its time; an idle camera's figure is not the clock of a
    // local recording.
    if (status.recording_time_ms != 0 && _videoCaptureStatus == VIDEO_CAPTURE_CAPTURING) {
        _recordTime = status.recording_time_ms;
        // The start is placed in the past so that later ticks continue the camera's own count:
        // with 12000 ms reported, a tick 333 ms later shows 12333.
        _recordStartMsecs = OBKClock::nowMsecs() - status.recording_time_ms;
        emit recordTimeChanged();
    }
    _setPhotoCaptureStatus(status.image_status <= 3 ? PhotoCaptureStatus(status.image_status) : PHOTO_CAPTURE_UNDEFINED);

    // Polls every five seconds while recording and every second while a single photo is under way.
    // In the remaining cases no timer runs, and polling starts again when a capture command is
    // answered.
    if (_videoCaptureStatus == VIDEO_CAPTURE_CAPTURING) {
        _captureStatusTimer->start(5000);
    } else if (_photoCaptureStatus != PHOTO_CAPTURE_IDLE && _photoCaptureMode == PHOTO_CAPTURE_SINGLE) {
        _captureStatusTimer->start(1000);
    }
    // Each status received during a sequence also saves a frame of the local video in the Photo
    // folder of the save path. With no save path nothing is written.
    if (_photoCaptureStatus == PHOTO_CAPTURE_INTERVAL_IDLE || _photoCaptureStatus == PHOTO_CAPTURE_INTERVAL_CAPTURING) {
        AppSettings *appSettings = SettingsManager::instance()->appSettings();
        const QString savePath = appSettings ? appSettings->savePath()->rawValue().toString() : QString();
        if (!savePath.isEmpty()) {
            const QString folder = savePath + QStringLiteral("/Photo");
            (void)QDir().mkpath(folder);
            // Milliseconds keep names apart when messages follow closely. Leave colons out of the
            // pattern, as Windows does not allow them in file names.
            const QString name =
                OBKClock::nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss.zzz")) +
                QStringLiteral(".jpg");
            CameraHooks::grabVideoImage(folder + QLatin1Char('/') + name);
        }
    }
}

void VehicleCameraControl::_requestStorageInfo()
{
    if (!_vehicle) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "_requestStorageInfo() - retries:" << _storageInfoRetries
                                     << "timer active:" << _storageInfoTimer->isActive();
    // Alternates as for the camera settings: the newer form on even tries, the older command on
    // odd ones.
    if (_storageInfoRetries % 2 == 0) {
        qCDebug(VehicleCameraControlLog) << "  Sending REQUEST_MESSAGE:MAVLINK_MSG_ID_STORAGE_INFORMATION";
        _sendCommand(MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_STORAGE_INFORMATION, 0);
    } else {
        qCDebug(VehicleCameraControlLog) << "  Sending MAV_CMD_REQUEST_STORAGE_INFORMATION (legacy)";
        _sendCommand(MAV_CMD_REQUEST_STORAGE_INFORMATION, false, 0, 1);
    }
    qCDebug(VehicleCameraControlLog) << "_requestStorageInfo() - starting timer";
    _storageInfoTimer->setSingleShot(true);
    // The timeout raises the count and asks again, until an answer stops the timer or the tries
    // are used up.
    _storageInfoTimer->start(1000);
}

void VehicleCameraControl::_storageInfoTimeout()
{
    ++_storageInfoRetries;
    qCDebug(VehicleCameraControlLog) << "_storageInfoTimeout() - retries now:" << _storageInfoRetries;
    // Storage details are optional, so after the last try only a warning is logged and the storage
    // values stay as they were.
    if (_storageInfoRetries < kStatusRequestAttempts) {
        qCDebug(VehicleCameraControlLog) << "_storageInfoTimeout() - calling _requestStorageInfo()";
        _requestStorageInfo();
        return;
    }
    qCWarning(VehicleCameraControlLog) << "Giving up requesting storage info after" << _storageInfoRetries << "retries";
    _storageInfoTimer->stop();
}

void VehicleCameraControl::handleStorageInformation(const mavlink_storage_information_t &storage)
{
    static const char *const statusNames[] = {"Empty", "Unformatted", "Ready", "Not Supported"};
    qCDebug(VehicleCameraControlLog) << "Received STORAGE_INFORMATION - stopping timer, resetting retries:"
                                     << "\n\tStorage id:" << storage.storage_id
                                     << "\n\tStorage count:" << storage.storage_count
                                     << "\n\tStatus:" << (storage.status < 4 ? statusNames[storage.status] : "Unknown")
                                     << "\n\tTotal capacity:" << storage.total_capacity
                                     << "\n\tUsed capacity:" << storage.used_capacity
                                     << "\n\tAvailable capacity:" << storage.available_capacity;
    _storageInfoTimer->stop();
    _storageInfoRetries = 0;
    // Same guard as for the capture status: NaN, infinite and negative capacities become 0, and
    // very large ones are held at the 32-bit maximum before the cast.
    const auto mib = [](float value) {
        return std::isfinite(value) && value > 0 ? quint32(qMin(double(value), 4294967295.0)) : 0u;
    };
    // Capacities are taken only from storage that is ready. For other states the last good figures
    // stay, and the status signalled below tells users how to read them.
    if (storage.status == STORAGE_READY) {
        if (mib(storage.total_capacity) != _storageTotal) {
            _storageTotal = mib(storage.total_capacity);
            emit storageTotalChanged();
        }
        // The capture status updates the same free space, so whichever message came last is the
        // one shown.
        if (mib(storage.available_capacity) != _storageFree) {
            _storageFree = mib(storage.available_capacity);
            emit storageFreeChanged();
        }
    }
    if (StorageStatus(storage.status) != _storageStatus) {
        _storageStatus = StorageStatus(storage.status);
        emit storageStatusChanged();
    }
}

void VehicleCameraControl::handleBatteryStatus(const mavlink_battery_status_t &status)
{
    qCDebug(VehicleCameraControlLog) << "Received BATTERY_STATUS:" << "\n\tBattery remaining (%):"
                                     << status.battery_remaining;
    // -1 stands for an unknown charge in BATTERY_STATUS. It is ignored, so the last real
    // percentage stays on show.
    if (status.battery_remaining >= 0 && status.battery_remaining != _batteryRemaining) {
        _batteryRemaining = status.battery_remaining;
        emit batteryRemainingChanged();
    }
}

// ---- Command results ----

void VehicleCameraControl::_mavCommandResult(int vehicleId, int component, int command, int result, int failureCode)
{
    // The vehicle's signal carries the results of commands to its other components too. Without
    // this check an answer from the autopilot could end this camera's reset or release its lens
    // queue.
    if (!_vehicle || vehicleId != _vehicle->id() || component != _compID) {
        return;
    }
    // A refused duplicate says nothing of the command in flight.
    if ((command == MAV_CMD_SET_CAMERA_ZOOM || command == MAV_CMD_SET_CAMERA_FOCUS) &&
        result != MAV_RESULT_IN_PROGRESS && failureCode != VehicleTypes::DuplicateCommand) {
        // Done before the result is looked at, because a failed command frees the slot just as an
        // accepted one does. Otherwise one refusal would block zoom or focus for good.
        _lensCommandAnswered(MAV_CMD(command));
    }
    switch (result) {
    case MAV_RESULT_IN_PROGRESS:
        qCDebug(VehicleCameraControlLog) << "In progress response for" << commandName(command);
        // The command is still running, so nothing is settled yet; a final result follows.
        return;
    case MAV_RESULT_ACCEPTED:
        switch (command) {
        case MAV_CMD_REQUEST_STORAGE_INFORMATION:
            // The camera knows this command, so the tries start afresh. The storage details
            // themselves come in their own message.
            _storageInfoRetries = 0;
            break;
        case MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS:
            _captureStatusRetries = 0;
            break;
        case MAV_CMD_RESET_CAMERA_SETTINGS:
            _resetting = false;
            if (isBasic()) {
                _requestCameraSettings();
            } else {
                // After a reset the local values are out of date. Parameters are read again first,
                // and the settings two seconds later, when most of that traffic should be through.
                OBKTimer::singleShot(500, this, [this] { _requestAllParameters(); });
                OBKTimer::singleShot(2500, this, [this] { _requestCameraSettings(); });
            }
            break;
        case MAV_CMD_SET_CAMERA_ZOOM:
        case MAV_CMD_SET_CAMERA_FOCUS:
            // Restarted with each accepted command, so the new level is read back once the lens
            // commands pause for a second.
            _settingsRefreshTimer->start();
            break;
        case MAV_CMD_IMAGE_START_CAPTURE:
            // The photo's end is learnt from the capture status, so asking starts here and goes on
            // from the status handler.
            _captureStatusTimer->start(1000);
            break;
        case MAV_CMD_VIDEO_START_CAPTURE:
            // This starts the record clock at once. The status asked for a second later may then
            // correct it with the camera's own recording time.
            _setVideoCaptureStatus(VIDEO_CAPTURE_CAPTURING);
            _captureStatusTimer->start(1000);
            break;
        case MAV_CMD_VIDEO_STOP_CAPTURE:
            // Stops the clock and sets it to zero without waiting for the next status, which then
            // confirms it.
            _setVideoCaptureStatus(VIDEO_CAPTURE_IDLE);
            _captureStatusTimer->start(1000);
            break;
        default:
            break;
        }
        return;
    case MAV_RESULT_TEMPORARILY_REJECTED:
    case MAV_RESULT_FAILED:
        qCDebug(VehicleCameraControlLog) << (result == MAV_RESULT_FAILED
                                                 ? "Command failed (MAV_RESULT_FAILED) for"
                                                 : "Command temporarily rejected (MAV_RESULT_TEMPORARILY_REJECTED) for")
                                         << commandName(command);
        switch (command) {
        case MAV_CMD_REQUEST_STORAGE_INFORMATION:
            // Counts up to and including the limit, so that many repeats follow the first failure,
            // one second apart.
            if (++_storageInfoRetries <= kCommandRetries) {
                OBKTimer::singleShot(1000, this, [this] { _requestStorageInfo(); });
            } else {
                qCDebug(VehicleCameraControlLog) << "Giving up requesting storage status";
            }
            break;
        case MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS:
            if (++_captureStatusRetries <= kCommandRetries) {
                // The timer leads back to the request, which also raises the count, so this series
                // moves on by two with each failed round.
                _captureStatusTimer->start(1000);
            } else {
                qCDebug(VehicleCameraControlLog) << "Giving up requesting capture status";
            }
            break;
        case MAV_CMD_RESET_CAMERA_SETTINGS:
            // The lock must go on failure as well, so that the camera can be used again with its
            // old settings.
            _resetting = false;
            qCDebug(VehicleCameraControlLog) << "Failed to reset camera settings";
            break;
        case MAV_CMD_IMAGE_START_CAPTURE:
        case MAV_CMD_IMAGE_STOP_CAPTURE:
            // A failed start or stop is not sent again; the camera is asked what it is doing
            // instead, and that status decides what is shown. After too many failures the status
            // falls back to idle.
            if (++_captureInfoRetries <= kCommandRetries) {
                _captureStatusTimer->start(1000);
            } else {
                qCDebug(VehicleCameraControlLog) << "Giving up start/stop image capture";
                _setPhotoCaptureStatus(PHOTO_CAPTURE_IDLE);
            }
            break;
        default:
            break;
        }
        return;
    default:
        qCDebug(VehicleCameraControlLog) << "Bad response for" << commandName(command)
                                         << OBKMAVLink::mavResultToString(uint8_t(result));
        // Covers results such as denied or unsupported, which are final and not retried.
        if (command == MAV_CMD_RESET_CAMERA_SETTINGS) {
            _resetting = false;
        }
        // A capture the camera refused, does not know or cancelled never started.
        if (command == MAV_CMD_IMAGE_START_CAPTURE) {
            _setPhotoCaptureStatus(PHOTO_CAPTURE_IDLE);
        }
        return;
    }
}

// ---- Video streams ----

OBKVideoStreamInfo *VehicleCameraControl::_findStream(uint8_t streamID, bool report) const
{
    // Looks through all streams, thermal ones included. The second argument is false where a
    // missing id is expected, as when a new stream is announced, and true where it deserves a
    // warning.
    for (int i = 0; i < _streams.count(); ++i) {
        auto *stream = qobject_cast<OBKVideoStreamInfo *>(_streams.objectAt(i));
        if (!stream) {
            qCCritical(VehicleCameraControlLog) << "Null OBKVideoStreamInfo instance";
            continue;
        }
        if (stream->streamID() == streamID) {
            return stream;
        }
    }
    if (report) {
        qCWarning(VehicleCameraControlLog) << "Stream id not found:" << streamID;
    }
    return nullptr;
}

OBKVideoStreamInfo *VehicleCameraControl::_findStreamByName(const QString &name) const
{
    // The first stream with the name is returned, so labels lead to the right stream only when
    // names differ.
    for (int i = 0; i < _streams.count(); ++i) {
        auto *stream = qobject_cast<OBKVideoStreamInfo *>(_streams.objectAt(i));
        if (stream && stream->name() == name) {
            return stream;
        }
    }
    return nullptr;
}

OBKVideoStreamInfo *VehicleCameraControl::currentStreamInstance() const
{
    // The index counts labels, and thermal streams have none, so it must not be used on the stream
    // list directly. With streams Day, Heat and Wide the labels are Day and Wide: index 1 gives
    // Wide, which is third in the list. Before a stream is known the result is null.
    if (_currentStream < 0 || _currentStream >= _streamLabels.size()) {
        return nullptr;
    }
    return _findStreamByName(_streamLabels.at(_currentStream));
}

OBKVideoStreamInfo *VehicleCameraControl::thermalStreamInstance() const
{
    // Returns the first thermal stream, or null without one. It is reached only this way, since
    // setCurrentStream() chooses among labels.
    for (int i = 0; i < _streams.count(); ++i) {
        auto *stream = qobject_cast<OBKVideoStreamInfo *>(_streams.objectAt(i));
        if (stream && stream->isThermal()) {
            return stream;
        }
    }
    return nullptr;
}

bool VehicleCameraControl::autoStream() const
{
    // The flag alone is not enough: a stream must have been described, so this turns true some
    // time after start-up.
    return hasVideoStream() && _streams.count() > 0;
}

void VehicleCameraControl::_checkForVideoStreams()
{
    if (!hasVideoStream()) {
        return;
    }
    // Repeats until stopped, because the timeout may find nothing to ask for and then sends no
    // request that would start it again.
    _streamInfoTimer->setSingleShot(false);
    (void)connect(_streamInfoTimer, &OBKTimer::timeout, this, &VehicleCameraControl::_streamInfoTimeout,
                  Qt::UniqueConnection);
    _streamStatusTimer->setSingleShot(true);
    (void)connect(_streamStatusTimer, &OBKTimer::timeout, this, &VehicleCameraControl::_streamStatusTimeout,
                  Qt::UniqueConnection);
    // Id 0 asks for every stream at once, as neither the ids nor their number is known yet.
    _requestStreamInfo(0);
    // Replaces the one second that the request just set, giving the camera longer to describe all
    // its streams before single ones are asked for.
    _streamInfoTimer->start(2000);
}

void VehicleCameraControl::_requestStreamInfo(uint8_t streamID)
{
    qCDebug(VehicleCameraControlLog) << "_requestStreamInfo() - stream:" << streamID << "retries:" << _streamInfoRetries;
    // The count is raised by the timeout, so each repeat changes between the newer request and the
    // older command.
    if (_streamInfoRetries % 2 == 0) {
        qCDebug(VehicleCameraControlLog) << "  Sending REQUEST_MESSAGE:MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION";
        _sendCommand(MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION, streamID);
    } else {
        qCDebug(VehicleCameraControlLog) << "  Sending MAV_CMD_REQUEST_VIDEO_STREAM_INFORMATION (legacy)";
        _sendCommand(MAV_CMD_REQUEST_VIDEO_STREAM_INFORMATION, false, streamID);
    }
    _streamInfoTimer->start(1000);
}

void VehicleCameraControl::_requestStreamStatus(uint8_t streamID)
{
    qCDebug(VehicleCameraControlLog) << "_requestStreamStatus() - stream:" << streamID
                                     << "retries:" << _streamStatusRetries;
    // Alternates in the same way, with a count of its own, so trouble with stream descriptions
    // does not affect status requests.
    if (_streamStatusRetries % 2 == 0) {
        qCDebug(VehicleCameraControlLog) << "  Sending REQUEST_MESSAGE:MAVLINK_MSG_ID_VIDEO_STREAM_STATUS";
        _sendCommand(MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_VIDEO_STREAM_STATUS, streamID);
    } else {
        qCDebug(VehicleCameraControlLog) << "  Sending MAV_CMD_REQUEST_VIDEO_STREAM_STATUS (legacy)";
        _sendCommand(MAV_CMD_REQUEST_VIDEO_STREAM_STATUS, false, streamID);
    }
    _streamStatusTimer->setSingleShot(true);
    _streamStatusTimer->start(1000);
}

void VehicleCameraControl::handleVideoStreamInformation(const mavlink_video_stream_information_t &info)
{
    qCDebug(VehicleCameraControlLog) << "Received VIDEO_STREAM_INFORMATION:" << "\n\tStream ID:" << info.stream_id
                                     << "\n\tStream count:" << info.count << "\n\tType:" << info.type
                                     << "\n\tFlags:" << Qt::hex << info.flags << Qt::dec
                                     << "\n\tBitrate (bits/s):" << info.bitrate
                                     << "\n\tFramerate (fps):" << info.framerate << "\n\tResolution:"
                                     << info.resolution_h << "x" << info.resolution_v
                                     << "\n\tRotation (deg):" << info.rotation << "\n\tHFOV (deg):" << info.hfov
                                     << "\n\tURI:" << fieldText(info.uri, sizeof(info.uri));
    // Each description carries the total number of streams, which tells the code below when the
    // set is complete.
    _expectedStreamCount = info.count;
    // A stream already known is left as it is, so a repeated description creates no second object
    // and no second label.
    if (!_findStream(info.stream_id, false)) {
        qCDebug(VehicleCameraControlLog) << "Create stream handler for stream ID:" << info.stream_id;
        // A child of the camera, so it lives as long as the camera does, and pointers handed out
        // stay valid until then.
        auto *stream = new OBKVideoStreamInfo(info, this);
        _streams.append(stream);
        // Thermal streams get their own signal and no label, which keeps them out of the list the
        // user picks from.
        if (stream->isThermal()) {
            emit thermalStreamChanged();
        } else {
            _streamLabels.append(stream->name());
            emit streamsChanged();
            emit streamLabelsChanged();
        }
    }
    if (_streams.count() < _expectedStreamCount) {
        // Each answer moves the timeout on by a second, so streams that arrive one after another
        // are not asked for again too early.
        _streamInfoTimer->start(1000);
    } else if (_streamInfoTimer->isActive()) {
        qCDebug(VehicleCameraControlLog) << "All stream handlers done";
        _streamInfoTimer->stop();
        _streamInfoRetries = 0;
        emit autoStreamChanged();
        if (OBKCameraManager *manager = _vehicle ? _vehicle->cameraManager() : nullptr) {
            emit manager->streamChanged();
        }
    }
}

void VehicleCameraControl::_streamInfoTimeout()
{
    ++_streamInfoRetries;
    // The allowance grows with the number of streams, since each round asks for only one of them.
    if (_streamInfoRetries > kStreamInfoRequestsPerStream * _expectedStreamCount) {
        qCWarning(VehicleCameraControlLog) << "Giving up requesting video stream info";
        _streamInfoTimer->stop();
        // An incomplete set is still announced, so the streams that did answer can be used.
        if (_streams.count() > 0) {
            emit autoStreamChanged();
            if (OBKCameraManager *manager = _vehicle ? _vehicle->cameraManager() : nullptr) {
                emit manager->streamChanged();
            }
        }
        return;
    }
    // Ids run from 1 to the reported count. Only the first gap is asked for in each round: with
    // streams 1 and 3 known, it requests 2 and leaves.
    for (int id = 1; id <= _expectedStreamCount; ++id) {
        if (!_findStream(uint8_t(id), false)) {
            _requestStreamInfo(uint8_t(id));
            return;
        }
    }
}

void VehicleCameraControl::handleVideoStreamStatus(const mavlink_video_stream_status_t &status)
{
    qCDebug(VehicleCameraControlLog) << "Received VIDEO_STREAM_STATUS - stopping timer, resetting retries:"
                                     << "\n\tStream ID:" << status.stream_id << "\n\tFlags:" << Qt::hex
                                     << status.flags << Qt::dec << "\n\tBitrate (bits/s):" << status.bitrate
                                     << "\n\tFramerate (fps):" << status.framerate << "\n\tResolution: "
                                     << status.resolution_h << "x" << status.resolution_v
                                     << "\n\tRotation (deg):" << status.rotation << "\n\tHFOV (deg):" << status.hfov;
    _streamStatusTimer->stop();
    _streamStatusRetries = 0;
    // Status for an unknown stream is logged and dropped, because without a description there is
    // nothing to update. The stream itself signals what changed.
    if (OBKVideoStreamInfo *stream = _findStream(status.stream_id, true)) {
        (void)stream->update(status);
    }
}

void VehicleCameraControl::_streamStatusTimeout()
{
    // Gives up quietly after the limit; the stream then keeps the values from its description or
    // its last status.
    if (++_streamStatusRetries > kStreamStatusRetries) {
        qCWarning(VehicleCameraControlLog) << "Giving up requesting video stream status";
        _streamStatusTimer->stop();
        return;
    }
    // Looked up anew, so a repeat follows the stream that is current now and not the one first
    // asked about.
    if (OBKVideoStreamInfo *stream = currentStreamInstance()) {
        _requestStreamStatus(stream->streamID());
    }
}

void VehicleCameraControl::setCurrentStream(int stream)
{
    // Choosing the current stream again does nothing, so a running picture is not interrupted.
    if (stream == _currentStream || stream < 0 || stream >= _streamLabels.size()) {
        return;
    }
    // The old stream must be stopped before the index changes, because the lookup works from that
    // index.
    if (OBKVideoStreamInfo *current = currentStreamInstance()) {
        qCDebug(VehicleCameraControlLog) << "Stopping stream:" << current->uri();
        _sendCommand(MAV_CMD_VIDEO_STOP_STREAMING, false, current->streamID());
    }
    _currentStream = stream;
    if (OBKVideoStreamInfo *next = currentStreamInstance()) {
        qCDebug(VehicleCameraControlLog) << "Starting stream:" << next->uri();
        _sendCommand(MAV_CMD_VIDEO_START_STREAMING, false, next->streamID());
        // Fetches the new stream's live values, such as its resolution, which may have changed
        // since it was described.
        _requestStreamStatus(next->streamID());
    }
    emit currentStreamChanged();
    if (OBKCameraManager *manager = _vehicle ? _vehicle->cameraManager() : nullptr) {
        // Sent after the index has changed, so that listeners who look up the current stream find
        // the new one.
        emit manager->streamChanged();
    }
}

void VehicleCameraControl::stopStream()
{
    if (OBKVideoStreamInfo *stream = currentStreamInstance()) {
        // The index is kept, so resumeStream() starts the same stream again.
        _sendCommand(MAV_CMD_VIDEO_STOP_STREAMING, false, stream->streamID());
    }
}

void VehicleCameraControl::resumeStream()
{
    if (OBKVideoStreamInfo *stream = currentStreamInstance()) {
        _sendCommand(MAV_CMD_VIDEO_START_STREAMING, false, stream->streamID());
    }
}

// ---- Tracking ----

void VehicleCameraControl::startTrackingPoint(const QPointF &point, double radius)
{
    // Checked against the flag for points only; a camera limited to rectangles is refused here.
    if (!_trackingPointSupported) {
        qCCritical(VehicleCameraControlLog) << "startTrackingPoint called but camera does not have point tracking capability";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Start Tracking (Point: [" << point.x() << ", " << point.y()
                                     << "], Radius:  " << radius;
    // Point and radius are passed on as given. MAVLink takes them as fractions of the image, from
    // 0 to 1.
    _sendCommand(MAV_CMD_CAMERA_TRACK_POINT, true, float(point.x()), float(point.y()), float(radius));
    _requestTrackingStatus();
}

void VehicleCameraControl::startTrackingRect(const QRectF &rec)
{
    if (!_trackingRectSupported) {
        qCCritical(VehicleCameraControlLog)
            << "startTrackingRect called but camera does not have rectangle tracking capability";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Start Tracking (Rectangle: [" << rec.x() << ", " << rec.y() << "] - ["
                                     << rec.x() + rec.width() << ", " << rec.y() + rec.height() << "]";
    // The command takes two corners, not a size: a rectangle at 0.2, 0.3 that is 0.4 wide and 0.1
    // high is sent as 0.2, 0.3, 0.6, 0.4.
    _sendCommand(MAV_CMD_CAMERA_TRACK_RECTANGLE, true, float(rec.x()), float(rec.y()), float(rec.x() + rec.width()),
                 float(rec.y() + rec.height()));
    _requestTrackingStatus();
}

void VehicleCameraControl::_requestTrackingStatus()
{
    // The interval is in microseconds, so 500000 asks for two tracking messages a second.
    _sendCommand(MAV_CMD_SET_MESSAGE_INTERVAL, true, MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS, 500000);
}

void VehicleCameraControl::stopTracking()
{
    qCDebug(VehicleCameraControlLog) << "Stop Tracking";
    _sendCommand(MAV_CMD_CAMERA_STOP_TRACKING, true);
    // An interval of -1 turns the tracking messages off again, undoing what the start asked for.
    _sendCommand(MAV_CMD_SET_MESSAGE_INTERVAL, true, MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS, -1);
    // Cleared here and not left to a last message, since none may come once the messages are
    // turned off.
    _trackingImageRect = QRectF();
    _trackingImagePoint = QPointF();
    _trackingImageRadius = 0.0;
    if (_trackingImageIsActive) {
        _trackingImageIsActive = false;
        emit trackingImageIsActiveChanged();
    }
    if (_trackingImageIsPoint) {
        _trackingImageIsPoint = false;
        emit trackingImageIsPointChanged();
    }
}

void VehicleCameraControl::setTrackingEnabled(bool set)
{
    if (set == _trackingEnabled) {
        return;
    }
    _trackingEnabled = set;
    // Switching on sends nothing to the camera; tracking begins with a point or a rectangle.
    // Switching off stops it at once.
    if (!set) {
        stopTracking();
    }
    emit trackingEnabledChanged();
}

void VehicleCameraControl::handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &status)
{
    qCDebug(VehicleCameraControlLog) << "Received CAMERA_TRACKING_IMAGE_STATUS:"
                                     << "\n\tTracking status:" << status.tracking_status
                                     << "\n\tTracking mode:" << status.tracking_mode << "\n\tPoint:" << status.point_x
                                     << "," << status.point_y << "\n\tRectangle:" << status.rec_top_x << ","
                                     << status.rec_top_y << " -> " << status.rec_bottom_x << "," << status.rec_bottom_y
                                     << "\n\tRadius:" << status.radius << "\n\tTarget data:" << status.target_data;
    _trackingImageStatus = status;
    // Positions are fractions of the image: 1.2 becomes 1, -0.1 becomes 0, and a NaN, which a
    // camera sends for unused fields, becomes 0.
    const auto unit = [](float value) { return std::isfinite(value) ? qBound(0.0, double(value), 1.0) : 0.0; };

    bool active = false;
    bool isPoint = false;
    // A marker is drawn here only if tracking is active and enabled and the camera has not already
    // put the target into the picture itself; otherwise the operator would see it twice.
    const bool drawn = (status.tracking_status & CAMERA_TRACKING_STATUS_FLAGS_ACTIVE) &&
                       !(status.target_data & (CAMERA_TRACKING_TARGET_DATA_EMBEDDED |
                                               CAMERA_TRACKING_TARGET_DATA_RENDERED)) &&
                       _trackingEnabled;
    if (!drawn) {
        qCDebug(VehicleCameraControlLog) << "Tracking off";
        _trackingImageRect = QRectF();
        _trackingImagePoint = QPointF();
        _trackingImageRadius = 0.0;
    } else if (status.tracking_mode == CAMERA_TRACKING_MODE_POINT) {
        const QPointF point(unit(status.point_x), unit(status.point_y));
        // Without a usable radius a marker of 0.05, a twentieth of the image, is drawn so that the
        // point can still be seen. This is checked before the bounding, which would turn NaN into
        // 0.
        const double radius = std::isnan(status.radius) || status.radius <= 0 ? 0.05 : unit(status.radius);
        qCDebug(VehicleCameraControlLog) << "Tracking Point [" << point << "] radius:" << radius;
        _trackingImageRect = QRectF();
        // The 1.0 is added because qFuzzyCompare compares relative to size and does not work near
        // zero, which is a normal position at the image's edge.
        if (!qFuzzyCompare(point.x() + 1.0, _trackingImagePoint.x() + 1.0) ||
            !qFuzzyCompare(point.y() + 1.0, _trackingImagePoint.y() + 1.0)) {
            _trackingImagePoint = point;
            emit trackingImagePointChanged();
        }
        if (!qFuzzyCompare(radius + 1.0, _trackingImageRadius + 1.0)) {
            _trackingImageRadius = radius;
            emit trackingImageRadiusChanged();
        }
        active = true;
        isPoint = true;
    } else {
        // Puts the corners in order, so a camera that sends them swapped still gives a positive
        // size: 0.6, 0.4 to 0.2, 0.3 becomes a rectangle at 0.2, 0.3.
        const QRectF rect = QRectF(QPointF(unit(status.rec_top_x), unit(status.rec_top_y)),
                                   QPointF(unit(status.rec_bottom_x), unit(status.rec_bottom_y)))
                                .normalized();
        qCDebug(VehicleCameraControlLog) << "Tracking Rect [" << rect << "]";
        _trackingImagePoint = QPointF();
        _trackingImageRadius = 0.0;
        const auto same = [](double a, double b) { return qFuzzyCompare(a + 1.0, b + 1.0); };
        if (!same(rect.x(), _trackingImageRect.x()) || !same(rect.y(), _trackingImageRect.y()) ||
            !same(rect.width(), _trackingImageRect.width()) || !same(rect.height(), _trackingImageRect.height())) {
            _trackingImageRect = rect;
            emit trackingImageRectChanged();
        }
        active = true;
    }
    // Signalled after the geometry was set above, so a view that appears on this signal already
    // finds the new point or rectangle.
    if (active != _trackingImageIsActive) {
        _trackingImageIsActive = active;
        emit trackingImageIsActiveChanged();
    }
    if (isPoint != _trackingImageIsPoint) {
        _trackingImageIsPoint = isPoint;
        emit trackingImageIsPointChanged();
    }
}

// ---- Definition file ----

void VehicleCameraControl::_dataReady(const QByteArray &data)
{
    // Empty data means that the fetch brought nothing. An offline definition is then looked up by
    // the model name the camera reported.
    if (!data.isEmpty()) {
        qCDebug(VehicleCameraControlLog) << "Parsing camera definition";
        (void)loadCameraDefinition(data);
    } else {
        qCDebug(VehicleCameraControlLog) << "No camera definition received, trying to search on our own...";
        QFile file;
        if (CameraHooks::findOfflineCameraDefinition(_modelName, file)) {
            qCDebug(VehicleCameraControlLog) << "Found offline definition file for: " << _modelName
                                             << ", loading: " << file.fileName();
            if (file.open(QIODevice::ReadOnly)) {
                (void)loadCameraDefinition(file.read(CameraDefinitionFetcher::kMaxDefinitionBytes));
            } else {
                qCDebug(VehicleCameraControlLog) << "error opening offline definition file for: " << _modelName;
            }
        } else {
            qCDebug(VehicleCameraControlLog) << "No offline camera definition file found";
        }
    }
    // Reached on each path, so a camera whose definition is missing or broken still starts up,
    // only without the settings the file would have added.
    _initWhenReady();
}

QHash<QString, QString> VehicleCameraControl::localeStrings(const QDomDocument &document, const QString &localeName)
{
    QHash<QString, QString> strings;
    const QString wanted = normalisedLocale(localeName);
    qCDebug(VehicleCameraControlLog) << "Current locale:" << wanted;
    // An empty table leaves texts as they are, and the definition's own texts serve for US
    // English.
    if (wanted == QLatin1String("en_us")) {
        return strings;
    }
    const QDomNodeList localizations = document.elementsByTagName(QStringLiteral("localization"));
    if (localizations.isEmpty()) {
        return strings;
    }
    const QDomNodeList locales = localizations.item(0).toElement().elementsByTagName(QStringLiteral("locale"));
    QDomElement chosen;
    // The first pass wants the whole locale and stops at the first match, so an exact entry wins
    // over one for the same language further up.
    for (int i = 0; i < locales.size() && chosen.isNull(); ++i) {
        const QDomElement locale = locales.item(i).toElement();
        if (!locale.hasAttribute(QStringLiteral("name"))) {
            qWarning() << "Localization entry is missing its name attribute";
            continue;
        }
        if (normalisedLocale(locale.attribute(QStringLiteral("name"))) == wanted) {
            chosen = locale;
        }
    }
    // The second pass compares the language and its separator: "de_ch" is cut to "de_", which
    // accepts an entry named "de_DE". Including the separator keeps a two-letter code from
    // matching a longer one that begins the same way.
    const QString language = wanted.left(3);
    for (int i = 0; i < locales.size() && chosen.isNull(); ++i) {
        const QDomElement locale = locales.item(i).toElement();
        if (locale.hasAttribute(QStringLiteral("name")) &&
            locale.attribute(QStringLiteral("name")).toLower().startsWith(language)) {
            chosen = locale;
        }
    }
    if (chosen.isNull()) {
        qWarning() << "No match for" << localeName << "in camera definition file";
        return strings;
    }
    const QDomNodeList entries = chosen.elementsByTagName(QStringLiteral("strings"));
    // Keyed by the original text, not by a parameter name, so one entry serves wherever that text
    // occurs. Incomplete entries are skipped, and for a repeated original the last one stays.
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement entry = entries.item(i).toElement();
        if (entry.hasAttribute(QStringLiteral("original")) && entry.hasAttribute(QStringLiteral("translated"))) {
            strings.insert(entry.attribute(QStringLiteral("original")), entry.attribute(QStringLiteral("translated")));
        }
    }
    return strings;
}

bool VehicleCameraControl::loadCameraDefinition(const QByteArray &bytes)
{
    QDomDocument document;
    QString error;
    int line = 0;
    // On a parse error nothing has been touched yet, so the camera keeps the names it reported.
    if (!document.setContent(bytes, false, &error, &line)) {
        qCritical() << "Unable to parse camera definition file on line:" << line;
        qCritical() << error;
        return false;
    }
    const QDomNodeList definitions = document.elementsByTagName(QStringLiteral("definition"));
    const QDomElement definition = definitions.isEmpty() ? QDomElement() : definitions.item(0).toElement();
    const QDomElement model = definition.firstChildElement(QStringLiteral("model"));
    const QDomElement vendor = definition.firstChildElement(QStringLiteral("vendor"));
    // Version, model and vendor are required before any parameter is read, since they are taken on
    // together at the end.
    if (definition.isNull() || !definition.hasAttribute(QStringLiteral("version")) || model.isNull() ||
        vendor.isNull()) {
        qCWarning(VehicleCameraControlLog) << "Unable to load camera constants from camera definition";
        return false;
    }
    const QDomNodeList parameters = document.elementsByTagName(QStringLiteral("parameters"));
    if (parameters.isEmpty()) {
        qCDebug(VehicleCameraControlLog) << "No parameters to load from camera";
        return false;
    }
    const QHash<QString, QString> translations = localeStrings(document, QLocale().name());
    // Loaded before version and names are replaced, so a definition that fails here leaves the
    // camera's identity unchanged.
    if (!_loadSettings(parameters, translations)) {
        qCWarning(VehicleCameraControlLog) << "Unable to load camera parameters from camera definition";
        return false;
    }
    _version = definition.attribute(QStringLiteral("version")).toInt();
    _modelName = model.text();
    _vendor = vendor.text();

    const QString cachePath = definitionCachePath();
    // Only a definition that loaded completely gets this far, so a broken download is never
    // stored. One that came from disk is not written again.
    if (!_definitionOnDisk && !cachePath.isEmpty()) {
        qCDebug(VehicleCameraControlLog) << "Saving camera definition file" << cachePath;
        QFile file(cachePath);
        (void)QDir().mkpath(QFileInfo(cachePath).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The cache only spares a later download, so a failed write is logged and the loaded
            // definition is used all the same.
            qWarning() << QStringLiteral("Could not save cache file %1. Error: %2").arg(cachePath, file.errorString());
        } else {
            (void)file.write(bytes);
        }
    }
    return true;
}

bool VehicleCameraControl::_loadSettings(const QDomNodeList &parameterLists,
                                         const QHash<QString, QString> &translations)
{
    // Everything is read into these first and taken on only when the whole definition loaded.
    QStringList settings;
    QMap<QString, FactMetaData *> metaData;
    QList<QPair<QString, FactMetaData *>> ordered;
    CameraSettingRules rules;
    // Texts without a translation come back unchanged.
    const auto translated = [&translations](const QString &text) { return translations.value(text, text); };
    // Cleans up after an abandoned load. The metadata object being built is not yet in the map and
    // must be passed in, otherwise it would stay behind as a child of the camera.
    const auto fail = [&metaData](FactMetaData *pending = nullptr) {
        delete pending;
        qDeleteAll(metaData);
        return false;
    };

    const QDomNodeList parameters =
        parameterLists.item(0).toElement().elementsByTagName(QStringLiteral("parameter"));
    // A first pass checks that every parameter has a name, which the second pass then relies on,
    // and collects in file order those that are to be shown.
    for (int i = 0; i < parameters.size(); ++i) {
        const QDomElement parameter = parameters.item(i).toElement();
        if (!parameter.hasAttribute(QStringLiteral("name"))) {
            qCritical() << "Parameter entry missing parameter name";
            return fail();
        }
        if (attributeFlag(parameter, QStringLiteral("control"), true)) {
            settings.append(parameter.attribute(QStringLiteral("name")));
        }
    }

    for (int i = 0; i < parameters.size(); ++i) {
        const QDomElement parameter = parameters.item(i).toElement();
        const QString name = parameter.attribute(QStringLiteral("name"));
        if (!parameter.hasAttribute(QStringLiteral("type"))) {
            qCritical() << QStringLiteral("Parameter %1 missing parameter type").arg(name);
            return fail();
        }
        const QString typeName = parameter.attribute(QStringLiteral("type"));
        const bool control = attributeFlag(parameter, QStringLiteral("control"), true);
        const bool readOnly = attributeFlag(parameter, QStringLiteral("readonly"), false);
        const bool writeOnly = attributeFlag(parameter, QStringLiteral("writeonly"), false);
        if (readOnly && writeOnly) {
            qCritical() << QStringLiteral("Parameter %1 cannot be both read only and write only").arg(name);
        }
        // The order is part of the logic: the position found is cast to the fact type, so it must
        // match the order of FactMetaData's enumeration. The comparison ignores case, so "uint16"
        // is found at position 2.
        static const QStringList typeNames = {
            QStringLiteral("Uint8"),  QStringLiteral("Int8"),   QStringLiteral("Uint16"),
            QStringLiteral("Int16"),  QStringLiteral("Uint32"), QStringLiteral("Int32"),
            QStringLiteral("Uint64"), QStringLiteral("Int64"),  QStringLiteral("Float"),
            QStringLiteral("Double"), QStringLiteral("String"), QStringLiteral("Bool"),
            QStringLiteral("ElapsedSeconds"), QStringLiteral("Custom")};
        int typeIndex = -1;
        for (int t = 0; t < typeNames.size(); ++t) {
            if (typeNames.at(t).compare(typeName, Qt::CaseInsensitive) == 0) {
                typeIndex = t;
                break;
            }
        }
        if (typeIndex < 0) {
            qCritical() << QStringLiteral("Unknown type for parameter %1").arg(name);
            return fail();
        }
        const auto type = FactMetaData::ValueType_t(typeIndex);
        const QDomElement description = parameter.firstChildElement(QStringLiteral("description"));
        if (description.isNull()) {
            qCritical() << QStringLiteral("Parameter %1 missing parameter description").arg(name);
            return fail();
        }
        rules.loadSettingUpdates(parameter, name);

        auto *meta = new FactMetaData(type, name, this);
        QJSEngine::setObjectOwnership(meta, QJSEngine::CppOwnership);
        // Translations reach what the operator reads only: descriptions and option labels.
        meta->setShortDescription(translated(description.text()));
        meta->setLongDescription(translated(description.text()));
        // Custom parameters never get a control, whatever their attribute says.
        meta->setHasControl(type == FactMetaData::valueTypeCustom ? false : control);
        meta->setReadOnly(readOnly);
        meta->setWriteOnly(writeOnly);

        const QDomNodeList optionLists = parameter.elementsByTagName(QStringLiteral("options"));
        if (!optionLists.isEmpty()) {
            const QDomNodeList options = optionLists.item(0).toElement().elementsByTagName(QStringLiteral("option"));
            for (int o = 0; o < options.size(); ++o) {
                const QDomElement option = options.item(o).toElement();
                if (!option.hasAttribute(QStringLiteral("name"))) {
                    qCritical() << QStringLiteral("Malformed option for parameter %1").arg(name);
                    return fail(meta);
                }
                if (!option.hasAttribute(QStringLiteral("value"))) {
                    qCritical() << QStringLiteral("Malformed value for parameter %1").arg(name);
                    return fail(meta);
                }
                // Only the label is translated. The value is what goes to the camera and what the
                // rules compare, so it stays as written.
                const QString optionName = translated(option.attribute(QStringLiteral("name")));
                const QString optionValue = option.attribute(QStringLiteral("value"));
                QVariant value;
                QString error;
                if (!meta->convertAndValidateRaw(optionValue, false, value, error)) {
                    qWarning() << "Invalid option value, name:" << name << " type:" << FactMetaData::typeToString(type)
                               << " value:" << optionValue << " error:" << error;
                }
                meta->addEnumInfo(optionName, value);
                rules.addFullOption(name, optionName, value);
                // Exclusions and ranges are stored under the parameter and the option's value
                // text, because they apply while that option is selected.
                rules.loadOptionExclusions(option, name, optionValue);
                if (!rules.loadRanges(option, name, optionValue)) {
                    return fail(meta);
                }
            }
        }

        if (parameter.hasAttribute(QStringLiteral("default"))) {
            QVariant value;
            QString error;
            const QString text = parameter.attribute(QStringLiteral("default"));
            // A default that does not fit the parameter's type is reported and left unset, and
            // loading goes on.
            if (meta->convertAndValidateRaw(text, false, value, error)) {
                meta->setRawDefaultValue(value);
            } else {
                qWarning() << "Invalid default value for" << name << " type:" << FactMetaData::typeToString(type)
                           << " value:" << text << " error:" << error;
            }
        }
        // The first definition of a name is kept. The second has to be deleted here, since it
        // never enters the map that fail() clears.
        if (metaData.contains(name)) {
            qWarning() << "Duplicate fact name:" << name;
            delete meta;
            continue;
        }
        // Shared by the four numeric attributes below. A missing one leaves the metadata as it is,
        // and an invalid one is logged without ending the load.
        const auto readLimit = [&](const char *attribute, const char *what, auto apply) {
            const QString key = QLatin1String(attribute);
            if (!parameter.hasAttribute(key)) {
                return;
            }
            QVariant value;
            QString error;
            const QString text = parameter.attribute(key);
            if (meta->convertAndValidateRaw(text, true, value, error)) {
                apply(value);
            } else {
                qWarning() << "Invalid" << what << "value for" << name << " type:" << FactMetaData::typeToString(type)
                           << " value:" << text << " error:" << error;
            }
        };
        readLimit("min", "min", [meta](const QVariant &v) { meta->setRawMin(v); });
        readLimit("max", "max", [meta](const QVariant &v) { meta->setRawMax(v); });
        readLimit("step", "step", [meta](const QVariant &v) { meta->setRawIncrement(v.toDouble()); });
        readLimit("decimalPlaces", "decimal places", [meta](const QVariant &v) { meta->setDecimalPlaces(v.toInt()); });
        if (parameter.hasAttribute(QStringLiteral("unit"))) {
            meta->setRawUnits(parameter.attribute(QStringLiteral("unit")));
            meta->_setBuiltInTranslator();
        }
        qCDebug(VehicleCameraControlLog) << "New parameter:" << name << (readOnly ? "ReadOnly" : "Writable")
                                         << (writeOnly ? "WriteOnly" : "Readable");
        metaData.insert(name, meta);
        // The map sorts by name, so this list keeps the file's order for creating the facts.
        ordered.append({name, meta});
    }
    // Nothing has been allocated or taken on at this point, so there is nothing to clean up.
    if (metaData.isEmpty()) {
        return false;
    }

    // Has to wait until all parameters are read, because a range may refer to one that comes later
    // in the file. An unknown name is answered with null.
    rules.processRanges([&metaData](const QString &name) { return metaData.value(name, nullptr); });
    // From here on nothing can fail, so the camera gets settings, metadata and rules together or
    // not at all.
    _settings = settings;
    _settingMetaData = metaData;
    _rules = rules;
    for (const auto &[name, meta] : std::as_const(ordered)) {
        auto *fact = new Fact(_compID, name, meta->type(), this);
        QJSEngine::setObjectOwnership(fact, QJSEngine::CppOwnership);
        fact->setMetaData(meta, false);
        // The default is set before the transfer object exists, so it cannot be taken for a user's
        // change and written to the camera.
        fact->containerSetRawValue(meta->rawDefaultValue());
        _addFact(fact, name);
        // One transfer for each fact, filed under the same name, which is how incoming values and
        // acknowledgements find it.
        auto *transfer = new OBKCameraParamIO(this, fact, _vehicle);
        QJSEngine::setObjectOwnership(transfer, QJSEngine::CppOwnership);
        _paramTransfers.insert(name, transfer);
    }
    _addFactGroup(this, QStringLiteral("camera"));
    // All settings start as active; the rules trim the list when parameter values arrive.
    _activeSettings = _settings;
    emit activeSettingsChanged();
    return true;
}

// ---- Parameters and rules ----

void VehicleCameraControl::_requestAllParameters()
{
    for (auto it = _paramTransfers.cbegin(); it != _paramTransfers.cend(); ++it) {
        if (!it.value()) {
            qCritical() << "OBKParamIO is NULL" << it.key();
            continue;
        }
        // A write-only parameter is never reported by the camera, so waiting for it would only run
        // into its timeout.
        if (!_findFact(it.key())->writeOnly()) {
            it.value()->awaitValue();
        }
    }
    if (_vehicle) {
        // The shared pointer keeps the link alive until the message is sent. Without a link
        // nothing goes out, but the waiting transfers can still ask for their values one by one.
        if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
            mavlink_message_t message;
            (void)mavlink_msg_param_ext_request_list_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                               uint8_t(MAVLinkProtocol::componentId()),
                                                               link->mavlinkChannel(), &message,
                                                               uint8_t(_vehicle->id()), uint8_t(_compID));
            (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
        }
    }
    qCDebug(VehicleCameraControlVerboseLog) << "Request all parameters";
    // Settings that are all write-only are done from the start: nothing else would complete them.
    _paramDone();
}

void VehicleCameraControl::_paramDone()
{
    // parametersReady marks the first completion, so later refreshes of single values do not send
    // it again from here.
    if (_paramComplete) {
        return;
    }
    for (OBKCameraParamIO *transfer : std::as_const(_paramTransfers)) {
        // One unfinished transfer is enough to wait. The check is made anew on each call, so the
        // order in which values arrive does not matter.
        if (!transfer || !transfer->isDone()) {
            return;
        }
    }
    _paramComplete = true;
    emit parametersReady();
}

void VehicleCameraControl::handleParamExtValue(const mavlink_param_ext_value_t &value)
{
    const QString name = OBKCameraParamIO::paramName(value.param_id);
    qCDebug(VehicleCameraControlLog) << "Received PARAM_EXT_VALUE:" << "\n\tParam name:" << name
                                     << "\n\tType:" << value.param_type << "\n\tIndex:" << value.param_index
                                     << "\n\tCount:" << value.param_count;
    // A camera may send parameters that its definition does not list. They have no fact to go to
    // and are dropped with a warning.
    if (!_paramTransfers.contains(name)) {
        qCWarning(VehicleCameraControlLog) << "Received PARAM_EXT_VALUE for unknown param:" << name;
        return;
    }
    if (OBKCameraParamIO *transfer = _paramTransfers.value(name)) {
        transfer->handleParamValue(value);
    } else {
        qCritical() << "OBKParamIO is NULL" << name;
    }
}

void VehicleCameraControl::handleParamExtAck(const mavlink_param_ext_ack_t &ack)
{
    const QString name = OBKCameraParamIO::paramName(ack.param_id);
    qCDebug(VehicleCameraControlLog) << "Received PARAM_EXT_ACK:" << "\n\tParam name:" << name
                                     << "\n\tResult:" << ack.param_result << "\n\tType:" << ack.param_type;
    // Tested apart from the null check below, so the log can tell an unknown name from a missing
    // transfer object.
    if (!_paramTransfers.contains(name)) {
        qCWarning(VehicleCameraControlLog) << "Received PARAM_EXT_ACK for unknown param:" << name;
        return;
    }
    if (OBKCameraParamIO *transfer = _paramTransfers.value(name)) {
        transfer->handleParamAck(ack);
    } else {
        qCritical() << "OBKParamIO is NULL" << name;
    }
}

void VehicleCameraControl::_updateActiveList()
{
    const QStringList active =
        _rules.activeList(_settings, [this](const QString &name) { return _findFact(name); });
    if (active != _activeSettings) {
        _activeSettings = active;
        emit activeSettingsChanged();
        if (_paramComplete) {
            // Sent again after completion because the getters for exposure, ISO and the like may
            // now return another fact or null.
            emit parametersReady();
        }
    }
}

void VehicleCameraControl::cameraParameterChanged(Fact *fact)
{
    // Done before the ranges, so that the list of active settings already reflects the new value
    // when range changes are signalled.
    _updateActiveList();
    const QStringList updates =
        _rules.updateRanges(fact, [this](const QString &name) { return _findFact(name); }, _settingMetaData.keys());
    for (const QString &name : updates) {
        // Each name is held once, so a parameter named by several changes in a row is read back
        // only once.
        if (!_pendingUpdateRequests.contains(name)) {
            _pendingUpdateRequests.append(name);
        }
    }
    if (!_pendingUpdateRequests.isEmpty()) {
        // The delay gives the camera time to apply the change before dependent values are read.
        // Several changes start several timers; the first to fire empties the list and the others
        // find nothing to do.
        OBKTimer::singleShot(500, this, [this] { _requestParamUpdates(); });
    }
}

void VehicleCameraControl::_requestParamUpdates()
{
    for (const QString &name : std::as_const(_pendingUpdateRequests)) {
        // Names without a transfer are passed over, as the rules may refer to parameters that the
        // definition does not contain.
        if (OBKCameraParamIO *transfer = _paramTransfers.value(name, nullptr)) {
            transfer->paramRequest(true);
        }
    }
    // Emptied after the loop, so that names added by later changes form a new batch with its own
    // delay.
    _pendingUpdateRequests.clear();
}
