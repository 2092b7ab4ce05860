// The auto-connect pass of LinkManager: every 1000 ms it keeps the UDP listening link and the
// forwarding link, reconnects saved auto-connect configurations with a back-off, keeps the
// NMEA position source attached, and connects the USB boards the board table recognises.

#include "LinkManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/UdpIODevice.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AutoConnectSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"

#include "Utilities/Time/OBKClock.h"

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtSerialPort/QSerialPort>

namespace LinkManagerAutoConnect {
// The pass finds its own links again by name, so the text a link is created with and the text
// looked up here have to stay identical; otherwise a live link would go unnoticed and another
// would be made on the next pass.
const QString udpLinkName = QStringLiteral("UDP Link (AutoConnect)");
const QString forwardingLinkName = QStringLiteral("MAVLink Forwarding Link");
const QString nmeaUdpPortValue = QStringLiteral("UDP Port");
// Caps the stored counter, not the number of tries: reconnecting goes on at the longest wait after
// the counter has reached this value.
constexpr int maxReconnectAttempts = 17;
constexpr qint64 maxReconnectWaitMs = 5000;
// A new USB port is connected on the pass after it has been seen for this long, so that a
// board has finished booting (or its bootloader has handed over) first.
constexpr int portWaitMs = 6000;
// Turns a count of passes into elapsed time, so it has to agree with the interval of the
// auto-connect timer.
constexpr int passMs = 1000;
} // namespace LinkManagerAutoConnect

// The UDP NMEA step runs before the serial step, so when the setting moves from UDP to a serial
// port, the socket is closed before the serial source is announced in the same pass. Suspension
// returns before any step, which leaves the port wait counts and reconnect times as they were.
void LinkManager::_updateAutoConnectLinks()
{
    if (_suspended) {
        return;
    }
    _addUDPAutoConnectLink();
    _addForwardingAutoConnectLink();
    _reconnectAutoConnectLinks();
    _updateNmeaUdpSource();
    _addSerialAutoConnectLink();
}

void LinkManager::_addUDPAutoConnectLink()
{
    if (!_autoConnectSettings->autoConnectUDP()->rawValue().toBool() || _udpAutoConnectUserDisconnected) {
        return;
    }
    // Looks for the live link, not its configuration: a configuration left behind by a failed link
    // does not count, and is cleared away below before a new one is made.
    if (udpLinkNamed(LinkManagerAutoConnect::udpLinkName)) {
        return;
    }
    qCDebug(LinkManagerLog) << "New auto-connect UDP port added";
    _removeStaleDynamicConfigurations(LinkManagerAutoConnect::udpLinkName);
    LinkConfiguration *config = _createConfigurationOfType(LinkConfiguration::TypeUdp, LinkManagerAutoConnect::udpLinkName);
    if (config == nullptr) {
        return;
    }
    // Without this mark, _removeStaleDynamicConfigurations would not match the configuration once
    // its link is gone, and _reconnectAutoConnectLinks would no longer pass over it by this test.
    config->setDynamic(true);
    // Takes the listening port and the target from the AutoConnect settings.
    config->setAutoConnect(true);
    (void)createConnectedLink(addConfiguration(config));
}

// Both settings matter at creation: while a link of this name is live, this method neither closes
// it when forwarding is switched off nor applies a changed host name.
void LinkManager::_addForwardingAutoConnectLink()
{
    MavlinkSettings *mavlinkSettings = SettingsManager::instance()->mavlinkSettings();
    if (!mavlinkSettings->forwardMavlink()->rawValue().toBool()) {
        return;
    }
    if (udpLinkNamed(LinkManagerAutoConnect::forwardingLinkName)) {
        return;
    }
    _removeStaleDynamicConfigurations(LinkManagerAutoConnect::forwardingLinkName);
    _createDynamicForwardLink("MAVLink Forwarding Link", mavlinkSettings->forwardMavlinkHostName()->rawValue().toString());
}

void LinkManager::_removeStaleDynamicConfigurations(const QString &name)
{
    // A link that cannot open (its port taken by another program) is dropped and made anew on
    // the next pass: without this, a configuration would pile up every second. Dynamic
    // configurations are never saved, so the saved list does not change.
    for (qsizetype i = _configurations.size() - 1; i >= 0; --i) {
        const SharedLinkConfigurationPtr &config = _configurations.at(i);
        if (config && config->dynamic() && config->linkType() == LinkConfiguration::TypeUdp && config->name() == name &&
            config->link() == nullptr) {
            (void)_configurationModel->removeOne(config.get());
            // The model was given a bare pointer, so its row goes first, while this shared pointer
            // still holds the configuration. config refers to the element being removed and must
            // not be used after this. Walking from the end keeps the indexes still to be visited
            // valid.
            _configurations.removeAt(i);
        }
    }
}

