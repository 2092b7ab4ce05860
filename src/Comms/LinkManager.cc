/*
 * Opens links from configurations, wires them to the protocol and keeps two lists: the
 * configurations and the links now in use. createConnectedLink takes a channel, connects the
 * signals, opens the link and lists it; _dropLink undoes this once the link has closed.
 * _linksMutex guards the list of links and is released before connectedLinksChanged goes out. A
 * disconnect asked for by the user is marked on the configuration before the link closes, which
 * tells it apart from a lost connection. Configurations are written to numbered settings entries
 * and read back from them, except dynamic ones, which are not saved.
 */
#include "LinkManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/LogReplayConfiguration.h"
#include "Comms/LogReplayLink.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "Comms/OBKSerialPortInfo.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/SerialLink.h"
#include "Comms/TCPConfiguration.h"
#include "Comms/TCPLink.h"
#include "Comms/UDPConfiguration.h"
#include "Comms/UDPLink.h"
#include "FactSystem/Fact.h"
#include "Utilities/OBKAppMessages.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AutoConnectSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtBluetooth/QBluetoothLocalDevice>
#include <QtNetwork/QAbstractSocket>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtSerialPort/QSerialPortInfo>

#include <algorithm>

OBK_LOGGING_CATEGORY(LinkManagerLog, "Comms.LinkManager")
OBK_LOGGING_CATEGORY(LinkManagerVerboseLog, "Comms.LinkManager:verbose")

namespace LinkManagerSettings {
const QString group = QStringLiteral("LinkConfigurations");
// Built from group, so it must stay below it: constants in one source file are initialised in the
// order they are defined.
const QString countKey = group + QStringLiteral("/count");

// Index 3 gives "LinkConfigurations/Link3", and the values of that entry sit below it, such as
// "LinkConfigurations/Link3/name".
QString root(int index)
{
    return group + QStringLiteral("/Link%1").arg(index);
}
} // namespace LinkManagerSettings

// The metatype registrations let these types be carried as arguments by queued signal connections.
LinkManager::LinkManager(QObject *parent)
    : LinkRegistry(parent)
    , _autoConnectTimer(new OBKTimer(this))
    , _configurationModel(new QmlObjectListModel(this))
{
    qCDebug(LinkManagerLog) << this;
    (void) qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    (void) qRegisterMetaType<LinkInterface *>("LinkInterface*");
    (void) qRegisterMetaType<OBKSerialPortInfo>("OBKSerialPortInfo");
}

LinkManager::~LinkManager()
{
    qCDebug(LinkManagerLog) << this;
    // Links report `disconnected` from their destructors; none may reach this manager once
    // it is half destroyed, so cut them loose before the registry releases them.
    QList<SharedLinkInterfacePtr> links;
    {
        QMutexLocker lock(&_linksMutex);
        // Swapping under the lock empties the shared list at once. The links themselves are
        // released when the local list goes out of scope, after the lock is gone and their signals
        // to this manager are cut.
        links.swap(_links);
    }
    for (const SharedLinkInterfacePtr &link : std::as_const(links)) {
        if (link) {
            QObject::disconnect(link.get(), nullptr, this, nullptr);
        }
    }
}

LinkManager *LinkManager::instance()
{
    // The lock covers both the lookup and the creation, so two threads asking at the same time
    // cannot each make a manager.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    if (auto *manager = qobject_cast<LinkManager *>(LinkRegistry::instance())) {
        return manager;
    }
    return new LinkManager(QCoreApplication::instance());
}

void LinkManager::init()
{
    // Changing an auto-connect setting is taken as a new wish of the user: it forgets that the
    // matching UDP link or serial ports were disconnected by hand. Any of the three serial
    // settings clears the whole set of ports.
    _autoConnectSettings = SettingsManager::instance()->autoConnectSettings();
    (void) connect(_autoConnectSettings->autoConnectUDP(), &Fact::rawValueChanged, this,
                   [this] { _udpAutoConnectUserDisconnected = false; });
    for (Fact *fact : {_autoConnectSettings->autoConnectPixhawk(), _autoConnectSettings->autoConnectSiKRadio(),
                       _autoConnectSettings->autoConnectLibrePilot()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, [this] { _userDisconnectedSerialPorts.clear(); });
    }
    (void) connect(_autoConnectTimer, &OBKTimer::timeout, this, &LinkManager::_updateAutoConnectLinks);
    _autoConnectTimer->setSingleShot(false);
    // Repeats every second.
    _autoConnectTimer->start(1000);
}

