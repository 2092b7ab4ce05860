/*
 * Runs the firmware upgrade controller's board search against a port list that the tests rewrite,
 * and checks the signals that come back. The three search tests start a scripted bootloader peer,
 * connect their signal spies before the search begins and then name a target port. Two of them go
 * on to change the list, which plays unplugging and replugging the board. All three cancel at the
 * end and wait for the peer to reboot, which shows that the session was closed.
 */
#include "FirmwarePeers.h"
#include "Vehicle/VehicleSetup/Bootloader.h"
#include "Vehicle/VehicleSetup/PX4FirmwareUpgradeThreadController.h"
#include "Vehicle/VehicleSetup/PX4FirmwareUpgradeThreadWorker.h"
#include "common/OBKTestMain.h"

#include <QtCore/QMutex>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The board search of the upgrade thread. No USB device can come and go here, so the injected
// port list plays the re-enumeration, and the board's bootloader is the scripted peer on a
// pseudo-terminal that "appears" in that list.
class PX4FirmwareUpgradeThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bootloaderDescriptions_data();
    void bootloaderDescriptions();
    void portListEntries();
    void replugFindsBootloaderBySerialNumber();
    void withoutSerialNumberOnlyNewPortsCount();
    void bootloaderPortOpensAtOnceAndCancelCloses();

private:
    // Shared by the fixture and the port source. The mutex is needed because the search can ask
    // for the ports while a test is replacing the list.
    struct Ports
    {
        QMutex mutex;
        QList<OBKSerialPortInfo::PortData> list;
    };
    void _setPorts(const QList<OBKSerialPortInfo::PortData> &ports);
    static OBKSerialPortInfo::PortData _port(const QString &location, const QString &description, const QString &serial,
                                            quint16 vendor = 0, quint16 product = 0);
    std::shared_ptr<Ports> _ports;
};

void PX4FirmwareUpgradeThreadTest::init()
{
    // The time scale and the port source are static settings that outlast the test object, so
    // cleanup() has to put both back even after a failed test.
    Bootloader::setTimeScale(1.0, 0.0);
    _ports = std::make_shared<Ports>();
    // The lambda holds its own shared pointer instead of the fixture, so a late call still finds a
    // live mutex and list after the next init() has replaced _ports.
    std::shared_ptr<Ports> ports = _ports;
    OBKSerialPortInfo::setPortDataSource([ports] {
        // The list is copied while the lock is held, so the caller gets a snapshot that a later
        // _setPorts() cannot change.
        QMutexLocker locker(&ports->mutex);
        return ports->list;
    });
}

void PX4FirmwareUpgradeThreadTest::cleanup()
{
    OBKSerialPortInfo::setPortDataSource({});
    Bootloader::setTimeScale(1.0, 1.0);
}

void PX4FirmwareUpgradeThreadTest::_setPorts(const QList<OBKSerialPortInfo::PortData> &ports)
{
    QMutexLocker locker(&_ports->mutex);
    _ports->list = ports;
}

OBKSerialPortInfo::PortData PX4FirmwareUpgradeThreadTest::_port(const QString &location, const QString &description,
                                                               const QString &serial, quint16 vendor, quint16 product)
{
    OBKSerialPortInfo::PortData port;
    port.systemLocation = location;
    // Keeps what follows the last slash: "/dev/ttyACM0" gives "ttyACM0", the name
    // portListEntries() expects in displayName.
    port.portName = location.section(QLatin1Char('/'), -1);
    port.description = description;
    port.serialNumber = serial;
    port.vendorId = vendor;
    port.productId = product;
    // An id of 0 means that the port has none. The bootloader ports in the search tests use these
    // defaults, so their ids do not mark them as a board.
    port.hasVendorId = vendor != 0;
    port.hasProductId = product != 0;
    return port;
}

void PX4FirmwareUpgradeThreadTest::bootloaderDescriptions_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("bootloader");

    // Upper-case BL counts by itself, while the full word bootloader counts in lower, upper or
    // mixed case. The "Bl" in "Blue" must fail, or an ordinary radio would pass for a bootloader.
    QTest::newRow("BL") << "PX4 BL FMU v5.x" << true;
    QTest::newRow("bl is not BL") << "PX4 bl FMU v5.x" << false;
    QTest::newRow("Bl is not BL") << "Blue radio" << false;
    QTest::newRow("Bootloader") << "ArduPilot Bootloader" << true;
    QTest::newRow("BOOTLOADER") << "CUBE BOOTLOADER" << true;
    QTest::newRow("bootloader") << "fmu bootloader" << true;
    QTest::newRow("normal firmware") << "PX4 FMU v5.x" << false;
}

