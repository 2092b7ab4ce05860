/*
 * Runs a serial link on one end of a pseudo-terminal pair and checks its settings, traffic,
 * refusals, polling and failed opens from the other end. Each case gets a fresh socat pair and an
 * empty PortList from init; configFor points a link at one end, and the test opens the other as a
 * plain QSerialPort. listPort installs a port list function that shares the PortList with the
 * test, so a test can make the port appear or vanish while the link runs. The installed function
 * is static state, so cleanup has to drop it before the next case.
 */
#include "Comms/OBKSerialPortInfo.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/SerialLink.h"
#include "LinkTestHelpers.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <atomic>
#include <memory>

// A serial link on one end of a socat pseudo-terminal pair, with the test as the peer on the
// other end. Pseudo-terminals are not in the system's port list, so the tests that need a
// listed port (the bootloader, the availability poll) describe it through the port list seam.
class SerialLinkTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each row of a
    // data-driven one.
    void init();
    void cleanup();
    void configurationDefaultsAndSettings();
    void trafficBothWays();
    void bootloaderIsRefused();
    void availabilityPoll_data();
    void availabilityPoll();
    void failedOpenReportsOnceAndDisconnectsOnce();

private:
    using Link = ConnectableLink<SerialLink>;

    // What the port list seam reports; read on the link's thread.
    struct PortList
    {
        // Atomic because the test changes it while the link's thread may be reading it.
        std::atomic<bool> listed{false};
        std::atomic<int> reads{0};
        // The two strings have no such protection: listPort writes them before it installs the
        // function that reads them, and they must stay unchanged while a link is running.
        QString location;
        QString description;
    };

    void listPort(const QString &description = QString());
    std::shared_ptr<SerialConfiguration> configFor(const QString &name) const;
    static QByteArray readFrom(QSerialPort &port, qsizetype size);

    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _socat;
    QString _linkEnd;
    QString _peerEnd;
    // Shared with the installed function, which keeps its list alive even after init has put a new
    // one here.
    std::shared_ptr<PortList> _ports;
};

void SerialLinkTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Unique names: the serial port's lock file is named after the port.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    _linkEnd = _dir->filePath(QStringLiteral("ttyObkL%1").arg(tag));
    _peerEnd = _dir->filePath(QStringLiteral("ttyObkP%1").arg(tag));
    // A pair per case: socat ends when a link closes its end.
    QString error;
    QVERIFY2(OBKTest::startPtyPair(_socat, _linkEnd, _peerEnd, &error), qPrintable(error));
    _ports = std::make_shared<PortList>();
}

void SerialLinkTest::cleanup()
{
    // Dropped before the pair goes away, so that the next case does not begin with a listed port
    // that no longer exists.
    OBKSerialPortInfo::setPortDataSource({});
    // A case that never opens the port leaves socat running, so it is ended here in any event.
    _socat.kill();
    (void)_socat.waitForFinished(5000);
    // The pair's names lie in this directory, so it is removed only after the wait for socat.
    _dir.reset();
    // Removes what configurationDefaultsAndSettings saved, so that no later case reads it.
    QSettings().clear();
}

void SerialLinkTest::listPort(const QString &description)
{
    _ports->location = _linkEnd;
    _ports->description = description;
    _ports->listed = true;
    // Captures the shared pointer and not the test object, because the call comes from the link's
    // thread. The list is built anew on each call and so follows the current value of listed.
    OBKSerialPortInfo::setPortDataSource([ports = _ports] {
        // Counted even when the port is not listed, so that availabilityPoll can tell that an
        // empty list was read.
        ++ports->reads;
        QList<OBKSerialPortInfo::PortData> list;
        if (ports->listed) {
            OBKSerialPortInfo::PortData port;
            // The name is the last part of the path, while the location is the full path: for
            // "/tmp/x/ttyObkL12ab34cd" the name is "ttyObkL12ab34cd".
            port.portName = QFileInfo(ports->location).fileName();
            port.systemLocation = ports->location;
            port.description = ports->description;
            list.append(port);
        }
        return list;
    });
}

std::shared_ptr<SerialConfiguration> SerialLinkTest::configFor(const QString &name) const
{
    auto config = std::make_shared<SerialConfiguration>(name);
    config->setPortName(_linkEnd);
    config->setBaud(115200);
    return config;
}

