/*
 * Runs a BLE link as a chain of callbacks. Connecting starts the controller, its connected signal
 * starts service discovery, the chosen service then discovers its details, and only once a write
 * characteristic is found is the link reported as connected. Received notifications leave as
 * dataReceived. Outgoing data is cut to the MTU and sent chunk by chunk, each step driven by a
 * write confirmation or a timer. _dropService() resets the service, the characteristics and the
 * write queue together, so the next connection starts with none of them left over.
 */
#include "BluetoothBleWorker.h"

#include "Comms/Bluetooth/BluetoothBackend.h"
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLeControllerPort.h"
#include "Comms/Bluetooth/BluetoothLeServicePort.h"
#include "Utilities/Time/OBKTimer.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(BluetoothBleWorkerLog, "Comms.Bluetooth.BluetoothBleWorker")
OBK_LOGGING_CATEGORY(BluetoothBleWorkerVerboseLog, "Comms.Bluetooth.BluetoothBleWorker.Verbose")

BluetoothBleWorker::BluetoothBleWorker(const BluetoothConfiguration *config, QObject *parent)
    : BluetoothWorker(config, parent)
{
}

BluetoothBleWorker::~BluetoothBleWorker()
{
    // Set before anything is torn down: an error signalled meanwhile would otherwise pass the test
    // in _onControllerErrorOccurred() and start a retry with a random address.
    _disconnectRequested = true;
    disconnectLink();
    // The signals are cut first, so disconnectFromDevice() cannot call slots of an object that is
    // being destroyed.
    if (_controller) {
        (void)QObject::disconnect(_controller, nullptr, this, nullptr);
        if (_controller->state() != QLowEnergyController::UnconnectedState) {
            _controller->disconnectFromDevice();
        }
        _controller->deleteLater();
    }
}

int BluetoothBleWorker::chunkSizeForMtu(int mtu)
{
    // An MTU no larger than the ATT header would leave zero or fewer bytes for data. It gets
    // minChunk instead, because onWriteData() divides by the result.
    const int size = mtu > attHeaderBytes ? mtu - attHeaderBytes : minChunk;
    return std::clamp(size, minChunk, maxChunk);
}

void BluetoothBleWorker::setupConnection()
{
    _setupBleController();
}

void BluetoothBleWorker::_setupBleController()
{
    // A second controller would be connected to the same slots while the first still delivers
    // signals. To replace one, go through _recreateBleController(), which nulls the pointer first.
    if (_controller) {
        qCWarning(BluetoothBleWorkerLog) << "BLE controller already exists, skipping setup";
        return;
    }
    // The backend is looked up for each controller, so one installed later takes effect at the
    // next creation. The worker is passed as the parent.
    _controller = BluetoothBackend::current()->createLeController(_device, this);
    if (!_controller) {
        emit errorOccurred(tr("Failed to create BLE controller"));
        return;
    }
    // The address type belongs to the controller, so each new one needs it set again, and before
    // connectToDevice() is called.
    if (_useRandomAddress) {
        qCDebug(BluetoothBleWorkerLog) << "Using BLE RandomAddress fallback for" << _device.name();
        _controller->setRemoteAddressType(QLowEnergyController::RandomAddress);
    }
    (void)connect(_controller, &BluetoothLeControllerPort::connected, this, &BluetoothBleWorker::_onControllerConnected);
    (void)connect(_controller, &BluetoothLeControllerPort::disconnected, this, &BluetoothBleWorker::_onControllerDisconnected);
    (void)connect(_controller, &BluetoothLeControllerPort::errorOccurred, this, &BluetoothBleWorker::_onControllerErrorOccurred);
    (void)connect(_controller, &BluetoothLeControllerPort::serviceDiscovered, this, &BluetoothBleWorker::_onServiceDiscovered);
    (void)connect(_controller, &BluetoothLeControllerPort::discoveryFinished, this, &BluetoothBleWorker::_onServiceDiscoveryFinished);
    (void)connect(_controller, &BluetoothLeControllerPort::mtuChanged, this, [this](int mtu) {
        // Read at each onWriteData() call: a new MTU changes the chunk size from the next write
        // on, while chunks already queued keep theirs.
        _mtu = mtu;
        qCDebug(BluetoothBleWorkerLog) << "MTU changed to:" << mtu;
    });
    (void)connect(_controller, &BluetoothLeControllerPort::rssiRead, this, [this](short rssi) {
        _rssi = rssi;
        emit rssiUpdated(rssi);
    });
    // Decided once per controller. Debug output switched on later shows these two signals only
    // after the controller has been recreated.
    if (BluetoothBleWorkerLog().isDebugEnabled()) {
        (void)connect(_controller, &BluetoothLeControllerPort::stateChanged, this, [](QLowEnergyController::ControllerState state) {
            qCDebug(BluetoothBleWorkerLog) << "BLE Controller State Changed:" << state;
        });
        (void)connect(_controller, &BluetoothLeControllerPort::connectionUpdated, this,
                      [](const QLowEnergyConnectionParameters &parameters) {
                          qCDebug(BluetoothBleWorkerLog)
                              << "BLE connection updated: min(ms)" << parameters.minimumInterval() << "max(ms)"
                              << parameters.maximumInterval() << "latency" << parameters.latency() << "supervision(ms)"
                              << parameters.supervisionTimeout();
                      });
    }
}