void LinkManager::_reconnectAutoConnectLinks()
{
    const qint64 now = OBKClock::nowMsecs();
    // A copy, so that a change to _configurations during a connect cannot upset the loop; its
    // shared pointers also keep each configuration alive meanwhile.
    const QList<SharedLinkConfigurationPtr> configurations = _configurations;
    for (const SharedLinkConfigurationPtr &config : configurations) {
        // Dynamic configurations are left out because the UDP, forwarding and serial steps make
        // those links anew themselves.
        if (!config || config->dynamic() || !config->autoConnect() || config->link()) {
            continue;
        }
        const bool expired = config->reconnectAtMsecs() <= now;
        // This loop makes no first connection: a configuration whose connect was not yet requested
        // is left alone, as is one the user disconnected.
        if (config->userDisconnected() || !config->connectRequested() || !expired) {
            continue;
        }
        qCDebug(LinkManagerLog) << "Reconnecting auto-connect link" << config->name();
        // The attempt counts before its outcome is known: waits of 1000, 2000, 4000, then 5000 ms.
        const int attempts = config->reconnectAttempts();
        config->setReconnectAttempts(qMin(attempts + 1, LinkManagerAutoConnect::maxReconnectAttempts));
        // The shift uses the count from before the increment: 0 gives 1000 ms, 2 gives 4000, and 3
        // gives 8000, cut to 5000. Limiting the shift to 16 keeps the product at 65,536,000 at
        // most, well within 64 bits.
        const qint64 waitMs = qMin<qint64>(qint64(1000) << qMin(attempts, 16), LinkManagerAutoConnect::maxReconnectWaitMs);
        // Stored before the connect, so a failure reported during that call already finds the next
        // time set. A due time is noticed at a pass, so the real gap is the wait rounded up to the
        // next pass.
        config->setReconnectAtMsecs(now + waitMs);
        (void)createConnectedLink(config);
    }
}

void LinkManager::_updateNmeaUdpSource()
{
    if (_autoConnectSettings->autoConnectNmeaPort()->rawValue().toString() != LinkManagerAutoConnect::nmeaUdpPortValue) {
        // The socket is closed but kept for reuse. Since it is then no longer bound, a later
        // return to UDP goes through the bind below and announces the device again.
        if (_nmeaUdpSocket) {
            _nmeaUdpSocket->close();
        }
        return;
    }
    if (_nmeaUdpSocket == nullptr) {
        _nmeaUdpSocket = new UdpIODevice(this);
    }
    _nmeaUdpSocket->setAllowedSender(_autoConnectSettings->nmeaUdpAllowedSender()->rawValue().toString());
    const quint16 port = static_cast<quint16>(_autoConnectSettings->nmeaUdpPort()->rawValue().toUInt());
    if (_nmeaUdpSocket->localPort() != port || _nmeaUdpSocket->state() != QAbstractSocket::BoundState) {
        qCDebug(LinkManagerLog) << "Changing port for UDP NMEA stream";
        _nmeaUdpSocket->close();
        // A bind that fails is tried again on the next pass.
        (void)_nmeaUdpSocket->bind(QHostAddress::AnyIPv4, port);
        // Sent whether or not the bind succeeded, so while binding keeps failing, receivers get
        // the same device again on each pass.
        emit nmeaSourceDeviceChanged(_nmeaUdpSocket);
    }
    // Comes after the signal above, so that receivers can move to the UDP device before the serial
    // one is destroyed. Clearing the name makes a later return to the same serial port count as a
    // new one.
    if (_nmeaSerialPort) {
        _nmeaSerialPort->close();
        delete _nmeaSerialPort;
        _nmeaSerialPort = nullptr;
        _nmeaSerialDeviceName.clear();
    }
}