QByteArray SerialLinkTest::readFrom(QSerialPort &port, qsizetype size)
{
    QByteArray data;
    // Takes what is already buffered before waiting, since waitForReadyRead only reports new data.
    // Three seconds without any end the loop, so the result can be shorter than asked for, and
    // longer if more had arrived.
    while (data.size() < size && (port.bytesAvailable() > 0 || port.waitForReadyRead(3000))) {
        data += port.readAll();
    }
    return data;
}

void SerialLinkTest::configurationDefaultsAndSettings()
{
    SerialConfiguration config(QStringLiteral("Serial"));
    QCOMPARE(config.baud(), 57600);
    QCOMPARE(config.dataBits(), QSerialPort::Data8);
    QCOMPARE(config.flowControl(), QSerialPort::NoFlowControl);
    QCOMPARE(config.stopBits(), QSerialPort::OneStop);
    QCOMPARE(config.parity(), QSerialPort::NoParity);
    QVERIFY(config.portName().isEmpty());
    QVERIFY(!config.usbDirect());
    QVERIFY(!config.dtrForceLow());

    // Blanks are trimmed, so a name made only of blanks counts as no port.
    config.setPortName(QStringLiteral("   "));
    QVERIFY(config.portName().isEmpty());
    // Not present now: no display name.
    config.setPortName(QStringLiteral(" /dev/ttyObkAbsent "));
    QCOMPARE(config.portName(), QStringLiteral("/dev/ttyObkAbsent"));
    QVERIFY(config.portDisplayName().isEmpty());
    listPort();
    // Set after listPort on purpose: the port can be found in the list now, and its name there
    // becomes the display name.
    config.setPortName(_linkEnd);
    QCOMPARE(config.portDisplayName(), QFileInfo(_linkEnd).fileName());

    config.setUsbDirect(true);
    config.setDtrForceLow(true);
    config.setParity(QSerialPort::EvenParity);
    QSettings settings;
    config.saveToSettings(settings, QStringLiteral("Root"));
    // usbDirect is not saved: no key mentions it, and the loaded configuration stays at false
    // although the saved one was true.
    QVERIFY(!settings.allKeys().join(QLatin1Char(' ')).contains(QStringLiteral("usb"), Qt::CaseInsensitive));
    SerialConfiguration loaded(QStringLiteral("Loaded"));
    loaded.loadFromSettings(settings, QStringLiteral("Root"));
    QCOMPARE(loaded.portName(), _linkEnd);
    QCOMPARE(loaded.portDisplayName(), config.portDisplayName());
    QCOMPARE(loaded.parity(), QSerialPort::EvenParity);
    QVERIFY(loaded.dtrForceLow());
    QVERIFY(!loaded.usbDirect());

    // Unlike saving, duplicating carries usbDirect over. The copy comes back as a base class
    // pointer that the caller owns, hence the cast.
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(&config));
    auto *serialCopy = qobject_cast<SerialConfiguration *>(copy.get());
    QVERIFY(serialCopy);
    QCOMPARE(serialCopy->portName(), _linkEnd);
    QVERIFY(serialCopy->usbDirect());
}

void SerialLinkTest::trafficBothWays()
{
    auto config = configFor(QStringLiteral("Radio"));
    Link link(config);
    QVERIFY(link.workerThread(QStringLiteral("Serial_Radio")));
    // The spies are in place before connectLink, because the link connects on its own thread and a
    // signal sent earlier would be missed.
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QVERIFY(link.connectLink());
    QVERIFY(connected.wait(3000));
    QVERIFY(link.isConnected());

    QSerialPort peer(_peerEnd);
    QVERIFY(peer.open(QIODevice::ReadWrite));
    QSignalSpy sent(&link, &LinkInterface::bytesSent);
    link.writeRawBytesThreadSafe("to vehicle", 10);
    QCOMPARE(readFrom(peer, 10), QByteArray("to vehicle"));
    // The signal may have come while the peer was reading, and wait() only accepts a new one, so
    // the count is checked first.
    QVERIFY(sent.count() == 1 || sent.wait(3000));

    QSignalSpy received(&link, &LinkInterface::bytesReceived);
    const QByteArray fromVehicle(3000, 'v');
    QCOMPARE(peer.write(fromVehicle), fromVehicle.size());
    // The port buffers its writes and no event loop runs here, so the bytes are pushed out
    // explicitly.
    QVERIFY(peer.waitForBytesWritten(3000));
    // The 3000 bytes may come in several signals, so the pieces are collected up to the full size
    // and compared as one.
    QCOMPARE(LinkTestHelpers::receivedBytes(received, fromVehicle.size()), fromVehicle);
    QCOMPARE(errors.count(), 0);
}

