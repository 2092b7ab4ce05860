#pragma once

#include "Comms/Bluetooth/BluetoothWorker.h"

#include <QtBluetooth/QBluetoothServiceDiscoveryAgent>
#include <QtBluetooth/QBluetoothServiceInfo>
#include <QtBluetooth/QBluetoothSocket>

class BluetoothRfcommSocketPort;
class BluetoothServiceDiscoveryPort;

// An RFCOMM stream to the serial-port profile. When connecting by the profile's UUID fails for
// want of the service, a full service discovery on the device picks a record to connect with.
class BluetoothClassicWorker : public BluetoothWorker
{
    Q_OBJECT

public:
    explicit BluetoothClassicWorker(const BluetoothConfiguration *config, QObject *parent = nullptr);
    ~BluetoothClassicWorker() override;

    static QBluetoothUuid serialPortProfile() { return QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort); }

protected slots:
    void setupConnection() override;

protected:
    void onConnectLink() override;
    void onDisconnectLink() override;
    void onWriteData(const QByteArray &data) override;
    void onServiceDiscoveryTimeout() override;
    void onResetAfterConsecutiveFailures() override {}

private slots:
    void _onSocketConnected();
    void _onSocketDisconnected();
    void _onSocketReadyRead();
    void _onSocketErrorOccurred(QBluetoothSocket::SocketError socketError);
    void _onClassicServiceDiscovered(const QBluetoothServiceInfo &serviceInfo);
    void _onClassicServiceDiscoveryFinished();
    void _onClassicServiceDiscoveryCanceled();
    void _onClassicServiceDiscoveryError(QBluetoothServiceDiscoveryAgent::Error error);

private:
    void _setupClassicSocket();
    void _startClassicServiceDiscovery();
    // A discovery that leads to no connection ends the attempt.
    void _discoveryEndedWithoutConnection();

    QPointer<BluetoothRfcommSocketPort> _socket;
    QPointer<BluetoothServiceDiscoveryPort> _serviceDiscoveryAgent;
    QBluetoothServiceInfo _serviceInfo;
};
