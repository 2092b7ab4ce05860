#pragma once

#include "Comms/Bluetooth/BluetoothCharacteristic.h"

#include <QtBluetooth/QLowEnergyService>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>

// What the LE worker uses of one GATT service. The Qt implementation wraps QLowEnergyService;
// the worker tests drive a fake.
class BluetoothLeServicePort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QBluetoothUuid serviceUuid() const = 0;
    virtual void discoverDetails() = 0;
    // In the order the service lists them; known once the details are discovered.
    virtual QList<BluetoothCharacteristic> characteristics() const = 0;
    virtual void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value, bool withResponse) = 0;
    // Writes the characteristic's client configuration descriptor; false when it has none.
    virtual bool writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value) = 0;

signals:
    void stateChanged(QLowEnergyService::ServiceState state);
    void characteristicChanged(const QBluetoothUuid &characteristic, const QByteArray &value);
    void characteristicRead(const QBluetoothUuid &characteristic, const QByteArray &value);
    void characteristicWritten(const QBluetoothUuid &characteristic, const QByteArray &value);
    void descriptorRead(const QBluetoothUuid &descriptor, const QByteArray &value);
    void descriptorWritten(const QBluetoothUuid &descriptor, const QByteArray &value);
    void errorOccurred(QLowEnergyService::ServiceError error);
};
