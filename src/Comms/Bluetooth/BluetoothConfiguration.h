/*
 * Keeps one Bluetooth link's mode, device and UUIDs, and drives the Qt discovery agent and local
 * adapter that a settings page uses to choose them. Scanning, pairing and adapter actions return
 * nothing; Qt reports their outcome later through the private slots, and the public signals tell
 * the page to read the properties again. Found devices are held twice, as native Qt infos for the
 * C++ side and as a variant list for QML. Host mode changes share a small set of pending and
 * queued fields, because the adapter confirms a change some time after it is requested.
 */
#pragma once

#include "Comms/LinkConfiguration.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtBluetooth/QBluetoothDeviceDiscoveryAgent>
#include <QtBluetooth/QBluetoothDeviceInfo>
#include <QtBluetooth/QBluetoothHostInfo>
#include <QtBluetooth/QBluetoothLocalDevice>
#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

OBK_DECLARE_LOGGING_CATEGORY(BluetoothConfigurationLog)

// The stored description of a Bluetooth link (classic RFCOMM or an LE serial service), and the
// object behind its settings page: device scan, selection, UUIDs, and the local adapter.
class BluetoothConfiguration : public LinkConfiguration
{
    Q_OBJECT
    Q_PROPERTY(BluetoothMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceChanged)
    Q_PROPERTY(QString address READ address NOTIFY deviceChanged)
    Q_PROPERTY(QVariantList devicesModel READ devicesModel NOTIFY devicesModelChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString serviceUuid READ serviceUuid WRITE setServiceUuid NOTIFY serviceUuidChanged)
    Q_PROPERTY(QString readUuid READ readUuid WRITE setReadUuid NOTIFY readUuidChanged)
    Q_PROPERTY(QString writeUuid READ writeUuid WRITE setWriteUuid NOTIFY writeUuidChanged)
    Q_PROPERTY(qint16 connectedRssi READ connectedRssi NOTIFY connectedRssiChanged)
    Q_PROPERTY(qint16 selectedRssi READ selectedRssi NOTIFY selectedRssiChanged)
    Q_PROPERTY(bool adapterAvailable READ isAdapterAvailable NOTIFY adapterStateChanged)
    Q_PROPERTY(bool adapterPoweredOn READ isAdapterPoweredOn NOTIFY adapterStateChanged)
    Q_PROPERTY(bool adapterDiscoverable READ isDiscoverable NOTIFY adapterStateChanged)
    Q_PROPERTY(QString adapterName READ getAdapterName NOTIFY adapterStateChanged)
    Q_PROPERTY(QString adapterAddress READ getAdapterAddress NOTIFY adapterStateChanged)
    Q_PROPERTY(QString hostMode READ getHostMode NOTIFY adapterStateChanged)

public:
    // With a fixed underlying type, casting any qint32 is valid C++, so a number such as 2 gives a
    // mode that matches neither name. Check numbers from outside before casting.
    enum BluetoothMode : qint32 { ModeClassic = 0, ModeLowEnergy = 1 };
    Q_ENUM(BluetoothMode)

    static constexpr int leDiscoveryTimeoutMs = 15000;
    static constexpr int powerOnFallbackMs = 1500;

    BluetoothConfiguration(const QString &name, QObject *parent = nullptr);
    // Takes a pointer because a QObject cannot be copied; this is not a C++ copy constructor, and
    // the new object gets its own parent rather than the source's.
    BluetoothConfiguration(const BluetoothConfiguration *copy, QObject *parent = nullptr);
    ~BluetoothConfiguration() override;

    static QBluetoothUuid nordicUartService();
    static QBluetoothUuid nordicUartRead();
    static QBluetoothUuid nordicUartWrite();
    static QBluetoothUuid tiSensorTagService();
    static QBluetoothUuid tiSensorTagCharacteristic();

    // The parameter is the base type, so the Bluetooth fields can be reached only after a cast to
    // this class.
    void copyFrom(const LinkConfiguration *source) override;
    LinkType linkType() const override { return TypeBluetooth; }
    void loadFromSettings(QSettings &settings, const QString &root) override;
    void saveToSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("BluetoothSettings.qml"); }
    QString settingsTitle() const override;

    BluetoothMode mode() const { return _mode; }
    void setMode(BluetoothMode mode);
    QBluetoothDeviceInfo device() const { return _device; }
    QString deviceName() const { return _device.name(); }
    // With no device chosen this is the text of a null address, all zeros with colons, and not an
    // empty string. Testing for an empty string does not detect a missing device.
    QString address() const { return _device.address().toString(); }
    QVariantList devicesModel() const { return _devicesModel; }
    bool scanning() const;
    // QUuid text comes wrapped in braces, and an unset UUID still gives a full string of zeros.
    // Use serviceUuidValue().isNull() to test for an unset one.
    QString serviceUuid() const { return _serviceUuid.toString(); }
    void setServiceUuid(const QString &uuid);
    QString readUuid() const { return _readUuid.toString(); }
    void setReadUuid(const QString &uuid);
    QString writeUuid() const { return _writeUuid.toString(); }
    void setWriteUuid(const QString &uuid);
    QBluetoothUuid serviceUuidValue() const { return _serviceUuid; }
    QBluetoothUuid readUuidValue() const { return _readUuid; }
    QBluetoothUuid writeUuidValue() const { return _writeUuid; }
    qint16 connectedRssi() const { return _connectedRssi; }
    void setConnectedRssi(qint16 rssi);
    // No field holds this value and there is no setter, so selectedRssiChanged has to be emitted
    // by whatever code changes the data it is worked out from.
    qint16 selectedRssi() const;

    Q_INVOKABLE void startScan();
    Q_INVOKABLE void stopScan();
    // Bluetooth names need not be unique: two modules of the same model can share one.
    // setDeviceByAddress tells them apart.
    Q_INVOKABLE void setDevice(const QString &name);
    Q_INVOKABLE void setDeviceByAddress(const QString &address);
    Q_INVOKABLE void requestPairing(const QString &address);
    Q_INVOKABLE void removePairing(const QString &address);
    Q_INVOKABLE QString getPairingStatus(const QString &address) const;
    Q_INVOKABLE bool isPaired(const QString &address) const;
    Q_INVOKABLE bool isDiscoverable() const;
    Q_INVOKABLE bool isAdapterAvailable() const;
    Q_INVOKABLE QString getAdapterAddress() const;
    Q_INVOKABLE QString getAdapterName() const;
    Q_INVOKABLE bool isAdapterPoweredOn() const;
    Q_INVOKABLE QVariantList getAllPairedDevices() const;
    Q_INVOKABLE QVariantList getConnectedDevices() const;
    Q_INVOKABLE void powerOnAdapter();
    Q_INVOKABLE void powerOffAdapter();
    Q_INVOKABLE void setAdapterDiscoverable(bool discoverable);
    Q_INVOKABLE QVariantList getAllAvailableAdapters();
    Q_INVOKABLE void selectAdapter(const QString &address);
    Q_INVOKABLE QString getHostMode() const;