void BluetoothBleWorker::_recreateBleController()
{
    qCDebug(BluetoothBleWorkerLog) << "Recreating BLE controller";
    // The service goes before the controller that created it.
    _dropService();
    if (_controller) {
        (void)QObject::disconnect(_controller, nullptr, this, nullptr);
        // With the signals already cut, this disconnect does not reach
        // _onControllerDisconnected(), so swapping the controller is not reported as the end of a
        // connection.
        if (_controller->state() != QLowEnergyController::UnconnectedState) {
            _controller->disconnectFromDevice();
        }
        // Deletion is deferred because this can run inside the old controller's own errorOccurred
        // signal. The pointer is nulled at once, as _setupBleController() refuses to work while it
        // is set.
        _controller->deleteLater();
        _controller = nullptr;
    }
    _clearWriteQueue();
    // The count belongs to the old controller; the new one starts with a full allowance of
    // failures.
    _consecutiveFailures = 0;
    _setupBleController();
}

void BluetoothBleWorker::onConnectLink()
{
    qCDebug(BluetoothBleWorkerLog) << "Attempting to connect to" << _device.name() << "Mode: BLE";
    // Covers the case where an earlier attempt to create the controller failed, so each connect
    // gets another try.
    if (!_controller) {
        _setupBleController();
    }
    if (_controller) {
        _controller->connectToDevice();
    } else {
        emit errorOccurred(tr("BLE controller not available"));
    }
}

void BluetoothBleWorker::onDisconnectLink()
{
    // Emptied before the disconnect, so a paced write whose timer fires in between finds no chunk
    // to send. The end of the connection is reported later, when the controller signals that it
    // has disconnected.
    _dropService();
    if (_controller) {
        _controller->disconnectFromDevice();
    }
}

// Only asks for the disconnect. Dropping the service and ending the connection follow in
// _onControllerDisconnected().
void BluetoothBleWorker::onServiceDiscoveryTimeout()
{
    if (_controller) {
        _controller->disconnectFromDevice();
    }
}

void BluetoothBleWorker::onResetAfterConsecutiveFailures()
{
    // Logged before the call, which sets the count back to 0.
    qCDebug(BluetoothBleWorkerLog) << "Recreating BLE controller after" << _consecutiveFailures << "consecutive failures";
    _recreateBleController();
}

// Can be called repeatedly: with no service left it only clears state that is already empty. The
// service's signals are cut before the deferred deletion, so a late notification from it no longer
// reaches the worker.
void BluetoothBleWorker::_dropService()
{
    _clearWriteQueue();
    if (_service) {
        (void)QObject::disconnect(_service, nullptr, this, nullptr);
        _service->deleteLater();
        _service = nullptr;
    }
    // Must not outlive the service: _findCharacteristics() auto-detects only what is still
    // invalid, so a leftover would be kept for the next device service. Clearing the write side
    // also makes onWriteData() refuse data until the next connection is ready.
    _readCharacteristic = {};
    _writeCharacteristic = {};
}

