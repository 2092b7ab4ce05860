/*
 * Holds a UDP link's local port and its list of targets, and loads, saves and copies them. A
 * target arrives as host and port, is compared with those present, resolved by a blocking lookup
 * and stored; resolveHosts repeats the lookup for the stored names. _targetHostsMutex guards the
 * list and the addresses in it, and no lookup runs while it is held. Methods that change which
 * targets exist call _updateHostList once their own lock is released, to rebuild the text list and
 * signal it.
 */
#include "UDPConfiguration.h"

#include "FactSystem/Fact.h"
#include "Settings/AutoConnectSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QSettings>

#include <algorithm>
#include <QtNetwork/QHostInfo>

namespace UDPConfigurationDetail {

// A setting of the AutoConnect group, read under the fact's lock.
QVariant autoConnectValue(Fact *(AutoConnectSettings::*fact)())
{
    SettingsManager *manager = SettingsManager::instance();
    AutoConnectSettings *settings = manager ? manager->autoConnectSettings() : nullptr;
    if (settings == nullptr) {
        qCWarning(UDPLinkLog) << "AutoConnect settings are not loaded";
        // An invalid QVariant reads as an empty string or 0, so callers see no target host and
        // port 0.
        return QVariant();
    }
    return (settings->*fact)()->rawValue();
}

quint16 udpListenPort()
{
    return static_cast<quint16>(autoConnectValue(&AutoConnectSettings::udpListenPort).toUInt());
}

} // namespace UDPConfigurationDetail

UDPConfiguration::UDPConfiguration(const QString &name, QObject *parent) : LinkConfiguration(name, parent)
{
}

UDPConfiguration::UDPConfiguration(const UDPConfiguration *copy, QObject *parent) : LinkConfiguration(copy, parent)
{
    copyFrom(copy);
}

UDPConfiguration::~UDPConfiguration() = default;

QString UDPConfiguration::settingsTitle() const
{
    return tr("UDP Link Settings");
}

void UDPConfiguration::setLocalPort(quint16 port)
{
    if (port != _localPort) {
        _localPort = port;
        emit localPortChanged();
    }
}

// A literal address, IPv4 or IPv6, comes back unchanged without a lookup. A name is resolved to
// its first IPv4 address; one with IPv6 addresses only gives an empty string, as a failed lookup
// does.
QString UDPConfiguration::lookupHostAddress(const QString &host)
{
    const QHostAddress address(host);
    if (!address.isNull()) {
        return host;
    }
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError) {
        return QString();
    }
    for (const QHostAddress &candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            return candidate.toString();
        }
    }
    return QString();
}

bool UDPConfiguration::_splitHostText(const QString &text, QString &host, quint16 &port) const
{
    // "ground" alone takes the link's own local port; "ground:14550" gives port 14550. Text with
    // two or more colons is refused, with host and port left untouched.
    if (!text.contains(QLatin1Char(':'))) {
        host = text;
        port = _localPort;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        // An IPv6 literal cannot be given in this form.
        qCWarning(UDPLinkLog) << "Invalid host format:" << text;
        return false;
    }
    host = parts.at(0);
    port = parts.at(1).toUShort(); // not a number: port 0
    return true;
}

void UDPConfiguration::addHost(const QString &host)
{
    QString name;
    quint16 port = 0;
    if (_splitHostText(host, name, port)) {
        addHost(name, port);
    }
}

void UDPConfiguration::addHost(const QString &host, quint16 port)
{
    const QString name = host.trimmed();
    if (name.isEmpty()) {
        return;
    }
    {
        // Compares the name as text, so the same machine under a name and under its address counts
        // as two targets. The lock is given up before the lookup, which can block.
        QMutexLocker locker(&_targetHostsMutex);
        for (const SharedUDPClient &target : std::as_const(_targetHosts)) {
            if (target->host == name && target->port == port) {
                return;
            }
        }
    }
    const QHostAddress address(lookupHostAddress(name));
    if (address.isNull()) {
        qCWarning(UDPLinkLog) << "Could not resolve host:" << name << "port:" << port << "- will retry on connect";
    }
    {
        QMutexLocker locker(&_targetHostsMutex);
        // Stored even when unresolved: the null address is filled in by a later resolveHosts.
        _targetHosts.append(std::make_shared<UDPClient>(UDPClient{name, address, port}));
    }
    _updateHostList();
}

void UDPConfiguration::removeHost(const QString &host)
{
    QString name;
    quint16 port = 0;
    if (_splitHostText(host, name, port)) {
        removeHost(name, port);
    }
}

void UDPConfiguration::removeHost(const QString &host, quint16 port)
{
    const QString name = host.trimmed();
    // The text is tried first, since it needs no lookup. Only then is the name resolved, so a
    // target entered as localhost can be removed by its loopback address.
    bool removed = _removeFirstTarget([&](const UDPClient &target) { return target.host == name && target.port == port; });
    if (!removed) {
        const QHostAddress address(lookupHostAddress(name));
        // The null test matters: without it a failed lookup would match any unresolved target with
        // the same port.
        removed = !address.isNull() && _removeFirstTarget([&](const UDPClient &target) {
            return target.address == address && target.port == port;
        });
    }
    if (removed) {
        _updateHostList();
    } else {
        qCWarning(UDPLinkLog) << "Could not remove unknown host:" << host << "port:" << port;
    }
}

// The matches function runs with the mutex held, so it must neither block nor call back into
// methods that take it.
bool UDPConfiguration::_removeFirstTarget(const std::function<bool(const UDPClient &)> &matches)
{
    QMutexLocker locker(&_targetHostsMutex);
    for (qsizetype i = 0; i < _targetHosts.size(); ++i) {
        if (matches(*_targetHosts.at(i))) {
            _targetHosts.removeAt(i);
            return true;
        }
    }
    return false;
}