void PX4FirmwareUpgradeThreadTest::bootloaderDescriptions()
{
    QFETCH(QString, description);
    QFETCH(bool, bootloader);
    QCOMPARE(PX4FirmwareUpgradeThreadWorker::descriptionIsBootloader(description), bootloader);
}

void PX4FirmwareUpgradeThreadTest::portListEntries()
{
    const QVariantList list = PX4FirmwareUpgradeThreadWorker::portList(
        {_port("/dev/ttyACM0", "PX4 FMU v5.x", "A1", 9900, 50), _port("/dev/ttyS0", QString(), QString())});
    QCOMPARE(list.size(), 2);
    const QVariantMap fmu = list.at(0).toMap();
    QCOMPARE(fmu.value("boardType").toInt(), int(OBKSerialPortInfo::BoardPixhawk));
    QCOMPARE(fmu.value("boardName").toString(), QStringLiteral("PX4 FMU V5"));
    QCOMPARE(fmu.value("recognized").toBool(), true);
    QCOMPARE(fmu.value("displayName").toString(), QStringLiteral("ttyACM0 — PX4 FMU v5.x [PX4 FMU V5]"));
    const QVariantMap plain = list.at(1).toMap();
    QCOMPARE(plain.value("boardType").toInt(), int(OBKSerialPortInfo::BoardUnknown));
    QCOMPARE(plain.value("recognized").toBool(), false);
    // With neither a description nor a known board, the dash and the bracketed name drop out and
    // the bare port name is left.
    QCOMPARE(plain.value("displayName").toString(), QStringLiteral("ttyS0"));
}

void PX4FirmwareUpgradeThreadTest::replugFindsBootloaderBySerialNumber()
{
    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--rev", "5", "--board", "50", "--flash", "0x200000"}, &error), qPrintable(error));

    const OBKSerialPortInfo::PortData normal = _port("/dev/ttyACM0", "PX4 FMU v5.x", "3E0036", 9900, 50);
    _setPorts({normal});
    PX4FirmwareUpgradeThreadController controller;
    // A signal sent before its spy exists would be missing from the counts below, so the spies
    // come before startFindBoardLoop().
    QSignalSpy found(&controller, &PX4FirmwareUpgradeThreadController::foundBoard);
    QSignalSpy gone(&controller, &PX4FirmwareUpgradeThreadController::boardGone);
    QSignalSpy info(&controller, &PX4FirmwareUpgradeThreadController::foundBoardInfo);
    QSignalSpy errors(&controller, &PX4FirmwareUpgradeThreadController::error);
    QSignalSpy ports(&controller, &PX4FirmwareUpgradeThreadController::portsAvailable);

    controller.startFindBoardLoop();
    QVERIFY(ports.wait());
    controller.setTargetPort(normal.systemLocation);
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 10000);
    // The first argument is true for the port with normal firmware and false for the bootloader
    // port found later.
    QCOMPARE(found.at(0).at(0).toBool(), true);
    QCOMPARE(found.at(0).at(3).toString(), QStringLiteral("PX4 FMU V5"));

    // Unplugged: the port goes.
    _setPorts({});
    // The empty list has to be noticed before the port returns. If both changes fell between two
    // passes, the search could miss the gap and boardGone would not come.
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 10000);
    // Back as its bootloader, on another device node, with the same serial number.
    _setPorts({_port(peer.programEnd(), "PX4 BL FMU v5.x", "3E0036")});
    // The second foundBoard comes before foundBoardInfo, so its count can be compared right after
    // this wait.
    QTRY_COMPARE_WITH_TIMEOUT(info.count(), 1, 10000);
    QCOMPARE(found.count(), 2);
    QCOMPARE(found.at(1).at(0).toBool(), false);
    QCOMPARE(found.at(1).at(1).value<OBKSerialPortInfo::PortData>().systemLocation, peer.programEnd());
    // Revision, board id and flash size arrive as the peer was started with them; 0x200000 is 2
    // MiB.
    QCOMPARE(info.at(0), (QList<QVariant>{5, 50, 0x200000}));
    QCOMPARE(errors.count(), 0);
    controller.cancel();
    QVERIFY(peer.waitForReboot());
}

