/*
 * Defines the contract between a vehicle's camera and its users, which are QML through the
 * properties and OBKCameraManager through direct calls. The manager decodes MAVLink messages and
 * passes them to the handle methods; a subclass turns them into state and emits the matching
 * signal, on which QML reads the getters again. Commands run the other way, through the invokable
 * methods and the setters. The base class holds only a few shared fields with their plain getters,
 * and nearly everything else is pure virtual, so a subclass decides what is sent and when a signal
 * goes out.
 */
#pragma once

#include "FactSystem/FactGroup.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// Names are enough here because the header uses these classes only through pointers. The
// Q_MOC_INCLUDE lines in the class give moc's generated code the complete types behind the pointer
// properties.
class Fact;
class OBKTimer;
class OBKVideoStreamInfo;
class QmlObjectListModel;
class Vehicle;
typedef struct __mavlink_message mavlink_message_t;
struct mavlink_battery_status_t;
struct mavlink_camera_capture_status_t;
struct mavlink_param_ext_ack_t;
struct mavlink_param_ext_value_t;
struct mavlink_camera_settings_t;
struct mavlink_storage_information_t;
struct mavlink_camera_tracking_image_status_t;
struct mavlink_video_stream_information_t;
struct mavlink_video_stream_status_t;

// One camera of a vehicle as the rest of the program sees it: its capabilities, capture state,
// streams, tracking and settings (the facts of the group, looked up by their exact names).
class MavlinkCameraControlInterface : public FactGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    Q_MOC_INCLUDE("Camera/OBKVideoStreamInfo.h")

