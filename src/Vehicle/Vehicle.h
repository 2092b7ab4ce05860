#pragma once

#include "FactSystem/FactGroup.h"

#include "mavlink_enums.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

class FirmwarePluginInstanceData;
class QmlObjectListModel;

// Stand-in until the vehicle core lands: a vehicle is itself a fact group that
// holds its telemetry groups, and it remembers the data streams asked of it
// instead of sending REQUEST_DATA_STREAM, since it has no link yet.
class Vehicle : public FactGroup
{
    Q_OBJECT

public:
    explicit Vehicle(QObject *parent = nullptr);
    ~Vehicle() override;

    // Asks the vehicle to send a MAVLink data stream (MAV_DATA_STREAM) at a rate in hertz.
    void requestDataStream(int stream, quint16 rateHz) { _requestedDataStreams.append({stream, rateHz}); }
    QList<QPair<int, quint16>> requestedDataStreams() const { return _requestedDataStreams; }

    // MAV_TYPE from the vehicle's heartbeat.
    int vehicleType() const { return _vehicleType; }
    void setVehicleType(int vehicleType) { _vehicleType = vehicleType; }
    // The battery fact groups (FactGroupWithId), in ascending id order.
    QmlObjectListModel *batteries() const { return _batteries; }

    int id() const { return _id; }
    int defaultComponentId() const { return _defaultComponentId; }

    // The firmware plug-in's per-vehicle state; the plug-in parents it to the vehicle.
    FirmwarePluginInstanceData *firmwarePluginInstanceData() const { return _firmwarePluginInstanceData; }
    void setFirmwarePluginInstanceData(FirmwarePluginInstanceData *instanceData) { _firmwarePluginInstanceData = instanceData; }

    int firmwareMajorVersion() const { return _firmwareMajorVersion; }
    int firmwareMinorVersion() const { return _firmwareMinorVersion; }
    int firmwarePatchVersion() const { return _firmwarePatchVersion; }
    int firmwareVersionType() const { return _firmwareVersionType; }
    void setFirmwareVersion(int majorVersion, int minorVersion, int patchVersion,
                            FIRMWARE_VERSION_TYPE versionType = FIRMWARE_VERSION_TYPE_OFFICIAL);

    bool armed() const { return _armed; }
    void _setArmed(bool armed);

    // The current flight mode's name.
    QString flightMode() const { return _flightMode; }
    // The stand-in keeps the requested names instead of sending SET_MODE.
    void setFlightMode(const QString &flightMode) { _requestedFlightModes.append(flightMode); }
    QStringList requestedFlightModes() const { return _requestedFlightModes; }
    // What a HEARTBEAT with a new mode does in the end.
    void _setCurrentFlightMode(const QString &flightMode);

    // Queues a COMMAND_LONG; the stand-in keeps (command, param1) instead of sending it.
    void sendCommandLong(int compId, MAV_CMD command, bool showError, float param1 = 0.0f, float param2 = 0.0f,
                         float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f, float param6 = 0.0f,
                         float param7 = 0.0f);
    QList<QPair<int, float>> sentCommands() const { return _sentCommands; }

signals:
    void armedChanged(bool armed);
    void flightModeChanged(const QString &flightMode);

private:
    QList<QPair<int, quint16>> _requestedDataStreams;
    int _vehicleType = 0;
    QmlObjectListModel *_batteries = nullptr;
    int _id = 1;
    int _defaultComponentId = 1;
    FirmwarePluginInstanceData *_firmwarePluginInstanceData = nullptr;
    int _firmwareMajorVersion = -1;
    int _firmwareMinorVersion = -1;
    int _firmwarePatchVersion = -1;
    int _firmwareVersionType = FIRMWARE_VERSION_TYPE_OFFICIAL;
    bool _armed = false;
    QString _flightMode;
    QStringList _requestedFlightModes;
    QList<QPair<int, float>> _sentCommands;
};
