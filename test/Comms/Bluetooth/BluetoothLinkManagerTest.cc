/*
 * Takes a Bluetooth configuration through a real LinkManager: created by type, saved to QSettings,
 * loaded by a second manager and connected, then refused for two different reasons. Every case
 * starts with no saved links, a new protocol object and a new fake backend. The managers are
 * locals of the cases, so they are gone before cleanup frees the protocol and the backend. The
 * saved settings and the static hooks outlive a case, which is why cleanup resets them.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "Comms/Bluetooth/BluetoothPermission.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "FakeBluetoothBackend.h"
#include "QmlControls/QmlObjectListModel.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <memory>

// The link manager's Bluetooth cases: the configuration it makes by type, what it saves and
// loads of it, and the live link it creates.
class BluetoothLinkManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createSaveLoadAndConnect();
    void refusedLinkToldToOperator_data();
    void refusedLinkToldToOperator();

private:
    // Gives each case a manager of its own on the stack, so two of them in one case share nothing
    // but what was saved.
    class Manager : public LinkManager
    {
    public:
        Manager() = default;
    };

    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<FakeBluetoothBackend> _backend;
};

void BluetoothLinkManagerTest::init()
{
    // Settings outlive the process: an entry left by an aborted run would make the count of 1
    // after loading come out wrong.
    QSettings().remove(QStringLiteral("LinkConfigurations"));
    _protocol = std::make_unique<MAVLinkProtocol>();
    _backend = std::make_unique<FakeBluetoothBackend>();
}

void BluetoothLinkManagerTest::cleanup()
{
    QSettings().remove(QStringLiteral("LinkConfigurations"));
    // Both hooks are static. Left in place, the refusal set by one case would also meet the links
    // of the next.
    BluetoothPermission::setCheckOverride({});
    ThreadedLink::setThreadStartHook({});
    _backend.reset();
    _protocol.reset();
}

void BluetoothLinkManagerTest::createSaveLoadAndConnect()
{
    {
        // This manager ends with the block, so whatever the second one holds has come through
        // QSettings.
        Manager manager;
        LinkConfiguration *created = manager.createConfiguration(LinkConfiguration::TypeBluetooth, QStringLiteral("BT"));
        auto *bt = qobject_cast<BluetoothConfiguration *>(created);
        QVERIFY(bt);
        QCOMPARE(bt->settingsURL(), QStringLiteral("BluetoothSettings.qml"));
        // Mode and service are changed while the read UUID keeps its default, so the checks after
        // loading cover both a set value and an untouched one.
        bt->setMode(BluetoothConfiguration::ModeLowEnergy);
        bt->setServiceUuid(QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb"));
        manager.endCreateConfiguration(bt);
        manager.saveLinkConfigurationList();
    }

    Manager manager;
    manager.loadLinkConfigurationList();
    QCOMPARE(manager.linkConfigurations()->count(), 1);
    auto *loaded = manager.linkConfigurations()->value<BluetoothConfiguration *>(0);
    QVERIFY(loaded);
    QCOMPARE(loaded->name(), QStringLiteral("BT"));
    QCOMPARE(loaded->mode(), BluetoothConfiguration::ModeLowEnergy);
    // Compared as a UUID, not as text: the string set above has to parse to the same value as the
    // constant.
    QCOMPARE(loaded->serviceUuidValue(), BluetoothConfiguration::tiSensorTagService());
    QCOMPARE(loaded->readUuidValue(), BluetoothConfiguration::nordicUartRead());

    // Editing works on a copy of the same kind.
    LinkConfiguration *editing = manager.startConfigurationEditing(loaded);
    QVERIFY(qobject_cast<BluetoothConfiguration *>(editing));
    manager.cancelConfigurationEditing(editing);

    manager.createConnectedLink(loaded);
    auto *link = qobject_cast<BluetoothLink *>(loaded->link());
    QVERIFY(link);
    // The worker thread is a child of the link, named by the mode's prefix and the configuration's
    // name: "BLE_" and "BT".
    QVERIFY(link->findChild<QThread *>(QStringLiteral("BLE_BT")));
    // The controller is not there as soon as the link is, so it has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(_backend->controller(), 5000);
    manager.disconnectAll();
}

void BluetoothLinkManagerTest::refusedLinkToldToOperator_data()
{
    QTest::addColumn<bool>("permissionDenied");
    QTest::addColumn<QString>("reason");
    QTest::newRow("permission denied") << true << QStringLiteral("Bluetooth Permission Denied");
    QTest::newRow("worker thread refused") << false << QStringLiteral("Failed to start Bluetooth worker thread");
}

void BluetoothLinkManagerTest::refusedLinkToldToOperator()
{
    QFETCH(bool, permissionDenied);
    QFETCH(QString, reason);
    if (permissionDenied) {
        BluetoothPermission::setCheckOverride([] { return BluetoothPermission::Status::Denied; });
    } else {
        ThreadedLink::setThreadStartHook([](QThread *thread, LinkWorker *) { thread->setStackSize(1); });
    }
    Manager manager;
    // The manager takes the raw pointer and hands back a shared one, which keeps the configuration
    // alive for the link() check below.
    const SharedLinkConfigurationPtr config = manager.addConfiguration(new BluetoothConfiguration(QStringLiteral("BT")));
    AppMessageRecorder recorder;
    // The link reports while it is made, before the manager listens: the operator must hear it
    // all the same, and once.
    QVERIFY(!manager.createConnectedLink(config));
    // Delivers reports still queued, so a second copy of the message would be counted too.
    QCoreApplication::processEvents();
    QVERIFY(!config->link());
    QVERIFY(manager.links().isEmpty());
    const QList<AppMessageRecorder::Message> messages = recorder.messages();
    QCOMPARE(messages.size(), 1);
    // The mode was left at its default, so the title lacks the "Low Energy" that the low energy
    // link puts in it.
    QCOMPARE(messages.first().title, QStringLiteral("Bluetooth Link Error"));
    QCOMPARE(messages.first().message, QStringLiteral("Link BT: (Device: ) %1").arg(reason));
}

OBK_REGISTER_TEST(BluetoothLinkManagerTest);
#include "BluetoothLinkManagerTest.moc"