public:
    // The vehicle is kept as a plain pointer and has to outlive the camera. Ownership follows
    // `parent`, which may be another object than the vehicle.
    MavlinkCameraControlInterface(Vehicle *vehicle, QObject *parent = nullptr);
    ~MavlinkCameraControlInterface() override;

    // Undefined is -1, so a mode has to be checked before it serves as an index or goes into an
    // unsigned field. A new mode also needs a case in cameraModeName(), or the log shows it as
    // "Unknown".
    enum CameraMode { CAM_MODE_UNDEFINED = -1, CAM_MODE_PHOTO = 0, CAM_MODE_VIDEO = 1, CAM_MODE_SURVEY = 2 };
    Q_ENUM(CameraMode)
    enum VideoCaptureStatus { VIDEO_CAPTURE_IDLE = 0, VIDEO_CAPTURE_CAPTURING = 1, VIDEO_CAPTURE_UNDEFINED = 255 };
    // The values 0 to 3 are numbered like image_status in MAVLink's CAMERA_CAPTURE_STATUS, and 255
    // lies outside that range. Without a Q_ENUM the names are not offered to QML, which reads
    // capturePhotosState instead.
    enum PhotoCaptureStatus {
        PHOTO_CAPTURE_IDLE = 0,
        PHOTO_CAPTURE_CAPTURING = 1,
        PHOTO_CAPTURE_INTERVAL_IDLE = 2,
        PHOTO_CAPTURE_INTERVAL_CAPTURING = 3,
        PHOTO_CAPTURE_UNDEFINED = 255
    };
    // Independent of CameraMode: this one chooses between a single shot and a timed series, while
    // CameraMode says whether the camera is set for photo, video or survey.
    enum PhotoCaptureMode { PHOTO_CAPTURE_SINGLE = 0, PHOTO_CAPTURE_TIMELAPSE = 1 };
    Q_ENUM(PhotoCaptureMode)
    enum CaptureVideoState { CaptureVideoStateDisabled = 0, CaptureVideoStateIdle = 1, CaptureVideoStateCapturing = 2 };
    Q_ENUM(CaptureVideoState)
    enum CapturePhotosState {
        // The state enums are not the status enums with other names. Zero means disabled here but
        // idle there, so a cast gives a wrong answer: photo status 1 is capturing, while photo
        // state 1 is idle. The same holds for the video pair.
        CapturePhotosStateDisabled = 0,
        CapturePhotosStateIdle = 1,
        CapturePhotosStateCapturingSinglePhoto = 2,
        CapturePhotosStateCapturingMultiplePhotos = 3
    };
    Q_ENUM(CapturePhotosState)
    enum StorageStatus { STORAGE_EMPTY = 0, STORAGE_UNFORMATTED = 1, STORAGE_READY = 2, STORAGE_NOT_SUPPORTED = 3 };
    // The numbers are those of MAVLink's STORAGE_STATUS, so they have to stay as they are to
    // remain comparable with STORAGE_INFORMATION.
    Q_ENUM(StorageStatus)
    enum ThermalViewMode { THERMAL_OFF = 0, THERMAL_BLEND = 1, THERMAL_FULL = 2, THERMAL_PIP = 3 };
    Q_ENUM(ThermalViewMode)

    Q_PROPERTY(Fact *exposureMode READ exposureMode NOTIFY parametersReady)
    Q_PROPERTY(Fact *ev READ ev NOTIFY parametersReady)
    Q_PROPERTY(Fact *iso READ iso NOTIFY parametersReady)
    Q_PROPERTY(Fact *shutterSpeed READ shutterSpeed NOTIFY parametersReady)
    Q_PROPERTY(Fact *aperture READ aperture NOTIFY parametersReady)
    Q_PROPERTY(Fact *wb READ wb NOTIFY parametersReady)
    Q_PROPERTY(Fact *mode READ mode NOTIFY parametersReady)
    Q_PROPERTY(int version READ version NOTIFY infoChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY infoChanged)
    Q_PROPERTY(QString vendor READ vendor NOTIFY infoChanged)
    Q_PROPERTY(QString firmwareVersion READ firmwareVersion NOTIFY infoChanged)
    Q_PROPERTY(double focalLength READ focalLength NOTIFY infoChanged)
    Q_PROPERTY(QSizeF sensorSize READ sensorSize NOTIFY infoChanged)
    Q_PROPERTY(QSize resolution READ resolution NOTIFY infoChanged)
    Q_PROPERTY(bool capturesVideo READ capturesVideo NOTIFY infoChanged)
    Q_PROPERTY(bool capturesPhotos READ capturesPhotos NOTIFY infoChanged)
    Q_PROPERTY(bool hasModes READ hasModes NOTIFY infoChanged)
    Q_PROPERTY(bool hasZoom READ hasZoom NOTIFY infoChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY infoChanged)
    Q_PROPERTY(bool hasVideoStream READ hasVideoStream NOTIFY infoChanged)
    Q_PROPERTY(bool hasTracking READ hasTracking NOTIFY infoChanged)
    Q_PROPERTY(bool supportsTrackingPoint READ supportsTrackingPoint NOTIFY infoChanged)
    Q_PROPERTY(bool supportsTrackingRect READ supportsTrackingRect NOTIFY infoChanged)
    Q_PROPERTY(bool photosInVideoMode READ photosInVideoMode NOTIFY infoChanged)
    Q_PROPERTY(bool videoInPhotoMode READ videoInPhotoMode NOTIFY infoChanged)
    Q_PROPERTY(bool isBasic READ isBasic NOTIFY infoChanged)
    Q_PROPERTY(CameraMode cameraMode READ cameraMode WRITE setCameraMode NOTIFY cameraModeChanged)
    Q_PROPERTY(quint32 storageFree READ storageFree NOTIFY storageFreeChanged)
    Q_PROPERTY(QString storageFreeStr READ storageFreeStr NOTIFY storageFreeChanged)
    Q_PROPERTY(quint32 storageTotal READ storageTotal NOTIFY storageTotalChanged)
    Q_PROPERTY(int batteryRemaining READ batteryRemaining NOTIFY batteryRemainingChanged)
    Q_PROPERTY(QString batteryRemainingStr READ batteryRemainingStr NOTIFY batteryRemainingChanged)
    Q_PROPERTY(bool paramComplete READ paramComplete NOTIFY parametersReady)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double focusLevel READ focusLevel WRITE setFocusLevel NOTIFY focusLevelChanged)
    Q_PROPERTY(QStringList activeSettings READ activeSettings NOTIFY activeSettingsChanged)
    Q_PROPERTY(StorageStatus storageStatus READ storageStatus NOTIFY storageStatusChanged)
    Q_PROPERTY(double photoLapse READ photoLapse WRITE setPhotoLapse NOTIFY photoLapseChanged)
    Q_PROPERTY(int photoLapseCount READ photoLapseCount WRITE setPhotoLapseCount NOTIFY photoLapseCountChanged)
    Q_PROPERTY(PhotoCaptureMode photoCaptureMode READ photoCaptureMode WRITE setPhotoCaptureMode NOTIFY
                   photoCaptureModeChanged)
    Q_PROPERTY(int currentStream READ currentStream WRITE setCurrentStream NOTIFY currentStreamChanged)
    Q_PROPERTY(bool autoStream READ autoStream NOTIFY autoStreamChanged)
    Q_PROPERTY(QmlObjectListModel *streams READ streams NOTIFY streamsChanged)
    Q_PROPERTY(OBKVideoStreamInfo *currentStreamInstance READ currentStreamInstance NOTIFY currentStreamChanged)
    Q_PROPERTY(OBKVideoStreamInfo *thermalStreamInstance READ thermalStreamInstance NOTIFY thermalStreamChanged)
    Q_PROPERTY(quint32 recordTime READ recordTime NOTIFY recordTimeChanged)
    Q_PROPERTY(QString recordTimeStr READ recordTimeStr NOTIFY recordTimeChanged)
    Q_PROPERTY(QStringList streamLabels READ streamLabels NOTIFY streamLabelsChanged)
    Q_PROPERTY(ThermalViewMode thermalMode READ thermalMode WRITE setThermalMode NOTIFY thermalModeChanged)
    Q_PROPERTY(double thermalOpacity READ thermalOpacity WRITE setThermalOpacity NOTIFY thermalOpacityChanged)
    Q_PROPERTY(bool trackingEnabled READ trackingEnabled WRITE setTrackingEnabled NOTIFY trackingEnabledChanged)
    Q_PROPERTY(bool trackingImageIsActive READ trackingImageIsActive NOTIFY trackingImageIsActiveChanged)
    Q_PROPERTY(bool trackingImageIsPoint READ trackingImageIsPoint NOTIFY trackingImageIsPointChanged)
    Q_PROPERTY(QRectF trackingImageRect READ trackingImageRect NOTIFY trackingImageRectChanged)
    Q_PROPERTY(QPointF trackingImagePoint READ trackingImagePoint NOTIFY trackingImagePointChanged)
    Q_PROPERTY(double trackingImageRadius READ trackingImageRadius NOTIFY trackingImageRadiusChanged)
    Q_PROPERTY(CaptureVideoState captureVideoState READ captureVideoState NOTIFY captureVideoStateChanged)
    Q_PROPERTY(CapturePhotosState capturePhotosState READ capturePhotosState NOTIFY capturePhotosStateChanged)

    Q_INVOKABLE virtual void setCameraModeVideo() = 0;
    Q_INVOKABLE virtual void setCameraModePhoto() = 0;
    Q_INVOKABLE virtual void toggleCameraMode() = 0;
    // OBKCameraManager discards the bool result of this call and of the start, stop and toggle
    // recording calls. A refusal that only the return value reports is therefore lost on that
    // path.
    Q_INVOKABLE virtual bool takePhoto() = 0;
    Q_INVOKABLE virtual bool stopTakePhoto() = 0;
    Q_INVOKABLE virtual bool startVideoRecording() = 0;
    Q_INVOKABLE virtual bool stopVideoRecording() = 0;
    Q_INVOKABLE virtual bool toggleVideoRecording() = 0;
    Q_INVOKABLE virtual void resetSettings() = 0;
    Q_INVOKABLE virtual void formatCard(int id) = 0;
    // Uses storage id 1. A subclass that overrides formatCard(int) hides this overload for C++
    // calls through the subclass type, unless it adds a using-declaration; calls through this base
    // type still find it.
    Q_INVOKABLE void formatCard() { formatCard(1); }
    // OBKCameraManager lets steps through only when more than 40 ms have passed since the last
    // one, but forwards start and stop without a limit. `direction` reaches the subclass
    // unchanged.
    Q_INVOKABLE virtual void stepZoom(int direction) = 0;
    Q_INVOKABLE virtual void startZoom(int direction) = 0;
    Q_INVOKABLE virtual void stopZoom() = 0;
    Q_INVOKABLE virtual void stepFocus(int direction) = 0;
    Q_INVOKABLE virtual void startFocus(int direction) = 0;
    Q_INVOKABLE virtual void stopFocus() = 0;
    Q_INVOKABLE virtual void stopStream() = 0;
    Q_INVOKABLE virtual void resumeStream() = 0;
    Q_INVOKABLE virtual void startTrackingRect(const QRectF &rec) = 0;
    Q_INVOKABLE virtual void startTrackingPoint(const QPointF &point, double radius) = 0;
    Q_INVOKABLE virtual void stopTracking() = 0;

    // The getters behind the infoChanged properties are read by QML once and again only on that
    // signal. A subclass whose answer changes later has to emit it, or bindings keep the old
    // value.
    virtual int version() const = 0;
    // OBKCameraManager copies this into its label list at the moment the camera is added, so it
    // has to be valid by then. A later change does not reach the label.
    virtual QString modelName() const = 0;
    virtual QString vendor() const = 0;
    virtual QString firmwareVersion() const = 0;
    virtual double focalLength() const = 0;
    virtual QSizeF sensorSize() const = 0;
    virtual QSize resolution() const = 0;
    virtual bool capturesVideo() const = 0;
    virtual bool capturesPhotos() const = 0;
    virtual bool hasModes() const = 0;
    virtual bool hasZoom() const = 0;
    virtual bool hasFocus() const = 0;
    virtual bool hasTracking() const = 0;
    virtual bool supportsTrackingPoint() const = 0;
    virtual bool supportsTrackingRect() const = 0;
    virtual bool hasVideoStream() const = 0;
    virtual bool photosInVideoMode() const = 0;
    virtual bool videoInPhotoMode() const = 0;
    virtual CaptureVideoState captureVideoState() const = 0;
    virtual CapturePhotosState capturePhotosState() const = 0;
    // The MAVLink component id by which OBKCameraManager finds the camera for an incoming message.
    // The search takes the first match, so the id has to be unique among the listed cameras and
    // must not change while the camera is listed.
    virtual int compID() const = 0;
    virtual bool isBasic() const = 0;

    // These four getters only return the stored fields. The setters are virtual, so a subclass
    // settles whether a new value is first sent to the camera, and when it is stored and
    // announced.
    PhotoCaptureMode photoCaptureMode() const { return _photoCaptureMode; }
    double photoLapse() const { return _photoLapse; }
    int photoLapseCount() const { return _photoLapseCount; }
    CameraMode cameraMode() const { return _cameraMode; }

    virtual StorageStatus storageStatus() const = 0;
    virtual QStringList activeSettings() const = 0;
    virtual quint32 storageFree() const = 0;
    virtual QString storageFreeStr() const = 0;
    virtual quint32 storageTotal() const = 0;
    virtual int batteryRemaining() const = 0;
    virtual QString batteryRemainingStr() const = 0;
    virtual bool paramComplete() const = 0;
    virtual double zoomLevel() const = 0;
    virtual double focusLevel() const = 0;
    // May return null: OBKCameraManager then counts zero streams.
    virtual QmlObjectListModel *streams() = 0;
    virtual OBKVideoStreamInfo *currentStreamInstance() const = 0;
    virtual OBKVideoStreamInfo *thermalStreamInstance() const = 0;
    virtual int currentStream() const = 0;
    // The index can be out of range. With no streams and a current index of 0, OBKCameraManager's
    // step backwards arrives here as -1 and its step forwards as 0.
    virtual void setCurrentStream(int stream) = 0;
    virtual bool autoStream() const = 0;
    virtual quint32 recordTime() const = 0;
    virtual QString recordTimeStr() const = 0;
    // The seven setting facts share parametersReady with paramComplete, so QML fetches these
    // pointers again only on that signal. It announces which Fact to use, not a change of that
    // Fact's value.
    virtual Fact *exposureMode() const = 0;
    virtual Fact *ev() const = 0;
    virtual Fact *iso() const = 0;
    virtual Fact *shutterSpeed() const = 0;
    virtual Fact *aperture() const = 0;
    virtual Fact *wb() const = 0;
    virtual Fact *mode() const = 0;
    virtual QStringList streamLabels() const = 0;
    virtual ThermalViewMode thermalMode() const = 0;
    virtual void setThermalMode(ThermalViewMode mode) = 0;
    virtual double thermalOpacity() const = 0;
    virtual void setThermalOpacity(double value) = 0;
    virtual void setZoomLevel(double level) = 0;
    virtual void setFocusLevel(double level) = 0;
    virtual void setCameraMode(CameraMode mode) = 0;
    virtual void setPhotoCaptureMode(PhotoCaptureMode mode) = 0;
    virtual void setPhotoLapse(double interval) = 0;
    virtual void setPhotoLapseCount(int count) = 0;
    virtual bool trackingEnabled() const = 0;
    virtual void setTrackingEnabled(bool set) = 0;
    virtual bool trackingImageIsActive() const = 0;
    virtual bool trackingImageIsPoint() const = 0;
    virtual QRectF trackingImageRect() const = 0;
    virtual QPointF trackingImagePoint() const = 0;
    virtual double trackingImageRadius() const = 0;

    // Called by a setting's transfer after its value changed.
    virtual void cameraParameterChanged(Fact *fact) = 0;
    // Asked before a value from PARAM_EXT_VALUE, or a differing one from PARAM_EXT_ACK, is stored.
    virtual bool acceptIncomingParameter(Fact *fact, QVariant &value) = 0;
    // `value` is a non-const reference, here and in the method above, so an implementation can
    // alter the caller's value as well as return its verdict.
    virtual bool acceptAcknowledgedParameter(Fact *fact, QVariant &value) = 0;

    // OBKCameraManager calls the handle methods after it has decoded the message and matched the
    // sender's component id. The struct is a local of the caller, so whatever is needed later has
    // to be copied.
    virtual void handleBatteryStatus(const mavlink_battery_status_t &status) = 0;
    virtual void handleCameraCaptureStatus(const mavlink_camera_capture_status_t &status) = 0;
    // In MAVLink a parameter id that fills all 16 characters has no terminating zero, so param_id
    // in this message and in PARAM_EXT_VALUE has to be read with a length limit.
    virtual void handleParamExtAck(const mavlink_param_ext_ack_t &ack) = 0;
    virtual void handleParamExtValue(const mavlink_param_ext_value_t &value) = 0;
    // After this returns, OBKCameraManager updates its own zoom level from the same message and
    // asks the camera for its field of view.
    virtual void handleCameraSettings(const mavlink_camera_settings_t &settings) = 0;
    virtual void handleStorageInformation(const mavlink_storage_information_t &storage) = 0;
    virtual void handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &status) = 0;
    // OBKCameraManager emits streamChanged as soon as this returns, so changes to the stream list
    // made within the call are visible to its listeners. The status handler below has no such
    // signal after it.
    virtual void handleVideoStreamInformation(const mavlink_video_stream_information_t &info) = 0;
    virtual void handleVideoStreamStatus(const mavlink_video_stream_status_t &status) = 0;

    Vehicle *vehicle() const { return _vehicle; }