signals:
    void modeChanged();
    // Covers both deviceName and address, since both are read from _device.
    void deviceChanged();
    void devicesModelChanged();
    void scanningChanged();
    void serviceUuidChanged();
    void readUuidChanged();
    void writeUuidChanged();
    void connectedRssiChanged();
    void selectedRssiChanged();
    void errorOccurred(const QString &errorString);
    // Notifies six properties at once, so each emission makes QML read availability, power,
    // discoverability, name, address and host mode again.
    void adapterStateChanged();
    // No property uses this signal. QML bindings that call isPaired or getPairingStatus do not
    // update by themselves, so the page must handle it and call them again.
    void pairingStatusChanged();

private slots:
    void _deviceDiscovered(const QBluetoothDeviceInfo &info);
    void _onDiscoveryErrorOccurred(QBluetoothDeviceDiscoveryAgent::Error error);
    void _onDiscoveryFinished();
    // updatedFields flags which parts of info changed, for example only the RSSI.
    void _deviceUpdated(const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields updatedFields);
    void _onHostModeStateChanged(QBluetoothLocalDevice::HostMode mode);
    void _onDeviceConnected(const QBluetoothAddress &address);
    void _onDeviceDisconnected(const QBluetoothAddress &address);
    void _onPairingFinished(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing);
    void _onLocalDeviceErrorOccurred(QBluetoothLocalDevice::Error error);

private:
    // One saved key: the value written now, and what the key reads as when it is missing.
    struct SavedSetting
    {
        QString key;
        QVariant value;
        QVariant loadDefault;
    };
    // Returned by value, so it is a snapshot: editing an entry changes neither the fields here nor
    // the stored settings.
    QList<SavedSetting> _savedSettings() const;

    // Takes the field by reference so that the three UUID setters can share it. It is given no
    // signal to emit, so announcing a change is left to the caller, which has the bool to go by.
    bool _setUuid(QBluetoothUuid &stored, const QString &text, const QString &errorFormat);
    bool _compatibleWithMode(const QBluetoothDeviceInfo &info) const;
    void _selectFoundDevice(const QBluetoothDeviceInfo &info);
    // A pointer into _foundDevices can dangle once that list changes. Use it at once, or copy the
    // info.
    const QBluetoothDeviceInfo *_foundDevice(const QBluetoothAddress &address) const;
    void _updateDeviceList();
    bool _adapterUsable() const;
    bool _createLocalDevice(const QBluetoothAddress &address);
    void _connectLocalDeviceSignals();
    // The result arrives later, so _availableAdapters may still hold the old list when this
    // returns.
    void _refreshAvailableAdaptersAsync();
    void _updateAvailableAdapters(const QList<QBluetoothHostInfo> &adapters);
    void _requestHostMode(QBluetoothLocalDevice::HostMode mode);
    void _powerOnFallback();
    void _pairing(const QString &address, QBluetoothLocalDevice::Pairing pairing);

    BluetoothMode _mode = ModeClassic;
    QBluetoothDeviceInfo _device;
    // The page sees _devicesModel, not this list, so a change here shows only after the model is
    // rebuilt and devicesModelChanged is emitted.
    QList<QBluetoothDeviceInfo> _foundDevices;
    QVariantList _devicesModel;
    // QPointer does not own its object and turns null when that object is deleted, so check it
    // before each use.
    QPointer<QBluetoothDeviceDiscoveryAgent> _discoveryAgent;
    QPointer<QBluetoothLocalDevice> _localDevice;
    QVariantList _availableAdapters;
    QPointer<QFutureWatcher<QList<QBluetoothHostInfo>>> _adapterWatcher;
    bool _adapterRefreshInProgress = false;
    bool _hostModeChangePending = false;
    bool _powerOnFallbackPending = false;
    // Has meaning only while _hostModeChangePending is true. HostPoweredOff is a real mode too, so
    // the value alone cannot say that nothing is pending.
    QBluetoothLocalDevice::HostMode _pendingHostMode = QBluetoothLocalDevice::HostPoweredOff;
    // There is room for one queued mode, so if two requests wait at the same time only one can be
    // kept.
    bool _queuedHostModePresent = false;
    QBluetoothLocalDevice::HostMode _queuedHostMode = QBluetoothLocalDevice::HostPoweredOff;
    qint16 _connectedRssi = 0;
    QBluetoothUuid _serviceUuid;
    QBluetoothUuid _readUuid;
    QBluetoothUuid _writeUuid;
};
