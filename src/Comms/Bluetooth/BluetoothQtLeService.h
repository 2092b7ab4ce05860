/*
 * Declares the adapter that puts a Qt service object behind the service port, with UUIDs in place
 * of Qt's handles.
 */
#pragma once

#include "Comms/Bluetooth/BluetoothLeServicePort.h"

#include <QtCore/QPointer>

// The LE service port on Qt's QLowEnergyService.
class BluetoothQtLeService : public BluetoothLeServicePort
{
    Q_OBJECT

public:
    // Takes ownership of `service`, which must not be null.
    BluetoothQtLeService(QLowEnergyService *service, QObject *parent);

    QBluetoothUuid serviceUuid() const override;
    void discoverDetails() override;
    QList<BluetoothCharacteristic> characteristics() const override;
    void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value, bool withResponse) override;
    bool writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value) override;

private:
    // Null once the service is destroyed; the methods test for that.
    QPointer<QLowEnergyService> _service;
};
