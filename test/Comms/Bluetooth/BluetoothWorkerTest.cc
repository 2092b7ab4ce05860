/*
 * Runs the low energy and classic workers through connecting, losing the device, retrying and
 * writing, with no radio and no real waiting. A test builds a worker on the shared configuration,
 * the worker gets its controller or socket from the installed fake backend, and the test then
 * plays the device by calling the fake's report methods. What the worker tells its link is read
 * from signal spies, mostly right after the call that caused it. Time stands still until a test
 * advances the manual clock, so waits are checked to the millisecond. The clock, backend and
 * configuration are made anew for each test function and data row.
 */
#include "Comms/Bluetooth/BluetoothBleWorker.h"
#include "Comms/Bluetooth/BluetoothClassicWorker.h"
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "FakeBluetoothBackend.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The workers on the fake Bluetooth objects, on the test's thread and the test's clock.
class BluetoothWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reconnectBacksOffAndGivesUpOnce();
    void resetHookAfterThreeFailures();
    void randomAddressFallback_data();
    void randomAddressFallback();
    void writesAreChunkedAndEveryWriteReported();
    void writeQueueFullDropsWholeWrite();
    void writeRules();
    void serviceChoice_data();
    void serviceChoice();
    void onlyReadCharacteristicDelivers();
    void classicRecordChoice_data();
    void classicRecordChoice();
    void classicDiscoveryTimesOut();
    void classicPartialAndFailedWrites();

private:
    std::unique_ptr<BluetoothBleWorker> connectedBle(const QList<BluetoothCharacteristic> &chars);
    static BluetoothCharacteristic nordicRead() { return {BluetoothConfiguration::nordicUartRead(), QLowEnergyCharacteristic::Notify, true}; }
    // The default makes the worker send without waiting for the device. Pass Write instead when a
    // test has to hold chunks back until it acknowledges them.
    static BluetoothCharacteristic nordicWrite(QLowEnergyCharacteristic::PropertyTypes p = QLowEnergyCharacteristic::WriteNoResponse)
    {
        return {BluetoothConfiguration::nordicUartWrite(), p, false};
    }

    // The scope holds a raw pointer to the clock, so the clock must outlive it. Declared in this
    // order, the members would also be destroyed in the order cleanup() uses.
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _scope;
    std::unique_ptr<FakeBluetoothBackend> _backend;
    std::unique_ptr<BluetoothConfiguration> _config;
};

// The clock scope comes first, so that timers started later by a worker run on the manual clock.
// Making the backend also installs it, which has to happen before a worker asks for a controller
// or socket.
void BluetoothWorkerTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _backend = std::make_unique<FakeBluetoothBackend>();
    _backend->offered = {BluetoothConfiguration::nordicUartService()};
    _config = std::make_unique<BluetoothConfiguration>(QStringLiteral("Boat"));
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
}

// Undoes init() in reverse. The workers are locals of the tests, so they are gone by now, also
// after a failed check that returned early; the configuration they were given by raw pointer can
// be deleted.
void BluetoothWorkerTest::cleanup()
{
    _config.reset();
    _backend.reset();
    _scope.reset();
    _clock.reset();
}

// Brings a low energy worker up to its connected state. QVERIFY cannot be used here because it
// returns without a value, so failure is a null pointer that the caller must check before using
// the worker.
std::unique_ptr<BluetoothBleWorker> BluetoothWorkerTest::connectedBle(const QList<BluetoothCharacteristic> &chars)
{
    // Set before the worker exists: a fake controller copies this list when it is made and does
    // not see later changes.
    _backend->characteristics = chars;
    auto worker = std::make_unique<BluetoothBleWorker>(_config.get());
    worker->setup();
    QSignalSpy connected(worker.get(), &LinkWorker::connected);
    worker->connectLink();
    // The whole exchange runs inside this call, so the spy can be read on the next line without an
    // event loop.
    _backend->controller()->bringUp(BluetoothConfiguration::nordicUartService());
    // A second connected signal counts as a failure just as a missing one does.
    if (connected.count() != 1) {
        return nullptr;
    }
    return worker;
}

// Follows one lost connection through ten failed attempts to the single loss report, then checks
// that a new connection by the operator starts again from the shortest wait.
void BluetoothWorkerTest::reconnectBacksOffAndGivesUpOnce()
{
    auto worker = connectedBle({nordicRead(), nordicWrite()});
    QVERIFY(worker);
    QSignalSpy disconnected(worker.get(), &LinkWorker::disconnected);
    QSignalSpy errors(worker.get(), &LinkWorker::errorOccurred);
    QSignalSpy rssi(worker.get(), &BluetoothWorker::rssiUpdated);

    FakeLeController *controller = _backend->controller();
    controller->reportLost();
    // The loss also resets the shown signal strength: one update, with the value 0.
    QCOMPARE(rssi.count(), 1);
    QCOMPARE(rssi.first().first().value<short>(), short(0));
    // Lost while retrying: the link must not hear of it yet, since the link manager drops a
    // link that reports a loss, and the worker's own retries would end with it.
    QCOMPARE(disconnected.count(), 0);

    // Each attempt sets the wait before the next one: 5000 << (attempt - 1), at most 60000.
    const QList<int> waits = {5000, 5000, 10000, 20000, 40000, 60000, 60000, 60000, 60000, 60000};
    for (int i = 0; i < waits.size(); ++i) {
        // The controller may be rebuilt after three failures: follow the current one.
        const int before = _backend->controller()->connects;
        // A rebuild appends a controller whose count starts at 0, so its first attempt reads 1.
        // Without a rebuild the same controller goes from before to before + 1.
        const qsizetype built = _backend->controllers.size();
        // Stopping 1 ms short shows that the attempt does not come early; the next millisecond
        // must trigger it. For the sixth entry, 5000 << 4 would be 80000, so the cap of 60000
        // applies.
        _clock->advance(waits.at(i) - 1);
        QCOMPARE(_backend->controller()->connects, before);
        _clock->advance(1);
        QCOMPARE(_backend->controller()->connects, _backend->controllers.size() == built ? before + 1 : 1);
        // The attempt fails on a remote device error that the fallback does not take.
        _backend->controller()->reportError(QLowEnergyController::RemoteHostClosedError);
        // This holds after the tenth failure too: giving up happens when the following wait ends,
        // not when the last attempt fails.
        QCOMPARE(disconnected.count(), 0);
    }
    // The wait after the tenth attempt runs out, and instead of an eleventh attempt the worker
    // reports the error and the loss.
    _clock->advance(60000);
    QCOMPARE(errors.last().first().toString(), QStringLiteral("Max reconnection attempts reached"));
    QCOMPARE(disconnected.count(), 1);
    // Ten more minutes bring no second report, so no retry timer was left running.
    _clock->advance(600000);
    QCOMPARE(disconnected.count(), 1);

    // The operator starts over: the first wait is 5000 ms again.
    worker->disconnectLink();
    worker->connectLink();
    // Fetched again because the failures above made the worker build new controllers; the pointer
    // from the start of the test may be stale.
    controller = _backend->controller();
    controller->bringUp(BluetoothConfiguration::nordicUartService());
    QVERIFY(worker->isConnected());
    controller->reportLost();
    const int before = controller->connects;
    _clock->advance(5000);
    QCOMPARE(controller->connects, before + 1);
}

// Checks when the worker replaces its controller: not on the third failure itself, but at the end
// of the wait that follows it.
void BluetoothWorkerTest::resetHookAfterThreeFailures()
{
    auto worker = connectedBle({nordicRead(), nordicWrite()});
    QVERIFY(worker);
    // A guarded pointer, since the rebuild may delete this controller while the test still refers
    // to it.
    QPointer<FakeLeController> first = _backend->controller();
    first->reportLost();
    int wait = 5000;
    for (int i = 0; i < 3; ++i) {
        _clock->advance(wait);
        // This wait runs one step ahead of the worker's own: after the first attempt the test
        // advances 10000, 20000 and 40000 ms where the worker waits 5000, 10000 and 20000. Each
        // advance still covers just one attempt, because the next wait starts with the reported
        // failure.
        wait = qMin(wait * 2, 60000);
        first->reportError(QLowEnergyController::RemoteHostClosedError);
    }
    QCOMPARE(_backend->controllers.size(), 1);
    _clock->advance(wait);
    // Three failures counted: the controller is rebuilt before the next attempt, which uses it.
    QCOMPARE(_backend->controllers.size(), 2);
    // The old controller saw four connects, the first connection and three retries. It may already
    // be deleted, so null is accepted as well.
    QVERIFY(first.isNull() || first->connects == 4);
    QCOMPARE(_backend->controller()->connects, 1);
}