void LinkManager::suspendConnections(const QString &reason)
{
    // This records the state and the reason but closes nothing; links that are open stay open
    // until disconnectAll or a disconnect of their own.
    _suspended = true;
    _suspendReason = reason;
}

void LinkManager::resumeConnections()
{
    _suspended = false;
}

SharedLinkInterfacePtr LinkManager::_createLink(const SharedLinkConfigurationPtr &config)
{
    // Each link type adds its case: its link class made with the configuration.
    switch (config->linkType()) {
    case LinkConfiguration::TypeSerial:
        return std::make_shared<SerialLink>(config);
    case LinkConfiguration::TypeUdp:
        return std::make_shared<UDPLink>(config);
    case LinkConfiguration::TypeTcp:
        return std::make_shared<TCPLink>(config);
    case LinkConfiguration::TypeBluetooth:
        return std::make_shared<BluetoothLink>(config);
    case LinkConfiguration::TypeLogReplay:
        return std::make_shared<LogReplayLink>(config);
    default:
        return nullptr;
    }
}

// The caller owns the result until it passes it to addConfiguration or deletes it. Null means the
// type has no case here, which loading uses to recognise entries it has to keep unread.
LinkConfiguration *LinkManager::_createConfigurationOfType(int type, const QString &name)
{
    // Each link type adds its case: its configuration class made with the name.
    switch (type) {
    case LinkConfiguration::TypeSerial:
        return new SerialConfiguration(name);
    case LinkConfiguration::TypeUdp:
        return new UDPConfiguration(name);
    case LinkConfiguration::TypeTcp:
        return new TCPConfiguration(name);
    case LinkConfiguration::TypeBluetooth:
        return new BluetoothConfiguration(name);
    case LinkConfiguration::TypeLogReplay:
        return new LogReplayConfiguration(name);
    default:
        return nullptr;
    }
}

LogReplayLink *LinkManager::startLogReplay(const QString &logFile)
{
    // The replay's configuration is saved with the list: replaying the same log again uses the
    // entry it already has rather than adding one more of the same name each time.
    SharedLinkConfigurationPtr shared;
    for (const SharedLinkConfigurationPtr &entry : std::as_const(_configurations)) {
        const auto *replay = qobject_cast<const LogReplayConfiguration *>(entry.get());
        // An entry whose replay is still running is passed over, so starting the same log a second
        // time while it plays gets an entry of its own.
        if (replay && !replay->link() && replay->filename() == logFile) {
            shared = entry;
            break;
        }
    }
    if (!shared) {
        auto *config = new LogReplayConfiguration(tr("Log Replay"));
        config->setFilename(logFile);
        config->setName(QFileInfo(logFile).fileName());
        shared = addConfiguration(config);
    }
    // When the replay cannot be opened the caller gets null, but the entry stays in the list and
    // is found again on the next try.
    if (!createConnectedLink(shared)) {
        return nullptr;
    }
    return qobject_cast<LogReplayLink *>(shared->link());
}