void BluetoothBleWorker::_onControllerConnected()
{
    qCDebug(BluetoothBleWorkerLog) << "BLE Controller connected to device:" << _device.name();
    if (_controller) {
        // Started before discoverServices(), so a discovery that answers at once finds a running
        // timer to stop.
        if (_serviceDiscoveryTimer) {
            _serviceDiscoveryTimer->start();
        }
        _controller->discoverServices();
    }
}

void BluetoothBleWorker::_onControllerDisconnected()
{
    qCDebug(BluetoothBleWorkerLog) << "BLE Controller disconnected from device:" << _device.name();
    // Signal strength from the ended connection would otherwise stay on display; 0 replaces it.
    _rssi = 0;
    emit rssiUpdated(0);
    // Comes before _connectionEnded(), so whatever follows from that finds no old service.
    // _onServiceDiscovered() would ignore a match while _service is still set.
    _dropService();
    _connectionEnded(true);
}

void BluetoothBleWorker::_onControllerErrorOccurred(QLowEnergyController::Error error)
{
    // The attempt has already failed, so the timeout must not fire on top of it.
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    // A device that uses a random address can fail in these ways when it is addressed as public.
    // Other errors, such as a missing adapter, are not helped by changing the address type.
    const bool fallbackError = error == QLowEnergyController::UnknownRemoteDeviceError
                               || error == QLowEnergyController::NetworkError
                               || error == QLowEnergyController::ConnectionError;
    // Gives one silent retry. A first ConnectionError sets the flag, recreates the controller and
    // connects again. A second one finds the flag set, is reported, and raises the failure count
    // from 0 to 1. No method here clears the flag, so later connects keep using the random
    // address.
    if (!_connected && !_disconnectRequested && !_useRandomAddress && fallbackError) {
        qCDebug(BluetoothBleWorkerLog) << "BLE connect failed; retrying with RandomAddress fallback:" << error;
        // Has to precede the recreation, which reads it while setting up the new controller.
        _useRandomAddress = true;
        _recreateBleController();
        if (_controller) {
            qCDebug(BluetoothBleWorkerLog) << "Issuing BLE reconnect using RandomAddress fallback";
            _controller->connectToDevice();
            return;
        }
    }
    // The controller is null here when the recreation above failed; the text is then built from
    // the error number.
    const QString text = _controller ? _controller->errorString() : tr("Controller error: %1").arg(int(error));
    qCWarning(BluetoothBleWorkerLog) << "BLE Controller error:" << error << text;
    emit errorOccurred(text);
    // On an established link the error is only reported; its end is handled when the controller
    // signals the disconnect.
    if (!_connected) {
        qCDebug(BluetoothBleWorkerLog) << "Connection attempt failed, emitting disconnected signal";
        ++_consecutiveFailures;
        // A failed attempt of a reconnect series waits for the next one; a first attempt ends here.
        _connectionEnded(_reconnectSeriesRunning());
    }
}

void BluetoothBleWorker::_onServiceDiscovered(const QBluetoothUuid &uuid)
{
    qCDebug(BluetoothBleWorkerLog) << "Service discovered:" << uuid;
    // A configured service is set up as soon as it appears, without waiting for the rest of the
    // discovery. With no UUID configured the choice waits for the full list. The test of _service
    // stops a repeated report from creating a second object.
    if (!_serviceUuid.isNull() && _serviceUuid == uuid && !_service) {
        if (_serviceDiscoveryTimer) {
            _serviceDiscoveryTimer->stop();
        }
        _setupBleService();
    }
}

