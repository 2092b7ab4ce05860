#pragma once

#include "FactSystem/FactGroup.h"

#include <QtCore/QList>
#include <QtCore/QPair>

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

private:
    QList<QPair<int, quint16>> _requestedDataStreams;
    int _vehicleType = 0;
    QmlObjectListModel *_batteries = nullptr;
};