void PX4FirmwareUpgradeThreadTest::withoutSerialNumberOnlyNewPortsCount()
{
    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--rev", "4", "--board", "11"}, &error), qPrintable(error));

    // A second flashable board is there when the target is chosen; it must never be taken.
    const OBKSerialPortInfo::PortData other = _port("/dev/ttyACM7", "PX4 BL FMU v4.x", QString());
    // With no serial number on either port, a returning board cannot be matched by one. The other
    // port's description passes as a bootloader, so the description alone would pick the wrong
    // board.
    const OBKSerialPortInfo::PortData target = _port("/dev/ttyACM0", "PX4 FMU v4.x", QString());
    _setPorts({other, target});
    PX4FirmwareUpgradeThreadController controller;
    QSignalSpy found(&controller, &PX4FirmwareUpgradeThreadController::foundBoard);
    QSignalSpy gone(&controller, &PX4FirmwareUpgradeThreadController::boardGone);
    QSignalSpy info(&controller, &PX4FirmwareUpgradeThreadController::foundBoardInfo);
    QSignalSpy ports(&controller, &PX4FirmwareUpgradeThreadController::portsAvailable);
    controller.startFindBoardLoop();
    QVERIFY(ports.wait());
    controller.setTargetPort(target.systemLocation);
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 10000);

    _setPorts({other});
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 10000);
    // Passes with only the old port: nothing is taken.
    const int before = int(ports.count());
    // portsAvailable keeps coming while the list is unchanged, so its count works as a pass
    // counter and no fixed sleep is needed.
    QTRY_VERIFY_WITH_TIMEOUT(ports.count() >= before + 2, 10000);
    QCOMPARE(found.count(), 1);

    _setPorts({other, _port(peer.programEnd(), "PX4 BL FMU v4.x", QString())});
    QTRY_COMPARE_WITH_TIMEOUT(info.count(), 1, 10000);
    QCOMPARE(found.at(1).at(1).value<OBKSerialPortInfo::PortData>().systemLocation, peer.programEnd());
    QCOMPARE(info.at(0).at(1).toInt(), 11);
    controller.cancel();
    QVERIFY(peer.waitForReboot());
}

void PX4FirmwareUpgradeThreadTest::bootloaderPortOpensAtOnceAndCancelCloses()
{
    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--rev", "5", "--board", "9", "--flash", "0x100000"}, &error), qPrintable(error));
    _setPorts({_port(peer.programEnd(), "PX4 BL FMU v2.x", "77")});

    PX4FirmwareUpgradeThreadController controller;
    QSignalSpy found(&controller, &PX4FirmwareUpgradeThreadController::foundBoard);
    QSignalSpy info(&controller, &PX4FirmwareUpgradeThreadController::foundBoardInfo);
    QSignalSpy ports(&controller, &PX4FirmwareUpgradeThreadController::portsAvailable);
    controller.startFindBoardLoop();
    controller.setTargetPort(peer.programEnd());
    QTRY_COMPARE_WITH_TIMEOUT(info.count(), 1, 10000);
    QCOMPARE(found.at(0).at(0).toBool(), false);
    // The peer reports board 9 with 0x100000 of flash, yet the signal carries 255. The ids 50 and
    // 11 in the tests above arrive unchanged.
    QCOMPARE(info.at(0).at(1).toInt(), 255);

    // Cancel reboots the board and the search goes on with no target.
    controller.cancel();
    QVERIFY(peer.waitForReboot());
    const int before = int(ports.count());
    QTRY_VERIFY_WITH_TIMEOUT(ports.count() >= before + 2, 10000);
    // The port is still listed with its bootloader description, so a count that stays at 1 shows
    // that the target was dropped, not that the port vanished.
    QCOMPARE(found.count(), 1);
}

OBK_REGISTER_TEST(PX4FirmwareUpgradeThreadTest);
#include "PX4FirmwareUpgradeThreadTest.moc"