// Each step needs the one before: the signing and totals need a channel, and opening needs the
// signals connected. On failure everything done so far is taken back and false is returned; the
// link object then dies with the last shared pointer, while the configuration stays in its list.
bool LinkManager::createConnectedLink(const SharedLinkConfigurationPtr &config)
{
    // A new attempt ends the effect of an earlier disconnect by the user, so errors of an
    // auto-connect link are treated as retries again.
    config->setUserDisconnected(false);

    const SharedLinkInterfacePtr link = _createLink(config);
    if (!link) {
        return false;
    }
    if (!link->_allocateMavlinkChannel()) {
        qCWarning(LinkManagerLog) << "Link failed to setup mavlink channels";
        return false;
    }

    // The signals are connected before _connect() so that an error or a connected signal raised
    // while opening is not lost.
    LinkInterface *raw = link.get();
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    (void) connect(raw, &LinkInterface::communicationError, this, &LinkManager::_communicationError);
    (void) connect(raw, &LinkInterface::bytesReceived, protocol, &MAVLinkProtocol::receiveBytes);
    (void) connect(raw, &LinkInterface::bytesSent, protocol, &MAVLinkProtocol::logSentBytes);
    (void) connect(raw, &LinkInterface::connected, this, &LinkManager::_linkConnected);
    (void) connect(raw, &LinkInterface::disconnected, this, &LinkManager::_linkDisconnected);

    // Channel numbers are reused, so the counts of the link that had this one before must not
    // carry over.
    protocol->resetChannelTotals(raw->mavlinkChannel());

    // A link that failed was never put in the list, so _dropLink would return without doing
    // anything for it; the wiring and the channel are undone here instead.
    if (!raw->_connect()) {
        _unwireLink(raw);
        raw->_freeMavlinkChannel();
        config->setLink(nullptr);
        return false;
    }

    {
        // The lock is held for the append alone, so slots of connectedLinksChanged run without it
        // and can take it themselves.
        QMutexLocker locker(&_linksMutex);
        _links.append(link);
    }
    config->setLink(link);
    emit connectedLinksChanged();
    return true;
}

// Mirrors the connections made in createConnectedLink one by one, leaving alone those that other
// objects made to the link. A signal added there needs its counterpart here.
void LinkManager::_unwireLink(LinkInterface *link)
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    (void) disconnect(link, &LinkInterface::communicationError, this, &LinkManager::_communicationError);
    (void) disconnect(link, &LinkInterface::bytesReceived, protocol, &MAVLinkProtocol::receiveBytes);
    (void) disconnect(link, &LinkInterface::bytesSent, protocol, &MAVLinkProtocol::logSentBytes);
    (void) disconnect(link, &LinkInterface::connected, this, &LinkManager::_linkConnected);
    (void) disconnect(link, &LinkInterface::disconnected, this, &LinkManager::_linkDisconnected);
}

void LinkManager::_linkConnected()
{
    auto *link = qobject_cast<LinkInterface *>(sender());
    if (!link) {
        return;
    }
    if (const SharedLinkConfigurationPtr config = link->linkConfiguration()) {
        // _dropLink compares this time with the moment of the drop to decide whether the
        // connection was stable.
        config->setConnectedSinceMsecs(OBKClock::nowMsecs());
    }
    bool listed = false;
    {
        QMutexLocker locker(&_linksMutex);
        listed = std::any_of(_links.cbegin(), _links.cend(),
                             [link](const SharedLinkInterfacePtr &entry) { return entry.get() == link; });
    }
    // A link that reports connected from within _connect() is not listed yet. In that case
    // createConnectedLink sends the change signal after the append; sending it here too would
    // announce a list without the link.
    if (listed) {
        emit connectedLinksChanged();
    }
}

void LinkManager::_linkDisconnected()
{
    if (auto *link = qobject_cast<LinkInterface *>(sender())) {
        _dropLink(link);
    }
}

