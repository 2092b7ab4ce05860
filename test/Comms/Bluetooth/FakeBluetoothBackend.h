/*
 * Replaces the Bluetooth objects behind the workers with ones that do nothing by themselves.
 * Creating the backend installs it, and the workers' requests for controllers, sockets and
 * discoveries then return fakes that count and store the calls made on them. A test fetches the
 * newest fake from the backend and calls its report methods, which set the new state before they
 * emit, so a slot that asks for the state sees the new one. The fakes belong to the parent passed
 * in by the caller; the backend watches them through guarded pointers.
 */
#pragma once

#include "Comms/Bluetooth/BluetoothBackend.h"
#include "Comms/Bluetooth/BluetoothLeControllerPort.h"
#include "Comms/Bluetooth/BluetoothLeServicePort.h"
#include "Comms/Bluetooth/BluetoothRfcommSocketPort.h"
#include "Comms/Bluetooth/BluetoothServiceDiscoveryPort.h"

#include <QtCore/QMutex>
#include <QtCore/QPointer>

// Bluetooth objects the worker tests drive by hand: they record what the worker asked for and
// emit what a radio would report.
class FakeLeService : public BluetoothLeServicePort
{
    Q_OBJECT

public:
    // One recorded request, used for characteristic writes and for descriptor writes alike.
    struct Write
    {
        QBluetoothUuid characteristic;
        QByteArray value;
        bool withResponse;
    };

    FakeLeService(const QBluetoothUuid &uuid, QObject *parent) : BluetoothLeServicePort(parent), uuid(uuid) {}

    QBluetoothUuid serviceUuid() const override { return uuid; }
    // Only counted. The answer comes when the test calls reportDetails().
    void discoverDetails() override { ++detailDiscoveries; }
    QList<BluetoothCharacteristic> characteristics() const override { return chars; }
    void writeCharacteristic(const QBluetoothUuid &c, const QByteArray &value, bool withResponse) override
    {
        // Nothing is confirmed here: a write with response stays open until the test calls
        // acknowledge().
        writes.append({c, value, withResponse});
    }
    bool writeClientConfiguration(const QBluetoothUuid &c, const QByteArray &value) override
    {
        // The port has no response choice for descriptor writes, so the flag is simply filled with
        // true.
        cccdWrites.append({c, value, true});
        return true;
    }

    void reportDetails() { emit stateChanged(QLowEnergyService::RemoteServiceDiscovered); }
    void notify(const QBluetoothUuid &c, const QByteArray &value) { emit characteristicChanged(c, value); }
    // Confirms with an empty value, so a worker cannot count on getting the written bytes back.
    void acknowledge(const QBluetoothUuid &c) { emit characteristicWritten(c, {}); }

    QBluetoothUuid uuid;
    QList<BluetoothCharacteristic> chars;
    QList<Write> writes;
    QList<Write> cccdWrites;
    int detailDiscoveries = 0;
};

class FakeLeController : public BluetoothLeControllerPort
{
    Q_OBJECT

public:
    using BluetoothLeControllerPort::BluetoothLeControllerPort;

    // The state stays unconnected, with no connecting phase, until the test reports a result.
    void connectToDevice() override { ++connects; }
    void disconnectFromDevice() override
    {
        ++disconnects;
        // Emits only when there was something to close. The state changes before the signal, so a
        // slot that calls this again does not cause a second one.
        if (controllerState != QLowEnergyController::UnconnectedState) {
            controllerState = QLowEnergyController::UnconnectedState;
            emit disconnected();
        }
    }
    void discoverServices() override { ++serviceDiscoveries; }
    QList<QBluetoothUuid> services() const override { return offered; }
    BluetoothLeServicePort *createServiceObject(const QBluetoothUuid &uuid, QObject *parent) override
    {
        // A service that is not offered gives null, which lets a test notice a wrong choice.
        if (!offered.contains(uuid)) {
            return nullptr;
        }
        service = new FakeLeService(uuid, parent);
        // Filled before the service is returned, so the characteristics are there whenever the
        // details are reported.
        service->chars = characteristics;
        return service;
    }
    QLowEnergyController::ControllerState state() const override { return controllerState; }
    void setRemoteAddressType(QLowEnergyController::RemoteAddressType type) override { addressType = type; }
    void requestConnectionUpdate(const QLowEnergyConnectionParameters &) override { ++connectionUpdates; }
    QString errorString() const override { return QStringLiteral("fake controller error"); }

    void reportConnected()
    {
        controllerState = QLowEnergyController::ConnectedState;
        emit connected();
    }
    // A loss from the device's side: it always emits, and unlike disconnectFromDevice() it does
    // not count as a request of the worker.
    void reportLost()
    {
        controllerState = QLowEnergyController::UnconnectedState;
        emit disconnected();
    }
    // Emits the error without a disconnected signal, so the worker has to handle the failed
    // attempt from the error alone.
    void reportError(QLowEnergyController::Error error)
    {
        controllerState = QLowEnergyController::UnconnectedState;
        emit errorOccurred(error);
    }
    // Connected, services discovered, details known: the worker reports connected.
    void bringUp(const QBluetoothUuid &serviceUuid)
    {
        reportConnected();
        emit serviceDiscovered(serviceUuid);
        emit discoveryFinished();
        // Null when the worker created no service; the sequence then stops and the worker does not
        // get its details.
        if (service) {
            service->reportDetails();
        }
    }

    QList<QBluetoothUuid> offered;
    QList<BluetoothCharacteristic> characteristics;
    QPointer<FakeLeService> service;
    QLowEnergyController::ControllerState controllerState = QLowEnergyController::UnconnectedState;
    // Starts as public, so a change to random shows that the worker asked for it.
    QLowEnergyController::RemoteAddressType addressType = QLowEnergyController::PublicAddress;
    int connects = 0;
    int disconnects = 0;
    int serviceDiscoveries = 0;
    int connectionUpdates = 0;
};

