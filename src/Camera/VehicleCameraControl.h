/*
 * Declares the control object for one MAVLink camera component, between the decoded camera
 * messages and the code that displays or steers the camera. The handle methods take message
 * structs that are already decoded, and the getters written inline here read a cached member and
 * send nothing. Requests are answered later, so the protected slots for command results, timeouts
 * and fetched data are where that work comes back into the class. The protected setters, requests
 * and slots are all virtual, so a subclass can replace one step and keep the rest.
 */
#pragma once

#include "Camera/CameraSettingRules.h"
#include "Camera/MavlinkCameraControlInterface.h"
#include "QmlControls/QmlObjectListModel.h"

#include "mavlink_enums.h"
#include "mavlink_msg_camera_information.h"
#include "mavlink_msg_camera_tracking_image_status.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

// Forward declarations are enough here because these types appear only as pointers or references.
// Code that uses their members has to include their headers itself.
class CameraDefinitionFetcher;
class FactMetaData;
class OBKCameraParamIO;
class QDomDocument;
class QDomNode;
class QDomNodeList;

// A camera component that speaks the MAVLink camera protocol: its capabilities, modes, photo
// and video capture, zoom and focus, status polling with alternating request methods and
// bounded retries, video streams, object tracking, and the settings its definition file
// declares, moved over the extended parameter protocol.
class VehicleCameraControl : public MavlinkCameraControlInterface
{
    Q_OBJECT

public:
    VehicleCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle, int compID,
                         QObject *parent = nullptr);
    ~VehicleCameraControl() override;

    // Compile-time limits for the bounded retries. They are public, so code outside the class can
    // count against the same numbers.
    static constexpr int kStatusRequestAttempts = 6;
    static constexpr int kCommandRetries = 5;
    static constexpr int kStreamStatusRetries = 5;
    static constexpr int kStreamInfoRequestsPerStream = 6;

    void setCameraModeVideo() override;
    void setCameraModePhoto() override;
    void toggleCameraMode() override;
    bool takePhoto() override;
    bool stopTakePhoto() override;
    bool startVideoRecording() override;
    bool stopVideoRecording() override;
    bool toggleVideoRecording() override;
    void resetSettings() override;
    void formatCard(int id) override;
    using MavlinkCameraControlInterface::formatCard;
    void stepZoom(int direction) override;
    void startZoom(int direction) override;
    void stopZoom() override;
    void stepFocus(int direction) override;
    void startFocus(int direction) override;
    void stopFocus() override;
    void stopStream() override;
    void resumeStream() override;
    void startTrackingRect(const QRectF &rec) override;
    void startTrackingPoint(const QPointF &point, double radius) override;
    void stopTracking() override;

    int version() const override { return _version; }
    QString modelName() const override { return _modelName; }
    QString vendor() const override { return _vendor; }
    QString firmwareVersion() const override;
    // The message carries a float in millimetres; widening it to double adds no precision.
    double focalLength() const override { return double(_info.focal_length); }
    // Millimetres, horizontal before vertical, whereas resolution() is in pixels. Swapping the two
    // arguments would turn a landscape sensor into a portrait one.
    QSizeF sensorSize() const override { return QSizeF(_info.sensor_size_h, _info.sensor_size_v); }
    QSize resolution() const override { return QSize(_info.resolution_h, _info.resolution_v); }
    bool capturesVideo() const override;
    bool capturesPhotos() const override;
    bool hasModes() const override;
    bool hasZoom() const override;
    bool hasFocus() const override;
    // Either kind of tracking is enough: a camera that tracks points but not rectangles gives true
    // here and false from supportsTrackingRect(). Check the specific getter before starting a
    // track.
    bool hasTracking() const override { return _trackingPointSupported || _trackingRectSupported; }
    bool supportsTrackingPoint() const override { return _trackingPointSupported; }
    bool supportsTrackingRect() const override { return _trackingRectSupported; }
    bool hasVideoStream() const override;
    bool photosInVideoMode() const override;
    bool videoInPhotoMode() const override;
    CaptureVideoState captureVideoState() const override;
    CapturePhotosState capturePhotosState() const override;
    int compID() const override { return _compID; }
    // True from construction until setting names are filled in, so an early true does not yet
    // prove that the camera declares no settings. It looks at _settings and not at
    // _activeSettings: an empty active list alone does not make a camera basic.
    bool isBasic() const override { return _settings.isEmpty(); }
    StorageStatus storageStatus() const override { return _storageStatus; }
    QStringList activeSettings() const override;
    quint32 storageFree() const override { return _storageFree; }
    QString storageFreeStr() const override;
    quint32 storageTotal() const override { return _storageTotal; }
    int batteryRemaining() const override { return _batteryRemaining; }
    QString batteryRemainingStr() const override;
    bool paramComplete() const override { return _paramComplete; }
    double zoomLevel() const override { return _zoomLevel; }
    double focusLevel() const override { return _focusLevel; }
    // Points at a member of this object. The caller must not delete it or keep it beyond the
    // camera's lifetime.
    QmlObjectListModel *streams() override { return &_streams; }
    OBKVideoStreamInfo *currentStreamInstance() const override;
    OBKVideoStreamInfo *thermalStreamInstance() const override;
    int currentStream() const override { return _currentStream; }
    void setCurrentStream(int stream) override;
    bool autoStream() const override;
    // Milliseconds, the unit that _setRecordTime() takes.
    quint32 recordTime() const override { return _recordTime; }
    QString recordTimeStr() const override;
    Fact *exposureMode() const override;
    Fact *ev() const override;
    Fact *iso() const override;
    Fact *shutterSpeed() const override;
    Fact *aperture() const override;
    Fact *wb() const override;
    Fact *mode() const override;
    QStringList streamLabels() const override { return _streamLabels; }
    ThermalViewMode thermalMode() const override { return _thermalMode; }
    void setThermalMode(ThermalViewMode mode) override;
    double thermalOpacity() const override { return _thermalOpacity; }
    void setThermalOpacity(double value) override;
    void setZoomLevel(double level) override;
    void setFocusLevel(double level) override;
    void setCameraMode(CameraMode mode) override;
    void setPhotoCaptureMode(PhotoCaptureMode mode) override;
    void setPhotoLapse(double interval) override;
    void setPhotoLapseCount(int count) override;
    bool trackingEnabled() const override { return _trackingEnabled; }
    void setTrackingEnabled(bool set) override;
    bool trackingImageIsActive() const override { return _trackingImageIsActive; }
    bool trackingImageIsPoint() const override { return _trackingImageIsPoint; }
    QRectF trackingImageRect() const override { return _trackingImageRect; }
    QPointF trackingImagePoint() const override { return _trackingImagePoint; }
    double trackingImageRadius() const override { return _trackingImageRadius; }
    void cameraParameterChanged(Fact *fact) override;
    // Accepts every value and leaves both arguments untouched. The QVariant is a mutable
    // reference, so an override can correct a value as well as refuse it.
    bool acceptIncomingParameter(Fact *, QVariant &) override { return true; }
    bool acceptAcknowledgedParameter(Fact *, QVariant &) override { return true; }
    void handleBatteryStatus(const mavlink_battery_status_t &status) override;
    void handleCameraCaptureStatus(const mavlink_camera_capture_status_t &status) override;
    void handleParamExtAck(const mavlink_param_ext_ack_t &ack) override;
    void handleParamExtValue(const mavlink_param_ext_value_t &value) override;
    void handleCameraSettings(const mavlink_camera_settings_t &settings) override;
    void handleStorageInformation(const mavlink_storage_information_t &storage) override;
    void handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &status) override;
    void handleVideoStreamInformation(const mavlink_video_stream_information_t &info) override;
    void handleVideoStreamStatus(const mavlink_video_stream_status_t &status) override;

    // The cached copy of the definition file; empty when nothing is cached.
    QString definitionCachePath() const;
    // A reference to the member, not a copy, so it follows later changes to the rules and ends
    // with this object.
    const CameraSettingRules &rules() const { return _rules; }
    // Gives nullptr for a name without a transfer and does not insert an entry, as operator[] on a
    // non-const map would. Callers have to check the result.
    OBKCameraParamIO *paramTransfer(const QString &name) const { return _paramTransfers.value(name, nullptr); }
    // Parses and reads one definition, and caches it unless it came from disk; a definition that
    // fails to load leaves nothing behind.
    bool loadCameraDefinition(const QByteArray &bytes);
    // The translations for `localeName` (de_DE) from a definition's localization, by original text.
    static QHash<QString, QString> localeStrings(const QDomDocument &document, const QString &localeName);