// Safe to reach twice for one link: whoever finds it in the list takes it out and does the rest,
// and a later call returns early. This matters because _disconnectOrDrop may call it after the
// disconnected signal already has.
void LinkManager::_dropLink(LinkInterface *link)
{
    SharedLinkInterfacePtr dropped;
    {
        QMutexLocker locker(&_linksMutex);
        const auto it = std::find_if(_links.begin(), _links.end(),
                                     [link](const SharedLinkInterfacePtr &entry) { return entry.get() == link; });
        if (it == _links.end()) {
            qCDebug(LinkManagerLog) << "link already removed";
            return;
        }
        // This copy keeps the link alive after the list lets go of it, since the steps below still
        // use it.
        dropped = *it;
        const SharedLinkConfigurationPtr config = link->linkConfiguration();
        qCDebug(LinkManagerLog) << (config ? config->name() : QStringLiteral("<null config>")) << "use_count:"
                                << dropped.use_count();
        _links.erase(it);
    }

    if (const SharedLinkConfigurationPtr config = link->linkConfiguration()) {
        // A link that stayed up for 2 s starts its reconnect back-off afresh.
        const qint64 now = OBKClock::nowMsecs();
        // For a link connected at 10000 ms, a drop at 11500 ms keeps the attempts counted so far,
        // while one at 12000 ms sets them to 0 and makes the reconnect due now. A time of -1 means
        // it never reported connected, so nothing is reset.
        if (config->connectedSinceMsecs() >= 0 && now - config->connectedSinceMsecs() >= 2000) {
            config->setReconnectAttempts(0);
            config->setReconnectAtMsecs(now);
        }
        config->setConnectedSinceMsecs(-1);
        config->setLink(nullptr);
    }

    emit connectedLinksChanged();

    _unwireLink(link);
    // The signing controller and the channel go now and not with the object, so the channel can be
    // used again before the deferred release below.
    link->_freeMavlinkChannel();

    // The link may be the sender whose signal brought us here: let it go only once control is
    // back in the event loop.
    QTimer::singleShot(0, this, [dropped] {});
}

void LinkManager::_communicationError(const QString &title, const QString &error)
{
    auto *link = qobject_cast<LinkInterface *>(sender());
    const SharedLinkConfigurationPtr config = link ? link->linkConfiguration() : nullptr;
    // The user sees a message unless the link connects by itself and was not disconnected by hand;
    // with retries under way, a popup for each failed one would flood the screen.
    if (config && config->autoConnect() && !config->userDisconnected()) {
        qCDebug(LinkManagerLog) << "Auto-connect link error (will retry):" << title << error;
    } else {
        showAppMessage(error, title);
    }
}

void LinkManager::_disconnectOrDrop(const SharedLinkInterfacePtr &link)
{
    // If closing emits disconnected right away, the link is already dropped when isConnected() is
    // tested and the second drop does nothing. A link that is still closing reports connected and
    // is dropped later by its signal.
    link->disconnect();
    // Closing a link that never opened has nothing to close and reports nothing.
    if (!link->isConnected()) {
        _dropLink(link.get());
    }
}

void LinkManager::disconnectAll()
{
    // Works on a copy because dropping a link removes it from the list being walked. The copy's
    // shared pointers also keep each link alive during its own turn.
    const QList<SharedLinkInterfacePtr> copy = links();
    for (const SharedLinkInterfacePtr &link : copy) {
        _disconnectOrDrop(link);
    }
}

void LinkManager::_createDynamicForwardLink(const char *name, const QString &hostText)
{
    LinkConfiguration *config = _createConfigurationOfType(LinkConfiguration::TypeUdp, QString::fromUtf8(name));
    if (!config) {
        qCWarning(LinkManagerLog) << "No UDP links: cannot forward to" << hostText;
        return;
    }
    // Dynamic keeps the entry out of the saved settings, and the forwarding flag stops frames
    // received on it from being forwarded again. Both are set before the link opens and traffic
    // can start.
    config->setDynamic(true);
    config->setForwardingLink(true);
    config->addTargetHost(hostText);
    // If the link cannot be opened, its configuration still remains in the list.
    const SharedLinkConfigurationPtr shared = addConfiguration(config);
    (void) createConnectedLink(shared);
    qCDebug(LinkManagerLog) << "New dynamic MAVLink forwarding port added:" << name << " hostname:" << hostText;
}

void LinkManager::disconnectLink(LinkInterface *link)
{
    if (!link) {
        return;
    }
    // Marked before closing, because closing can run _communicationError and _dropLink at once,
    // and the first of these reads the flag.
    if (const SharedLinkConfigurationPtr config = link->linkConfiguration()) {
        config->setUserDisconnected(true);
        _rememberUserDisconnect(config.get());
    }
    if (const SharedLinkInterfacePtr shared = sharedLinkInterfacePointerForLink(link)) {
        _disconnectOrDrop(shared);
    } else {
        // A link that is not in the list has no entry to drop, so it is just asked to close.
        link->disconnect();
    }
}

