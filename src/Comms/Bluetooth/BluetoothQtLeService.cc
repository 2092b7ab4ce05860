/*
 * Forwards the service port to one QLowEnergyService. Signals that carry a Qt characteristic or
 * descriptor are reduced to its UUID and value, and writes look the characteristic up again by
 * UUID, so users of the port never hold Qt's handle objects. When the service is gone, calls do
 * nothing or return an empty result.
 */
#include "BluetoothQtLeService.h"

#include <QtBluetooth/QLowEnergyDescriptor>

BluetoothQtLeService::BluetoothQtLeService(QLowEnergyService *service, QObject *parent)
    : BluetoothLeServicePort(parent), _service(service)
{
    // Takes ownership; `service` must not be null.
    service->setParent(this);
    (void)connect(service, &QLowEnergyService::stateChanged, this, &BluetoothLeServicePort::stateChanged);
    (void)connect(service, &QLowEnergyService::errorOccurred, this, &BluetoothLeServicePort::errorOccurred);
    (void)connect(service, &QLowEnergyService::characteristicChanged, this,
                  [this](const QLowEnergyCharacteristic &c, const QByteArray &value) { emit characteristicChanged(c.uuid(), value); });
    (void)connect(service, &QLowEnergyService::characteristicRead, this,
                  [this](const QLowEnergyCharacteristic &c, const QByteArray &value) { emit characteristicRead(c.uuid(), value); });
    (void)connect(service, &QLowEnergyService::characteristicWritten, this,
                  [this](const QLowEnergyCharacteristic &c, const QByteArray &value) { emit characteristicWritten(c.uuid(), value); });
    (void)connect(service, &QLowEnergyService::descriptorRead, this,
                  [this](const QLowEnergyDescriptor &d, const QByteArray &value) { emit descriptorRead(d.uuid(), value); });
    (void)connect(service, &QLowEnergyService::descriptorWritten, this,
                  [this](const QLowEnergyDescriptor &d, const QByteArray &value) { emit descriptorWritten(d.uuid(), value); });
}

QBluetoothUuid BluetoothQtLeService::serviceUuid() const
{
    return _service ? _service->serviceUuid() : QBluetoothUuid();
}

void BluetoothQtLeService::discoverDetails()
{
    if (_service) {
        // Full discovery also reads the values of characteristics and descriptors, not just their
        // list.
        _service->discoverDetails(QLowEnergyService::FullDiscovery);
    }
}

QList<BluetoothCharacteristic> BluetoothQtLeService::characteristics() const
{
    QList<BluetoothCharacteristic> result;
    if (!_service) {
        return result;
    }
    for (const QLowEnergyCharacteristic &c : _service->characteristics()) {
        // The last field records whether the characteristic has a client configuration descriptor,
        // the one writeClientConfiguration needs.
        result.append({c.uuid(), c.properties(), c.clientCharacteristicConfiguration().isValid()});
    }
    return result;
}

void BluetoothQtLeService::writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value, bool withResponse)
{
    if (!_service) {
        return;
    }
    const QLowEnergyCharacteristic c = _service->characteristic(characteristic);
    // A UUID the service does not have gives an invalid characteristic; nothing is written then,
    // and this method emits no signal about it.
    if (c.isValid()) {
        _service->writeCharacteristic(c, value, withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
    }
}

bool BluetoothQtLeService::writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    if (!_service) {
        return false;
    }
    // An unknown characteristic yields an invalid descriptor too, so the one test below covers
    // both cases.
    const QLowEnergyDescriptor descriptor = _service->characteristic(characteristic).clientCharacteristicConfiguration();
    if (!descriptor.isValid()) {
        return false;
    }
    _service->writeDescriptor(descriptor, value);
    // True means the write was handed to Qt, not that the device took it; the outcome follows as
    // descriptorWritten or errorOccurred.
    return true;
}