public slots:
    // One setting has finished its first transfer.
    virtual void _paramDone() = 0;

signals:
    void infoChanged();
    // No property here is notified by this signal or the next one. They concern the capture
    // status, while the properties follow captureVideoStateChanged and capturePhotosStateChanged,
    // so emitting only the status signals leaves QML bindings untouched.
    void videoCaptureStatusChanged();
    void photoCaptureStatusChanged();
    void photoCaptureModeChanged();
    void photoLapseChanged();
    void photoLapseCountChanged();
    void cameraModeChanged();
    void activeSettingsChanged();
    // Serves both the number and its text form, as do the battery and record time signals, so the
    // two forms are always refreshed together.
    void storageFreeChanged();
    void storageTotalChanged();
    void batteryRemainingChanged();
    void dataReady(const QByteArray &data);
    void parametersReady();
    void zoomLevelChanged();
    void focusLevelChanged();
    void streamsChanged();
    // Covers both the index and the stream object, so it also has to be emitted when the object
    // behind an unchanged index is replaced.
    void currentStreamChanged();
    void thermalStreamChanged();
    void autoStreamChanged();
    void recordTimeChanged();
    void streamLabelsChanged();
    void trackingEnabledChanged();
    void trackingImageIsActiveChanged();
    void trackingImageIsPointChanged();
    void trackingImageRectChanged();
    void trackingImagePointChanged();
    void trackingImageRadiusChanged();
    void thermalModeChanged();
    void thermalOpacityChanged();
    void storageStatusChanged();
    void captureVideoStateChanged();
    void capturePhotosStateChanged();

protected:
    // Subclasses write these fields directly. An assignment emits nothing, so the matching signal
    // is up to the code that assigns.
    Vehicle *_vehicle = nullptr;
    CameraMode _cameraMode = CAM_MODE_UNDEFINED;
    // Both capture statuses start as idle, not undefined, so a camera that has not reported yet
    // reads as not capturing.
    VideoCaptureStatus _videoCaptureStatus = VIDEO_CAPTURE_IDLE;
    PhotoCaptureStatus _photoCaptureStatus = PHOTO_CAPTURE_IDLE;
    PhotoCaptureMode _photoCaptureMode = PHOTO_CAPTURE_SINGLE;
    double _photoLapse = 1.0;
    int _photoLapseCount = 0;
    // The base class creates and deletes the timer but neither connects nor starts it; that is
    // left to the subclass.
    OBKTimer *_recordTimer = nullptr;
};

// "CAM_MODE_PHOTO" and its kin for log lines; "Unknown" for any other number.
QString cameraModeName(int mode);
