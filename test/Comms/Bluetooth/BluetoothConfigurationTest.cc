/*
 * Tests a configuration by feeding it hand-built device records and then reading its getters, its
 * settings output and the signals it emitted. The records go in by slot name through the
 * meta-object system, so no radio or daemon takes part. A new configuration and temporary
 * directory are made for each test function and each data row, so a selection or found device
 * never carries over. Many tests create their spies only after the setup steps, because the counts
 * they compare must cover just the action under test.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The configuration's own logic: settings, UUIDs, the found-device list and the selection, and
// what it does with no Bluetooth adapter at all (no system bus is reachable in these tests).
class BluetoothConfigurationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsAndSettingsRoundTrip();
    void settingsWithoutOrWithBadUuids();
    void uuidWrites_data();
    void uuidWrites();
    void modeChangeClearsFoundDevices();
    void leMergeByAddressAndName();
    void selectionChoosesUuids_data();
    void selectionChoosesUuids();
    void unchangedScanEmitsNothing();
    void rssiReadings();
    void copyKeepsLinkFieldsOnly();
    void withoutAdapter();

private:
    void discover(const QBluetoothDeviceInfo &info);
    static QBluetoothDeviceInfo leDevice(const QString &address, const QString &name, qint16 rssi,
                                         const QList<QBluetoothUuid> &services = {});

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<BluetoothConfiguration> _config;
};

void BluetoothConfigurationTest::initTestCase()
{
    // No system bus: Qt's Bluetooth finds no adapter, whatever the machine has.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/obk-no-system-bus");
}

void BluetoothConfigurationTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    _config = std::make_unique<BluetoothConfiguration>(QStringLiteral("Boat"));
}

void BluetoothConfigurationTest::cleanup()
{
    // The QSettings objects are locals of the tests and have written their file by now, so the
    // directory can be removed here.
    _config.reset();
    _dir.reset();
}

void BluetoothConfigurationTest::discover(const QBluetoothDeviceInfo &info)
{
    // The slot is found by its name and argument type, and a mismatch makes invokeMethod return
    // false. The configuration lives in the test's thread, so the call is direct and the device
    // list is already updated when this returns.
    QVERIFY(QMetaObject::invokeMethod(_config.get(), "_deviceDiscovered", Q_ARG(QBluetoothDeviceInfo, info)));
}

// Builds the record a scan would deliver. The core configuration is what marks it as Low Energy,
// and the service list stands for what the device advertises, which selection later uses to choose
// UUIDs.
QBluetoothDeviceInfo BluetoothConfigurationTest::leDevice(const QString &address, const QString &name, qint16 rssi,
                                                          const QList<QBluetoothUuid> &services)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    info.setRssi(rssi);
    info.setServiceUuids(services);
    return info;
}

// Saves the configuration twice into one file: untouched under Link0, then with a selected device
// under Link1. Each group is loaded into another configuration, so the values compared can only
// have come through the file or from defaults.
void BluetoothConfigurationTest::defaultsAndSettingsRoundTrip()
{
    QCOMPARE(_config->linkType(), LinkConfiguration::TypeBluetooth);
    QCOMPARE(_config->settingsURL(), QStringLiteral("BluetoothSettings.qml"));
    QCOMPARE(_config->mode(), BluetoothConfiguration::ModeClassic);
    QCOMPARE(_config->address(), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(_config->serviceUuid(), QStringLiteral("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}"));
    QCOMPARE(_config->readUuid(), QStringLiteral("{6e400003-b5a3-f393-e0a9-e50e24dcca9e}"));
    QCOMPARE(_config->writeUuid(), QStringLiteral("{6e400002-b5a3-f393-e0a9-e50e24dcca9e}"));

    QSettings settings(_dir->filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    _config->saveToSettings(settings, QStringLiteral("Link0"));
    // The mode is stored as a number, and ModeClassic is 0.
    QCOMPARE(settings.value(QStringLiteral("Link0/mode")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("Link0/deviceName")).toString(), QString());
    QCOMPARE(settings.value(QStringLiteral("Link0/address")).toString(), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(settings.value(QStringLiteral("Link0/serviceUuid")).toString(), QStringLiteral("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}"));
    QCOMPARE(settings.value(QStringLiteral("Link0/readCharUuid")).toString(), QStringLiteral("{6e400003-b5a3-f393-e0a9-e50e24dcca9e}"));
    QCOMPARE(settings.value(QStringLiteral("Link0/writeCharUuid")).toString(), QStringLiteral("{6e400002-b5a3-f393-e0a9-e50e24dcca9e}"));
    BluetoothConfiguration empty(QStringLiteral("Other"));
    empty.loadFromSettings(settings, QStringLiteral("Link0"));
    // Link0 holds an empty name and the all-zero address, and loading these must not produce a
    // device that counts as valid.
    QVERIFY(!empty.device().isValid());

    // A selected LE device with SensorTag UUIDs comes back as saved.
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    // Advertising the SensorTag service makes the selection below replace the default Nordic
    // UUIDs. The saved UUIDs therefore differ from the defaults, and a load that ignored them
    // would fail the comparisons further down.
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40, {BluetoothConfiguration::tiSensorTagService()}));
    _config->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));
    _config->saveToSettings(settings, QStringLiteral("Link1"));
    BluetoothConfiguration loaded(QStringLiteral("Loaded"));
    QSignalSpy anySignal(&loaded, &BluetoothConfiguration::deviceChanged);
    loaded.loadFromSettings(settings, QStringLiteral("Link1"));
    // Loading is silent about the device: deviceChanged stays at 0 although the device goes from
    // none to RX1.
    QCOMPARE(anySignal.count(), 0);
    QCOMPARE(loaded.mode(), BluetoothConfiguration::ModeLowEnergy);
    QCOMPARE(loaded.deviceName(), QStringLiteral("RX1"));
    QCOMPARE(loaded.address(), QStringLiteral("AA:BB:CC:DD:EE:01"));
    QCOMPARE(loaded.serviceUuidValue(), BluetoothConfiguration::tiSensorTagService());
    // The SensorTag uses one characteristic for both directions, so read and write are expected to
    // be equal.
    QCOMPARE(loaded.readUuidValue(), BluetoothConfiguration::tiSensorTagCharacteristic());
    QCOMPARE(loaded.writeUuidValue(), BluetoothConfiguration::tiSensorTagCharacteristic());
    // Not among the found devices: no signal strength.
    QCOMPARE(loaded.selectedRssi(), qint16(0));
}

// Tells a missing UUID key from an unreadable one. The service and write keys are absent and fall
// back to the Nordic defaults, while the read key is present with bad text and becomes a null
// UUID, not the default.
void BluetoothConfigurationTest::settingsWithoutOrWithBadUuids()
{
    QSettings settings(_dir->filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("L/mode"), 1);
    settings.setValue(QStringLiteral("L/readCharUuid"), QStringLiteral("not a uuid"));
    _config->loadFromSettings(settings, QStringLiteral("L"));
    QCOMPARE(_config->serviceUuidValue(), BluetoothConfiguration::nordicUartService());
    QVERIFY(_config->readUuidValue().isNull());
    QCOMPARE(_config->writeUuidValue(), BluetoothConfiguration::nordicUartWrite());
}

// Each row names a property instead of a setter, so a single test body can check the same rules
// for the service, read and write UUIDs.
void BluetoothConfigurationTest::uuidWrites_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("errorFormat");
    QTest::newRow("service") << QByteArray("serviceUuid") << QStringLiteral("Invalid service UUID format: %1");
    QTest::newRow("read") << QByteArray("readUuid") << QStringLiteral("Invalid read characteristic UUID format: %1");
    QTest::newRow("write") << QByteArray("writeUuid") << QStringLiteral("Invalid write characteristic UUID format: %1");
}

void BluetoothConfigurationTest::uuidWrites()
{
    QFETCH(QByteArray, property);
    QFETCH(QString, errorFormat);
    // The property is looked up by name at run time, and its notify signal is taken from the same
    // metadata, so the spy below always belongs to the property being written.
    const QMetaProperty meta = _config->metaObject()->property(_config->metaObject()->indexOfProperty(property.constData()));
    QSignalSpy changed(_config.get(), meta.notifySignal());
    QSignalSpy errors(_config.get(), &BluetoothConfiguration::errorOccurred);
    const QString before = meta.read(_config.get()).toString();

    // The write returns true even for rejected text, since it only tells that the setter was run.
    // The rejection shows in the error signal, the unchanged value and the silent notify signal.
    QVERIFY(meta.write(_config.get(), QStringLiteral("zz-not-uuid")));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), errorFormat.arg(QStringLiteral("zz-not-uuid")));
    QCOMPARE(meta.read(_config.get()).toString(), before);
    QCOMPARE(changed.count(), 0);

    // The same UUID without braces is no change.
    QVERIFY(meta.write(_config.get(), before.mid(1, 36)));
    // The text form has 38 characters, and mid(1, 36) drops the two braces. No signal means that
    // the setter compares parsed UUIDs and not their spelling.
    QCOMPARE(changed.count(), 0);

    // Empty text is a valid way to clear the UUID: it gives the null UUID and one change signal.
    // The error count stays at the 1 left by the bad text above.
    QVERIFY(meta.write(_config.get(), QString()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(meta.read(_config.get()).toString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    QCOMPARE(errors.count(), 1);
}

void BluetoothConfigurationTest::modeChangeClearsFoundDevices()
{
    QSignalSpy mode(_config.get(), &BluetoothConfiguration::modeChanged);
    QSignalSpy model(_config.get(), &BluetoothConfiguration::devicesModelChanged);
    // Classic mode lists LE-only devices too.
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40));
    QCOMPARE(_config->devicesModel().size(), 1);
    _config->setMode(BluetoothConfiguration::ModeClassic);
    // A fresh configuration is already in classic mode, so setting it again emits nothing and, as
    // the model count below shows, does not clear the list.
    QCOMPARE(mode.count(), 0);
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    QCOMPARE(mode.count(), 1);
    // One signal came from the device being added and one from the list being emptied by the
    // switch to Low Energy.
    QCOMPARE(model.count(), 2);
    QVERIFY(_config->devicesModel().isEmpty());
    // A classic-only device is ignored in LE mode.
    QBluetoothDeviceInfo classic(QBluetoothAddress(QStringLiteral("AA:BB:CC:DD:EE:09")), QStringLiteral("SPP"), 0);
    classic.setCoreConfigurations(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
    discover(classic);
    QVERIFY(_config->devicesModel().isEmpty());
}

void BluetoothConfigurationTest::leMergeByAddressAndName()
{
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40));
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -45));
    QCOMPARE(_config->devicesModel().size(), 1);
    // The second record with the same address updates the entry in place, so its strength goes
    // from -40 to -45 and the list keeps one row.
    QCOMPARE(_config->devicesModel().first().toMap().value(QStringLiteral("rssi")).toInt(), -45);
    // Selected by name before the spies are made, so the single deviceChanged expected below is
    // the one caused by the address change and not by this call.
    _config->setDevice(QStringLiteral("RX1"));
    QSignalSpy device(_config.get(), &BluetoothConfiguration::deviceChanged);
    QSignalSpy rssi(_config.get(), &BluetoothConfiguration::selectedRssiChanged);

    // Same name, new address: replaced in place, the selection follows.
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("RX1"), -50));
    QCOMPARE(_config->devicesModel().size(), 1);
    QCOMPARE(_config->address(), QStringLiteral("AA:BB:CC:DD:EE:02"));
    QCOMPARE(device.count(), 1);
    QCOMPARE(rssi.count(), 1);
    QCOMPARE(_config->selectedRssi(), qint16(-50));

    // Nameless devices are told apart by address only: they never replace one another and
    // never move the selection.
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:10"), QString(), -60));
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:11"), QString(), -61));
    // RX1 and the two nameless devices make 3; matching on the empty name would have merged the
    // last two.
    QCOMPARE(_config->devicesModel().size(), 3);
    QCOMPARE(device.count(), 1);
}

void BluetoothConfigurationTest::selectionChoosesUuids_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QBluetoothUuid>>("advertised");
    QTest::addColumn<QBluetoothUuid>("service");
    QTest::addColumn<QBluetoothUuid>("read");
    QTest::addColumn<QBluetoothUuid>("write");
    // Listed ahead of the SensorTag service in the first row, so that row passes only if a known
    // service is preferred over the first one advertised.
    const QBluetoothUuid other(QStringLiteral("12345678-0000-1000-8000-00805f9b34fb"));
    QTest::newRow("SensorTag after another") << 1 << QList<QBluetoothUuid>{other, BluetoothConfiguration::tiSensorTagService()}
                                             << BluetoothConfiguration::tiSensorTagService()
                                             << BluetoothConfiguration::tiSensorTagCharacteristic()
                                             << BluetoothConfiguration::tiSensorTagCharacteristic();
    // With no known service, the advertised one is still taken, but its characteristics cannot be
    // derived and are set to null. Keeping the Nordic ones would pair them with a foreign service.
    QTest::newRow("unknown services only") << 1 << QList<QBluetoothUuid>{other} << other << QBluetoothUuid() << QBluetoothUuid();
    // The same SensorTag device in classic mode leaves all three UUIDs at their Nordic defaults,
    // as selection derives them only in Low Energy mode.
    QTest::newRow("classic keeps the UUIDs") << 0 << QList<QBluetoothUuid>{BluetoothConfiguration::tiSensorTagService()}
                                             << BluetoothConfiguration::nordicUartService() << BluetoothConfiguration::nordicUartRead()
                                             << BluetoothConfiguration::nordicUartWrite();
}

void BluetoothConfigurationTest::selectionChoosesUuids()
{
    QFETCH(int, mode);
    QFETCH(QList<QBluetoothUuid>, advertised);
    QFETCH(QBluetoothUuid, service);
    QFETCH(QBluetoothUuid, read);
    QFETCH(QBluetoothUuid, write);
    // The mode has to be set before the device is fed in, because a mode change empties the list
    // and the selection below would then find nothing.
    _config->setMode(BluetoothConfiguration::BluetoothMode(mode));
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40, advertised));
    QSignalSpy device(_config.get(), &BluetoothConfiguration::deviceChanged);
    // The device was found with an upper-case address, so this lower-case form shows that the
    // lookup does not depend on letter case.
    _config->setDeviceByAddress(QStringLiteral("aa:bb:cc:dd:ee:01"));
    QCOMPARE(device.count(), 1);
    QCOMPARE(_config->serviceUuidValue(), service);
    QCOMPARE(_config->readUuidValue(), read);
    QCOMPARE(_config->writeUuidValue(), write);
    // Unknown names and unparsable addresses select nothing.
    _config->setDevice(QStringLiteral("nobody"));
    _config->setDeviceByAddress(QStringLiteral("garbage"));
    // Still the 1 from the real selection: neither failed lookup changed or cleared the selected
    // device.
    QCOMPARE(device.count(), 1);
}

void BluetoothConfigurationTest::unchangedScanEmitsNothing()
{
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40));
    QSignalSpy model(_config.get(), &BluetoothConfiguration::devicesModelChanged);
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40));
    // The end of a scan is also covered, since it too must not announce a list whose content is
    // the same as before.
    QVERIFY(QMetaObject::invokeMethod(_config.get(), "_onDiscoveryFinished"));
    QCOMPARE(model.count(), 0);
}

// A connected reading is announced through both signals, even with no device selected. Writing -55
// twice gives a count of 1 on each, because the second write changes nothing.
void BluetoothConfigurationTest::rssiReadings()
{
    QCOMPARE(_config->selectedRssi(), qint16(0));
    QSignalSpy connected(_config.get(), &BluetoothConfiguration::connectedRssiChanged);
    QSignalSpy selected(_config.get(), &BluetoothConfiguration::selectedRssiChanged);
    _config->setConnectedRssi(-55);
    _config->setConnectedRssi(-55);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(_config->connectedRssi(), qint16(-55));
}

void BluetoothConfigurationTest::copyKeepsLinkFieldsOnly()
{
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    discover(leDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("RX1"), -40));
    _config->setDevice(QStringLiteral("RX1"));
    _config->setConnectedRssi(-42);
    // duplicate hands over a new object that the caller owns, hence the unique_ptr. It is called
    // through the base class, and the cast below proves that the copy kept its Bluetooth type.
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(_config.get()));
    auto *bt = qobject_cast<BluetoothConfiguration *>(copy.get());
    QVERIFY(bt);
    QCOMPARE(bt->address(), _config->address());
    QCOMPARE(bt->connectedRssi(), qint16(-42));
    // The found devices belong to the scan of the source object and are left out, while the
    // address and the connected strength are carried over.
    QVERIFY(bt->devicesModel().isEmpty());

    BluetoothConfiguration target(QStringLiteral("T"));
    QSignalSpy mode(&target, &BluetoothConfiguration::modeChanged);
    QSignalSpy service(&target, &BluetoothConfiguration::serviceUuidChanged);
    target.copyFrom(bt);
    // copyFrom signals only real differences. The target goes from classic to Low Energy, which
    // gives one modeChanged, but both sides hold the Nordic service UUID because RX1 advertised no
    // services, so serviceUuidChanged stays silent.
    QCOMPARE(mode.count(), 1);
    QCOMPARE(service.count(), 0);
    QCOMPARE(target.address(), QStringLiteral("AA:BB:CC:DD:EE:01"));
}

// Every query must return a fixed answer, and each of the six requests must report exactly one
// error instead of failing silently.
void BluetoothConfigurationTest::withoutAdapter()
{
    QCOMPARE(_config->settingsTitle(), QStringLiteral("Bluetooth Not Available"));
    QVERIFY(!_config->isAdapterAvailable());
    QVERIFY(!_config->isAdapterPoweredOn());
    QVERIFY(!_config->isDiscoverable());
    QCOMPARE(_config->getAdapterName(), QString());
    QCOMPARE(_config->getHostMode(), QStringLiteral("Unavailable"));
    QCOMPARE(_config->getPairingStatus(QStringLiteral("AA:BB:CC:DD:EE:01")), QStringLiteral("Adapter unavailable"));
    QVERIFY(_config->getAllPairedDevices().isEmpty());
    QVERIFY(_config->getConnectedDevices().isEmpty());

    QSignalSpy errors(_config.get(), &BluetoothConfiguration::errorOccurred);
    _config->requestPairing(QStringLiteral("AA:BB:CC:DD:EE:01"));
    _config->removePairing(QStringLiteral("AA:BB:CC:DD:EE:01"));
    _config->powerOffAdapter();
    _config->setAdapterDiscoverable(true);
    _config->powerOnAdapter();
    // Kept last because its error differs: the text does not parse as an address, and that is
    // reported instead of the missing adapter. The loop below covers only indexes 0 to 4 for this
    // reason.
    _config->selectAdapter(QStringLiteral("junk"));
    QCOMPARE(errors.count(), 6);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(errors.at(i).first().toString(), QStringLiteral("Bluetooth adapter not available"));
    }
    QCOMPARE(errors.at(5).first().toString(), QStringLiteral("Invalid adapter address"));

    // The adapter list comes back empty, from a refresh that does not overlap another.
    QVERIFY(_config->getAllAvailableAdapters().isEmpty());
    QVERIFY(_config->getAllAvailableAdapters().isEmpty());

    // A scan reports Qt's own error and nothing crashes.
    errors.clear();
    _config->startScan();
    // The error list was emptied after the six requests above, so whatever ends this wait came
    // from the scan. The error may arrive later through the event loop, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 20000);
    QVERIFY(!errors.first().first().toString().isEmpty());
}

OBK_REGISTER_TEST(BluetoothConfigurationTest);
#include "BluetoothConfigurationTest.moc"