void BluetoothBleWorker::_onServiceDiscoveryFinished()
{
    qCDebug(BluetoothBleWorkerLog) << "Service discovery finished";
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    // The configured service was already set up during discovery, or the controller has gone.
    if (_service || !_controller) {
        return;
    }
    if (_controller->services().isEmpty()) {
        ++_consecutiveFailures;
        emit errorOccurred(tr("No services found on BLE device"));
        return;
    }
    qCDebug(BluetoothBleWorkerLog) << "Using first available service";
    // Reached with no UUID configured or with one that was not reported. _setupBleService() makes
    // the actual choice: it still tries a configured UUID and picks from the list only when there
    // is none.
    _setupBleService();
}

void BluetoothBleWorker::_setupBleService()
{
    if (!_controller) {
        emit errorOccurred(tr("Controller not available"));
        return;
    }
    QBluetoothUuid uuid = _serviceUuid;
    if (uuid.isNull()) {
        const QList<QBluetoothUuid> services = _controller->services();
        if (services.isEmpty()) {
            emit errorOccurred(tr("No services available"));
            return;
        }
        // Known serial-style and sensor services win over list order. With Generic Access first
        // and Nordic UART second, the UART service is taken, although plain first() would have
        // given Generic Access.
        if (services.contains(BluetoothConfiguration::nordicUartService())) {
            uuid = BluetoothConfiguration::nordicUartService();
            qCDebug(BluetoothBleWorkerLog) << "Auto-selected Nordic UART service";
        } else if (services.contains(BluetoothConfiguration::tiSensorTagService())) {
            uuid = BluetoothConfiguration::tiSensorTagService();
            qCDebug(BluetoothBleWorkerLog) << "Auto-selected TI SensorTag service";
        } else {
            uuid = services.first();
            qCDebug(BluetoothBleWorkerLog) << "Auto-selected first available service:" << uuid;
        }
    }
    _service = _controller->createServiceObject(uuid, this);
    // Without an object there is nothing to connect to, and _service stays null, so a later
    // discovery can try again.
    if (!_service) {
        emit errorOccurred(tr("Failed to create service object"));
        return;
    }
    (void)connect(_service, &BluetoothLeServicePort::stateChanged, this, &BluetoothBleWorker::_onServiceStateChanged);
    (void)connect(_service, &BluetoothLeServicePort::characteristicChanged, this, &BluetoothBleWorker::_onCharacteristicChanged);
    (void)connect(_service, &BluetoothLeServicePort::characteristicRead, this, &BluetoothBleWorker::_onCharacteristicRead);
    (void)connect(_service, &BluetoothLeServicePort::characteristicWritten, this, &BluetoothBleWorker::_onCharacteristicWritten);
    (void)connect(_service, &BluetoothLeServicePort::descriptorRead, this, &BluetoothBleWorker::_onDescriptorRead);
    (void)connect(_service, &BluetoothLeServicePort::descriptorWritten, this, [](const QBluetoothUuid &uuid, const QByteArray &value) {
        qCDebug(BluetoothBleWorkerLog) << "Descriptor written:" << uuid << "Value:" << value.toHex();
    });
    (void)connect(_service, &BluetoothLeServicePort::errorOccurred, this, &BluetoothBleWorker::_onServiceError);
    qCDebug(BluetoothBleWorkerLog) << "Discovering service details";
    // Called after the connections are made, because its progress arrives through stateChanged and
    // _onServiceStateChanged() carries on from there.
    _service->discoverDetails();
}

// Builds a log text in the order of the table: a characteristic with Notify and Read gives
// "Read|Notify", and one without any listed flag gives "None".
QString BluetoothBleWorker::_propertiesToString(QLowEnergyCharacteristic::PropertyTypes properties)
{
    static const std::pair<QLowEnergyCharacteristic::PropertyType, const char *> names[] = {
        {QLowEnergyCharacteristic::Read, "Read"},
        {QLowEnergyCharacteristic::Write, "Write"},
        {QLowEnergyCharacteristic::WriteNoResponse, "WriteNoResponse"},
        {QLowEnergyCharacteristic::Notify, "Notify"},
        {QLowEnergyCharacteristic::Indicate, "Indicate"},
        {QLowEnergyCharacteristic::WriteSigned, "WriteSigned"},
        {QLowEnergyCharacteristic::ExtendedProperty, "Extended"},
    };
    QStringList set;
    for (const auto &[flag, name] : names) {
        if (properties.testFlag(flag)) {
            set.append(QString::fromLatin1(name));
        }
    }
    return set.isEmpty() ? QStringLiteral("None") : set.join(QLatin1Char('|'));
}

