#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

class Fact;
class MavlinkCameraControlInterface;
class OBKTimer;
class Vehicle;
struct mavlink_param_ext_ack_t;
struct mavlink_param_ext_value_t;

// Keeps one camera setting's fact in step with the camera over the extended parameter protocol:
// reads with a time-out and retries, writes with a time-out and retries, and the coding of the
// 128-byte value field.
class OBKCameraParamIO : public QObject
{
    Q_OBJECT

public:
    OBKCameraParamIO(MavlinkCameraControlInterface *control, Fact *fact, Vehicle *vehicle);
    ~OBKCameraParamIO() override;

    static constexpr int kRequestTimeoutMsecs = 3500;
    static constexpr int kWriteTimeoutMsecs = 3000;
    static constexpr int kMaxRetries = 3;

    // Sends PARAM_EXT_REQUEST_READ; `reset` starts a refresh: fresh retries, and the value
    // signals are sent again once the answer comes.
    void paramRequest(bool reset = true);
    // Waits for the answer to a request for all values without asking for this one.
    void awaitValue();
    bool isDone() const { return _transferDone; }
    bool refreshPending() const { return _refreshPending; }
    void handleParamValue(const mavlink_param_ext_value_t &value);
    void handleParamAck(const mavlink_param_ext_ack_t &ack);

    // A received value field read by the camera's type code; a code outside 1 to 11 gives 0.
    static QVariant valueFromMessage(const char *value, uint8_t type);
    // The PARAM_EXT_SET value field for `value` of a fact type, and the wire type code.
    static QByteArray encodeValue(const QVariant &value, int factType, bool *ok = nullptr);
    static int wireType(int factType, bool *known = nullptr);
    // The name in a param_id field: at most 16 bytes, terminated only when shorter.
    static QString paramName(const char *paramId);

private slots:
    void _paramRequestTimeout();
    void _paramWriteTimeout();
    void _factChanged(const QVariant &value);
    void _containerRawValueChanged(const QVariant &value);

private:
    void _sendParameter();
    void _setDone();

    MavlinkCameraControlInterface *_cameraControl = nullptr;
    Fact *_settingFact = nullptr;
    Vehicle *_vehicle = nullptr;
    bool _transferDone = false;
    bool _refreshPending = false;
    int _requestRetryCount = 0;
    int _writeRetryCount = 0;
    int _wireType = 0;
    OBKTimer *_requestTimer = nullptr;
    OBKTimer *_writeTimer = nullptr;
};
