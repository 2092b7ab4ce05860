#pragma once

#include "Comms/LinkWorker.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtBluetooth/QBluetoothDeviceInfo>
#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QPointer>

#include <atomic>

OBK_DECLARE_LOGGING_CATEGORY(BluetoothWorkerLog)

class BluetoothConfiguration;
class OBKTimer;

// What the LE and classic workers share: a snapshot of the configuration, the reconnect timer
// with its back-off and attempt limit, the service-discovery time-out and the failure count.
//
// The worker's `disconnected` tells the link that the connection is gone for good: while the
// worker still retries (reconnect timer running, fallback discovery under way) it stays quiet,
// so the link manager does not drop a link that is about to come back.
class BluetoothWorker : public LinkWorker
{
    Q_OBJECT

public:
    static constexpr int maxReconnectAttempts = 10;
    static constexpr int reconnectBaseMs = 5000;
    static constexpr int reconnectMaxMs = 60000;
    static constexpr int serviceDiscoveryTimeoutMs = 30000;
    static constexpr int failuresBeforeReset = 3;

    explicit BluetoothWorker(const BluetoothConfiguration *config, QObject *parent = nullptr);
    ~BluetoothWorker() override;

    bool isConnected() const override { return _connected; }

signals:
    void rssiUpdated(short rssi);

public slots:
    void setup() override { setupConnection(); }
    void connectLink() override;
    void disconnectLink() override;
    void writeData(const QByteArray &data) override;

protected slots:
    virtual void setupConnection() = 0;

protected:
    virtual void onConnectLink() = 0;
    virtual void onDisconnectLink() = 0;
    virtual void onWriteData(const QByteArray &data) = 0;
    virtual void onServiceDiscoveryTimeout() = 0;
    virtual void onResetAfterConsecutiveFailures() = 0;

    // A usable connection: flags, counters and `connected`.
    void _reportConnected();
    // The connection or an attempt ended. Unless a disconnection was asked for, a retry is
    // scheduled when `retry` is true (a lost connection, or a failed attempt of a reconnect
    // series); `disconnected` is emitted only when no retry follows.
    void _connectionEnded(bool retry);
    // Ends without retrying: the worker has given up.
    void _reportGaveUp();
    bool _reconnectSeriesRunning() const { return _reconnectAttempts > 0; }

    QBluetoothDeviceInfo _device;
    QBluetoothUuid _serviceUuid;
    QBluetoothUuid _readUuid;
    QBluetoothUuid _writeUuid;
    QPointer<OBKTimer> _reconnectTimer;
    QPointer<OBKTimer> _serviceDiscoveryTimer;
    std::atomic<bool> _disconnectRequested{false};
    std::atomic<bool> _connected{false};
    std::atomic<int> _reconnectAttempts{0};
    int _consecutiveFailures = 0;

private slots:
    void _reconnectTimeout();
    void _serviceDiscoveryTimeout();
};
