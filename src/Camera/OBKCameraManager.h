#pragma once

#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class MavlinkCameraControlInterface;
class OBKTimer;
class SimulatedCameraControl;
class Vehicle;
typedef struct __mavlink_message mavlink_message_t;

// A vehicle's MAVLink cameras: found from the heartbeats of camera components, asked for their
// CAMERA_INFORMATION (two request methods alternating, bounded attempts, growing back-off),
// dropped when they fall silent, and handed every camera message of their component. A
// simulated camera is listed while no real one is known. The joystick's camera actions reach
// the current camera through the slots below, connected from the joystick's side.
class OBKCameraManager : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Camera/MavlinkCameraControlInterface.h")
    Q_PROPERTY(QmlObjectListModel *cameras READ cameras NOTIFY camerasChanged)
    Q_PROPERTY(QStringList cameraLabels READ cameraLabels NOTIFY cameraLabelsChanged)
    Q_PROPERTY(MavlinkCameraControlInterface *currentCameraInstance READ currentCameraInstance NOTIFY currentCameraChanged)
    Q_PROPERTY(int currentCamera READ currentCamera WRITE setCurrentCamera NOTIFY currentCameraChanged)
    Q_PROPERTY(int currentZoomLevel READ currentZoomLevel NOTIFY currentZoomLevelChanged)

public:
    explicit OBKCameraManager(Vehicle *vehicle);
    ~OBKCameraManager() override;

    // Discovery state of one camera component.
    struct CameraStruct
    {
        CameraStruct(OBKCameraManager *manager, uint8_t compID, Vehicle *vehicle);
        ~CameraStruct();

        bool infoReceived = false;
        uint8_t compID = 0;
        int retryCount = 0;
        bool isAutopilot = false;
        qint64 lastHeartbeatMsecs = 0;
        qint64 lastInfoRequestMsecs = 0;
        OBKTimer *backoffTimer = nullptr;
        Vehicle *vehicle = nullptr;
        QPointer<OBKCameraManager> manager;
    };

    // Attempts at CAMERA_INFORMATION before giving up; the autopilot gets two more.
    static constexpr int kCameraInfoAttempts = 10;
    static constexpr int kAutopilotCameraInfoAttempts = 12;
    static constexpr qint64 kLostCameraMsecs = 5000;
    static constexpr qint64 kHeartbeatRequestMsecs = 3000;

    Vehicle *vehicle() const { return _vehicle; }
    QmlObjectListModel *cameras() { return &_cameras; }
    QStringList cameraLabels() const { return _cameraLabels; }
    MavlinkCameraControlInterface *currentCameraInstance() const;
    int currentCamera() const { return _currentCameraIndex; }
    void setCurrentCamera(int index);
    int currentZoomLevel() const { return _currentZoomLevel; }
    SimulatedCameraControl *simulatedCamera() const;

    Q_INVOKABLE void requestCameraFovForComp(int compId);

    const QMap<int, CameraStruct *> &cameraInfoRequests() const { return _cameraInfoRequest; }

signals:
    void camerasChanged();
    void cameraLabelsChanged();
    void currentCameraChanged();
    void streamChanged();
    void currentZoomLevelChanged();

public slots:
    void _mavlinkMessageReceived(const mavlink_message_t &message);
    void _stepZoom(int direction);
    void _startZoom(int direction);
    void _stopZoom();
    void _stepFocus(int direction);
    void _startFocus(int direction);
    void _stopFocus();
    void _stepCamera(int direction);
    void _stepStream(int direction);
    void _checkForLostCameras();
    void _triggerCamera();
    void _startVideoRecording();
    void _stopVideoRecording();
    void _toggleVideoRecording();
    void _initialConnectCompleted();
    void _setCurrentZoomLevel(int level);

private:
    friend class OBKCameraManagerRequests;

    MavlinkCameraControlInterface *_findCamera(int compId) const;
    void _addCameraControlToLists(MavlinkCameraControlInterface *camera);
    void _handleHeartbeat(const mavlink_message_t &message);
    void _handleCameraInfo(const mavlink_message_t &message);
    void _handleCameraFovStatus(const mavlink_message_t &message);
    void _requestCameraInfo(CameraStruct *camera);
    void _handleCameraInfoRetry(CameraStruct *camera);
    // A step action may pass once more than `gapMsecs` went by since the last that passed.
    static bool _rateLimitPassed(qint64 &lastMsecs, qint64 gapMsecs);
    // The token handed to the vehicle's request queues for results about `compId`.
    void *_requestContext(uint8_t compId);

    int _currentZoomLevel = 0;
    Vehicle *_vehicle = nullptr;
    QPointer<SimulatedCameraControl> _simulatedCameraControl;
    QmlObjectListModel _cameras;
    QStringList _cameraLabels;
    int _currentCameraIndex = 0;
    qint64 _lastZoomChange = 0;
    qint64 _lastFocusChange = 0;
    qint64 _lastCameraChange = 0;
    OBKTimer *_camerasLostHeartbeatTimer = nullptr;
    QMap<int, CameraStruct *> _cameraInfoRequest;
    QHash<uint8_t, quintptr> _requestContexts;
    bool _initialConnectComplete = false;
    QHash<int, double> _aspectRatios;
};
