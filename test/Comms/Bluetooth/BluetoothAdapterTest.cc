/*
 * Drives a BluetoothConfiguration against a scripted BlueZ daemon and checks adapter selection,
 * power and host mode, scanning, pairing and what is logged about them. The private bus is started
 * once; for each test, init() starts the script with options picked by test and row name, then
 * makes the configuration, and cleanup() takes both down in reverse order. Most tests go through
 * openAdapter() before anything else is asked of the configuration. Answers arrive through the
 * event loop, so the tests wait for signals, states or log lines. They also steer the script
 * directly with lines such as MARK, CONNECT and DROP.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "ScriptedBluez.h"
#include "common/LogLineRecorder.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestMain.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The configuration on Qt's own Bluetooth, talking to the scripted daemon on a private bus.
class BluetoothAdapterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void adapterListAndSelection();
    void hostModeRequestsAgainstTheCurrentMode_data();
    void hostModeRequestsAgainstTheCurrentMode();
    void discoverableOffThenPowerOffIsQueued();
    void powerOnFromOffAndFallback();
    void pairingRefusedInLowEnergyMode();
    void leScanListsDeviceWithRssiAndSensorTagUuids();
    void pairingAndConnectionsAreLogged();

private:
    // Failure is reported by the return value alone, so callers wrap the call in QVERIFY to stop
    // there.
    bool openAdapter();
    QString _scriptError;

    // Declared before the configuration and therefore destroyed after it, so the daemon outlasts
    // its user.
    std::unique_ptr<ScriptedBluez> _bluez;
    std::unique_ptr<BluetoothConfiguration> _config;
    QStringList _scriptArgs;
};

void BluetoothAdapterTest::initTestCase()
{
    _bluez = std::make_unique<ScriptedBluez>();
    QString error;
    // A failed check in initTestCase() makes Qt Test skip the tests, so none of them runs without
    // a bus.
    QVERIFY2(_bluez->startBus(&error), qPrintable(error));
}

void BluetoothAdapterTest::init()
{
    QString error;
    QStringList args{QStringLiteral("--uuid"), QStringLiteral("12345678-0000-1000-8000-00805f9b34fb"), QStringLiteral("--uuid"),
                     QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb")};
    // The names are compared as text: after renaming the test or a "from off" row, the adapter
    // would start powered on without any complaint. Outside a table the data tag is null, which
    // gives an empty QByteArray that matches no prefix.
    if (QByteArray(QTest::currentTestFunction()) == "powerOnFromOffAndFallback"
        || QByteArray(QTest::currentDataTag()).startsWith("from off")) {
        args << QStringLiteral("--powered") << QStringLiteral("0");
    }
    // The delay keeps the first switch under way while the row's remaining calls are made.
    if (QByteArray(QTest::currentTestFunction()) == "hostModeRequestsAgainstTheCurrentMode") {
        args << QStringLiteral("--mode-delay-ms") << QStringLiteral("300");
    }
    // The script comes before the configuration, so the daemon is there to answer once the
    // configuration looks for adapters.
    QVERIFY2(_bluez->startScript(args, &error), qPrintable(error));
    _config = std::make_unique<BluetoothConfiguration>(QStringLiteral("Boat"));
    // The adapter's mode reports, pairing results and device connections are debug lines.
    QLoggingCategory::setFilterRules(QStringLiteral("Comms.Bluetooth.BluetoothConfiguration.debug=true\n"
                                                   "Comms.Bluetooth.BluetoothConfiguration.info=true"));
}

void BluetoothAdapterTest::cleanup()
{
    // Filter rules apply to the whole process, so the extra output is switched off again for
    // whatever runs next.
    QLoggingCategory::setFilterRules(QString());
    // The configuration goes first, while the daemon it talks to is still running.
    _config.reset();
    _bluez->stopScript();
}

// Brings the configuration to the state most tests start from: the script's single adapter found
// and selected. The first call for the list returns it empty and starts the lookup,
// adapterStateChanged tells that the lookup is done, and the second call has the result. A list
// that is filled at once, a timeout or a number of adapters other than one gives false.
bool BluetoothAdapterTest::openAdapter()
{
    // The spy is made before the list is asked for, because that call is what sets off the signal.
    QSignalSpy state(_config.get(), &BluetoothConfiguration::adapterStateChanged);
    if (!_config->getAllAvailableAdapters().isEmpty() || !state.wait(10000)) {
        return false;
    }
    const QVariantList adapters = _config->getAllAvailableAdapters();
    if (adapters.size() != 1) {
        return false;
    }
    _config->selectAdapter(adapters.first().toMap().value(QStringLiteral("address")).toString());
    // This tells that an adapter is selected, not that it has power: powerOnFromOffAndFallback()
    // gets through here with the adapter off.
    return _config->isAdapterAvailable();
}

// Goes step by step through what openAdapter() does in one go, with a wrong address tried in
// between.
void BluetoothAdapterTest::adapterListAndSelection()
{
    QCOMPARE(_config->settingsTitle(), QStringLiteral("Bluetooth Link Settings"));
    QSignalSpy state(_config.get(), &BluetoothConfiguration::adapterStateChanged);
    QVERIFY(_config->getAllAvailableAdapters().isEmpty());
    QVERIFY(_config->getAllAvailableAdapters().isEmpty()); // no second refresh
    QVERIFY(state.wait(10000));
    QVariantList adapters = _config->getAllAvailableAdapters();
    QCOMPARE(adapters.size(), 1);
    QVariantMap entry = adapters.first().toMap();
    QCOMPARE(entry.value(QStringLiteral("address")).toString(), QStringLiteral("00:1A:7D:DA:71:13"));
    // Finding an adapter does not select it, even when it is the only one.
    QCOMPARE(entry.value(QStringLiteral("selected")).toBool(), false);

    QSignalSpy errors(_config.get(), &BluetoothConfiguration::errorOccurred);
    _config->selectAdapter(QStringLiteral("11:22:33:44:55:66"));
    // The error is raised within the call, so no wait is needed.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Adapter not found"));

    _config->selectAdapter(QStringLiteral("00:1A:7D:DA:71:13"));
    QVERIFY(_config->isAdapterAvailable());
    QCOMPARE(_config->getAdapterAddress(), QStringLiteral("00:1A:7D:DA:71:13"));
    // The script was started with power on for this test, and a powered adapter that is not
    // discoverable reads as Connectable.
    QCOMPARE(_config->getHostMode(), QStringLiteral("Connectable"));
    QVERIFY(_config->isAdapterPoweredOn());
    // The list is fetched again, since the entry read above is a copy from before the selection.
    QVERIFY(_config->getAllAvailableAdapters().first().toMap().value(QStringLiteral("selected")).toBool());
}

void BluetoothAdapterTest::hostModeRequestsAgainstTheCurrentMode_data()
{
    // Steps are the calls to make, in order; endsIn is the host mode to wait for and to find at
    // the end.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("endsIn");
    QTest::addColumn<QStringList>("requests"); // what the adapter is asked to switch, in order

    // A request is compared with the mode the adapter is in, even while another change is on
    // its way: the second call still sees Connectable and asks for nothing.
    QTest::newRow("discoverable on, then off at once")
        << QStringList{"discoverable", "connectable"} << "Discoverable" << QStringList{"Discoverable 1"};
    // Both calls find the adapter in Connectable, yet it is asked to switch only once.
    QTest::newRow("discoverable twice") << QStringList{"discoverable", "discoverable"} << "Discoverable"
                                        << QStringList{"Discoverable 1"};
    // Off still: a power-off right after a power-on asks for nothing.
    QTest::newRow("from off, power on, then off at once")
        << QStringList{"powerOn", "powerOff"} << "Connectable" << QStringList{"Powered 1"};
    // Connectable is asked for, which powers the adapter on.
    QTest::newRow("from off, connectable only") << QStringList{"connectable"} << "Connectable" << QStringList{"Powered 1"};
}

// The adapter takes a while to switch (init() starts it so): each row's calls come before it has.
void BluetoothAdapterTest::hostModeRequestsAgainstTheCurrentMode()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, endsIn);
    QFETCH(QStringList, requests);

    OBKManualClock clock; // the power-on fallback stays out of the way
    // Declared after the clock, so it is destroyed before the clock it points to. Both are in
    // place before any power-on starts the fallback's delay.
    OBKClockScope scope(&clock);
    QVERIFY(openAdapter());
    // Recording starts once the adapter is open, so a mode line logged during the opening cannot
    // satisfy the wait below.
    LogLineRecorder log(QStringLiteral("Comms.Bluetooth.BluetoothConfiguration"));
    // The event loop does not run between the steps, so no report from the adapter can be handled
    // before the last call is made.
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("discoverable")) {
            _config->setAdapterDiscoverable(true);
        } else if (step == QLatin1String("connectable")) {
            _config->setAdapterDiscoverable(false);
        } else if (step == QLatin1String("powerOn")) {
            _config->powerOnAdapter();
        } else {
            // Any other word ends up here, a misspelt step in the table included.
            _config->powerOffAdapter();
        }
    }
    // A request queued behind the first one goes out from the event loop once the adapter's
    // report has been handled: after that, every request has reached the script before the mark.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Bluetooth adapter mode changed to: \"%1\"").arg(endsIn)), 10000);
    // Delivers the calls still posted in this thread, so a request waiting there goes out ahead of
    // the mark.
    QCoreApplication::sendPostedEvents();
    _bluez->sendLine("MARK");
    QStringList asked;
    // Reads the script's lines up to its MARK, which bounds the requests that belong to this row.
    // An empty line means that nothing came in time; it fails the test here instead of waiting on
    // for the mark.
    for (QByteArray line = _bluez->waitForLine("", 10000); line != "MARK"; line = _bluez->waitForLine("", 10000)) {
        QVERIFY2(!line.isEmpty(), "the script did not answer");
        if (line.startsWith("SET ")) {
            // Cuts off the four characters of "SET ": "SET Discoverable 1" is kept as
            // "Discoverable 1", the form used in the table.
            asked.append(QString::fromLatin1(line.mid(4)));
        }
    }
    QCOMPARE(asked, requests);
    QCOMPARE(_config->getHostMode(), endsIn);
}

void BluetoothAdapterTest::discoverableOffThenPowerOffIsQueued()
{
    QVERIFY(openAdapter());
    // Collects the host mode at each state change, so the steps on the way to the final mode can
    // be checked as well.
    QStringList seen;
    (void)connect(_config.get(), &BluetoothConfiguration::adapterStateChanged, this, [&] { seen.append(_config->getHostMode()); });
    _config->setAdapterDiscoverable(true);
    // The adapter has to be in Discoverable first. Requests are compared with the current mode, so
    // turning discoverable off while still in Connectable would ask for nothing and leave the
    // power-off with nothing to queue behind.
    QTRY_COMPARE_WITH_TIMEOUT(_config->getHostMode(), QStringLiteral("Discoverable"), 10000);
    // Drops the reports of the way up: only those after the two calls below count.
    seen.clear();
    _config->setAdapterDiscoverable(false);
    _config->powerOffAdapter();
    QTRY_COMPARE_WITH_TIMEOUT(_config->getHostMode(), QStringLiteral("Powered Off"), 10000);
    // The power-off waited for a report of the adapter: it was queued, not lost.
    QVERIFY(!seen.isEmpty());
    QVERIFY(!_config->isAdapterPoweredOn());
}

void BluetoothAdapterTest::powerOnFromOffAndFallback()
{
    // With a manual clock the fallback's delay passes at once through advance(), with no real
    // waiting.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    QVERIFY(openAdapter());
    QCOMPARE(_config->getHostMode(), QStringLiteral("Powered Off"));
    // Scanning needs power: a discovery on a powered-off adapter is Qt's error.
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);

    _config->powerOnAdapter();
    // The power-on is confirmed by the adapter before the clock is moved, so the fallback comes
    // due only after the normal path has done its work.
    QTRY_VERIFY_WITH_TIMEOUT(_config->isAdapterPoweredOn(), 10000);
    QCOMPARE(_config->getHostMode(), QStringLiteral("Connectable"));
    // The fallback finds the adapter on and nothing pending: it leaves it as it is.
    clock.advance(BluetoothConfiguration::powerOnFallbackMs);
    // Checked right after the advance: the mode must not have been disturbed by the fallback.
    QCOMPARE(_config->getHostMode(), QStringLiteral("Connectable"));
    _config->setAdapterDiscoverable(false); // already connectable: no request
    QCOMPARE(_config->getHostMode(), QStringLiteral("Connectable"));
}

// The refusals come at once, within the calls, so the errors are counted without waiting. The mode
// is checked before the address: in low energy mode a valid address is refused as well, and only
// after the change to classic is the malformed one reported as such.
void BluetoothAdapterTest::pairingRefusedInLowEnergyMode()
{
    QVERIFY(openAdapter());
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    QSignalSpy errors(_config.get(), &BluetoothConfiguration::errorOccurred);
    _config->requestPairing(QStringLiteral("AA:BB:CC:DD:EE:01"));
    _config->removePairing(QStringLiteral("AA:BB:CC:DD:EE:01"));
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.at(0).first().toString(), QStringLiteral("Pairing is only supported for Classic Bluetooth"));
    QCOMPARE(errors.at(1).first().toString(), QStringLiteral("Unpairing is only supported for Classic Bluetooth"));
    QCOMPARE(_config->getPairingStatus(QStringLiteral("AA:BB:CC:DD:EE:01")), QStringLiteral("N/A (BLE mode)"));
    QVERIFY(!_config->isPaired(QStringLiteral("AA:BB:CC:DD:EE:01")));
    _config->setMode(BluetoothConfiguration::ModeClassic);
    _config->requestPairing(QStringLiteral("not-an-address"));
    // The last error is looked at, as the two refusals from before are still in the spy.
    QCOMPARE(errors.last().first().toString(), QStringLiteral("Invalid Bluetooth address"));
}

void BluetoothAdapterTest::leScanListsDeviceWithRssiAndSensorTagUuids()
{
    QVERIFY(openAdapter());
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    QCOMPARE(_config->settingsTitle(), QStringLiteral("Bluetooth Low Energy Link Settings"));
    QSignalSpy model(_config.get(), &BluetoothConfiguration::devicesModelChanged);
    QSignalSpy errors(_config.get(), &BluetoothConfiguration::errorOccurred);
    _config->startScan();
    QVERIFY(_config->scanning());
    // Ends on a device or on an error, so a scan that fails is reported at once and not after the
    // full ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!_config->devicesModel().isEmpty() || !errors.isEmpty(), 10000);
    // The message can be evaluated even when the check holds, and first() on an empty list is not
    // allowed: hence the second look at isEmpty().
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    const QVariantMap entry = _config->devicesModel().first().toMap();
    QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("RX1"));
    QCOMPARE(entry.value(QStringLiteral("rssi")).toInt(), -48);

    // Choosing a found device also fills in the service and characteristic UUIDs and the signal
    // strength from the scan. Reading and writing get the same characteristic.
    _config->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));
    QCOMPARE(_config->serviceUuidValue(), BluetoothConfiguration::tiSensorTagService());
    QCOMPARE(_config->readUuidValue(), BluetoothConfiguration::tiSensorTagCharacteristic());
    QCOMPARE(_config->writeUuidValue(), BluetoothConfiguration::tiSensorTagCharacteristic());
    QCOMPARE(_config->selectedRssi(), qint16(-48));
    // Nothing here stops the scan: it has to end by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!_config->scanning(), 10000);
}

void BluetoothAdapterTest::pairingAndConnectionsAreLogged()
{
    QVERIFY(openAdapter());
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    QSignalSpy errors(_config.get(), &BluetoothConfiguration::errorOccurred);
    // The scan is what makes the device's name known: the connection lines below are expected to
    // say "RX1", not just the address.
    _config->startScan();
    QTRY_VERIFY_WITH_TIMEOUT(!_config->devicesModel().isEmpty() || !errors.isEmpty(), 10000);
    QVERIFY(errors.isEmpty());

    LogLineRecorder log(QStringLiteral("Comms.Bluetooth.BluetoothConfiguration"));
    // The script now plays a device that connects, and with DROP one that leaves, without any
    // request from the configuration.
    _bluez->sendLine("CONNECT");
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Connected device: \"RX1\"")), 10000);
    // Checked without a wait, so this line has to be logged no later than the one with the name.
    QVERIFY(log.contains(QStringLiteral("Device connected to adapter: \"AA:BB:CC:DD:EE:01\"")));
    _bluez->sendLine("DROP");
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Disconnected device: \"RX1\"")), 10000);

    // Unpairing is refused in low energy mode, as pairingRefusedInLowEnergyMode() shows, so the
    // mode has to change first.
    _config->setMode(BluetoothConfiguration::ModeClassic);
    QSignalSpy paired(_config.get(), &BluetoothConfiguration::pairingStatusChanged);
    _config->removePairing(QStringLiteral("AA:BB:CC:DD:EE:01"));
    // The outcome comes from the daemon through the event loop; the log is read only after the
    // signal has announced it.
    QVERIFY(paired.wait(10000));
    QVERIFY2(log.contains(QStringLiteral("Pairing finished for device: \"AA:BB:CC:DD:EE:01\" Status: \"Unpaired\"")),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    // The switch of mode emptied the list of found devices: the message goes without a name.
    QVERIFY(log.contains(QStringLiteral("Device AA:BB:CC:DD:EE:01 unpaired")));
}

// The .moc include that follows belongs in this .cc file, next to the definition of its Q_OBJECT
// class.
OBK_REGISTER_TEST(BluetoothAdapterTest);
#include "BluetoothAdapterTest.moc"