void UDPConfiguration::resolveHosts() const
{
    QList<SharedUDPClient> targets;
    {
        QMutexLocker locker(&_targetHostsMutex);
        // The copy shares the entries, so addresses written below reach the list, and an entry
        // removed meanwhile stays alive until the loop is done with it.
        targets = _targetHosts;
    }
    for (const SharedUDPClient &target : std::as_const(targets)) {
        if (target->host.isEmpty()) {
            continue;
        }
        // The lookup blocks: never under the lock.
        const QString resolved = lookupHostAddress(target->host);
        // On failure the address from an earlier lookup stays in place.
        if (resolved.isEmpty()) {
            qCWarning(UDPLinkLog) << "Could not resolve host:" << target->host << "port:" << target->port;
            continue;
        }
        QMutexLocker locker(&_targetHostsMutex);
        target->address = QHostAddress(resolved);
    }
}

QList<UDPClient> UDPConfiguration::targetHosts() const
{
    QMutexLocker locker(&_targetHostsMutex);
    QList<UDPClient> targets;
    targets.reserve(_targetHosts.size());
    for (const SharedUDPClient &target : std::as_const(_targetHosts)) {
        targets.append(*target);
    }
    return targets;
}

void UDPConfiguration::_updateHostList()
{
    QStringList list;
    {
        QMutexLocker locker(&_targetHostsMutex);
        for (const SharedUDPClient &target : std::as_const(_targetHosts)) {
            const QString host = target->host.isEmpty() ? target->address.toString() : target->host;
            list.append(host + QLatin1Char(':') + QString::number(target->port));
        }
    }
    _hostList = list;
    // Signalled after unlocking, so a slot can call targetHosts(), which takes the mutex.
    emit hostListChanged();
}

void UDPConfiguration::setAutoConnect(bool autoConnect)
{
    if (autoConnect == this->autoConnect()) {
        return;
    }
    const QString targetIP =
        UDPConfigurationDetail::autoConnectValue(&AutoConnectSettings::udpTargetHostIP).toString();
    const quint16 targetPort =
        static_cast<quint16>(UDPConfigurationDetail::autoConnectValue(&AutoConnectSettings::udpTargetHostPort).toUInt());
    if (autoConnect) {
        setLocalPort(UDPConfigurationDetail::udpListenPort());
        if (!targetIP.isEmpty()) {
            addHost(targetIP, targetPort);
        }
    } else {
        setLocalPort(0);
        if (!targetIP.isEmpty()) {
            removeHost(targetIP, targetPort);
        }
    }
    LinkConfiguration::setAutoConnect(autoConnect);
}

void UDPConfiguration::copyFrom(const LinkConfiguration *source)
{
    LinkConfiguration::copyFrom(source);
    const auto *udpSource = qobject_cast<const UDPConfiguration *>(source);
    if (udpSource == nullptr) {
        return;
    }
    _acceptOnlyTargets = udpSource->_acceptOnlyTargets;
    setLocalPort(udpSource->localPort());
    // Taken before the own mutex is locked: the two mutexes are never held together, so
    // configurations copying each other cannot deadlock, and copying from itself still finds the
    // targets.
    const QList<UDPClient> sourceTargets = udpSource->targetHosts();
    {
        QMutexLocker locker(&_targetHostsMutex);
        _targetHosts.clear();
        for (const UDPClient &target : sourceTargets) {
            const bool present = std::any_of(_targetHosts.cbegin(), _targetHosts.cend(), [&](const SharedUDPClient &t) {
                return t->host == target.host && t->port == target.port;
            });
            if (!present) {
                // A new entry of its own, address included: no lookup is needed, and a later
                // resolveHosts here leaves the source as it was.
                _targetHosts.append(std::make_shared<UDPClient>(target));
            }
        }
    }
    _updateHostList();
}

void UDPConfiguration::loadFromSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    setLocalPort(static_cast<quint16>(settings.value(QStringLiteral("port"), UDPConfigurationDetail::udpListenPort()).toUInt()));
    {
        // Released before the loop, since addHost takes the mutex itself.
        QMutexLocker locker(&_targetHostsMutex);
        _targetHosts.clear();
    }
    const int count = settings.value(QStringLiteral("hostCount"), 0).toInt();
    for (int i = 0; i < count; ++i) {
        const QString hostKey = QStringLiteral("host%1").arg(i);
        const QString portKey = QStringLiteral("port%1").arg(i);
        if (settings.contains(hostKey) && settings.contains(portKey)) {
            addHost(settings.value(hostKey).toString(), static_cast<quint16>(settings.value(portKey).toUInt()));
        }
    }
    // Needed when no stored host was added: the list has been cleared and nothing else here would
    // signal that.
    _updateHostList();
    settings.endGroup();
}

void UDPConfiguration::saveToSettings(QSettings &settings, const QString &root) const
{
    const QList<UDPClient> targets = targetHosts();
    settings.beginGroup(root);
    // The loader reads no index from hostCount on, so after going from three targets to two a
    // leftover host2 and port2 are ignored.
    settings.setValue(QStringLiteral("hostCount"), targets.size());
    settings.setValue(QStringLiteral("port"), _localPort);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const UDPClient &target = targets.at(i);
        // The name is saved, not the address it resolved to, so loading looks it up afresh.
        settings.setValue(QStringLiteral("host%1").arg(i), target.host.isEmpty() ? target.address.toString() : target.host);
        settings.setValue(QStringLiteral("port%1").arg(i), target.port);
    }
    settings.endGroup();
}
