/*
 * Declares the fallback camera, most of which is fixed answers to a wide interface. The overrides
 * with a body in the source file cover mode, photo, recording and their states; the rest report a
 * missing feature through false, null, NaN, an empty value or a method that does nothing. Callers
 * can therefore treat it like any other camera, as long as they check the capability getters and
 * expect null facts and streams. Messages from a real camera are ignored, so the state held here
 * changes only through local calls and video manager signals.
 */
#pragma once

#include "Camera/MavlinkCameraControlInterface.h"

#include <cmath>

// The camera of a vehicle without a MAVLink camera: photos through the autopilot's camera
// trigger, video recorded locally by the video manager from the stream already received.
class SimulatedCameraControl : public MavlinkCameraControlInterface
{
    Q_OBJECT

public:
    SimulatedCameraControl(Vehicle *vehicle, QObject *parent = nullptr);
    ~SimulatedCameraControl() override;

    void setCameraModeVideo() override;
    void setCameraModePhoto() override;
    void toggleCameraMode() override;
    bool takePhoto() override;
    // There is no interval capture to stop, because setPhotoCaptureMode() refuses time lapse.
    bool stopTakePhoto() override { return false; }
    bool startVideoRecording() override;
    bool stopVideoRecording() override;
    bool toggleVideoRecording() override;
    // Nothing is sent and no signal follows, so a caller must not wait for a reset to finish.
    void resetSettings() override {}
    void formatCard(int) override {}
    void stepZoom(int) override {}
    void startZoom(int) override {}
    void stopZoom() override {}
    void stepFocus(int) override {}
    void startFocus(int) override {}
    void stopFocus() override {}
    void stopStream() override {}
    void resumeStream() override {}
    void startTrackingRect(const QRectF &) override {}
    void startTrackingPoint(const QPointF &, double) override {}
    void stopTracking() override {}

    int version() const override { return 0; }
    QString modelName() const override { return QStringLiteral("Simulated Camera"); }
    QString vendor() const override { return QStringLiteral("Orbisk"); }
    QString firmwareVersion() const override { return QStringLiteral("1.0"); }
    // NaN marks the optics as unknown. It compares unequal to everything, itself included, so test
    // it with std::isnan and not with ==.
    double focalLength() const override { return std::nan(""); }
    QSizeF sensorSize() const override { return QSizeF(std::nan(""), std::nan("")); }
    QSize resolution() const override { return QSize(0, 0); }
    bool capturesVideo() const override;
    bool capturesPhotos() const override;
    // Modes exist only while there are two to choose from. With photos alone or video alone the
    // mode setters refuse, and the answer can change at run time together with either capability.
    bool hasModes() const override { return capturesPhotos() && capturesVideo(); }
    bool hasZoom() const override { return false; }
    bool hasFocus() const override { return false; }
    bool hasTracking() const override { return false; }
    bool supportsTrackingPoint() const override { return false; }
    bool supportsTrackingRect() const override { return false; }
    bool hasVideoStream() const override;
    bool photosInVideoMode() const override { return true; }
    // Agrees with startVideoRecording(), which refuses while the mode is photo.
    bool videoInPhotoMode() const override { return false; }
    CaptureVideoState captureVideoState() const override;
    CapturePhotosState capturePhotosState() const override;
    int compID() const override { return 0; }
    bool isBasic() const override { return true; }
    // Tells users that the zero storage figures below mean no storage, not a full card.
    StorageStatus storageStatus() const override { return STORAGE_NOT_SUPPORTED; }
    QStringList activeSettings() const override { return {}; }
    quint32 storageFree() const override { return 0; }
    QString storageFreeStr() const override { return QString(); }
    quint32 storageTotal() const override { return 0; }
    // A negative value means unknown; the matching text is empty instead of showing a percentage.
    int batteryRemaining() const override { return -1; }
    QString batteryRemainingStr() const override { return QString(); }
    // There are no parameters to wait for, so code that waits for them can go on at once.
    bool paramComplete() const override { return true; }
    double zoomLevel() const override { return 1.0; }
    double focusLevel() const override { return 1.0; }
    // Null, not an empty list, so users must check before counting streams.
    QmlObjectListModel *streams() override { return nullptr; }
    // Null even while hasVideoStream() is true: the video is known to the video manager only and
    // has no stream description here.
    OBKVideoStreamInfo *currentStreamInstance() const override { return nullptr; }
    OBKVideoStreamInfo *thermalStreamInstance() const override { return nullptr; }
    int currentStream() const override { return 0; }
    void setCurrentStream(int) override {}
    bool autoStream() const override { return false; }
    quint32 recordTime() const override;
    QString recordTimeStr() const override;
    // This and the other setting getters return null, which the interface's users must take as a
    // setting that is not offered.
    Fact *exposureMode() const override { return nullptr; }
    Fact *ev() const override { return nullptr; }
    Fact *iso() const override { return nullptr; }
    Fact *shutterSpeed() const override { return nullptr; }
    Fact *aperture() const override { return nullptr; }
    Fact *wb() const override { return nullptr; }
    Fact *mode() const override { return nullptr; }
    QStringList streamLabels() const override { return {}; }
    ThermalViewMode thermalMode() const override { return THERMAL_OFF; }
    void setThermalMode(ThermalViewMode) override {}
    double thermalOpacity() const override { return 0.0; }
    void setThermalOpacity(double) override {}
    void setZoomLevel(double) override {}
    void setFocusLevel(double) override {}
    void setCameraMode(CameraMode mode) override;
    void setPhotoCaptureMode(PhotoCaptureMode mode) override;
    void setPhotoLapse(double) override {}
    void setPhotoLapseCount(int) override {}
    bool trackingEnabled() const override { return false; }
    void setTrackingEnabled(bool) override {}
    bool trackingImageIsActive() const override { return false; }
    bool trackingImageIsPoint() const override { return false; }
    QRectF trackingImageRect() const override { return QRectF(); }
    QPointF trackingImagePoint() const override { return QPointF(); }
    double trackingImageRadius() const override { return 0.0; }
    void cameraParameterChanged(Fact *) override {}
    // Both accept methods refuse, as there is no parameter set to check a value against.
    bool acceptIncomingParameter(Fact *, QVariant &) override { return false; }
    bool acceptAcknowledgedParameter(Fact *, QVariant &) override { return false; }
    void handleBatteryStatus(const mavlink_battery_status_t &) override {}
    void handleCameraCaptureStatus(const mavlink_camera_capture_status_t &) override {}
    void handleParamExtAck(const mavlink_param_ext_ack_t &) override {}
    void handleParamExtValue(const mavlink_param_ext_value_t &) override {}
    void handleCameraSettings(const mavlink_camera_settings_t &) override {}
    void handleStorageInformation(const mavlink_storage_information_t &) override {}
    void handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &) override {}
    void handleVideoStreamInformation(const mavlink_video_stream_information_t &) override {}
    void handleVideoStreamStatus(const mavlink_video_stream_status_t &) override {}

public slots:
    void _paramDone() override {}

private slots:
    // The only writer of the capture status after construction, driven by the video manager's
    // signal. It must stay a slot with this exact signature, because it is connected by name.
    void _videoRecordingChanged(bool recording);

private:
    void _setMode(CameraMode mode);

    // Milliseconds on the OBKClock scale. It stays -1 until the first start and keeps the last
    // start after a stop, so on its own it does not tell whether a recording runs.
    qint64 _recordStartMsecs = -1;
};