void LinkManager::_addSerialAutoConnectLink()
{
    QList<OBKSerialPortInfo::PortData> ports = OBKSerialPortInfo::availablePortData();
    _filterCompositePorts(ports);
    const QString nmeaPort = _autoConnectSettings->autoConnectNmeaPort()->rawValue().toString();

    QStringList seenLocations;
    for (const OBKSerialPortInfo::PortData &port : std::as_const(ports)) {
        qCDebug(LinkManagerVerboseLog) << "-----------------------------------------------------";
        qCDebug(LinkManagerVerboseLog) << "portName:          " << port.portName;
        qCDebug(LinkManagerVerboseLog) << "systemLocation:    " << port.systemLocation;
        qCDebug(LinkManagerVerboseLog) << "description:       " << port.description;
        qCDebug(LinkManagerVerboseLog) << "manufacturer:      " << port.manufacturer;
        qCDebug(LinkManagerVerboseLog) << "serialNumber:      " << port.serialNumber;
        qCDebug(LinkManagerVerboseLog) << "vendorIdentifier:  " << port.vendorId;
        qCDebug(LinkManagerVerboseLog) << "productIdentifier: " << port.productId;

        const QString location = port.systemLocation;
        // Recorded before any test below can skip the port: the checks at the end of this method
        // take a missing location to mean that the port was unplugged.
        seenLocations.append(location);

        // Tested before the board lookup, so a port chosen for NMEA is not opened as a vehicle
        // link even if the board table knows it.
        if (nmeaPort == location.trimmed()) {
            _updateNmeaSerialSource(port);
            continue;
        }

        OBKSerialPortInfo::BoardType_t boardType = OBKSerialPortInfo::BoardUnknown;
        QString boardName;
        // The lookup has to come first: for a port it does not recognise, the board type would be
        // unknown and _allowAutoConnectToBoard would log a warning on every pass.
        if (!OBKSerialPortInfo::boardInfoForPort(port, boardType, boardName) || !_allowAutoConnectToBoard(boardType)) {
            continue;
        }
        // A port first seen in its bootloader gets no wait count here, so its wait starts when the
        // board itself appears.
        if (OBKSerialPortInfo::isBootloaderPort(port)) {
            qCDebug(LinkManagerLog) << "Waiting for bootloader to finish" << location;
            continue;
        }
        if (_userDisconnectedSerialPorts.contains(location)) {
            qCDebug(LinkManagerVerboseLog) << "Skipping user-disconnected autoconnect" << location;
            continue;
        }
        // An RTK GPS port has no link for _serialPortInUse to find, so its remembered location is
        // what keeps it from being announced again.
        if (_serialPortInUse(location) || location == _rtkGpsPortLocation) {
            qCDebug(LinkManagerVerboseLog) << "Skipping existing autoconnect" << location;
            continue;
        }
        if (!_portWaitCounts.contains(location)) {
            qCDebug(LinkManagerLog) << "Waiting for next autoconnect pass" << location << boardName;
            _portWaitCounts.insert(location, 1);
            continue;
        }
        const int count = ++_portWaitCounts[location];
        // The first sighting stored 1, so counts 2 to 6 still wait (6 * 1000 <= 6000) and the
        // seventh pass connects, about six seconds after the first. Passes skipped by suspension
        // do not count.
        if (count * LinkManagerAutoConnect::passMs <= LinkManagerAutoConnect::portWaitMs) {
            continue;
        }
        // If the link fails or is dropped later, the port starts again at the first sighting and
        // goes through the whole wait before the next try.
        _portWaitCounts.remove(location);

        SerialConfiguration *config = nullptr;
        const QString linkName = tr("%1 on %2 (AutoConnect)").arg(boardName, port.portName.trimmed());
        switch (boardType) {
        case OBKSerialPortInfo::BoardPixhawk:
            config = new SerialConfiguration(linkName);
            config->setUsbDirect(true);
            break;
        case OBKSerialPortInfo::BoardSiKRadio:
        case OBKSerialPortInfo::BoardOpenPilot:
            config = new SerialConfiguration(linkName);
            break;
        case OBKSerialPortInfo::BoardRTKGPS:
            qCDebug(LinkManagerLog) << "RTK GPS auto-connected" << port.portName.trimmed();
            _rtkGpsPortLocation = location;
            emit rtkGpsPortFound(location, boardName);
            break;
        default:
            qCWarning(LinkManagerLog) << "Internal error: Unknown board type" << boardType;
            break;
        }
        // An RTK GPS board ends here: it gets no link, and the receivers of rtkGpsPortFound take
        // over.
        if (config == nullptr) {
            continue;
        }

        qCDebug(LinkManagerLog) << "New auto-connect port added: " << config->name() << location;
        config->setBaud(boardType == OBKSerialPortInfo::BoardSiKRadio ? 57600 : 115200);
        config->setDynamic(true);
        // The system location, not the display name, because _serialPortInUse compares with it on
        // later passes to see that the port is taken.
        config->setPortName(location);
        config->setAutoConnect(true);
        // Not in the configuration list: the link is the configuration's only holder.
        (void)createConnectedLink(SharedLinkConfigurationPtr(config));
    }

    if (!_rtkGpsPortLocation.isEmpty() && !seenLocations.contains(_rtkGpsPortLocation)) {
        qCDebug(LinkManagerLog) << "RTK GPS disconnected" << _rtkGpsPortLocation;
        emit rtkGpsPortLost();
        // Cleared so that the loss is reported once and the same port can be found again when it
        // returns.
        _rtkGpsPortLocation.clear();
    }

    // A port the user disconnected is connected again once it has been unplugged for a pass.
    for (auto it = _userDisconnectedSerialPorts.begin(); it != _userDisconnectedSerialPorts.end();) {
        if (seenLocations.contains(*it)) {
            ++it;
        } else {
            it = _userDisconnectedSerialPorts.erase(it);
        }
    }
}