void BluetoothBleWorker::_findCharacteristics()
{
    const QList<BluetoothCharacteristic> characteristics = _service->characteristics();
    qCDebug(BluetoothBleWorkerLog) << "Service has" << characteristics.size() << "characteristics";
    for (const BluetoothCharacteristic &c : characteristics) {
        qCDebug(BluetoothBleWorkerLog) << "  Characteristic:" << c.uuid << "Properties:" << _propertiesToString(c.properties);
        // First pass: a configured UUID is taken as it is, whatever properties the characteristic
        // has.
        if (!_readUuid.isNull() && c.uuid == _readUuid) {
            _readCharacteristic = c;
            qCDebug(BluetoothBleWorkerLog) << "Read characteristic found by UUID:" << c.uuid;
        }
        if (!_writeUuid.isNull() && c.uuid == _writeUuid) {
            _writeCharacteristic = c;
            qCDebug(BluetoothBleWorkerLog) << "Write characteristic found by UUID:" << c.uuid;
        }
    }
    // Second pass: fills only the side still missing, in list order. With nothing configured and
    // the list A (Read), B (Write, Notify), A becomes the read side and B the write side. A lone
    // characteristic with Write and Notify becomes both.
    if (!_readCharacteristic.isValid() || !_writeCharacteristic.isValid()) {
        for (const BluetoothCharacteristic &c : characteristics) {
            if (!_readCharacteristic.isValid()
                && (c.properties & (QLowEnergyCharacteristic::Read | QLowEnergyCharacteristic::Notify))) {
                _readCharacteristic = c;
                qCDebug(BluetoothBleWorkerLog) << "Read characteristic auto-detected:" << c.uuid;
            }
            if (!_writeCharacteristic.isValid()
                && (c.properties & (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse))) {
                _writeCharacteristic = c;
                qCDebug(BluetoothBleWorkerLog) << "Write characteristic auto-detected:" << c.uuid;
            }
        }
    }
    if (_readCharacteristic.isValid()) {
        qCDebug(BluetoothBleWorkerLog) << "Using read characteristic:" << _readCharacteristic.uuid
                                       << _propertiesToString(_readCharacteristic.properties);
    } else {
        qCDebug(BluetoothBleWorkerLog) << "No read characteristic found";
    }
    if (_writeCharacteristic.isValid()) {
        qCDebug(BluetoothBleWorkerLog) << "Using write characteristic:" << _writeCharacteristic.uuid
                                       << _propertiesToString(_writeCharacteristic.properties);
    } else {
        qCDebug(BluetoothBleWorkerLog) << "No write characteristic found";
    }
    // Only a warning: the link still comes up with one characteristic for both directions.
    if (_readCharacteristic.isValid() && _writeCharacteristic.isValid() && _readCharacteristic.uuid == _writeCharacteristic.uuid) {
        qCWarning(BluetoothBleWorkerLog) << "Read and write characteristics resolved to the same UUID:" << _readCharacteristic.uuid
                                         << "- bidirectional communication may not work as intended";
    }
}

