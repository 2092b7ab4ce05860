#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <map>

class Gimbal;
class QmlObjectListModel;
class Vehicle;
struct __mavlink_message;
typedef struct __mavlink_message mavlink_message_t;

// A vehicle's client of the gimbal-manager protocol (version 2): finds the gimbal managers among
// its components, builds one Gimbal per (manager, device) pair once information, status and
// attitude have all arrived, and points the active gimbal from the screen, the keyboard and the
// joystick. The joystick binds the gimbal slots by name.
class GimbalController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each vehicle makes its own")
    Q_MOC_INCLUDE("Gimbal/Gimbal.h")
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

    Q_PROPERTY(Gimbal *activeGimbal READ activeGimbal WRITE setActiveGimbal NOTIFY activeGimbalChanged)
    Q_PROPERTY(QmlObjectListModel *gimbals READ gimbals CONSTANT)

public:
    struct GimbalPairId
    {
        uint8_t managerCompid = 0;
        uint8_t deviceId = 0;

        bool operator<(const GimbalPairId &other) const
        {
            return managerCompid != other.managerCompid ? managerCompid < other.managerCompid
                                                        : deviceId < other.deviceId;
        }
    };

    struct PotentialGimbalManager
    {
        int32_t requestGimbalManagerInformationRetries = 6;
        bool receivedGimbalManagerInformation = false;
    };

    static constexpr int kRateSendMsecs = 500;
    static constexpr int kStopRepeatMsecs = 100;
    static constexpr int kStopRepeatCount = 20;

    explicit GimbalController(Vehicle *vehicle);
    ~GimbalController() override;

    Gimbal *activeGimbal() const { return _activeGimbal; }
    void setActiveGimbal(Gimbal *gimbal);
    QmlObjectListModel *gimbals() const { return _gimbals; }

    Q_INVOKABLE void gimbalOnScreenControl(float panpct, float tiltpct, bool clickAndPoint, bool clickAndDrag,
                                           bool retract = false, bool neutral = false, bool yawlock = false);
    Q_INVOKABLE void sendPitchBodyYaw(float pitch, float yaw, bool showError = true);
    Q_INVOKABLE void sendPitchAbsoluteYaw(float pitch, float yaw, bool showError = true);
    Q_INVOKABLE void setGimbalRetract(bool set);
    Q_INVOKABLE void setGimbalYawLock(bool set);
    Q_INVOKABLE void acquireGimbalControl();
    Q_INVOKABLE void releaseGimbalControl();
    Q_INVOKABLE void sendRate();
    Q_INVOKABLE void sendGimbalRate(float pitch_rate_deg_s, float yaw_rate_deg_s);
    Q_INVOKABLE void gimbalOnScreenControlStop();

    // Keyboard control: both rates of the active gimbal, sent at once and then kept up.
    void setRates(float pitchRate, float yawRate);

signals:
    void activeGimbalChanged();
    // Another system holds primary control: the operator is asked before acquireGimbalControl().
    void showAcquireGimbalControlPopup();

public slots:
    void gimbalYawLock(bool yawLock);
    void centerGimbal();
    void gimbalPitchStart(int direction);
    void gimbalYawStart(int direction);
    void gimbalPitchStop();
    void gimbalYawStop();

private slots:
    void _initialConnectCompleted();
    void _mavlinkMessageReceived(const mavlink_message_t &message);
    void _rateSenderTimeout();
    void _stopRepeatTimeout();

private:
    void _handleHeartbeat(const mavlink_message_t &message);
    void _handleGimbalManagerInformation(const mavlink_message_t &message);
    void _handleGimbalManagerStatus(const mavlink_message_t &message);
    void _handleGimbalDeviceAttitudeStatus(const mavlink_message_t &message);
    void _requestGimbalInformation(uint8_t compid);
    void _checkComplete(Gimbal &gimbal, GimbalPairId pairId);
    bool _tryGetGimbalControl();
    void _sendGimbalAttitudeRates(float pitch_rate_deg_s, float yaw_rate_deg_s);
    void _sendGimbalFlags(uint32_t flags);
    void _sendPitchYaw(float pitch, float yaw, uint32_t flags, bool showError);
    void _sendManagerConfigure(float primarySysid, float primaryCompid);
    void _sendMessageInterval(int targetCompid, int messageId, float intervalUs);
    // Timer handling shared by sendRate() and sendGimbalRate().
    void _keepSendingRates(float pitchRate, float yawRate);
    Gimbal *_findOrCreateGimbal(GimbalPairId pairId);

    OBKTimer _rateSenderTimer;
    OBKTimer _stopRepeatTimer;
    int32_t _stopRepeatCount = 0;
    Vehicle *_vehicle = nullptr;
    Gimbal *_activeGimbal = nullptr;
    std::map<uint8_t, PotentialGimbalManager> _potentialGimbalManagers;
    std::map<GimbalPairId, Gimbal *> _potentialGimbals;
    QmlObjectListModel *_gimbals = nullptr;
    bool _initialConnectComplete = false;
};