void LinkManager::_rememberUserDisconnect(const LinkConfiguration *config)
{
    // Configurations the user made keep the disconnect in their own flag. A link that auto-connect
    // made may get a fresh configuration next time, so its disconnect is also remembered in the
    // manager.
    if (!config->dynamic() || !config->autoConnect()) {
        return;
    }
    // The UDP link is recognised by this exact name, so whatever creates it has to use the same
    // text; serial links are told apart by their port.
    if (config->linkType() == LinkConfiguration::TypeUdp && config->name() == QStringLiteral("UDP Link (AutoConnect)")) {
        _udpAutoConnectUserDisconnected = true;
    } else if (config->linkType() == LinkConfiguration::TypeSerial) {
        _userDisconnectedSerialPorts.insert(config->property("portName").toString());
    }
}

// Takes ownership: pass a configuration here once, since a second call would create an independent
// shared pointer and delete it twice. The model holds the plain pointer for display.
SharedLinkConfigurationPtr LinkManager::addConfiguration(LinkConfiguration *config)
{
    _configurationModel->insert(_configurationModel->count(), config);
    SharedLinkConfigurationPtr shared(config);
    _configurations.append(shared);
    return shared;
}

void LinkManager::startAutoConnectedLinks()
{
    // Iterates over a copy, so a change to the list while links are opening does not disturb the
    // loop.
    const QList<SharedLinkConfigurationPtr> configurations = _configurations;
    for (const SharedLinkConfigurationPtr &config : configurations) {
        if (config && config->autoConnect()) {
            // Set whether or not the link opens, so the wish to connect outlasts a failed first
            // attempt.
            config->setConnectRequested(true);
            (void) createConnectedLink(config);
        }
    }
}

LinkConfiguration *LinkManager::createConfiguration(int type, const QString &name)
{
    // Refreshed first so that an editor opened on the new configuration offers the ports present
    // now, not those of an earlier visit.
    if (type == LinkConfiguration::TypeSerial) {
        _refreshSerialPortLists();
    }
    // Handed to QML: its collector must never delete what the manager may take over later.
    LinkConfiguration *config = _createConfigurationOfType(type, name);
    if (config) {
        QQmlEngine::setObjectOwnership(config, QQmlEngine::CppOwnership);
    }
    return config;
}

// Editing happens on a separate copy, which leaves the listed configuration and its live link
// untouched until endConfigurationEditing. The caller must finish with that or with
// cancelConfigurationEditing, since each of them deletes the copy.
LinkConfiguration *LinkManager::startConfigurationEditing(LinkConfiguration *config)
{
    if (!config) {
        qCWarning(LinkManagerLog) << "Internal error";
        return nullptr;
    }
    if (config->linkType() == LinkConfiguration::TypeSerial) {
        _refreshSerialPortLists();
    }
    LinkConfiguration *copy = LinkConfiguration::duplicate(config);
    if (copy) {
        QQmlEngine::setObjectOwnership(copy, QQmlEngine::CppOwnership);
    }
    return copy;
}

// For a copy under edit, or a new configuration that was never added. One that is in the list
// belongs to its shared pointer and must not come here. Null does nothing.
void LinkManager::cancelConfigurationEditing(LinkConfiguration *config)
{
    delete config;
}

void LinkManager::endConfigurationEditing(LinkConfiguration *config, LinkConfiguration *editedConfig)
{
    if (!config || !editedConfig) {
        qCWarning(LinkManagerLog) << "Internal error";
        return;
    }
    // The edit is copied into the existing object, so pointers held by the list, the model and the
    // live link stay valid.
    config->copyFrom(editedConfig);
    saveLinkConfigurationList();
    // Sent even when the name did not change.
    emit config->nameChanged(config->name());
    delete editedConfig;
}

void LinkManager::endCreateConfiguration(LinkConfiguration *config)
{
    if (!config) {
        qCWarning(LinkManagerLog) << "Internal error";
        return;
    }
    (void) addConfiguration(config);
    saveLinkConfigurationList();
}

