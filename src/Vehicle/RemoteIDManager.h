#pragma once

#include <QtCore/QDateTime>
#include <functional>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfo>

class OBKTimer;
typedef struct __mavlink_message mavlink_message_t;
class RemoteIDSettings;
class Vehicle;

// Feeds a vehicle's Open Drone ID transmitter the operator's part of the broadcast (position,
// identity, self-ID, emergency) once a second while the transmitter reports its arm status, and
// shows that status.
class RemoteIDManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool armStatusGoodToArm READ armStatusGoodToArm NOTIFY armStatusGoodToArmChanged)
    Q_PROPERTY(QString armStatusError READ armStatusError NOTIFY armStatusErrorChanged)
    Q_PROPERTY(bool ridDeviceCommsGood READ ridDeviceCommsGood NOTIFY ridDeviceCommsGoodChanged)
    Q_PROPERTY(bool gcsPositionUsable READ gcsPositionUsable NOTIFY gcsPositionUsableChanged)
    Q_PROPERTY(bool vehicleReportsBasicIDMissing READ vehicleReportsBasicIDMissing NOTIFY
                   vehicleReportsBasicIDMissingChanged)
    Q_PROPERTY(bool emergencyDeclared READ emergencyDeclared NOTIFY emergencyDeclaredChanged)

public:
    explicit RemoteIDManager(Vehicle *vehicle);

    bool available() const { return _available; }
    bool armStatusGoodToArm() const { return _armStatusGoodToArm; }
    QString armStatusError() const { return _armStatusError; }
    bool ridDeviceCommsGood() const { return _ridDeviceCommsGood; }
    bool gcsPositionUsable() const { return _gcsPositionUsable; }
    bool vehicleReportsBasicIDMissing() const { return _vehicleReportsBasicIDMissing; }
    bool emergencyDeclared() const { return _emergencyDeclared; }

    // Once the operator has declared or cleared an emergency, every Remote ID cycle sends
    // SELF_ID, whatever the settings say.
    bool selfIDSentEveryCycle() const { return _selfIDForced; }

    Q_INVOKABLE void setEmergency(bool declare);

    // Every message the vehicle accepts; only OPEN_DRONE_ID_ARM_STATUS is used.
    void handleVehicleMessage(const mavlink_message_t &message);

signals:
    void availableChanged();
    void armStatusGoodToArmChanged();
    void armStatusErrorChanged();
    void ridDeviceCommsGoodChanged();
    void gcsPositionUsableChanged();
    void vehicleReportsBasicIDMissingChanged();
    void emergencyDeclaredChanged();

private:
    void _handleArmStatus(const mavlink_message_t &message);
    void _odidTimeout();
    void _updateLastGCSPositionInfo(const QGeoPositionInfo &update);
    void _sendMessages();
    // The operator's coordinate for the broadcast, and whether it may be used.
    QGeoCoordinate _checkGcsPosition();
    void _updateGcsPositionStatus(bool usable, const QString &problem);
    void _sendSystem(const QGeoCoordinate &operatorPosition);
    void _sendBasicID();
    void _sendSelfID();
    void _sendOperatorID();
    // Sends on the primary link the message `pack` builds for its channel; nothing without a link.
    void _send(const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack);

    Vehicle *_vehicle = nullptr;
    RemoteIDSettings *_settings = nullptr;
    bool _available = false;
    bool _armStatusGoodToArm = false;
    QString _armStatusError;
    bool _ridDeviceCommsGood = false;
    bool _gcsPositionUsable = false;
    bool _vehicleReportsBasicIDMissing = false;
    bool _emergencyDeclared = false;
    bool _selfIDForced = false;
    QString _gcsPositionError;
    QDateTime _lastGcsPositionTime;
    int _targetSystem = 0;
    int _targetComponent = 0;
    OBKTimer *_odidTimeoutTimer = nullptr;
    OBKTimer *_sendTimer = nullptr;
};