void LinkManager::_updateNmeaSerialSource(const OBKSerialPortInfo::PortData &port)
{
    const QString location = port.systemLocation.trimmed();
    const uint32_t baud = _autoConnectSettings->autoConnectNmeaBaud()->rawValue().toUInt();
    if (location != _nmeaSerialDeviceName) {
        _nmeaSerialDeviceName = location;
        qCDebug(LinkManagerLog) << "Configuring nmea port" << location;
        // Opened by the position source that reads it, not here.
        auto *serialPort = new QSerialPort(location, this);
        _nmeaSerialBaud = baud;
        (void)serialPort->setBaudRate(static_cast<qint32>(baud));
        qCDebug(LinkManagerLog) << "Configuring nmea baudrate" << baud;
        // Announced before the old port is deleted, so that receivers can let go of it first. On
        // the first call there is no old port, and deleting null does nothing.
        emit nmeaSourceDeviceChanged(serialPort);
        delete _nmeaSerialPort;
        // A changed baud rate alone is applied to the existing port below, without a new device or
        // signal.
        _nmeaSerialPort = serialPort;
    } else if (baud != _nmeaSerialBaud && _nmeaSerialPort) {
        _nmeaSerialBaud = baud;
        (void)_nmeaSerialPort->setBaudRate(static_cast<qint32>(baud));
        qCDebug(LinkManagerLog) << "Configuring nmea baudrate" << baud;
    }
}

void LinkManager::_filterCompositePorts(QList<OBKSerialPortInfo::PortData> &ports)
{
    // One USB device can offer several serial ports: only its first is kept, unless a later one
    // carries NMEA.
    QHash<QPair<quint16, quint16>, QStringList> serialNumbers;
    for (qsizetype i = 0; i < ports.size();) {
        const OBKSerialPortInfo::PortData &port = ports.at(i);
        // Without both identifiers and a usable serial number, two ports cannot be shown to belong
        // to one device, so such ports are kept.
        if (!port.hasVendorId || !port.hasProductId || port.serialNumber.isEmpty() ||
            port.serialNumber == QStringLiteral("0")) {
            ++i;
            continue;
        }
        QStringList &known = serialNumbers[qMakePair(port.vendorId, port.productId)];
        // With three ports of one product and serial number, the first stays, a plain second is
        // removed, and a third whose description contains "NMEA" stays. The text match is
        // case-sensitive.
        if (known.contains(port.serialNumber) && !port.description.contains(QStringLiteral("NMEA"))) {
            qCDebug(LinkManagerVerboseLog) << QStringLiteral("Removing secondary port on same device - port:%1 vid:%2 pid%3 sn:%4")
                                                  .arg(port.portName)
                                                  .arg(port.vendorId)
                                                  .arg(port.productId)
                                                  .arg(port.serialNumber);
            // The next port moves into this index, so i stays put; port no longer refers to the
            // removed entry after this.
            ports.removeAt(i);
            continue;
        }
        known.append(port.serialNumber);
        ++i;
    }
}

bool LinkManager::_allowAutoConnectToBoard(OBKSerialPortInfo::BoardType_t boardType) const
{
    switch (boardType) {
    case OBKSerialPortInfo::BoardPixhawk:
        return _autoConnectSettings->autoConnectPixhawk()->rawValue().toBool();
    case OBKSerialPortInfo::BoardSiKRadio:
        return _autoConnectSettings->autoConnectSiKRadio()->rawValue().toBool();
    case OBKSerialPortInfo::BoardOpenPilot:
        return _autoConnectSettings->autoConnectLibrePilot()->rawValue().toBool();
    case OBKSerialPortInfo::BoardRTKGPS:
        // The check is tested before it is called because calling an empty std::function throws.
        return _autoConnectSettings->autoConnectRTKGPS()->rawValue().toBool() &&
               !(_rtkGpsRunning && _rtkGpsRunning());
    default:
        qCWarning(LinkManagerLog) << "Internal error: Unknown board type" << boardType;
        return false;
    }
}

bool LinkManager::_serialPortInUse(const QString &portLocation) const
{
    // The lock is held for the whole walk, so the list of links cannot change under the loop by
    // code that takes the same mutex.
    QMutexLocker locker(&_linksMutex);
    for (const SharedLinkInterfacePtr &link : _links) {
        // The cast gives null for other link types, which are passed over. Serial links the user
        // opened by hand count too, so auto-connect does not open their port a second time.
        const auto *serial = qobject_cast<const SerialConfiguration *>(link->linkConfiguration().get());
        if (serial && serial->portName() == portLocation.trimmed()) {
            return true;
        }
    }
    return false;
}
