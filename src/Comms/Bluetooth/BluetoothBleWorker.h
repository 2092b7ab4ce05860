/*
 * Declares a worker that runs a Bluetooth LE link behind the BluetoothWorker interface: the
 * protected overrides take the link's requests, and the private slots take what the GATT
 * controller and service report. Both sides share the controller and service pointers, the two
 * characteristics and the write queue.
 */
#pragma once

#include "Comms/Bluetooth/BluetoothCharacteristic.h"
#include "Comms/Bluetooth/BluetoothWorker.h"

#include <QtBluetooth/QLowEnergyController>
#include <QtBluetooth/QLowEnergyService>
#include <QtCore/QList>

class BluetoothLeControllerPort;
class BluetoothLeServicePort;

// A byte stream over a GATT serial service: notifications of the read characteristic come in,
// outgoing bytes are written to the write characteristic in MTU-sized chunks from a bounded queue.
class BluetoothBleWorker : public BluetoothWorker
{
    Q_OBJECT

public:
    static constexpr int defaultMtu = 23;
    static constexpr int attHeaderBytes = 3;
    // Payload left by the smallest ATT MTU: defaultMtu - attHeaderBytes = 23 - 3 = 20 bytes.
    static constexpr int minChunk = 20;
    // An attribute value holds at most 512 bytes under the Bluetooth specification, however large
    // the MTU.
    static constexpr int maxChunk = 512;
    static constexpr int maxQueuedChunks = 100;
    static constexpr int noResponsePacingMs = 1;

    explicit BluetoothBleWorker(const BluetoothConfiguration *config, QObject *parent = nullptr);
    ~BluetoothBleWorker() override;

    static int chunkSizeForMtu(int mtu);

protected slots:
    void setupConnection() override;

protected:
    void onConnectLink() override;
    void onDisconnectLink() override;
    void onWriteData(const QByteArray &data) override;
    void onServiceDiscoveryTimeout() override;
    void onResetAfterConsecutiveFailures() override;

private slots:
    void _onControllerConnected();
    void _onControllerDisconnected();
    void _onControllerErrorOccurred(QLowEnergyController::Error error);
    void _onServiceDiscovered(const QBluetoothUuid &uuid);
    void _onServiceDiscoveryFinished();
    void _onServiceStateChanged(QLowEnergyService::ServiceState state);
    void _onCharacteristicChanged(const QBluetoothUuid &characteristic, const QByteArray &value);
    void _onCharacteristicRead(const QBluetoothUuid &characteristic, const QByteArray &value);
    void _onCharacteristicWritten(const QBluetoothUuid &characteristic, const QByteArray &value);
    void _onDescriptorRead(const QBluetoothUuid &descriptor, const QByteArray &value);
    void _onServiceError(QLowEnergyService::ServiceError error);

private:
    void _setupBleController();
    void _recreateBleController();
    void _setupBleService();
    void _findCharacteristics();
    void _enableNotifications();
    void _processWriteQueue();
    void _clearWriteQueue();
    void _dropService();
    static QString _propertiesToString(QLowEnergyCharacteristic::PropertyTypes properties);

    // A QPointer turns null by itself when its object is destroyed, so both pointers need a null
    // test before use, above all after a return to the event loop.
    QPointer<BluetoothLeControllerPort> _controller;
    QPointer<BluetoothLeServicePort> _service;
    // Both start out invalid, because a default QBluetoothUuid is null.
    BluetoothCharacteristic _readCharacteristic;
    BluetoothCharacteristic _writeCharacteristic;
    // Starts at the value that holds on an LE link until a larger MTU is agreed.
    int _mtu = defaultMtu;
    short _rssi = 0;
    QList<QByteArray> _writeQueue;
    // Every accepted write not yet reported: each one is logged as sent once the queue drains.
    QList<QByteArray> _pendingWriteData;
    bool _writeInProgress = false;
    bool _useRandomAddress = false;
};