public slots:
    // Public, unlike the other underscore slots, so another object can call it directly.
    void _paramDone() override;

protected:
    // These three change cached state, while the request methods after them ask the camera for
    // something. A subclass that overrides a setter takes over the update of the cached value too,
    // unless it calls this version.
    virtual void _setVideoCaptureStatus(VideoCaptureStatus status);
    virtual void _setPhotoCaptureStatus(PhotoCaptureStatus status);
    virtual void _setCameraMode(CameraMode mode);
    virtual void _requestStreamInfo(uint8_t streamID);
    virtual void _requestStreamStatus(uint8_t streamID);
    virtual void _requestTrackingStatus();
    virtual OBKVideoStreamInfo *_findStreamByName(const QString &name) const;
    // The default for `report` is taken from the static type at the call, not from the override
    // that runs. An override should therefore repeat `report = true`.
    virtual OBKVideoStreamInfo *_findStream(uint8_t streamID, bool report = true) const;

protected slots:
    // A connection made with a pointer to one of these members still dispatches virtually, so a
    // subclass override runs without being connected again.
    virtual void _initWhenReady();
    virtual void _requestCameraSettings();
    virtual void _requestAllParameters();
    virtual void _requestParamUpdates();
    virtual void _requestCaptureStatus();
    virtual void _requestStorageInfo();
    virtual void _mavCommandResult(int vehicleId, int component, int command, int result, int failureCode);
    virtual void _dataReady(const QByteArray &data);
    virtual void _streamInfoTimeout();
    virtual void _streamStatusTimeout();
    virtual void _cameraSettingsTimeout();
    virtual void _storageInfoTimeout();
    virtual void _recTimerHandler();
    virtual void _checkForVideoStreams();
    virtual void _onVideoManagerRecordingChanged(bool recording);

