/*
 * Holds the settings of a Bluetooth link, saves and loads them, scans for devices and controls the
 * host's adapter. Discovery signals fill _foundDevices, from which _updateDeviceList builds the
 * list of variants; choosing an entry copies it to _device and, in LE mode, may set the three
 * UUIDs. Adapter work goes through _localDevice, which can be missing or invalid, so methods test
 * _adapterUsable first. Host mode requests go through _requestHostMode, which sends one and holds
 * one more until the adapter reports its mode or the power-on fallback runs. Results and failures
 * come back as signals, not return values, in most of these paths.
 */
#include "BluetoothConfiguration.h"

#include "Comms/Bluetooth/BluetoothPermission.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSettings>
#include <QtCore/QThreadPool>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(BluetoothConfigurationLog, "Comms.Bluetooth.BluetoothConfiguration")
OBK_LOGGING_CATEGORY(BluetoothConfigurationVerboseLog, "Comms.Bluetooth.BluetoothConfiguration.Verbose")

namespace {

// The switch has no default, which lets a compiler warn about an unhandled mode; a value outside
// the enumeration falls through to "Unknown".
QString hostModeName(QBluetoothLocalDevice::HostMode mode)
{
    switch (mode) {
    case QBluetoothLocalDevice::HostPoweredOff:
        return BluetoothConfiguration::tr("Powered Off");
    case QBluetoothLocalDevice::HostConnectable:
        return BluetoothConfiguration::tr("Connectable");
    case QBluetoothLocalDevice::HostDiscoverable:
        return BluetoothConfiguration::tr("Discoverable");
    case QBluetoothLocalDevice::HostDiscoverableLimitedInquiry:
        return BluetoothConfiguration::tr("Discoverable (Limited)");
    }
    return BluetoothConfiguration::tr("Unknown");
}

// The names the adapter's mode reports are logged with.
QString reportedHostModeName(QBluetoothLocalDevice::HostMode mode)
{
    switch (mode) {
    case QBluetoothLocalDevice::HostPoweredOff:
        return BluetoothConfiguration::tr("Powered Off");
    case QBluetoothLocalDevice::HostConnectable:
        return BluetoothConfiguration::tr("Connectable");
    case QBluetoothLocalDevice::HostDiscoverable:
        return BluetoothConfiguration::tr("Discoverable");
    case QBluetoothLocalDevice::HostDiscoverableLimitedInquiry:
        return BluetoothConfiguration::tr("Discoverable (Limited Inquiry)");
    }
    return QString();
}

// Gives an empty string for a value it does not know; getPairingStatus tests for that and shows
// "Unknown" instead.
QString pairingName(QBluetoothLocalDevice::Pairing pairing)
{
    switch (pairing) {
    case QBluetoothLocalDevice::Unpaired:
        return BluetoothConfiguration::tr("Unpaired");
    case QBluetoothLocalDevice::Paired:
        return BluetoothConfiguration::tr("Paired");
    case QBluetoothLocalDevice::AuthorizedPaired:
        return BluetoothConfiguration::tr("Authorized Paired");
    }
    return QString();
}

} // namespace