// Lists which errors on a first connection make the worker try again with a random address. The
// adapter error is about the local side, where another kind of remote address would not help.
void BluetoothWorkerTest::randomAddressFallback_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("fallback");
    QTest::newRow("connection error") << int(QLowEnergyController::ConnectionError) << true;
    QTest::newRow("unknown remote device") << int(QLowEnergyController::UnknownRemoteDeviceError) << true;
    QTest::newRow("invalid adapter") << int(QLowEnergyController::InvalidBluetoothAdapterError) << false;
}

// The device has not been connected yet, so the backoff plays no part: a failure either leads
// straight to the fallback or ends the attempt.
void BluetoothWorkerTest::randomAddressFallback()
{
    QFETCH(int, error);
    QFETCH(bool, fallback);
    BluetoothBleWorker worker(_config.get());
    worker.setup();
    QSignalSpy disconnected(&worker, &LinkWorker::disconnected);
    QSignalSpy errors(&worker, &LinkWorker::errorOccurred);
    worker.connectLink();
    _backend->controller()->reportError(QLowEnergyController::Error(error));
    // Without the fallback the first error is final: it is reported once, the loss is reported
    // once, and no second controller is made.
    if (!fallback) {
        QCOMPARE(_backend->controllers.size(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(disconnected.count(), 1);
        return;
    }
    // The clock has not moved, so the second attempt starts at once. It is a new controller, and
    // the link hears neither an error nor a loss.
    QCOMPARE(_backend->controllers.size(), 2);
    QCOMPARE(_backend->controller()->addressType, QLowEnergyController::RandomAddress);
    QCOMPARE(_backend->controller()->connects, 1);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(disconnected.count(), 0);
    // Taken once only: the second such error is reported and ends the attempt.
    _backend->controller()->reportError(QLowEnergyController::ConnectionError);
    QCOMPARE(_backend->controllers.size(), 2);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(disconnected.count(), 1);
}

// Checks that long writes are cut to the chunk size and paced by the clock, and that each call to
// writeData() is reported once with its full data.
void BluetoothWorkerTest::writesAreChunkedAndEveryWriteReported()
{
    auto worker = connectedBle({nordicRead(), nordicWrite()});
    QVERIFY(worker);
    QSignalSpy sent(worker.get(), &LinkWorker::dataSent);
    FakeLeService *service = _backend->controller()->service;
    const QByteArray first(45, 'a');
    const QByteArray second(3, 'b');
    worker->writeData(first);
    worker->writeData(second);
    // The first chunk leaves within writeData() itself; the others follow at one per millisecond.
    QCOMPARE(service->writes.size(), 1);
    _clock->advance(1);
    _clock->advance(1);
    _clock->advance(1);
    QCOMPARE(service->writes.size(), 4);
    QList<int> sizes;
    for (const auto &w : service->writes) {
        sizes.append(int(w.value.size()));
        QVERIFY(!w.withResponse);
    }
    // 45 bytes give 20 + 20 + 5, and the 3 bytes of the second write stay a chunk of their own.
    // They are not used to fill up the 5.
    QCOMPARE(sizes, (QList<int>{20, 20, 5, 3}));
    _clock->advance(1);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0).first().toByteArray(), first);
    QCOMPARE(sent.at(1).first().toByteArray(), second);

    // The chunk is the MTU less 3 bytes of ATT header: 23 gives 20 and 247 gives 244. 600 would
    // give 597 and is held to 512, while 3 would leave nothing and is raised to 20.
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(23), 20);
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(247), 244);
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(600), 512);
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(3), 20);
}

// A write that does not fit in the queue must be refused as a whole, since a part of it would
// reach the device as a broken message.
void BluetoothWorkerTest::writeQueueFullDropsWholeWrite()
{
    // With response: nothing drains until the device acknowledges.
    auto worker = connectedBle({nordicRead(), nordicWrite(QLowEnergyCharacteristic::Write)});
    QVERIFY(worker);
    QSignalSpy errors(worker.get(), &LinkWorker::errorOccurred);
    QSignalSpy sent(worker.get(), &LinkWorker::dataSent);
    FakeLeService *service = _backend->controller()->service;
    worker->writeData(QByteArray(20 * 100, 'x')); // one chunk in flight, 99 queued
    worker->writeData(QByteArray(40, 'y'));       // 99 + 2 > 100
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Write queue full, dropping data"));
    // Each acknowledgement lets the next chunk out. After 100 of them there are exactly 100
    // writes, so no chunk of the refused data was queued.
    for (int i = 0; i < 100; ++i) {
        service->acknowledge(BluetoothConfiguration::nordicUartWrite());
    }
    QCOMPARE(service->writes.size(), 100);
    QVERIFY(service->writes.first().withResponse);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toByteArray().size(), 2000);
}

// The worker is set up but not connected. An empty write is ignored without an error even then,
// while a single byte is reported as an error.
void BluetoothWorkerTest::writeRules()
{
    BluetoothBleWorker worker(_config.get());
    worker.setup();
    QSignalSpy errors(&worker, &LinkWorker::errorOccurred);
    worker.writeData(QByteArray());
    QCOMPARE(errors.count(), 0);
    worker.writeData(QByteArray("x"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Device is not connected"));
}

// The preferred service is offered last in the rows with two services, so a worker that simply
// took the first one would fail them. The last row shows that a configured service beats the usual
// preference.
void BluetoothWorkerTest::serviceChoice_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QList<QBluetoothUuid>>("offered");
    QTest::addColumn<QBluetoothUuid>("expected");
    const QBluetoothUuid nordic = BluetoothConfiguration::nordicUartService();
    const QBluetoothUuid ti = BluetoothConfiguration::tiSensorTagService();
    const QBluetoothUuid other(QStringLiteral("12345678-0000-1000-8000-00805f9b34fb"));
    QTest::newRow("auto: Nordic after TI") << QString() << QList<QBluetoothUuid>{ti, nordic} << nordic;
    QTest::newRow("auto: TI over others") << QString() << QList<QBluetoothUuid>{other, ti} << ti;
    QTest::newRow("auto: first offered") << QString() << QList<QBluetoothUuid>{other} << other;
    QTest::newRow("configured TI") << ti.toString() << QList<QBluetoothUuid>{nordic, ti} << ti;
}

void BluetoothWorkerTest::serviceChoice()
{
    QFETCH(QString, configured);
    QFETCH(QList<QBluetoothUuid>, offered);
    QFETCH(QBluetoothUuid, expected);
    _config->setServiceUuid(configured);
    _config->setReadUuid(QString());
    _config->setWriteUuid(QString());
    _backend->offered = offered;
    // One characteristic for both roles, as a SensorTag-style module has.
    _backend->characteristics = {{QBluetoothUuid(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb")),
                                  QLowEnergyCharacteristic::Read | QLowEnergyCharacteristic::WriteNoResponse
                                      | QLowEnergyCharacteristic::Notify,
                                  true}};
    BluetoothBleWorker worker(_config.get());
    worker.setup();
    QSignalSpy connected(&worker, &LinkWorker::connected);
    worker.connectLink();
    FakeLeController *controller = _backend->controller();
    // Done step by step instead of with bringUp(), which announces a single service, while a row
    // here may offer two.
    controller->reportConnected();
    for (const QBluetoothUuid &uuid : offered) {
        emit controller->serviceDiscovered(uuid);
    }
    emit controller->discoveryFinished();
    // The fake makes a service object for an offered UUID alone, so this fails if the worker asked
    // for anything else or for nothing.
    QVERIFY(controller->service);
    QCOMPARE(controller->service->uuid, expected);
    controller->service->reportDetails();
    QCOMPARE(connected.count(), 1);
    QCOMPARE(controller->service->cccdWrites.size(), 1);
    // The bytes are 1 in little-endian order, the standard descriptor value that turns
    // notifications on.
    QCOMPARE(controller->service->cccdWrites.first().value, QByteArray::fromHex("0100"));
}

// The extra characteristic can notify too and is listed first, so its data must be dropped because
// of its UUID. The empty notification is dropped as well, which leaves one delivery.
void BluetoothWorkerTest::onlyReadCharacteristicDelivers()
{
    const BluetoothCharacteristic extra{QBluetoothUuid(QStringLiteral("6e400009-b5a3-f393-e0a9-e50e24dcca9e")),
                                        QLowEnergyCharacteristic::Notify, true};
    auto worker = connectedBle({extra, nordicRead(), nordicWrite()});
    QVERIFY(worker);
    QSignalSpy received(worker.get(), &LinkWorker::dataReceived);
    FakeLeService *service = _backend->controller()->service;
    service->notify(extra.uuid, "nope");
    service->notify(BluetoothConfiguration::nordicUartRead(), QByteArray());
    service->notify(BluetoothConfiguration::nordicUartRead(), "yes");
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toByteArray(), QByteArray("yes"));
}

// The two lists are read in parallel, one entry per service record. Channel 0 stands for a record
// without an RFCOMM entry, which the worker must skip.
void BluetoothWorkerTest::classicRecordChoice_data()
{
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<QList<bool>>("serial");
    QTest::addColumn<int>("expectedChannel");
    QTest::newRow("serial wins over channel only") << QList<int>{3, 5} << QList<bool>{false, true} << 5;
    QTest::newRow("last serial wins") << QList<int>{4, 6, 7} << QList<bool>{true, true, false} << 6;
    QTest::newRow("first with channel") << QList<int>{0, 8, 9} << QList<bool>{false, false, false} << 8;
}

// Covers the classic detour: the connection by serial port UUID fails, a service discovery runs,
// and the worker connects again with the record it chose.
void BluetoothWorkerTest::classicRecordChoice()
{
    QFETCH(QList<int>, channels);
    QFETCH(QList<bool>, serial);
    QFETCH(int, expectedChannel);
    _config->setMode(BluetoothConfiguration::ModeClassic);
    BluetoothClassicWorker worker(_config.get());
    worker.setup();
    QSignalSpy disconnected(&worker, &LinkWorker::disconnected);
    QSignalSpy errors(&worker, &LinkWorker::errorOccurred);
    QSignalSpy connected(&worker, &LinkWorker::connected);
    worker.connectLink();
    FakeRfcommSocket *socket = _backend->socket();
    QCOMPARE(socket->connectedUuid, BluetoothClassicWorker::serialPortProfile());
    socket->reportError(QBluetoothSocket::SocketError::ServiceNotFoundError);
    // The error is reported although the worker carries on, so an error alone does not mean that
    // the link is lost.
    QCOMPARE(errors.count(), 1);
    QVERIFY(_backend->discovery);
    QCOMPARE(_backend->discovery->starts, 1);
    // A second service error while the discovery runs starts no other one.
    socket->reportError(QBluetoothSocket::SocketError::ServiceNotFoundError);
    QCOMPARE(_backend->discovery->starts, 1);
    // Still trying: the link hears nothing of a loss.
    QCOMPARE(disconnected.count(), 0);

    QList<QBluetoothServiceInfo> records;
    for (int i = 0; i < channels.size(); ++i) {
        QBluetoothServiceInfo record;
        record.setServiceUuid(QBluetoothUuid(QStringLiteral("0000aaaa-0000-1000-8000-00805f9b34fb")));
        QList<QBluetoothUuid> classes;
        if (serial.at(i)) {
            classes.append(BluetoothClassicWorker::serialPortProfile());
        }
        // Gives each record a class other than the serial port (0x1000, 0x1001, 0x1002), so that a
        // record without the serial class still has a class list.
        classes.append(QBluetoothUuid(quint16(0x1000 + i)));
        QBluetoothServiceInfo::Sequence classIds;
        for (const QBluetoothUuid &uuid : classes) {
            classIds << QVariant::fromValue(uuid);
        }
        record.setAttribute(QBluetoothServiceInfo::ServiceClassIds, classIds);
        QBluetoothServiceInfo::Sequence l2cap;
        l2cap << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::ProtocolUuid::L2cap));
        QBluetoothServiceInfo::Sequence protocols;
        protocols << QVariant::fromValue(l2cap);
        // serverChannel() reads the number that follows the RFCOMM UUID in this nested list.
        // Leaving the entry out makes a record that has no channel.
        if (channels.at(i) > 0) {
            QBluetoothServiceInfo::Sequence rfcomm;
            rfcomm << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::ProtocolUuid::Rfcomm))
                   << QVariant::fromValue(quint8(channels.at(i)));
            protocols << QVariant::fromValue(rfcomm);
        }
        record.setAttribute(QBluetoothServiceInfo::ProtocolDescriptorList, protocols);
        records.append(record);
    }
    _backend->discovery->finish(records);
    // One connect by UUID and one by record, both on the same socket.
    QCOMPARE(socket->connects, 2);
    QCOMPARE(socket->connectedRecord.serverChannel(), expectedChannel);
    socket->reportConnected();
    QCOMPARE(connected.count(), 1);
    QCOMPARE(disconnected.count(), 0);
}

// Another socket error that leads to discovery, this time with no answer. The limit is 30000 ms:
// still running at 29999, stopped one millisecond later.
void BluetoothWorkerTest::classicDiscoveryTimesOut()
{
    _config->setMode(BluetoothConfiguration::ModeClassic);
    BluetoothClassicWorker worker(_config.get());
    worker.setup();
    QSignalSpy disconnected(&worker, &LinkWorker::disconnected);
    QSignalSpy errors(&worker, &LinkWorker::errorOccurred);
    worker.connectLink();
    _backend->socket()->reportError(QBluetoothSocket::SocketError::UnsupportedProtocolError);
    QVERIFY(_backend->discovery && _backend->discovery->isActive());
    _clock->advance(29999);
    QVERIFY(_backend->discovery->isActive());
    _clock->advance(1);
    QVERIFY(!_backend->discovery->isActive());
    QCOMPARE(errors.last().first().toString(), QStringLiteral("Service discovery timed out"));
    // Stopping the fake discovery also emits canceled, yet the loss is reported once.
    QCOMPARE(disconnected.count(), 1);
}

// Scripts what the socket accepts per call, to show that the worker sends the rest after a partial
// write and reports data as sent when all of it went out.
void BluetoothWorkerTest::classicPartialAndFailedWrites()
{
    _config->setMode(BluetoothConfiguration::ModeClassic);
    BluetoothClassicWorker worker(_config.get());
    worker.setup();
    QSignalSpy sent(&worker, &LinkWorker::dataSent);
    QSignalSpy errors(&worker, &LinkWorker::errorOccurred);
    QSignalSpy received(&worker, &LinkWorker::dataReceived);
    worker.connectLink();
    FakeRfcommSocket *socket = _backend->socket();
    socket->reportConnected();
    // The socket takes "he", then "llo" on a second call, and the two together count as one sent
    // write.
    socket->writeResults = {2, 3};
    worker.writeData("hello");
    QCOMPARE(socket->written, QByteArray("hello"));
    QCOMPARE(sent.count(), 1);
    socket->writeResults = {2, -1};
    worker.writeData("world");
    // Two bytes of "world" were accepted before the failure, but a write that fails part way is
    // not reported as sent.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(errors.last().first().toString(), QStringLiteral("Write failed: fake socket error"));
    // Zero bytes accepted must end the write as an error; repeating it could go on forever.
    socket->writeResults = {0};
    worker.writeData("again");
    QCOMPARE(errors.last().first().toString(), QStringLiteral("Write returned 0 bytes"));
    socket->incoming = "in";
    emit socket->readyRead();
    QCOMPARE(received.count(), 1);
}

OBK_REGISTER_TEST(BluetoothWorkerTest);
#include "BluetoothWorkerTest.moc"