void LinkManager::removeConfiguration(LinkConfiguration *config)
{
    if (!config) {
        qCWarning(LinkManagerLog) << "Internal error";
        return;
    }
    // Held until the end: removing the list's entry may release the last owner.
    SharedLinkConfigurationPtr keep;
    for (const SharedLinkConfigurationPtr &entry : std::as_const(_configurations)) {
        if (entry.get() == config) {
            keep = entry;
        }
    }
    // The link is closed while the configuration is still in the list and complete, because the
    // drop writes to it. After that it leaves the model and then the list, so the view does not
    // hold a pointer to a deleted object.
    if (LinkInterface *link = config->link()) {
        if (const SharedLinkInterfacePtr shared = sharedLinkInterfacePointerForLink(link)) {
            _disconnectOrDrop(shared);
        } else {
            link->disconnect();
        }
    }
    if (_configurationModel->contains(config)) {
        (void) _configurationModel->removeOne(config);
    }
    _removeConfiguration(config);
}

void LinkManager::_removeConfiguration(const LinkConfiguration *config)
{
    const auto it = std::find_if(_configurations.begin(), _configurations.end(),
                                 [config](const SharedLinkConfigurationPtr &entry) { return entry.get() == config; });
    if (it != _configurations.end()) {
        _configurations.erase(it);
    } else {
        qCWarning(LinkManagerLog) << "called with unknown config";
    }
    // Saves in both cases, also when the configuration was not found.
    saveLinkConfigurationList();
}

// Finds the shared pointer that belongs to a plain pointer coming from QML; a configuration that
// is not in the list is ignored.
void LinkManager::createConnectedLink(const LinkConfiguration *config)
{
    const QList<SharedLinkConfigurationPtr> configurations = _configurations;
    for (const SharedLinkConfigurationPtr &entry : configurations) {
        if (entry.get() != config) {
            continue;
        }
        entry->setConnectRequested(true);
        // A connect asked for by hand starts the back-off from the beginning, so earlier failures
        // do not delay the retries that may follow.
        entry->setReconnectAttempts(0);
        entry->setReconnectAtMsecs(OBKClock::nowMsecs());
        (void) createConnectedLink(entry);
    }
}

void LinkManager::disconnectLinkConfiguration(LinkConfiguration *config)
{
    if (!config) {
        return;
    }
    // The mark is set even when no link is up, so it also holds for a configuration that is
    // between two attempts.
    config->setUserDisconnected(true);
    _rememberUserDisconnect(config);
    if (LinkInterface *link = config->link()) {
        if (const SharedLinkInterfacePtr shared = sharedLinkInterfacePointerForLink(link)) {
            _disconnectOrDrop(shared);
        } else {
            link->disconnect();
        }
    }
}

void LinkManager::createMavlinkForwardingSupportLink()
{
    // The host is read once, at this moment; changing the setting later does not move a link that
    // already exists.
    const QString hostText =
        SettingsManager::instance()->mavlinkSettings()->forwardMavlinkAPMSupportHostName()->rawValue().toString();
    _createDynamicForwardLink("MAVLink Support Forwarding Link", hostText);
    _setMavlinkSupportForwardingEnabled(true);
}

void LinkManager::shutdown()
{
    // Suspended before closing, so the state is in place by the time the first link drops.
    // Vehicles are waited for last because they leave as a result of the closing.
    suspendConnections(tr("Shutdown"));
    disconnectAll();
    _waitForVehiclesToGo();
}

void LinkManager::setVehicleCount(int count)
{
    // The signal goes out on real changes, which is what the wait during shutdown listens to.
    if (count != _vehicleCount) {
        _vehicleCount = count;
        emit vehicleCountChanged(count);
    }
}

void LinkManager::_waitForVehiclesToGo()
{
    if (_vehicleCount == 0) {
        return;
    }
    // The vehicles go once their links have closed; a vehicle that never does must not keep
    // the application from closing.
    QEventLoop loop;
    (void) connect(this, &LinkManager::vehicleCountChanged, &loop, [&loop](int count) {
        if (count == 0) {
            loop.quit();
        }
    });
    OBKTimer::singleShot(_shutdownVehicleTimeout, &loop, &QEventLoop::quit);
    (void) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (_vehicleCount > 0) {
        qCWarning(LinkManagerLog) << "shutdown: vehicles still present after" << _shutdownVehicleTimeout.count() << "ms:"
                                  << _vehicleCount;
    }
}