void BluetoothBleWorker::_onServiceStateChanged(QLowEnergyService::ServiceState state)
{
    qCDebug(BluetoothBleWorkerLog) << "Service state changed:" << state;
    // discoverDetails() passes through intermediate states; characteristics are complete only in
    // RemoteServiceDiscovered.
    if (state != QLowEnergyService::RemoteServiceDiscovered || !_service) {
        return;
    }
    _findCharacteristics();
    // The write side is required, the read side is not: without one the link still comes up, but
    // onCharacteristicChanged data is not accepted.
    if (!_writeCharacteristic.isValid()) {
        emit errorOccurred(tr("Write characteristic not found"));
        return;
    }
    if (_readCharacteristic.isValid()) {
        _enableNotifications();
    }
    // Just a request to the peer; the link is reported as connected without waiting for the
    // outcome.
    if (_controller && _controller->state() == QLowEnergyController::ConnectedState) {
        QLowEnergyConnectionParameters parameters;
        parameters.setIntervalRange(6.0, 12.0);
        parameters.setLatency(0);
        parameters.setSupervisionTimeout(500);
        _controller->requestConnectionUpdate(parameters);
    }
    qCDebug(BluetoothBleWorkerLog) << "=== BLE Connection Established ===" << _device.name() << "  Service:" << _service->serviceUuid()
                                   << "  MTU:" << _mtu << "  Read:" << _readCharacteristic.uuid << "  Write:" << _writeCharacteristic.uuid;
    // Comes last because a listener may write at once, and onWriteData() refuses data until the
    // service and the write characteristic are set.
    _reportConnected();
}

void BluetoothBleWorker::_enableNotifications()
{
    QByteArray value;
    // The client configuration is a 16-bit little-endian field: bit 0 turns on notifications
    // (bytes 01 00), bit 1 indications (bytes 02 00). Notifications are preferred when both are
    // offered, as they need no confirmation for each value.
    if (_readCharacteristic.properties & QLowEnergyCharacteristic::Notify) {
        value = QByteArray::fromHex("0100");
        qCDebug(BluetoothBleWorkerLog) << "Enabling notifications for read characteristic";
    } else if (_readCharacteristic.properties & QLowEnergyCharacteristic::Indicate) {
        value = QByteArray::fromHex("0200");
        qCDebug(BluetoothBleWorkerLog) << "Enabling indications for read characteristic";
    }
    // Without this descriptor there is nowhere to write the request. The caller goes on regardless
    // and the link can still send.
    if (!_readCharacteristic.hasClientConfiguration) {
        qCWarning(BluetoothBleWorkerLog) << "CCCD descriptor missing on read characteristic — notifications will not work";
        return;
    }
    // Empty when the characteristic neither notifies nor indicates, which leaves nothing to
    // enable.
    if (!value.isEmpty()) {
        (void)_service->writeClientConfiguration(_readCharacteristic.uuid, value);
    }
}

void BluetoothBleWorker::onWriteData(const QByteArray &data)
{
    if (!_writeCharacteristic.isValid()) {
        emit errorOccurred(tr("Write characteristic is not valid"));
        return;
    }
    if (!_service) {
        emit errorOccurred(tr("BLE service not available"));
        return;
    }
    const int chunk = chunkSizeForMtu(_mtu);
    // Rounds up: 45 bytes with a chunk of 20 give (45 + 19) / 20 = 3 chunks, of 20, 20 and 5
    // bytes. The result must match the number of passes of the loop below, as the queue limit is
    // checked with it.
    const qsizetype chunks = (data.size() + chunk - 1) / chunk;
    const bool noResponse = _writeCharacteristic.properties.testFlag(QLowEnergyCharacteristic::WriteNoResponse);
    qCDebug(BluetoothBleWorkerLog) << "BLE Write:" << data.size() << "bytes," << chunks << "chunks (MTU:" << _mtu << ", packet:" << chunk
                                   << ")" << (noResponse ? "WriteNoResponse" : "WriteWithResponse");
    // Checked before anything is queued, so a write is accepted whole or dropped whole. Queuing
    // the part that fits would send a truncated message.
    if (_writeQueue.size() + chunks > maxQueuedChunks) {
        qCWarning(BluetoothBleWorkerLog) << "BLE write queue full:" << _writeQueue.size() << "chunks queued";
        emit errorOccurred(tr("Write queue full, dropping data"));
        return;
    }
    // Keeps the uncut data, because dataSent reports whole writes and not chunks.
    _pendingWriteData.append(data);
    for (qsizetype offset = 0; offset < data.size(); offset += chunk) {
        _writeQueue.append(data.mid(offset, chunk));
    }
    // While a chunk is under way, the running chain reaches the new chunks by itself. Starting
    // another here would put two writes in flight.
    if (!_writeInProgress) {
        _processWriteQueue();
    }
}

