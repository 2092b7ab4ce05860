/*
 * Declares the tuning state as three properties that share one change signal, so a single emit
 * refreshes flag, fraction and text together. autotuneRequest begins a session, and the poll and
 * the two static handlers carry it on.
 */
#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class OBKTimer;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(AutotuneLog)

// The autopilot's in-flight automatic tuning: MAV_CMD_DO_AUTOTUNE_ENABLE, repeated once a second
// while tuning runs; every acknowledgement carries a progress percentage, shown as progress and
// status text. Main thread only.
class Autotune : public QObject, public VehicleTypes
{
    Q_OBJECT
    Q_PROPERTY(bool autotuneInProgress READ autotuneInProgress NOTIFY autotuneChanged)
    Q_PROPERTY(float autotuneProgress READ autotuneProgress NOTIFY autotuneChanged)
    Q_PROPERTY(QString autotuneStatus READ autotuneStatus NOTIFY autotuneChanged)

public:
    static constexpr int kPollIntervalMsecs = 1000;

    explicit Autotune(Vehicle *vehicle);
    ~Autotune() override;

    Vehicle *vehicle() const { return _vehicle; }
    bool autotuneInProgress() const { return _inProgress; }
    float autotuneProgress() const { return _progress; }
    QString autotuneStatus() const { return _status; }

    Q_INVOKABLE void autotuneRequest();

    // Static, because the command queue calls back with a plain pointer: the object travels in
    // resultHandlerData.
    static void ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                           MavCmdResultFailureCode_t failureCode);
    static void progressHandler(void *progressHandlerData, int compId, const mavlink_command_ack_t &ack);

public slots:
    void sendMavlinkRequest();

signals:
    void autotuneChanged();

private:
    void _poll();
    void _applyProgress(uint8_t progress);
    void _fail();
    void _stop();

    // Also the QObject parent, so this object is deleted along with it.
    Vehicle *_vehicle = nullptr;
    OBKTimer *_pollTimer = nullptr;
    bool _inProgress = false;
    // A fraction: 45 percent is held as 0.45. It keeps its last value when a session ends.
    float _progress = 0;
    QString _status;
    // Keeps the land-and-disarm message from coming up again with every answer.
    bool _disarmMessageShown = false;
};