class FakeRfcommSocket : public BluetoothRfcommSocketPort
{
    Q_OBJECT

public:
    using BluetoothRfcommSocketPort::BluetoothRfcommSocketPort;

    void connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid) override
    {
        connectedAddress = address;
        connectedUuid = uuid;
        ++connects;
    }
    // Both overloads raise the same count; the stored UUID or record shows which one was used.
    void connectToService(const QBluetoothServiceInfo &service) override
    {
        connectedRecord = service;
        ++connects;
    }
    void disconnectFromService() override
    {
        if (socketState == QBluetoothSocket::SocketState::ConnectedState) {
            socketState = QBluetoothSocket::SocketState::UnconnectedState;
            emit disconnected();
        }
    }
    QBluetoothSocket::SocketState state() const override { return socketState; }
    bool isWritable() const override { return socketState == QBluetoothSocket::SocketState::ConnectedState; }
    // Hands over the bytes and leaves the buffer empty, so a second read returns nothing.
    QByteArray readAll() override { return std::exchange(incoming, {}); }
    // Uses up one scripted result per call and accepts everything once the list is empty. With {2,
    // 3} and "hello", the first call takes "he" and returns 2, and the next can take the other
    // three.
    qint64 write(const char *data, qint64 size) override
    {
        if (!writeResults.isEmpty()) {
            const qint64 result = writeResults.takeFirst();
            if (result > 0) {
                written.append(data, qMin(result, size));
            }
            // Never reports more than was offered: a result of 9 for 5 bytes returns 5. A result
            // of -1 passes through as the failure, with nothing stored.
            return qMin(result, size);
        }
        written.append(data, size);
        return size;
    }
    QString errorString() const override { return QStringLiteral("fake socket error"); }

    void reportConnected()
    {
        socketState = QBluetoothSocket::SocketState::ConnectedState;
        emit connected();
    }
    void reportError(QBluetoothSocket::SocketError error)
    {
        socketState = QBluetoothSocket::SocketState::UnconnectedState;
        emit errorOccurred(error);
    }

    QBluetoothAddress connectedAddress;
    QBluetoothUuid connectedUuid;
    QBluetoothServiceInfo connectedRecord;
    QBluetoothSocket::SocketState socketState = QBluetoothSocket::SocketState::UnconnectedState;
    QByteArray incoming;
    QByteArray written;
    QList<qint64> writeResults;
    int connects = 0;
};

class FakeServiceDiscovery : public BluetoothServiceDiscoveryPort
{
    Q_OBJECT

public:
    using BluetoothServiceDiscoveryPort::BluetoothServiceDiscoveryPort;

    void start() override
    {
        active = true;
        ++starts;
    }
    void stop() override
    {
        // Stopping an idle discovery is silent; a running one reports that it was canceled.
        if (active) {
            active = false;
            emit canceled();
        }
    }
    bool isActive() const override { return active; }
    QString errorString() const override { return QStringLiteral("fake discovery error"); }

    void finish(const QList<QBluetoothServiceInfo> &records)
    {
        for (const QBluetoothServiceInfo &record : records) {
            emit serviceDiscovered(record);
        }
        // Cleared before the signal, so a slot on finished sees an idle discovery and may start it
        // again.
        active = false;
        emit finished();
    }

    bool active = false;
    int starts = 0;
};

class FakeBluetoothBackend : public BluetoothBackend
{
public:
    // Remembers the backend that was installed before, and the destructor puts it back. Nested
    // fakes must therefore be destroyed in reverse order.
    FakeBluetoothBackend() { _previous = BluetoothBackend::install(this); }
    ~FakeBluetoothBackend() override { (void)BluetoothBackend::install(_previous); }

    BluetoothLeControllerPort *createLeController(const QBluetoothDeviceInfo &, QObject *parent) override
    {
        QMutexLocker lock(&mutex);
        auto *controller = new FakeLeController(parent);
        // Copied at creation: a later change to the backend's lists reaches the next controller,
        // not this one.
        controller->offered = offered;
        controller->characteristics = characteristics;
        controllers.append(controller);
        return controller;
    }
    BluetoothRfcommSocketPort *createRfcommSocket(QObject *parent) override
    {
        QMutexLocker lock(&mutex);
        auto *socket = new FakeRfcommSocket(parent);
        sockets.append(socket);
        return socket;
    }
    BluetoothServiceDiscoveryPort *createServiceDiscovery(const QBluetoothAddress &, QObject *parent) override
    {
        discovery = new FakeServiceDiscovery(parent);
        return discovery;
    }

    // Safe from any thread: the workers may make their objects on their own thread.
    FakeLeController *controller() const
    {
        QMutexLocker lock(&mutex);
        // The newest controller, since a worker may have replaced an earlier one. Null if none was
        // made or if the newest has been deleted.
        return controllers.isEmpty() ? nullptr : controllers.last().data();
    }
    FakeRfcommSocket *socket() const
    {
        QMutexLocker lock(&mutex);
        return sockets.isEmpty() ? nullptr : sockets.last().data();
    }

    // What every new controller offers.
    QList<QBluetoothUuid> offered;
    QList<BluetoothCharacteristic> characteristics;
    // Entries stay after their controller is deleted and just turn null, so the size is the number
    // of controllers ever made. Tests use it to detect a rebuild.
    QList<QPointer<FakeLeController>> controllers;
    QList<QPointer<FakeRfcommSocket>> sockets;
    QPointer<FakeServiceDiscovery> discovery;
    // Mutable so that the const accessors can lock it.
    mutable QMutex mutex;

private:
    BluetoothBackend *_previous = nullptr;
};