// Sends at most one chunk per call. The next call comes from _onCharacteristicWritten() when
// writes are confirmed, or from the timer below when they are not.
void BluetoothBleWorker::_processWriteQueue()
{
    // Reports come only when the whole queue has drained: a write accepted while another is being
    // sent is reported together with it.
    if (_writeQueue.isEmpty()) {
        _writeInProgress = false;
        // One report per accepted write, so the telemetry log records every byte sent.
        const QList<QByteArray> sent = std::exchange(_pendingWriteData, {});
        // The list was moved to a local first, so a slot of dataSent that writes again cannot
        // change it during the loop. _writeInProgress is already false, so such a write starts its
        // own chain.
        for (const QByteArray &data : sent) {
            emit dataSent(data);
        }
        return;
    }
    // The service went away with chunks still waiting. They are discarded, and dataSent is not
    // emitted for them.
    if (!_service || !_writeCharacteristic.isValid()) {
        _clearWriteQueue();
        return;
    }
    _writeInProgress = true;
    const QByteArray chunk = _writeQueue.takeFirst();
    const bool noResponse = _writeCharacteristic.properties.testFlag(QLowEnergyCharacteristic::WriteNoResponse);
    // The last argument asks for a confirmed write. A characteristic that offers both kinds is
    // written without confirmation.
    _service->writeCharacteristic(_writeCharacteristic.uuid, chunk, !noResponse);
    // An unconfirmed write gives no signal to continue on, so a fixed pause spaces the chunks and
    // keeps them from flooding the Bluetooth stack.
    if (noResponse) {
        OBKTimer::singleShot(noResponsePacingMs, this, [this] { _processWriteQueue(); });
    }
}

void BluetoothBleWorker::_onCharacteristicWritten(const QBluetoothUuid &characteristic, const QByteArray &)
{
    // Unconfirmed writes are advanced by the timer. Advancing them here as well would send two
    // chunks per step.
    if (characteristic == _writeCharacteristic.uuid
        && !_writeCharacteristic.properties.testFlag(QLowEnergyCharacteristic::WriteNoResponse)) {
        _processWriteQueue();
    }
}

// Explicit reads are only logged; link data arrives through _onCharacteristicChanged().
void BluetoothBleWorker::_onCharacteristicRead(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    qCDebug(BluetoothBleWorkerVerboseLog) << "Characteristic read:" << characteristic << "Value length:" << value.size();
}

void BluetoothBleWorker::_onDescriptorRead(const QBluetoothUuid &descriptor, const QByteArray &value)
{
    qCDebug(BluetoothBleWorkerVerboseLog) << "Descriptor read:" << descriptor << "Value:" << value.toHex();
}

void BluetoothBleWorker::_clearWriteQueue()
{
    _writeQueue.clear();
    _pendingWriteData.clear();
    // Has to be reset with the queue. If it stayed true after a drop in mid-write, the next
    // onWriteData() would queue its chunks and wait for a chain that no longer runs.
    _writeInProgress = false;
}

void BluetoothBleWorker::_onCharacteristicChanged(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    // Other characteristics of the service may notify too, and their bytes must not be mixed into
    // the link's stream. The validity test also rejects values that arrive after the read side was
    // cleared.
    if (characteristic != _readCharacteristic.uuid || !_readCharacteristic.isValid() || value.isEmpty()) {
        return;
    }
    qCDebug(BluetoothBleWorkerLog) << _device.name() << "BLE Received" << value.size() << "bytes";
    emit dataReceived(value);
}

// Every service error ends the connection, a failed write included. For a confirmed write no
// written signal would follow, so the queue would stop there.
void BluetoothBleWorker::_onServiceError(QLowEnergyService::ServiceError error)
{
    const QString text = tr("Service error: %1").arg(int(error));
    qCWarning(BluetoothBleWorkerLog) << "BLE Service error:" << error;
    emit errorOccurred(text);
    // Clears the queue and the characteristics before the end is announced, the same order as in
    // _onControllerDisconnected().
    _dropService();
    _connectionEnded(true);
}