private:
    // Parameters left out are sent as 0. A MAVLink long command has seven parameters and only the
    // first four can be given here.
    void _sendCommand(MAV_CMD command, bool showError, float param1 = 0, float param2 = 0, float param3 = 0,
                      float param4 = 0);
    // Zoom and focus: the command queue refuses a second command of one kind while the first awaits
    // its answer, which would lose the stop of a quick tap or a step. One of each kind is in
    // flight; the others wait for its answer and go in the order they were asked for.
    struct LensCommand {
        // True from sending a command until its answer. In a quick tap the start goes out and sets
        // this, the stop finds it set and joins `waiting`, and the answer to the start releases
        // the stop.
        bool inFlight = false;
        QList<std::pair<float, float>> waiting; // type, value
    };
    // Takes type and value in the same order as the pairs in LensCommand::waiting; both are
    // floats, so the compiler does not notice a swap.
    void _sendLensCommand(MAV_CMD command, float type, float value);
    void _lensCommandAnswered(MAV_CMD command);
    bool _loadSettings(const QDomNodeList &parameters, const QHash<QString, QString> &translations);
    Fact *_activeFact(const QString &name) const;
    Fact *_findFact(const QString &name) const;
    void _updateActiveList();
    void _setRecordTime(quint32 msecs);

    int _compID = 0;
    // Held by value, so the getters do not depend on how long the constructor's `info` pointer
    // stays valid. The braces zero every field, which makes a read before the copy give 0 and not
    // garbage.
    mavlink_camera_information_t _info{};
    int _version = 0;
    bool _definitionOnDisk = false;
    bool _paramComplete = false;
    double _zoomLevel = 0.0;
    double _focusLevel = 0.0;
    // Zoom and focus have separate state, so a zoom command that awaits its answer does not hold
    // back a focus command.
    LensCommand _zoomCommand;
    LensCommand _focusCommand;
    quint32 _storageFree = 0;
    quint32 _storageTotal = 0;
    // -1 lies outside the range of a percentage and means that no level is known; 0 would read as
    // an empty battery.
    int _batteryRemaining = -1;
    CameraDefinitionFetcher *_definitionFetcher = nullptr;
    QString _modelName;
    QString _vendor;
    StorageStatus _storageStatus = STORAGE_NOT_SUPPORTED;
    // The names in use at present, against `_settings`, which decides isBasic().
    QStringList _activeSettings;
    QStringList _settings;
    OBKTimer *_captureStatusTimer = nullptr;
    // This map and the next hold raw pointers: removing an entry or clearing the map does not
    // delete the object behind it.
    QMap<QString, FactMetaData *> _settingMetaData;
    QMap<QString, OBKCameraParamIO *> _paramTransfers;
    CameraSettingRules _rules;
    // Each kind of request has its own counter, so running out of retries for one does not use up
    // those of another.
    int _cameraSettingsRetries = 0;
    int _captureStatusRetries = 0;
    int _storageInfoRetries = 0;
    int _captureInfoRetries = 0;
    bool _resetting = false;
    // -1 marks that there is no start time, since 0 is a possible time value. The signed 64-bit
    // type also holds milliseconds since the epoch, which 32 bits cannot.
    qint64 _recordStartMsecs = -1;
    // 32 bits of milliseconds wrap after about 49.7 days.
    quint32 _recordTime = 0;
    QStringList _pendingUpdateRequests;
    int _streamInfoRetries = 0;
    int _streamStatusRetries = 0;
    int _currentStream = 0;
    // Starts at 1 and not 0, so one stream is expected before the camera has described any.
    int _expectedStreamCount = 1;
    OBKTimer *_streamInfoTimer = nullptr;
    OBKTimer *_streamStatusTimer = nullptr;
    OBKTimer *_cameraSettingsTimer = nullptr;
    OBKTimer *_settingsRefreshTimer = nullptr;
    OBKTimer *_storageInfoTimer = nullptr;
    // A member by value, destroyed with the camera; streams() hands out its address.
    QmlObjectListModel _streams;
    QStringList _streamLabels;
    ThermalViewMode _thermalMode = THERMAL_BLEND;
    double _thermalOpacity = 85.0;
    // Independent flags: both, one or neither can be set.
    bool _trackingRectSupported = false;
    bool _trackingPointSupported = false;
    bool _trackingEnabled = false;
    bool _trackingImageIsActive = false;
    bool _trackingImageIsPoint = false;
    mavlink_camera_tracking_image_status_t _trackingImageStatus{};
    // Null geometry until a status fills it. trackingImageIsPoint() tells whether the point and
    // radius or this rectangle describe the target.
    QRectF _trackingImageRect;
    QPointF _trackingImagePoint;
    double _trackingImageRadius = 0.0;
};
