/*
 * Runs a BluetoothLink against the fake backend, from construction through traffic and a lost
 * connection to the operator's disconnect, and through the ways it can be refused. The link makes
 * its worker while it is constructed, so a permission answer or thread hook has to be set before
 * the Link. Signals reach the spies through the event loop, while the fake controller lives on the
 * worker's thread and is touched there through onThreadOf. That call blocks until it is done, so
 * its lambdas can use the case's locals by reference.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "Comms/Bluetooth/BluetoothPermission.h"
#include "Comms/LinkWorker.h"
#include "Comms/UDPConfiguration.h"
#include "FakeBluetoothBackend.h"
#include "LinkTestHelpers.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The live link over the fake Bluetooth objects, its worker on the link's own thread.
class BluetoothLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void permissionRefused_data();
    void permissionRefused();
    void workerThreadRefused();
    void otherConfigurationNeverConnects();
    void leTrafficAndQuietWhileRetrying();

private:
    using Link = ConnectableLink<BluetoothLink>;

    // Runs `f` on the object's thread and returns when it is done.
    template <typename F>
    static void onThreadOf(QObject *object, F f)
    {
        // A failed QVERIFY returns from this helper only: the calling case goes on, though it is
        // marked as failed.
        QVERIFY(OBKTest::runOnThreadOf(object, f));
    }

    std::unique_ptr<FakeBluetoothBackend> _backend;
    std::shared_ptr<BluetoothConfiguration> _config;
};

void BluetoothLinkTest::init()
{
    _backend = std::make_unique<FakeBluetoothBackend>();
    _backend->offered = {BluetoothConfiguration::nordicUartService()};
    // The write characteristic has the Write property alone, so the traffic case must acknowledge
    // each chunk before the next one comes.
    _backend->characteristics = {{BluetoothConfiguration::nordicUartRead(), QLowEnergyCharacteristic::Notify, true},
                                 {BluetoothConfiguration::nordicUartWrite(), QLowEnergyCharacteristic::Write, false}};
    _config = std::make_shared<BluetoothConfiguration>(QStringLiteral("Boat"));
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
}

void BluetoothLinkTest::cleanup()
{
    BluetoothPermission::setCheckOverride({});
    ThreadedLink::setThreadStartHook({});
    _config.reset();
    _backend.reset();
}

void BluetoothLinkTest::permissionRefused_data()
{
    QTest::addColumn<int>("check");
    QTest::newRow("denied") << int(BluetoothPermission::Status::Denied);
    QTest::newRow("undetermined, then refused") << int(BluetoothPermission::Status::Undetermined);
}

void BluetoothLinkTest::permissionRefused()
{
    QFETCH(int, check);
    // The second argument is the answer to a permission request. In the undetermined row the check
    // settles nothing, and this answer turns it into a refusal.
    BluetoothPermission::setCheckOverride([check] { return BluetoothPermission::Status(check); }, BluetoothPermission::Status::Denied);
    Link link(_config);
    // The spies are attached after the constructor has already met the refusal, and still see it:
    // the link reports it later, from the event loop.
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    QVERIFY(disconnected.wait(5000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Bluetooth Low Energy Link Error"));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Link Boat: (Device: ) Bluetooth Permission Denied"));
    QVERIFY(!link.workerThread(QStringLiteral("BLE_Boat")));
    // A later connect fails by its return value and does not announce a second disconnect.
    QVERIFY(!link.connectLink());
    QCOMPARE(disconnected.count(), 1);
}

void BluetoothLinkTest::workerThreadRefused()
{
    // An impossible stack size makes the system refuse the thread, as one out of threads would.
    QPointer<QObject> worker;
    // The hook gets the worker before the thread starts. The QPointer turns null when that worker
    // is destroyed, which is how its deletion is seen below.
    ThreadedLink::setThreadStartHook([&worker](QThread *thread, LinkWorker *starting) {
        worker = starting;
        thread->setStackSize(1);
    });
    // Both messages are logged while the link is constructed, so they must be announced before it.
    // An announced message that never comes fails the case.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Thread stack size error")));
    QTest::ignoreMessage(QtCriticalMsg, "Failed to start worker thread");
    Link link(_config);
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    // The worker that never ran is gone at once: nothing would ever run its deferred delete.
    QVERIFY(worker.isNull());
    QVERIFY(!link.workerThread(QStringLiteral("BLE_Boat")));
    QVERIFY(errors.wait(5000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Bluetooth Low Energy Link Error"));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Link Boat: (Device: ) Failed to start Bluetooth worker thread"));

    // Each later connect fails and says why; writes go nowhere.
    QVERIFY(!link.connectLink());
    // No event loop runs between the connect and this count, so this report is made directly
    // within connectLink(), unlike the first one.
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.last().at(1).toString(), QStringLiteral("Link Boat: (Device: ) Failed to start Bluetooth worker thread"));
    link.writeRawBytesThreadSafe("x", 1);
    QCOMPARE(_backend->controllers.size(), 0);
    // Unlike a refused permission, a refused thread is reported as an error only, with no
    // disconnected signal.
    QCOMPARE(disconnected.count(), 0);
}

void BluetoothLinkTest::otherConfigurationNeverConnects()
{
    Link link(std::make_shared<UDPConfiguration>(QStringLiteral("udp")));
    QVERIFY(!link.connectLink());
    QCOMPARE(_backend->controllers.size(), 0);
}

void BluetoothLinkTest::leTrafficAndQuietWhileRetrying()
{
    Link link(_config);
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QSignalSpy sent(&link, &LinkInterface::bytesSent);
    QSignalSpy received(&link, &LinkInterface::bytesReceived);
    // The thread is there before connectLink(), as the link starts it when it is made.
    QVERIFY(link.workerThread(QStringLiteral("BLE_Boat")));
    QVERIFY(link.connectLink());
    // The controller is made on the worker's thread some time after the connect. The pointer is
    // tested first, since the condition is also evaluated while there is none.
    QTRY_VERIFY_WITH_TIMEOUT(_backend->controller() && _backend->controller()->thread() == link.workerThread(QStringLiteral("BLE_Boat")), 5000);
    FakeLeController *controller = _backend->controller();
    // The counter belongs to the worker's thread, so it is read there. Only after the link has
    // asked for a connection does the fake bring one up.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        int connects = 0;
        onThreadOf(controller, [&] { connects = controller->connects; });
        return connects == 1;
    }(), 5000);
    onThreadOf(controller, [&] { controller->bringUp(BluetoothConfiguration::nordicUartService()); });
    QVERIFY(connected.wait(5000));

    // Written with response: each chunk waits for its acknowledgement.
    const QByteArray frame(45, 'm');
    link.writeRawBytesThreadSafe(frame.constData(), int(frame.size()));
    QList<int> sizes;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        onThreadOf(controller, [&] {
            // One more write than recorded sizes means a chunk is waiting for its acknowledgement.
            // Each round takes one: 45 bytes come as 20, 20 and 5. Had all three been written at
            // once, last() would give 5 every time and the comparison below would fail.
            if (controller->service && controller->service->writes.size() > sizes.size()) {
                sizes.append(int(controller->service->writes.last().value.size()));
                controller->service->acknowledge(BluetoothConfiguration::nordicUartWrite());
            }
        });
        return sizes.size() == 3;
    }(), 5000);
    QCOMPARE(sizes, (QList<int>{20, 20, 5}));
    // The frame is reported as sent once and whole, not once for each chunk.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 5000);
    QCOMPARE(sent.first().at(1).toByteArray(), frame);

    onThreadOf(controller, [&] { controller->service->notify(BluetoothConfiguration::nordicUartRead(), "hb"); });
    QVERIFY(received.wait(5000));
    QCOMPARE(received.first().at(1).toByteArray(), QByteArray("hb"));

    onThreadOf(controller, [&] { emit controller->rssiRead(-61); });
    QTRY_COMPARE_WITH_TIMEOUT(_config->connectedRssi(), qint16(-61), 5000);

    // Lost: the worker retries, the link stays quiet. A write then is refused by the worker,
    // and that answer arrives after anything the loss made the worker say.
    onThreadOf(controller, [&] { controller->reportLost(); });
    link.writeRawBytesThreadSafe("x", 1);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
    // The last error is the one looked at, because the loss itself may have reported others before
    // it.
    QVERIFY(errors.last().at(1).toString().endsWith(QStringLiteral("Device is not connected")));
    QCOMPARE(disconnected.count(), 0);
    // The strength of -61 read earlier must not outlive the connection: a loss sets it back to 0.
    QCOMPARE(_config->connectedRssi(), qint16(0));

    // The operator disconnects: now the link hears it, once.
    link.disconnect();
    // The signal comes through the event loop after disconnect() has returned, so it is waited for
    // and then counted.
    QVERIFY(disconnected.wait(5000));
    QCOMPARE(disconnected.count(), 1);
}

OBK_REGISTER_TEST(BluetoothLinkTest);
#include "BluetoothLinkTest.moc"