bool LinkManager::isBluetoothAvailable() const
{
    // Asks whether Qt lists a local adapter, not whether it is switched on.
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

QStringList LinkManager::linkTypeStrings() const
{
    // The position in the list is the type's number, so the order must follow LinkType: UDP is 1
    // in both. The list is built on the first call and keeps the language in use then.
    static QStringList list;
    if (list.isEmpty()) {
        list = {tr("Serial"), tr("UDP"), tr("TCP"), tr("Bluetooth"), tr("Log Replay")};
        if (list.size() != LinkConfiguration::TypeLast) {
            qCWarning(LinkManagerLog) << "Internal error";
        }
    }
    return list;
}

QStringList LinkManager::serialBaudRates() const
{
    static const QList<qint32> fixedRates = {110,   300,   600,    1200,   2400,   4800,   9600,
                                             14400, 19200, 38400,  56000,  57600,  115200, 128000,
                                             230400, 256000, 460800, 500000, 921600};
    // The fixed rates are joined with those the platform reports and sorted as numbers; as text,
    // "115200" would come before "9600". Sorting also puts a rate found in both lists side by
    // side, which std::unique needs to remove the repeat.
    QList<qint32> rates = fixedRates + QSerialPortInfo::standardBaudRates();
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    QStringList list;
    list.reserve(rates.size());
    for (const qint32 rate : std::as_const(rates)) {
        list.append(QString::number(rate));
    }
    return list;
}

QStringList LinkManager::serialPortStrings()
{
    // The list is filled when empty and then reused, so a port plugged in later shows after the
    // next refresh. With no ports at all, each call looks again.
    if (_serialPortDisplayNames.isEmpty()) {
        _refreshSerialPortLists();
    }
    return _serialPortDisplayNames;
}

QStringList LinkManager::serialPorts()
{
    if (_serialPortLocations.isEmpty()) {
        _refreshSerialPortLists();
    }
    return _serialPortLocations;
}

void LinkManager::_refreshSerialPortLists()
{
    _serialPortLocations.clear();
    _serialPortDisplayNames.clear();
    // Through the port list auto-connect and the serial link read, so a test's ports show here too.
    for (const OBKSerialPortInfo::PortData &port : OBKSerialPortInfo::availablePortData()) {
        // Both lists are filled in step, so the same index gives a port's location and its display
        // name.
        const QString location = port.systemLocation.trimmed();
        _serialPortLocations.append(location);
        _serialPortDisplayNames.append(SerialConfiguration::displayNameForPort(location));
    }
}

void LinkManager::saveLinkConfigurationList()
{
    QSettings settings;
    // The whole group is cleared first. Going from four entries to two would otherwise leave the
    // values of Link2 and Link3 behind.
    settings.remove(LinkManagerSettings::group);

    // count numbers every entry written, while saved counts the configurations alone. Kept entries
    // raise just the first, which keeps their positions comparable with saved.
    int count = 0;
    int saved = 0;
    // Kept entries whose place is past the configurations saved (some were removed since)
    // follow the rest.
    const auto writeKept = [&](bool atEnd) {
        for (const KeptSavedLink &kept : std::as_const(_keptSavedLinks)) {
            // Before a configuration, this picks the kept entries that stood at exactly this
            // place; at the end, those at or beyond it. With A, kept X, B, X has position 1 and is
            // written after A and before B. If A and B are both removed, saved ends at 0 and X is
            // written by the final call.
            if (atEnd ? kept.position < saved : kept.position != saved) {
                continue;
            }
            const QString root = LinkManagerSettings::root(count++);
            for (const auto &[key, value] : kept.values) {
                settings.setValue(root + QLatin1Char('/') + key, value);
            }
        }
    };
    for (const SharedLinkConfigurationPtr &config : std::as_const(_configurations)) {
        if (!config) {
            qCWarning(LinkManagerLog) << "Internal error for link configuration in LinkManager";
            continue;
        }
        // Left out before saved is raised, so dynamic links do not shift the places of the kept
        // entries.
        if (config->dynamic()) {
            continue;
        }
        writeKept(false);
        ++saved;
        const QString root = LinkManagerSettings::root(count++);
        settings.setValue(root + QStringLiteral("/name"), config->name());
        settings.setValue(root + QStringLiteral("/type"), int(config->linkType()));
        settings.setValue(root + QStringLiteral("/auto"), config->autoConnect());
        settings.setValue(root + QStringLiteral("/high_latency"), config->highLatency());
        config->saveToSettings(settings, root);
        if (!config->videoSource().isEmpty()) {
            settings.setValue(root + QStringLiteral("/video_source"), config->videoSource());
        } else {
            settings.remove(root + QStringLiteral("/video_source"));
        }
    }
    // Runs even when there is no configuration left, so that kept entries survive an emptied list.
    writeKept(true);
    settings.setValue(LinkManagerSettings::countKey, count);
}

void LinkManager::loadLinkConfigurationList()
{
    QSettings settings;
    // Cleared before reading, so that loading twice does not keep the same entry twice.
    _keptSavedLinks.clear();
    int loaded = 0;
    if (settings.contains(LinkManagerSettings::countKey)) {
        const int count = settings.value(LinkManagerSettings::countKey).toInt();
        for (int i = 0; i < count; ++i) {
            const QString root = LinkManagerSettings::root(i);
            if (!settings.contains(root + QStringLiteral("/type"))) {
                // A faulty entry costs only itself and the loop goes on. It is not kept either, so
                // the next save, which rewrites the group, leaves it out.
                qCWarning(LinkManagerLog) << "Link Configuration" << root << "has no type.";
                continue;
            }
            const int type = settings.value(root + QStringLiteral("/type")).toInt();
            if (type >= LinkConfiguration::TypeLast) {
                qCWarning(LinkManagerLog) << "Link Configuration" << root << "an invalid type:"
                                          << static_cast<LinkConfiguration::LinkType>(type);
                continue;
            }
            if (type < 0) {
                continue;
            }
            if (!settings.contains(root + QStringLiteral("/name"))) {
                qCWarning(LinkManagerLog) << "Link Configuration" << root << "has no name.";
                continue;
            }
            const QString name = settings.value(root + QStringLiteral("/name")).toString();
            if (name.isEmpty()) {
                qCWarning(LinkManagerLog) << "Link Configuration" << root << "has an empty name.";
                continue;
            }
            LinkConfiguration *config = _createConfigurationOfType(type, name);
            // A valid type number without a class is not an error: the entry is carried along
            // unchanged so that saving does not lose it.
            if (!config) {
                qCDebug(LinkManagerLog) << "Keeping saved link" << name << "of a type this build does not handle:"
                                        << static_cast<LinkConfiguration::LinkType>(type);
                KeptSavedLink kept;
                // The number of configurations loaded before this entry, which is its place among
                // them when saving.
                kept.position = loaded;
                // Inside the group the keys come without the root, such as "name", so they can be
                // written back under another number.
                settings.beginGroup(root);
                for (const QString &key : settings.allKeys()) {
                    kept.values.append({key, settings.value(key)});
                }
                settings.endGroup();
                _keptSavedLinks.append(kept);
                continue;
            }
            // The shared values come first, then those of the type and the video source, so the
            // configuration is complete before it is added to the model and shown.
            config->setAutoConnect(settings.value(root + QStringLiteral("/auto")).toBool());
            config->setHighLatency(settings.value(root + QStringLiteral("/high_latency")).toBool());
            config->loadFromSettings(settings, root);
            config->loadVideoSourceSettings(settings, root);
            (void) addConfiguration(config);
            ++loaded;
        }
    }
    // Sent even if nothing was loaded.
    emit connectedLinksChanged();
}

// QML shows the link manager but never creates it.
static void obkRegisterLinkManagerQmlType()
{
    qmlRegisterUncreatableType<LinkManager>("OBK", 1, 0, "LinkManager",
                                            QStringLiteral("Reference only"));
}
// Runs the registration when the application object is created, before any QML that uses the type
// can be loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLinkManagerQmlType)