// Read and write are named from this program's side: the characteristic read here is the one the
// device sends on, and the one written here is the one it receives on.
QBluetoothUuid BluetoothConfiguration::nordicUartService() { return QBluetoothUuid(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e")); }
QBluetoothUuid BluetoothConfiguration::nordicUartRead() { return QBluetoothUuid(QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e")); }
QBluetoothUuid BluetoothConfiguration::nordicUartWrite() { return QBluetoothUuid(QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e")); }
// The 16-bit numbers ffe0 and ffe1 set into the Bluetooth base UUID. This service has one
// characteristic for both directions, so _selectFoundDevice uses it as read and write UUID alike.
QBluetoothUuid BluetoothConfiguration::tiSensorTagService() { return QBluetoothUuid(QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb")); }
QBluetoothUuid BluetoothConfiguration::tiSensorTagCharacteristic() { return QBluetoothUuid(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb")); }

// Starting with the Nordic UART UUIDs also settles what loading does: a UUID key missing from the
// settings leaves the value set here.
BluetoothConfiguration::BluetoothConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent), _serviceUuid(nordicUartService()), _readUuid(nordicUartRead()), _writeUuid(nordicUartWrite())
{
    qCDebug(BluetoothConfigurationLog) << "New Bluetooth configuration" << name;
}

// Copies the settings but not the scan results, the discovery agent or the adapter. The copy
// therefore has no found devices, and its selectedRssi is 0 until it has scanned for itself.
BluetoothConfiguration::BluetoothConfiguration(const BluetoothConfiguration *copy, QObject *parent)
    : LinkConfiguration(copy, parent),
      _mode(copy->_mode),
      _device(copy->_device),
      _connectedRssi(copy->_connectedRssi),
      _serviceUuid(copy->_serviceUuid),
      _readUuid(copy->_readUuid),
      _writeUuid(copy->_writeUuid)
{
    qCDebug(BluetoothConfigurationLog) << "Copied Bluetooth configuration" << name();
}

BluetoothConfiguration::~BluetoothConfiguration()
{
    stopScan();
    if (_adapterWatcher) {
        // Disconnected first, so that the finished handler cannot run on a half-destroyed object.
        // A function started by QtConcurrent::run cannot be interrupted by cancel, so
        // waitForFinished blocks until the adapter query returns.
        _adapterWatcher->disconnect(this);
        _adapterWatcher->cancel();
        _adapterWatcher->waitForFinished();
    }
    qCDebug(BluetoothConfigurationLog) << "Bluetooth configuration gone" << name();
}

// Asks the platform for its adapters at each call, independently of _localDevice, so the title is
// right before any adapter has been opened.
QString BluetoothConfiguration::settingsTitle() const
{
    if (QBluetoothLocalDevice::allDevices().isEmpty()) {
        return tr("Bluetooth Not Available");
    }
    return _mode == ModeLowEnergy ? tr("Bluetooth Low Energy Link Settings") : tr("Bluetooth Link Settings");
}

// The base part is copied even if the source turns out to be another kind of link; the Bluetooth
// part then stays as it was. Each signal goes out right after its own field, so a handler of
// modeChanged still sees the former device and UUIDs.
void BluetoothConfiguration::copyFrom(const LinkConfiguration *source)
{
    LinkConfiguration::copyFrom(source);
    const auto *other = qobject_cast<const BluetoothConfiguration *>(source);
    if (!other) {
        qCWarning(BluetoothConfigurationLog) << "Invalid source configuration type";
        return;
    }
    if (_mode != other->_mode) {
        _mode = other->_mode;
        emit modeChanged();
    }
    // Devices are the same if their addresses are: a source entry that differs just in name or
    // RSSI is not taken over and raises no signal.
    if (_device.address() != other->_device.address()) {
        _device = other->_device;
        emit deviceChanged();
    }
    if (_serviceUuid != other->_serviceUuid) {
        _serviceUuid = other->_serviceUuid;
        emit serviceUuidChanged();
    }
    if (_readUuid != other->_readUuid) {
        _readUuid = other->_readUuid;
        emit readUuidChanged();
    }
    if (_writeUuid != other->_writeUuid) {
        _writeUuid = other->_writeUuid;
        emit writeUuidChanged();
    }
    if (_connectedRssi != other->_connectedRssi) {
        _connectedRssi = other->_connectedRssi;
        emit connectedRssiChanged();
    }
}

namespace BluetoothSettingsKeys {
// These strings are the stored format. They differ in places from the constants' names, as with
// readCharUuid, and changing one would leave values saved earlier unread.
const QString mode = QStringLiteral("mode");
const QString deviceName = QStringLiteral("deviceName");
const QString address = QStringLiteral("address");
const QString serviceUuid = QStringLiteral("serviceUuid");
const QString readUuid = QStringLiteral("readCharUuid");
const QString writeUuid = QStringLiteral("writeCharUuid");
} // namespace BluetoothSettingsKeys

// Saving and loading both walk this one list, so that they cannot drift apart.
QList<BluetoothConfiguration::SavedSetting> BluetoothConfiguration::_savedSettings() const
{
    namespace Keys = BluetoothSettingsKeys;
    // Each entry holds the key, the value to save and the default for loading. The UUIDs default
    // to their current values, so a missing key changes nothing; the device name and address
    // default to empty, which loadFromSettings takes as no saved device.
    return {
        {Keys::mode, int(_mode), 0},
        {Keys::deviceName, _device.name(), QString()},
        {Keys::address, _device.address().toString(), QString()},
        {Keys::serviceUuid, _serviceUuid.toString(), _serviceUuid.toString()},
        {Keys::readUuid, _readUuid.toString(), _readUuid.toString()},
        {Keys::writeUuid, _writeUuid.toString(), _writeUuid.toString()},
    };
}

// Reads every value first and assigns afterwards, because the defaults come from the object's own
// current members. No change signals are emitted.
void BluetoothConfiguration::loadFromSettings(QSettings &settings, const QString &root)
{
    namespace Keys = BluetoothSettingsKeys;
    QHash<QString, QVariant> values;
    settings.beginGroup(root);
    for (const SavedSetting &saved : _savedSettings()) {
        values.insert(saved.key, settings.value(saved.key, saved.loadDefault));
    }
    // QSettings groups nest, so each beginGroup needs its endGroup; otherwise the caller's later
    // keys would land under root.
    settings.endGroup();

    _mode = static_cast<BluetoothMode>(values.value(Keys::mode).toInt());
    _serviceUuid = QBluetoothUuid(values.value(Keys::serviceUuid).toString());
    _readUuid = QBluetoothUuid(values.value(Keys::readUuid).toString());
    _writeUuid = QBluetoothUuid(values.value(Keys::writeUuid).toString());
    const QString name = values.value(Keys::deviceName).toString();
    const QBluetoothAddress address(values.value(Keys::address).toString());
    // Both parts are needed to rebuild a device; if either is missing, _device keeps its present
    // value. The signal strength is not saved, so selectedRssi gives 0 until a scan finds the
    // device.
    if (!name.isEmpty() && !address.isNull()) {
        _device = QBluetoothDeviceInfo(address, name, 0);
    }
}

void BluetoothConfiguration::saveToSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    for (const SavedSetting &saved : _savedSettings()) {
        settings.setValue(saved.key, saved.value);
    }
    settings.endGroup();
}

// The scan is stopped because its discovery method belongs to the former mode, and the results are
// dropped because they were filtered for it.
void BluetoothConfiguration::setMode(BluetoothMode mode)
{
    if (mode == _mode) {
        return;
    }
    stopScan();
    _mode = mode;
    emit modeChanged();
    _foundDevices.clear();
    _updateDeviceList();
}

// False before the first scan too, since startScan is what creates the agent.
bool BluetoothConfiguration::scanning() const
{
    return _discoveryAgent && _discoveryAgent->isActive();
}

// Returns true if the stored UUID changed, which tells the setter to emit its own signal. Empty
// text is accepted and clears the UUID to null. Text that does not parse, such as "xyz", also
// gives a null UUID but is not empty, so it is reported and the stored value stays.
bool BluetoothConfiguration::_setUuid(QBluetoothUuid &stored, const QString &text, const QString &errorFormat)
{
    const QBluetoothUuid uuid(text);
    if (!text.isEmpty() && uuid.isNull()) {
        emit errorOccurred(errorFormat.arg(text));
        return false;
    }
    if (uuid == stored) {
        return false;
    }
    stored = uuid;
    return true;
}

void BluetoothConfiguration::setServiceUuid(const QString &uuid)
{
    if (_setUuid(_serviceUuid, uuid, tr("Invalid service UUID format: %1"))) {
        emit serviceUuidChanged();
    }
}

void BluetoothConfiguration::setReadUuid(const QString &uuid)
{
    if (_setUuid(_readUuid, uuid, tr("Invalid read characteristic UUID format: %1"))) {
        emit readUuidChanged();
    }
}

void BluetoothConfiguration::setWriteUuid(const QString &uuid)
{
    if (_setUuid(_writeUuid, uuid, tr("Invalid write characteristic UUID format: %1"))) {
        emit writeUuidChanged();
    }
}

void BluetoothConfiguration::setConnectedRssi(qint16 rssi)
{
    if (rssi == _connectedRssi) {
        return;
    }
    _connectedRssi = rssi;
    emit connectedRssiChanged();
    emit selectedRssiChanged();
}

// 0 stands for no reading: no device chosen, the chosen device not among the scan results, or no
// strength reported for it.
qint16 BluetoothConfiguration::selectedRssi() const
{
    if (_device.address().isNull()) {
        return 0;
    }
    const QBluetoothDeviceInfo *found = _foundDevice(_device.address());
    return found ? found->rssi() : 0;
}

// The pointer leads into _foundDevices and holds until that list changes, so it must not be kept.
// setDeviceByAddress passes on a copy of the entry for this reason.
const QBluetoothDeviceInfo *BluetoothConfiguration::_foundDevice(const QBluetoothAddress &address) const
{
    for (const QBluetoothDeviceInfo &info : _foundDevices) {
        if (info.address() == address) {
            return &info;
        }
    }
    return nullptr;
}

// Prepares the agent and adapter, settles the permission, then clears the old results and starts.
// It can run twice for one request: if the permission is undetermined it returns, and the granted
// answer calls it again from the top. The agent exists by then, so its signals are not connected a
// second time.
void BluetoothConfiguration::startScan()
{
    if (!_discoveryAgent) {
        _discoveryAgent = new QBluetoothDeviceDiscoveryAgent(this);
        _discoveryAgent->setLowEnergyDiscoveryTimeout(leDiscoveryTimeoutMs);
        (void)connect(_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &BluetoothConfiguration::_deviceDiscovered);
        (void)connect(_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BluetoothConfiguration::scanningChanged);
        (void)connect(_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothConfiguration::_onDiscoveryFinished);
        (void)connect(_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                      &BluetoothConfiguration::_onDiscoveryErrorOccurred);
        (void)connect(_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this, &BluetoothConfiguration::_deviceUpdated);
    }
    if (!_localDevice) {
        // Takes the first listed adapter. With no list yet, a query is started in the background
        // and this scan goes on without a _localDevice.
        if (!_availableAdapters.isEmpty()) {
            const QBluetoothAddress address(_availableAdapters.first().toMap().value(QStringLiteral("address")).toString());
            if (!address.isNull()) {
                (void)_createLocalDevice(address);
            }
        } else {
            _refreshAvailableAdaptersAsync();
        }
    }
    if (!_discoveryAgent) {
        return;
    }
    switch (BluetoothPermission::check()) {
    case BluetoothPermission::Status::Undetermined:
        // The answer may come after the configuration has been destroyed, hence the QPointer in
        // place of a bare this.
        BluetoothPermission::request([guard = QPointer<BluetoothConfiguration>(this)](BluetoothPermission::Status status) {
            if (!guard) {
                return;
            }
            if (status == BluetoothPermission::Status::Granted) {
                guard->startScan();
            } else {
                emit guard->errorOccurred(tr("Bluetooth Permission Denied"));
            }
        });
        return;
    case BluetoothPermission::Status::Denied:
        emit errorOccurred(tr("Bluetooth Permission Denied"));
        return;
    case BluetoothPermission::Status::Granted:
        break;
    }
    // The scan is started below without waiting for the adapter to report that it is on.
    if (_adapterUsable() && _localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        _localDevice->powerOn();
    }
    // Emptied so that the list shows what this scan finds and not devices that have since gone.
    _foundDevices.clear();
    _updateDeviceList();
    _discoveryAgent->start(_mode == ModeLowEnergy ? QBluetoothDeviceDiscoveryAgent::LowEnergyMethod
                                                  : QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    // Emitted by hand, because the agent has signals for the end of a scan but none for its start.
    emit scanningChanged();
}

void BluetoothConfiguration::stopScan()
{
    if (_discoveryAgent && _discoveryAgent->isActive()) {
        _discoveryAgent->stop();
    }
}

// Names need not be unique: the first match in order of discovery is chosen, and an unknown name
// is ignored. setDeviceByAddress picks a particular device.
void BluetoothConfiguration::setDevice(const QString &name)
{
    for (const QBluetoothDeviceInfo &info : std::as_const(_foundDevices)) {
        if (info.name() == name) {
            _selectFoundDevice(info);
            return;
        }
    }
}

void BluetoothConfiguration::setDeviceByAddress(const QString &address)
{
    if (address.isEmpty()) {
        return;
    }
    const QBluetoothAddress parsed(address);
    if (parsed.isNull()) {
        return;
    }
    if (const QBluetoothDeviceInfo *found = _foundDevice(parsed)) {
        _selectFoundDevice(QBluetoothDeviceInfo(*found));
    }
}

// Stores the device and, in LE mode, derives the UUIDs from the services it advertises. With none
// advertised, the configured UUIDs stay. deviceChanged comes last, so its handlers already see the
// matching UUIDs.
void BluetoothConfiguration::_selectFoundDevice(const QBluetoothDeviceInfo &info)
{
    stopScan();
    _device = info;
    const QList<QBluetoothUuid> advertised = info.serviceUuids();
    if (_mode == ModeLowEnergy && !advertised.isEmpty()) {
        // Looks for the first known service, wherever it stands in the list. A device advertising
        // an unknown service and then Nordic UART gets the full Nordic set. With the unknown one
        // alone, that becomes the service UUID and both characteristic UUIDs are cleared, as the
        // old ones belong to another service.
        auto known = std::find_if(advertised.cbegin(), advertised.cend(), [](const QBluetoothUuid &uuid) {
            return uuid == nordicUartService() || uuid == tiSensorTagService();
        });
        if (known == advertised.cend()) {
            _serviceUuid = advertised.first();
            _readUuid = QBluetoothUuid();
            _writeUuid = QBluetoothUuid();
        } else if (*known == nordicUartService()) {
            _serviceUuid = nordicUartService();
            _readUuid = nordicUartRead();
            _writeUuid = nordicUartWrite();
        } else {
            _serviceUuid = tiSensorTagService();
            _readUuid = tiSensorTagCharacteristic();
            _writeUuid = tiSensorTagCharacteristic();
        }
        emit serviceUuidChanged();
        emit readUuidChanged();
        emit writeUuidChanged();
    }
    emit deviceChanged();
}

// A device that reports no core configuration is let through, since nothing rules it out. Classic
// mode accepts the others as well, while LE mode tests the low-energy bit, which a device
// supporting both kinds also has.
bool BluetoothConfiguration::_compatibleWithMode(const QBluetoothDeviceInfo &info) const
{
    const auto core = info.coreConfigurations();
    if (core == QBluetoothDeviceInfo::CoreConfigurations()) {
        return true;
    }
    return _mode == ModeClassic || core.testFlag(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
}

// Matches a device by address, then in LE mode by name, and appends it if neither fits. The
// address test must come first, or a device could overwrite another entry of the same name while
// its own is in the list.
void BluetoothConfiguration::_deviceDiscovered(const QBluetoothDeviceInfo &info)
{
    if (!info.isValid()) {
        qCDebug(BluetoothConfigurationVerboseLog) << "Ignoring discovered device: invalid device info" << info.name() << info.address();
        return;
    }
    if (!_compatibleWithMode(info)) {
        qCDebug(BluetoothConfigurationVerboseLog) << "Ignoring discovered device: incompatible with mode"
                                                  << (_mode == ModeLowEnergy ? "BLE" : "Classic") << info.name() << info.address()
                                                  << "CoreCfg:" << info.coreConfigurations();
        return;
    }
    for (QBluetoothDeviceInfo &found : _foundDevices) {
        if (found.address() == info.address()) {
            found = info;
            _updateDeviceList();
            return;
        }
    }
    // An LE device whose address changes keeps its name; only a real name identifies it, so
    // nameless devices stay apart.
    if (_mode == ModeLowEnergy && !info.name().isEmpty()) {
        for (QBluetoothDeviceInfo &found : _foundDevices) {
            if (found.name() == info.name()) {
                found = info;
                // The chosen device follows the change of address. If it was picked at address A
                // and the same name now appears at B, _device takes B, and a later connection goes
                // there.
                if (_device.name() == info.name() && _device.address() != info.address()) {
                    _device = info;
                    emit deviceChanged();
                    emit selectedRssiChanged();
                }
                _updateDeviceList();
                return;
            }
        }
    }
    _foundDevices.append(info);
    _updateDeviceList();
    qCDebug(BluetoothConfigurationLog) << (_mode == ModeLowEnergy ? "BLE" : "Classic") << "device discovered:" << info.name()
                                       << "Address:" << info.address() << "RSSI:" << info.rssi();
}

// Refreshes the entry with the same address; names are not compared here. A device not yet listed
// is added if it suits the mode, so an update can bring in a device that _deviceDiscovered has not
// stored.
void BluetoothConfiguration::_deviceUpdated(const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields updatedFields)
{
    qCDebug(BluetoothConfigurationLog) << "Device Updated:" << info.name() << "Fields:" << updatedFields;
    if (!info.isValid() || updatedFields == QBluetoothDeviceInfo::Fields()) {
        qCDebug(BluetoothConfigurationVerboseLog) << "Ignoring device update: invalid or no updated fields" << info.name()
                                                  << info.address() << updatedFields;
        return;
    }
    // Worked out up front because both the refresh and the append below have to announce a new
    // strength for the chosen device.
    const bool selected = info.address() == _device.address();
    for (QBluetoothDeviceInfo &found : _foundDevices) {
        if (found.address() == info.address()) {
            found = info;
            _updateDeviceList();
            if (selected) {
                emit selectedRssiChanged();
            }
            return;
        }
    }
    if (!_compatibleWithMode(info)) {
        return;
    }
    _foundDevices.append(info);
    _updateDeviceList();
    if (selected) {
        emit selectedRssiChanged();
    }
}

void BluetoothConfiguration::_onDiscoveryFinished()
{
    emit scanningChanged();
    _updateDeviceList();
}

void BluetoothConfiguration::_onDiscoveryErrorOccurred(QBluetoothDeviceDiscoveryAgent::Error error)
{
    const QString message = _discoveryAgent ? _discoveryAgent->errorString() : tr("Discovery error: %1").arg(int(error));
    qCWarning(BluetoothConfigurationLog) << "Bluetooth discovery error:" << error << message;
    emit errorOccurred(message);
}

// Rebuilds the whole list and signals just when it differs from the last one, so callers may call
// it after any change without causing needless updates.
void BluetoothConfiguration::_updateDeviceList()
{
    QVariantList list;
    for (const QBluetoothDeviceInfo &info : std::as_const(_foundDevices)) {
        QVariantMap entry;
        entry[QStringLiteral("name")] = info.name();
        entry[QStringLiteral("address")] = info.address().toString();
        // An RSSI of 0 means none was reported. The key is then left out, so readers must cope
        // with an entry that has no "rssi".
        if (info.rssi() != 0) {
            entry[QStringLiteral("rssi")] = int(info.rssi());
        }
        list.append(entry);
    }
    if (list == _devicesModel) {
        return;
    }
    _devicesModel = list;
    qCDebug(BluetoothConfigurationVerboseLog) << "Bluetooth devices model updated. Count:" << list.size();
    emit devicesModelChanged();
}

// ---- the local adapter

bool BluetoothConfiguration::_adapterUsable() const
{
    // Two tests, because there may be no adapter object at all, or one that exists but stands for
    // no usable adapter.
    return _localDevice && _localDevice->isValid();
}

bool BluetoothConfiguration::isAdapterAvailable() const
{
    return _adapterUsable();
}

// Connectable and both discoverable modes all count as powered on.
bool BluetoothConfiguration::isAdapterPoweredOn() const
{
    return _adapterUsable() && _localDevice->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

bool BluetoothConfiguration::isDiscoverable() const
{
    if (!_adapterUsable()) {
        return false;
    }
    const auto mode = _localDevice->hostMode();
    return mode == QBluetoothLocalDevice::HostDiscoverable || mode == QBluetoothLocalDevice::HostDiscoverableLimitedInquiry;
}

QString BluetoothConfiguration::getAdapterName() const
{
    return _adapterUsable() ? _localDevice->name() : QString();
}

QString BluetoothConfiguration::getAdapterAddress() const
{
    return _adapterUsable() ? _localDevice->address().toString() : QString();
}

QString BluetoothConfiguration::getHostMode() const
{
    return _adapterUsable() ? hostModeName(_localDevice->hostMode()) : tr("Unavailable");
}

// Replaces the current adapter, and drops the old one before the new one is tried. On failure it
// returns false with _localDevice null: the former adapter is not brought back, so callers must be
// ready to have none.
bool BluetoothConfiguration::_createLocalDevice(const QBluetoothAddress &address)
{
    if (_localDevice) {
        (void)QObject::disconnect(_localDevice, nullptr, nullptr, nullptr);
        // Deletion is deferred, so the old object outlives this call; with its signals cut, a late
        // report from it cannot be mistaken for one from the new adapter.
        _localDevice->deleteLater();
        _localDevice = nullptr;
    }
    _localDevice = new QBluetoothLocalDevice(address, this);
    if (_localDevice->isValid()) {
        _connectLocalDeviceSignals();
        qCDebug(BluetoothConfigurationLog) << "Initialized Bluetooth adapter:" << _localDevice->name() << _localDevice->address();
        emit adapterStateChanged();
        return true;
    }
    qCWarning(BluetoothConfigurationLog) << "Failed to initialize Bluetooth adapter:" << address;
    _localDevice->deleteLater();
    _localDevice = nullptr;
    return false;
}

// To be called once for each new adapter object; a second call on the same one would run every
// handler twice.
void BluetoothConfiguration::_connectLocalDeviceSignals()
{
    if (!_adapterUsable()) {
        return;
    }
    (void)connect(_localDevice, &QBluetoothLocalDevice::hostModeStateChanged, this, &BluetoothConfiguration::_onHostModeStateChanged);
    (void)connect(_localDevice, &QBluetoothLocalDevice::deviceConnected, this, &BluetoothConfiguration::_onDeviceConnected);
    (void)connect(_localDevice, &QBluetoothLocalDevice::deviceDisconnected, this, &BluetoothConfiguration::_onDeviceDisconnected);
    (void)connect(_localDevice, &QBluetoothLocalDevice::pairingFinished, this, &BluetoothConfiguration::_onPairingFinished);
    (void)connect(_localDevice, &QBluetoothLocalDevice::errorOccurred, this, &BluetoothConfiguration::_onLocalDeviceErrorOccurred);
}

// Lists the adapters on a pool thread, so that a slow platform query does not block the caller.
// Calls made while a query runs are dropped, and the result arrives through
// _updateAvailableAdapters.
void BluetoothConfiguration::_refreshAvailableAdaptersAsync()
{
    if (_adapterRefreshInProgress) {
        return;
    }
    _adapterRefreshInProgress = true;
    if (!_adapterWatcher) {
        _adapterWatcher = new QFutureWatcher<QList<QBluetoothHostInfo>>(this);
        (void)connect(_adapterWatcher, &QFutureWatcherBase::finished, this, [this] {
            _adapterRefreshInProgress = false;
            // A cancelled future has no result to fetch.
            if (_adapterWatcher && !_adapterWatcher->isCanceled()) {
                _updateAvailableAdapters(_adapterWatcher->result());
            }
        });
    }
    // Set after the finished handler is connected, so that a query that ends quickly is not
    // missed.
    _adapterWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [] { return QBluetoothLocalDevice::allDevices(); }));
}

// Marks the open adapter as selected, or none if no adapter is open. The signal is sent just when
// the list differs from the stored one.
void BluetoothConfiguration::_updateAvailableAdapters(const QList<QBluetoothHostInfo> &adapters)
{
    const QBluetoothAddress current = _adapterUsable() ? _localDevice->address() : QBluetoothAddress();
    QVariantList list;
    for (const QBluetoothHostInfo &adapter : adapters) {
        QVariantMap entry;
        entry[QStringLiteral("name")] = adapter.name();
        entry[QStringLiteral("address")] = adapter.address().toString();
        entry[QStringLiteral("selected")] = !current.isNull() && current == adapter.address();
        list.append(entry);
    }
    if (list != _availableAdapters) {
        _availableAdapters = list;
        emit adapterStateChanged();
    }
}

// Returns at once, possibly with an empty list; adapterStateChanged announces the entries when
// they arrive. If the host has no adapter the list stays equal and no signal follows, so a reader
// that asks again on each signal does not loop.
QVariantList BluetoothConfiguration::getAllAvailableAdapters()
{
    if (_availableAdapters.isEmpty()) {
        _refreshAvailableAdaptersAsync();
    }
    return _availableAdapters;
}

void BluetoothConfiguration::selectAdapter(const QString &address)
{
    const QBluetoothAddress parsed(address);
    if (parsed.isNull()) {
        emit errorOccurred(tr("Invalid adapter address"));
        return;
    }
    if (!_availableAdapters.isEmpty()) {
        // Compares parsed addresses rather than text, so upper or lower case makes no difference.
        // With no list to check against, the address is simply tried.
        const bool listed = std::any_of(_availableAdapters.cbegin(), _availableAdapters.cend(), [&parsed](const QVariant &entry) {
            return QBluetoothAddress(entry.toMap().value(QStringLiteral("address")).toString()) == parsed;
        });
        if (!listed) {
            emit errorOccurred(tr("Adapter not found"));
            _refreshAvailableAdaptersAsync();
            return;
        }
    }
    stopScan();
    if (!_createLocalDevice(parsed)) {
        emit errorOccurred(tr("Failed to initialize adapter"));
        _refreshAvailableAdaptersAsync();
        return;
    }
    bool changed = false;
    // Moves the mark in the stored list. Going from the first of two adapters to the second
    // changes two entries but gives one signal.
    for (QVariant &entry : _availableAdapters) {
        QVariantMap map = entry.toMap();
        if (map.isEmpty()) {
            continue;
        }
        const bool selected = QBluetoothAddress(map.value(QStringLiteral("address")).toString()) == parsed;
        if (map.value(QStringLiteral("selected")).toBool() != selected) {
            map[QStringLiteral("selected")] = selected;
            entry = map;
            changed = true;
        }
    }
    // With no list yet, the adapter just opened becomes its one entry.
    if (_availableAdapters.isEmpty() && _adapterUsable()) {
        _availableAdapters.append(QVariantMap{{QStringLiteral("name"), _localDevice->name()},
                                              {QStringLiteral("address"), _localDevice->address().toString()},
                                              {QStringLiteral("selected"), true}});
        changed = true;
    }
    if (changed) {
        // _createLocalDevice has already sent this signal, but before the marks were moved; this
        // one lets readers pick up the new marks.
        emit adapterStateChanged();
    }
}

// With no usable adapter it first tries the listed ones, then a fresh list, then the platform's
// default, and gives up with an error if all fail. Past that block _localDevice is usable.
void BluetoothConfiguration::powerOnAdapter()
{
    if (!_adapterUsable()) {
        bool opened = false;
        for (const QVariant &entry : std::as_const(_availableAdapters)) {
            const QBluetoothAddress address(entry.toMap().value(QStringLiteral("address")).toString());
            if (!address.isNull() && _createLocalDevice(address)) {
                opened = true;
                break;
            }
        }
        if (!opened) {
            // Unlike the background refresh, this query runs on the calling thread, because the
            // result is needed right here.
            const QList<QBluetoothHostInfo> adapters = QBluetoothLocalDevice::allDevices();
            if (!adapters.isEmpty()) {
                _updateAvailableAdapters(adapters);
                for (const QBluetoothHostInfo &adapter : adapters) {
                    if (!adapter.address().isNull() && _createLocalDevice(adapter.address())) {
                        opened = true;
                        break;
                    }
                }
            }
        }
        if (!opened) {
            _localDevice = new QBluetoothLocalDevice(this);
            if (!_localDevice->isValid()) {
                _localDevice->deleteLater();
                _localDevice = nullptr;
                emit errorOccurred(tr("Bluetooth adapter not available"));
                _refreshAvailableAdaptersAsync();
                return;
            }
            _connectLocalDeviceSignals();
            emit adapterStateChanged();
        }
    }
    // Read before powerOn, which may change the mode.
    const bool wasOff = _localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff;
    qCDebug(BluetoothConfigurationLog) << "Powering on Bluetooth adapter";
    if (wasOff) {
        // Powering on is treated as a pending change, so that a request made meanwhile is queued
        // until the adapter reports its mode. An adapter that is already on has no change to
        // report, so nothing is marked: the flag could stay set and hold back later requests.
        _pendingHostMode = QBluetoothLocalDevice::HostConnectable;
        _hostModeChangePending = true;
    }
    _localDevice->powerOn();
    // The flag keeps repeated calls from starting more than one timer.
    if (wasOff && !_powerOnFallbackPending) {
        _powerOnFallbackPending = true;
        OBKTimer::singleShot(powerOnFallbackMs, this, [this] { _powerOnFallback(); });
    }
    emit adapterStateChanged();
}

// Covers a power-on whose mode report did not come in time. If the report has come and the adapter
// is on, there is nothing left to do here.
void BluetoothConfiguration::_powerOnFallback()
{
    _powerOnFallbackPending = false;
    if (!_adapterUsable()) {
        return;
    }
    if (_localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        // Cleared before the request, since _requestHostMode would otherwise queue it instead of
        // sending it.
        _hostModeChangePending = false;
        qCDebug(BluetoothConfigurationLog) << "Power-on fallback: requesting connectable host mode";
        _requestHostMode(QBluetoothLocalDevice::HostConnectable);
    } else if (_hostModeChangePending) {
        // The adapter is on but no report cleared the flag, so the queued request is released here
        // in place of _onHostModeStateChanged.
        _hostModeChangePending = false;
        if (_queuedHostModePresent) {
            _queuedHostModePresent = false;
            if (_queuedHostMode != _localDevice->hostMode()) {
                _requestHostMode(_queuedHostMode);
            }
        }
    }
}

void BluetoothConfiguration::powerOffAdapter()
{
    if (!_adapterUsable()) {
        emit errorOccurred(tr("Bluetooth adapter not available"));
        return;
    }
    // Stopped first, because _onHostModeStateChanged reports a scan still running at power-off as
    // an error, which a deliberate power-off is not.
    stopScan();
    if (_localDevice->hostMode() != QBluetoothLocalDevice::HostPoweredOff) {
        qCDebug(BluetoothConfigurationLog) << "Powering off Bluetooth adapter";
        _requestHostMode(QBluetoothLocalDevice::HostPoweredOff);
    }
}

void BluetoothConfiguration::setAdapterDiscoverable(bool discoverable)
{
    if (!_adapterUsable()) {
        emit errorOccurred(tr("Bluetooth adapter not available"));
        return;
    }
    const QBluetoothLocalDevice::HostMode current = _localDevice->hostMode();
    if (discoverable) {
        // Limited discoverability does not count here, although isDiscoverable accepts it: from
        // that mode the full one is still requested.
        if (current == QBluetoothLocalDevice::HostDiscoverable) {
            return;
        }
        qCDebug(BluetoothConfigurationLog) << "Making Bluetooth adapter discoverable";
        _requestHostMode(QBluetoothLocalDevice::HostDiscoverable);
    } else {
        if (current == QBluetoothLocalDevice::HostConnectable) {
            return;
        }
        qCDebug(BluetoothConfigurationLog) << "Making Bluetooth adapter connectable only";
        _requestHostMode(QBluetoothLocalDevice::HostConnectable);
    }
}

// Sends the request if none is in flight, otherwise keeps it in a single slot where the latest
// wins. With Discoverable in flight, a request for power-off is queued; a second one for
// Discoverable then replaces it, and once the adapter reports Discoverable nothing is left to
// send.
void BluetoothConfiguration::_requestHostMode(QBluetoothLocalDevice::HostMode mode)
{
    if (!_adapterUsable()) {
        emit errorOccurred(tr("Bluetooth adapter not available"));
        return;
    }
    // Compared with where the adapter is, not where a pending change takes it: a request for the
    // current mode is dropped even while another change is in flight.
    if (mode == _localDevice->hostMode()) {
        return;
    }
    if (!_hostModeChangePending) {
        _pendingHostMode = mode;
        _queuedHostModePresent = false;
        // Set before setHostMode, so that a report delivered from within that call finds the flag
        // and clears it; setting it afterwards would leave it on.
        _hostModeChangePending = true;
        _localDevice->setHostMode(mode);
        return;
    }
    _queuedHostMode = mode;
    _queuedHostModePresent = true;
    if (mode != _pendingHostMode) {
        qCDebug(BluetoothConfigurationLog) << "Host mode change already pending; queueing request"
                                           << reportedHostModeName(_pendingHostMode) << "->" << reportedHostModeName(mode);
    }
}

// Any report ends the pending state, including one for a change made outside this program. A
// queued request is then sent unless the adapter is already in that mode.
void BluetoothConfiguration::_onHostModeStateChanged(QBluetoothLocalDevice::HostMode mode)
{
    _hostModeChangePending = false;
    qCDebug(BluetoothConfigurationLog) << "Bluetooth adapter mode changed to:" << reportedHostModeName(mode);
    emit adapterStateChanged();
    if (_queuedHostModePresent) {
        _queuedHostModePresent = false;
        // Copied because another request may overwrite _queuedHostMode before the posted call
        // runs.
        const QBluetoothLocalDevice::HostMode queued = _queuedHostMode;
        if (queued != mode) {
            // From the event loop, after this handler: not a delay, so not on the clock.
            (void)QMetaObject::invokeMethod(this, [this, queued] { _requestHostMode(queued); }, Qt::QueuedConnection);
        }
    }
    // The adapter went off under a running scan, so the scan is stopped and the user told why.
    if (mode == QBluetoothLocalDevice::HostPoweredOff && scanning()) {
        stopScan();
        emit errorOccurred(tr("Bluetooth adapter powered off"));
    }
}

// Serves pairing and unpairing alike. The adapter, the mode and the address are checked in that
// order, and the first failure is the one reported. A request that is sent has its outcome
// delivered later, to _onPairingFinished or _onLocalDeviceErrorOccurred.
void BluetoothConfiguration::_pairing(const QString &address, QBluetoothLocalDevice::Pairing pairing)
{
    const bool pair = pairing != QBluetoothLocalDevice::Unpaired;
    if (!_adapterUsable()) {
        emit errorOccurred(tr("Bluetooth adapter not available"));
        return;
    }
    if (_mode != ModeClassic) {
        emit errorOccurred(pair ? tr("Pairing is only supported for Classic Bluetooth")
                                : tr("Unpairing is only supported for Classic Bluetooth"));
        return;
    }
    const QBluetoothAddress parsed(address);
    if (parsed.isNull()) {
        emit errorOccurred(tr("Invalid Bluetooth address"));
        return;
    }
    qCDebug(BluetoothConfigurationLog) << (pair ? "Requesting pairing with device:" : "Removing pairing with device:") << address;
    _localDevice->requestPairing(parsed, pairing);
}

void BluetoothConfiguration::requestPairing(const QString &address)
{
    _pairing(address, QBluetoothLocalDevice::Paired);
}

void BluetoothConfiguration::removePairing(const QString &address)
{
    _pairing(address, QBluetoothLocalDevice::Unpaired);
}

void BluetoothConfiguration::_onPairingFinished(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing)
{
    qCDebug(BluetoothConfigurationLog) << "Pairing finished for device:" << address.toString() << "Status:" << pairingName(pairing);
    const QBluetoothDeviceInfo *found = _foundDevice(address);
    const QString name = found ? found->name() : QString();
    const bool paired = pairing != QBluetoothLocalDevice::Unpaired;
    // Empty both for a device the scan did not find and for one found without a name.
    if (name.isEmpty()) {
        qCInfo(BluetoothConfigurationLog).noquote()
            << (paired ? tr("Device %1 paired successfully") : tr("Device %1 unpaired")).arg(address.toString());
    } else {
        // Both values go into one arg call, which fills the places in a single pass; with two
        // chained calls, a "%2" inside a device name would be replaced as well.
        qCInfo(BluetoothConfigurationLog).noquote()
            << (paired ? tr("Device %1 (%2) paired successfully") : tr("Device %1 (%2) unpaired")).arg(name, address.toString());
    }
    _updateDeviceList();
    emit pairingStatusChanged();
}

// Gives its reasons for having no status as the returned text and does not emit errorOccurred, so
// it can be called for display at any time.
QString BluetoothConfiguration::getPairingStatus(const QString &address) const
{
    if (!_adapterUsable()) {
        return tr("Adapter unavailable");
    }
    if (_mode != ModeClassic) {
        return tr("N/A (BLE mode)");
    }
    const QBluetoothAddress parsed(address);
    if (parsed.isNull()) {
        return tr("Invalid address");
    }
    const QString status = pairingName(_localDevice->pairingStatus(parsed));
    return status.isEmpty() ? tr("Unknown") : status;
}

// False also covers the cases where the state cannot be asked: no adapter, LE mode or an invalid
// address.
bool BluetoothConfiguration::isPaired(const QString &address) const
{
    const QBluetoothAddress parsed(address);
    if (!_adapterUsable() || _mode != ModeClassic || parsed.isNull()) {
        return false;
    }
    return _localDevice->pairingStatus(parsed) != QBluetoothLocalDevice::Unpaired;
}

// Goes through the scan results and asks the adapter about each one, so a paired device that the
// current results lack is not in the list.
QVariantList BluetoothConfiguration::getAllPairedDevices() const
{
    QVariantList list;
    if (!_adapterUsable()) {
        return list;
    }
    // Fetched once before the loop, so that all entries are judged by the same set of connections.
    const QList<QBluetoothAddress> connected = _localDevice->connectedDevices();
    for (const QBluetoothDeviceInfo &info : _foundDevices) {
        const auto status = _localDevice->pairingStatus(info.address());
        if (status == QBluetoothLocalDevice::Unpaired) {
            continue;
        }
        QVariantMap entry{{QStringLiteral("name"), info.name()},
                          {QStringLiteral("address"), info.address().toString()},
                          {QStringLiteral("paired"), true},
                          {QStringLiteral("pairingStatus"),
                           status == QBluetoothLocalDevice::AuthorizedPaired ? tr("Authorized") : tr("Paired")},
                          {QStringLiteral("connected"), connected.contains(info.address())}};
        if (info.rssi() != 0) {
            entry[QStringLiteral("rssi")] = int(info.rssi());
        }
        list.append(entry);
    }
    return list;
}

// Starts from the adapter's connections instead of the scan results, so it includes devices no
// scan has found; those get a placeholder name and no strength.
QVariantList BluetoothConfiguration::getConnectedDevices() const
{
    QVariantList list;
    if (!_adapterUsable()) {
        return list;
    }
    for (const QBluetoothAddress &address : _localDevice->connectedDevices()) {
        QVariantMap entry{{QStringLiteral("address"), address.toString()}, {QStringLiteral("connected"), true}};
        const QBluetoothDeviceInfo *found = _foundDevice(address);
        entry[QStringLiteral("name")] = (found && !found->name().isEmpty()) ? found->name() : tr("Unknown Device");
        if (found && found->rssi() != 0) {
            entry[QStringLiteral("rssi")] = int(found->rssi());
        }
        list.append(entry);
    }
    return list;
}

// Logs and changes no state; the device's name is added if the scan results have it.
void BluetoothConfiguration::_onDeviceConnected(const QBluetoothAddress &address)
{
    qCDebug(BluetoothConfigurationLog) << "Device connected to adapter:" << address;
    if (const QBluetoothDeviceInfo *found = _foundDevice(address)) {
        qCDebug(BluetoothConfigurationLog) << "Connected device:" << found->name();
    }
}

void BluetoothConfiguration::_onDeviceDisconnected(const QBluetoothAddress &address)
{
    qCDebug(BluetoothConfigurationLog) << "Device disconnected from adapter:" << address;
    if (const QBluetoothDeviceInfo *found = _foundDevice(address)) {
        qCDebug(BluetoothConfigurationLog) << "Disconnected device:" << found->name();
    }
}

// Turns the adapter's error into text for errorOccurred. A failed pairing arrives here, and kinds
// without a text of their own share the last one.
void BluetoothConfiguration::_onLocalDeviceErrorOccurred(QBluetoothLocalDevice::Error error)
{
    QString text;
    switch (error) {
    case QBluetoothLocalDevice::PairingError:
        text = tr("Pairing Error");
        break;
    case QBluetoothLocalDevice::MissingPermissionsError:
        text = tr("Missing Bluetooth Permissions");
        break;
    default:
        text = tr("Unknown Bluetooth Adapter Error");
        break;
    }
    qCWarning(BluetoothConfigurationLog) << "Local Bluetooth device error:" << error << text;
    emit errorOccurred(text);
}

// QML refers to the configuration and its BluetoothMode values but never creates one.
static void obkRegisterBluetoothConfigurationQmlType()
{
    qmlRegisterUncreatableType<BluetoothConfiguration>("OBK", 1, 0, "BluetoothConfiguration", QString());
}
// Runs the registration when the QCoreApplication is constructed, so the type is known before any
// QML that the application loads afterwards.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterBluetoothConfigurationQmlType)
