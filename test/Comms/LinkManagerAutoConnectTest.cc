#include "Comms/LinkManager.h"
#include "Comms/LinkInterface.h"
#include "Comms/OBKSerialPortInfo.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/TCPConfiguration.h"
#include "Comms/UDPConfiguration.h"
#include "FactSystem/Fact.h"
#include "GPS/GPSManager.h"
#include "GPS/GPSProvider.h"
#include "GPS/GPSRTKFactGroup.h"
#include "GPS/GPSRtk.h"
#include "PositionManager/OBKPositionManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AutoConnectSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "OBKApplication.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtNetwork/QUdpSocket>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The link manager, its auto-connect passes driven by the test's clock; a pass can also be run
// between two of them.
class AutoConnectTestLinkManager : public LinkManager
{
public:
    AutoConnectTestLinkManager() : LinkManager(nullptr) {}

    void runPass() { (void)QMetaObject::invokeMethod(this, "_updateAutoConnectLinks", Qt::DirectConnection); }
};

// Auto-connect over a port list the test describes (real USB boards cannot be faked); boards
// are connected to one end of a socat pseudo-terminal pair, so their serial links really open.
class LinkManagerAutoConnectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boardConnectsOnTheSeventhPass_data();
    void boardConnectsOnTheSeventhPass();
    void unpluggedPortKeepsItsCount();
    void bootloaderIsNeverConnected();
    void userDisconnectedBoardWaitsForReplug();
    void suspendedPassDoesNothing();
    void compositeDeviceGivesOneLink_data();
    void compositeDeviceGivesOneLink();
    void rtkGpsGoesToTheBaseStation();
    void reconnectBacksOff();
    void nmeaOverUdp();
    void nmeaSerialPortFollowsTheBaudSetting();
    void udpLinkIsMadeOnceAndNotPiledUp();
    void userDisconnectedUdpLinkWaitsForTheSetting();
    void managerGoesBeforeItsLiveLinks();

private:
    struct PortList
    {
        QMutex mutex;
        QList<OBKSerialPortInfo::PortData> ports;
    };

    static OBKSerialPortInfo::PortData port(const QString &location, int vendorId, int productId,
                                            const QString &description = QString());
    void setPorts(const QList<OBKSerialPortInfo::PortData> &ports);
    void runPasses(int count);
    static AutoConnectSettings *autoConnect() { return SettingsManager::instance()->autoConnectSettings(); }

    std::unique_ptr<AutoConnectTestLinkManager> _manager;
    std::shared_ptr<PortList> _portList;
    OBKManualClock _clock{1000000};
    OBKClockScope _clockScope{&_clock};
    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _socat;
    QString _boardEnd;
};

void LinkManagerAutoConnectTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void LinkManagerAutoConnectTest::init()
{
    autoConnect()->autoConnectUDP()->setRawValue(false);
    autoConnect()->autoConnectNmeaPort()->setRawValue(QStringLiteral("Disabled"));
    for (Fact *fact : {autoConnect()->autoConnectPixhawk(), autoConnect()->autoConnectSiKRadio(),
                       autoConnect()->autoConnectLibrePilot(), autoConnect()->autoConnectRTKGPS()}) {
        fact->setRawValue(true);
    }
    SettingsManager::instance()->mavlinkSettings()->forwardMavlink()->setRawValue(false);

    _portList = std::make_shared<PortList>();
    OBKSerialPortInfo::setPortDataSource([ports = _portList] {
        QMutexLocker locker(&ports->mutex);
        return ports->ports;
    });

    _manager = std::make_unique<AutoConnectTestLinkManager>();
    // RTK GPS boards and NMEA devices reach their services as in the program.
    OBKApplication::wireComms();
    _manager->init();

    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Unique names: the serial port's lock file is named after the port.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    _boardEnd = _dir->filePath(QStringLiteral("ttyObkB%1").arg(tag));
    QString error;
    QVERIFY2(OBKTest::startPtyPair(_socat, _boardEnd, _dir->filePath(QStringLiteral("peer")), &error), qPrintable(error));
}

void LinkManagerAutoConnectTest::cleanup()
{
    // As the program does before it closes: links go before their manager.
    if (_manager) {
        _manager->disconnectAll();
        QTRY_VERIFY_WITH_TIMEOUT(_manager->links().isEmpty(), 5000);
        _manager.reset();
    }
    OBKSerialPortInfo::setPortDataSource({});
    GPSManager::instance()->gpsRtk()->disconnectGPS();
    _socat.kill();
    (void)_socat.waitForFinished(5000);
    _dir.reset();
}

OBKSerialPortInfo::PortData LinkManagerAutoConnectTest::port(const QString &location, int vendorId, int productId,
                                                             const QString &description)
{
    OBKSerialPortInfo::PortData data;
    data.portName = QStringLiteral("COM7");
    data.systemLocation = location;
    data.description = description;
    data.hasVendorId = vendorId >= 0;
    data.hasProductId = productId >= 0;
    data.vendorId = static_cast<quint16>(qMax(vendorId, 0));
    data.productId = static_cast<quint16>(qMax(productId, 0));
    return data;
}

void LinkManagerAutoConnectTest::setPorts(const QList<OBKSerialPortInfo::PortData> &ports)
{
    QMutexLocker locker(&_portList->mutex);
    _portList->ports = ports;
}

void LinkManagerAutoConnectTest::runPasses(int count)
{
    // The manager's own timer runs a pass each second.
    _clock.advance(qint64(count) * 1000);
}

void LinkManagerAutoConnectTest::boardConnectsOnTheSeventhPass_data()
{
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("usbDirect");

    QTest::newRow("Pixhawk") << 9900 << 50 << "PX4 FMU V5 on COM7 (AutoConnect)" << 115200 << true;
    QTest::newRow("SiK radio") << 1027 << 24597 << "SiK Radio on COM7 (AutoConnect)" << 57600 << false;
    QTest::newRow("OpenPilot") << 8352 << 16733 << "OpenPilot CC3D on COM7 (AutoConnect)" << 115200 << false;
}

void LinkManagerAutoConnectTest::boardConnectsOnTheSeventhPass()
{
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(QString, linkName);
    QFETCH(int, baud);
    QFETCH(bool, usbDirect);

    setPorts({port(_boardEnd, vendorId, productId)});
    runPasses(6);
    QVERIFY(_manager->links().isEmpty());
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);

    const SharedLinkInterfacePtr link = _manager->links().first();
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 3000);
    const auto config = std::dynamic_pointer_cast<SerialConfiguration>(link->linkConfiguration());
    QVERIFY(config);
    QCOMPARE(config->name(), linkName);
    QCOMPARE(config->baud(), baud);
    QCOMPARE(config->usbDirect(), usbDirect);
    QCOMPARE(config->portName(), _boardEnd);
    QVERIFY(config->dynamic());
    QVERIFY(config->autoConnect());
    // Not in the configuration list: the link is its only holder.
    QCOMPARE(_manager->linkConfigurations()->count(), 0);

    // The port is in use now: later passes make no second link.
    runPasses(8);
    QCOMPARE(_manager->links().size(), 1);
}

void LinkManagerAutoConnectTest::unpluggedPortKeepsItsCount()
{
    setPorts({port(_boardEnd, 9900, 50)});
    runPasses(3);
    setPorts({});
    runPasses(5);
    QVERIFY(_manager->links().isEmpty());
    setPorts({port(_boardEnd, 9900, 50)});
    runPasses(3);
    QVERIFY(_manager->links().isEmpty());
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
}

void LinkManagerAutoConnectTest::bootloaderIsNeverConnected()
{
    setPorts({port(_boardEnd, -1, -1, QStringLiteral("PX4 BL FMU v5.x"))});
    runPasses(10);
    QVERIFY(_manager->links().isEmpty());
}

void LinkManagerAutoConnectTest::userDisconnectedBoardWaitsForReplug()
{
    setPorts({port(_boardEnd, 9900, 50)});
    runPasses(7);
    QCOMPARE(_manager->links().size(), 1);
    std::weak_ptr<LinkInterface> first = _manager->links().first();
    QTRY_VERIFY_WITH_TIMEOUT(first.lock()->isConnected(), 3000);
    _manager->disconnectLink(first.lock().get());
    // Gone, and its port closed, before the next link may open the port.
    QTRY_VERIFY_WITH_TIMEOUT(first.expired(), 3000);
    QVERIFY(_manager->links().isEmpty());

    // Not while it stays plugged in.
    runPasses(10);
    QVERIFY(_manager->links().isEmpty());

    // Unplugged for one pass and back: connected again after the usual wait.
    setPorts({});
    runPasses(1);
    setPorts({port(_boardEnd, 9900, 50)});
    runPasses(6);
    QVERIFY(_manager->links().isEmpty());
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->links().first()->isConnected(), 3000);
}

void LinkManagerAutoConnectTest::suspendedPassDoesNothing()
{
    setPorts({port(_boardEnd, 9900, 50)});
    _manager->suspendConnections(QStringLiteral("Connect not allowed during Firmware Upgrade."));
    runPasses(10);
    QVERIFY(_manager->links().isEmpty());
    // Nothing was counted while suspended: the wait starts on resuming.
    _manager->resumeConnections();
    runPasses(6);
    QVERIFY(_manager->links().isEmpty());
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
}

void LinkManagerAutoConnectTest::compositeDeviceGivesOneLink_data()
{
    QTest::addColumn<QString>("secondSerialNumber");
    QTest::addColumn<QString>("secondDescription");
    QTest::addColumn<int>("links");

    QTest::newRow("same device") << "ABC" << "" << 1;
    QTest::newRow("second port carries NMEA") << "ABC" << "GPS NMEA" << 2;
    QTest::newRow("other device") << "ABD" << "" << 2;
    QTest::newRow("serial number 0 is never filtered") << "0" << "" << 2;
}

void LinkManagerAutoConnectTest::compositeDeviceGivesOneLink()
{
    QFETCH(QString, secondSerialNumber);
    QFETCH(QString, secondDescription);
    QFETCH(int, links);

    OBKSerialPortInfo::PortData first = port(_boardEnd, 9900, 50);
    first.serialNumber = secondSerialNumber == QStringLiteral("0") ? QStringLiteral("0") : QStringLiteral("ABC");
    OBKSerialPortInfo::PortData second = port(_dir->filePath(QStringLiteral("ttyObkSecond")), 9900, 50, secondDescription);
    second.portName = QStringLiteral("COM8");
    second.serialNumber = secondSerialNumber;
    setPorts({first, second});
    runPasses(7);
    // Counted at once: the second port's link fails to open later, on its own thread.
    QCOMPARE(_manager->links().size(), links);
}

void LinkManagerAutoConnectTest::rtkGpsGoesToTheBaseStation()
{
    // A scripted u-blox receiver on the far end of the board's pseudo-terminal.
    QProcess receiver;
    receiver.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-u"), OBKTest::peersDir() + QStringLiteral("/ubx_receiver.py"), QStringLiteral("--port"),
                    _dir->filePath(QStringLiteral("peer"))});
    QString error;
    QVERIFY2(!OBKTest::waitForPeerLine(receiver, "ready", OBKTest::peerStartMs, &error).isEmpty(), qPrintable(error));

    GPSRtk *rtk = GPSManager::instance()->gpsRtk();
    setPorts({port(_boardEnd, 5446, 425)});
    runPasses(7);
    QVERIFY(_manager->links().isEmpty());
    QVERIFY(rtk->providerRunning());
    QCOMPARE(rtk->provider()->device(), _boardEnd);
    QCOMPARE(rtk->provider()->type(), GPSType::UBlox);
    // The receiver is configured and surveys in.
    QTRY_VERIFY_WITH_TIMEOUT(rtk->gpsRtkFactGroup()->active()->rawValue().toBool(), 30000);

    // While its receiver runs, a second RTK port is left alone.
    setPorts({port(_boardEnd, 5446, 425), port(QStringLiteral("/dev/ttyObkRtk2"), 5446, 424)});
    runPasses(8);
    QCOMPARE(rtk->provider()->device(), _boardEnd);

    setPorts({});
    runPasses(1);
    QVERIFY(!rtk->providerRunning());
    QVERIFY(!rtk->provider());
    receiver.kill();
    (void)receiver.waitForFinished(5000);
}

void LinkManagerAutoConnectTest::reconnectBacksOff()
{
    // A saved configuration whose every attempt fails at once (no host).
    auto *tcp = new TCPConfiguration(QStringLiteral("Saved"));
    const SharedLinkConfigurationPtr config = _manager->addConfiguration(tcp);
    config->setAutoConnect(true);
    config->setConnectRequested(true);

    QList<qint64> waits;
    qint64 lastAttempt = -1;
    int attempts = 0;
    const qint64 start = _clock.msecs();
    while (_clock.msecs() - start < 26000) {
        _manager->runPass();
        if (config->reconnectAttempts() != attempts) {
            attempts = config->reconnectAttempts();
            if (lastAttempt >= 0) {
                waits.append(_clock.msecs() - lastAttempt);
            }
            lastAttempt = _clock.msecs();
            QTRY_VERIFY_WITH_TIMEOUT(config->link() == nullptr, 5000);
        }
        _clock.advance(250);
    }
    QCOMPARE(waits, (QList<qint64>{1000, 2000, 4000, 5000, 5000, 5000}));

    // Once the user disconnects it, it is not tried again.
    config->setUserDisconnected(true);
    const int before = config->reconnectAttempts();
    _clock.advance(10000);
    _manager->runPass();
    QCOMPARE(config->reconnectAttempts(), before);
    QVERIFY(config->link() == nullptr);
}

void LinkManagerAutoConnectTest::nmeaSerialPortFollowsTheBaudSetting()
{
    // The receiver's serial port is made once; a new baud rate reaches that same port.
    autoConnect()->autoConnectNmeaBaud()->setRawValue(4800);
    autoConnect()->autoConnectNmeaPort()->setRawValue(_boardEnd);
    setPorts({port(_boardEnd, -1, -1, QStringLiteral("NMEA receiver"))});
    QSignalSpy devices(_manager.get(), &LinkManager::nmeaSourceDeviceChanged);
    runPasses(1);
    QCOMPARE(devices.count(), 1);
    auto *serial = qobject_cast<QSerialPort *>(devices.first().first().value<QIODevice *>());
    QVERIFY(serial);
    QCOMPARE(serial->baudRate(), 4800);

    autoConnect()->autoConnectNmeaBaud()->setRawValue(9600);
    runPasses(1);
    QCOMPARE(devices.count(), 1);
    QCOMPARE(serial->baudRate(), 9600);
}

void LinkManagerAutoConnectTest::nmeaOverUdp()
{
    // Port 0: the system picks a port nobody holds. The setting then names the port it got, so
    // later passes find the socket bound as configured.
    const QSet<quint16> before = OBKTest::boundUdpPorts();
    autoConnect()->nmeaUdpPort()->setRawValue(0);
    autoConnect()->autoConnectNmeaPort()->setRawValue(QStringLiteral("UDP Port"));
    runPasses(1);
    const quint16 nmeaPort = OBKTest::udpPortBoundSince(before);
    QVERIFY(nmeaPort != 0);
    autoConnect()->nmeaUdpPort()->setRawValue(nmeaPort);

    QGeoPositionInfoSource *source = OBKPositionManager::instance()->currentSource();
    QVERIFY(source);
    QSignalSpy positions(source, &QGeoPositionInfoSource::positionUpdated);
    source->startUpdates();
    QUdpSocket gps;
    const QByteArray sentence("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    QCOMPARE(gps.writeDatagram(sentence, QHostAddress::LocalHost, nmeaPort), sentence.size());
    QVERIFY(positions.wait(3000));
    const QGeoCoordinate coordinate = positions.first().first().value<QGeoPositionInfo>().coordinate();
    QCOMPARE(qRound(coordinate.latitude() * 1e4), 481173);
    QCOMPARE(qRound(coordinate.longitude() * 1e4), 115167);

    // A later pass keeps the same source.
    runPasses(1);
    QCOMPARE(OBKPositionManager::instance()->currentSource(), source);

    // Switched off: the port is let go.
    autoConnect()->autoConnectNmeaPort()->setRawValue(QStringLiteral("Disabled"));
    runPasses(1);
    QUdpSocket rebind;
    QVERIFY(rebind.bind(QHostAddress::AnyIPv4, nmeaPort, QAbstractSocket::DontShareAddress));
}

void LinkManagerAutoConnectTest::udpLinkIsMadeOnceAndNotPiledUp()
{
    // The listening port is taken by another program: every attempt fails.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    const quint16 listenPort = holder.localPort();
    autoConnect()->udpListenPort()->setRawValue(listenPort);
    autoConnect()->autoConnectUDP()->setRawValue(true);
    for (int i = 0; i < 5; ++i) {
        runPasses(1);
        QTRY_VERIFY_WITH_TIMEOUT(_manager->links().isEmpty(), 3000);
    }
    // A failed attempt's dynamic configuration goes before the next is made: one a second would
    // otherwise pile up in the list.
    QCOMPARE(_manager->linkConfigurations()->count(), 1);

    // Free: one link, kept across passes.
    holder.close();
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->links().first()->isConnected(), 3000);
    runPasses(3);
    QCOMPARE(_manager->links().size(), 1);
    const auto config = std::dynamic_pointer_cast<UDPConfiguration>(_manager->links().first()->linkConfiguration());
    QVERIFY(config);
    QCOMPARE(config->name(), QStringLiteral("UDP Link (AutoConnect)"));
    QCOMPARE(config->localPort(), listenPort);
    QVERIFY(config->dynamic());
    QCOMPARE(_manager->linkConfigurations()->count(), 1);
}

// The operator's disconnect of the auto-connect UDP link holds until the switch is changed.
void LinkManagerAutoConnectTest::userDisconnectedUdpLinkWaitsForTheSetting()
{
    autoConnect()->udpListenPort()->setRawValue(0);
    autoConnect()->autoConnectUDP()->setRawValue(true);
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->links().first()->isConnected(), 3000);

    _manager->disconnectLink(_manager->links().first().get());
    QTRY_VERIFY_WITH_TIMEOUT(_manager->links().isEmpty(), 3000);
    runPasses(3);
    QVERIFY(_manager->links().isEmpty());

    autoConnect()->autoConnectUDP()->setRawValue(false);
    autoConnect()->autoConnectUDP()->setRawValue(true);
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
    QCOMPARE(_manager->links().first()->linkConfiguration()->name(), QStringLiteral("UDP Link (AutoConnect)"));
}

// At exit the manager may go while links still run: their last `disconnected`
// must not reach a half-destroyed manager.
void LinkManagerAutoConnectTest::managerGoesBeforeItsLiveLinks()
{
    autoConnect()->udpListenPort()->setRawValue(0);
    autoConnect()->autoConnectUDP()->setRawValue(true);
    runPasses(1);
    QCOMPARE(_manager->links().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->links().first()->isConnected(), 3000);
    const std::weak_ptr<LinkInterface> link = _manager->links().first();
    _manager.reset();
    QVERIFY(link.expired());
}

OBK_REGISTER_TEST(LinkManagerAutoConnectTest);
#include "LinkManagerAutoConnectTest.moc"