void SerialLinkTest::bootloaderIsRefused()
{
    // The pseudo-terminal could be opened, and the listed port has no USB ids, so the refusal can
    // only come from this description.
    listPort(QStringLiteral("PX4 BL FMU v5.x"));
    Link link(configFor(QStringLiteral("Board")));
    const LinkTestHelpers::FailedConnect failed = LinkTestHelpers::failConnect(link, QStringLiteral("Port is not Connected"));

    QCOMPARE(failed.errors.size(), 1);
    QCOMPARE(failed.errors.at(0).first, QStringLiteral("Serial Link Error"));
    QCOMPARE(failed.errors.at(0).second,
             QStringLiteral("Link Board: (Port: %1) Not connecting to a bootloader").arg(_linkEnd));
    // A refused link reports its end once, although it never reported a connection.
    QCOMPARE(failed.disconnected, 1);
    QCOMPARE(failed.connected, 0);
    QVERIFY(!link.isConnected());
}

void SerialLinkTest::availabilityPoll_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("vanishes");

    // The display name stays empty: the port was not listed when the configuration was made.
    // The poll looks for the port's system location, so an empty display name never closes a good link.
    QTest::newRow("listed, empty display name") << true << false;
    // A port missing from the list ends a link only if it had been listed before. Here the list is
    // empty from the start, so the link must stay open.
    QTest::newRow("never listed (pseudo-terminal)") << false << false;
    QTest::newRow("listed, then unplugged") << true << true;
}

void SerialLinkTest::availabilityPoll()
{
    QFETCH(bool, listed);
    QFETCH(bool, vanishes);

    auto config = configFor(QStringLiteral("Usb"));
    QVERIFY(config->portDisplayName().isEmpty());
    listPort();
    // listPort has just set this to true, so the row's value has to be written after it and before
    // the link connects.
    _ports->listed = listed;
    Link link(config);
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QVERIFY(link.connectLink());
    QVERIFY(connected.wait(3000));
    // Reads made up to the connection prove nothing about the poll; only a higher count later
    // shows that it ran on an open link.
    const int readsAtConnect = _ports->reads;
    if (vanishes) {
        _ports->listed = false;
        QVERIFY(disconnected.wait(3000));
        // The port reports its closing just before it is closed.
        QTRY_VERIFY_WITH_TIMEOUT(!link.isConnected(), 3000);
        QCOMPARE(errors.count(), 0); // an unplugged device ends the link quietly
        return;
    }

    // Without this wait the checks below could pass before any poll had a chance to close the
    // link.
    QTRY_VERIFY_WITH_TIMEOUT(_ports->reads > readsAtConnect, 3000);
    // Still open after the poll: a write after it reaches the peer.
    QSerialPort peer(_peerEnd);
    QVERIFY(peer.open(QIODevice::ReadWrite));
    link.writeRawBytesThreadSafe("still here", 10);
    QCOMPARE(readFrom(peer, 10), QByteArray("still here"));
    QCOMPARE(disconnected.count(), 0);
    QCOMPARE(errors.count(), 0);
}

void SerialLinkTest::failedOpenReportsOnceAndDisconnectsOnce()
{
    auto config = std::make_shared<SerialConfiguration>(QStringLiteral("Missing"));
    // The directory exists but holds no such port, so it is the open itself that fails here, not a
    // check made before it.
    config->setPortName(_dir->filePath(QStringLiteral("ttyObkMissing")));
    Link link(config);
    const LinkTestHelpers::FailedConnect failed = LinkTestHelpers::failConnect(link, QStringLiteral("Port is not Connected"));
    QCOMPARE(failed.errors.size(), 1);
    QCOMPARE(failed.disconnected, 1);
    QCOMPARE(failed.connected, 0);
}

OBK_REGISTER_TEST(SerialLinkTest);
#include "SerialLinkTest.moc"
