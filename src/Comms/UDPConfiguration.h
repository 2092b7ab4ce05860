#pragma once

#include "Comms/LinkConfiguration.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>

#include <functional>
#include <memory>

// "Comms.UDPLink", defined with the link: the configuration, worker and link log together.
OBK_DECLARE_LOGGING_CATEGORY(UDPLinkLog)

// One UDP peer. `host` is the name or address text the user gave (empty for a sender learned
// from traffic); `address` is null while the name is unresolved.
struct UDPClient
{
    QString host;
    QHostAddress address;
    quint16 port = 0;
};
using SharedUDPClient = std::shared_ptr<UDPClient>;

// The stored description of a UDP link: the local port to listen on and the targets to send to.
class UDPConfiguration : public LinkConfiguration
{
    Q_OBJECT
    Q_PROPERTY(quint16 localPort READ localPort WRITE setLocalPort NOTIFY localPortChanged)
    Q_PROPERTY(QStringList hostList READ hostList NOTIFY hostListChanged)

public:
    UDPConfiguration(const QString &name, QObject *parent = nullptr);
    UDPConfiguration(const UDPConfiguration *copy, QObject *parent = nullptr);
    ~UDPConfiguration() override;

    quint16 localPort() const { return _localPort; }
    void setLocalPort(quint16 port);

    QStringList hostList() const { return _hostList; }

    // Accept datagrams only from the configured hosts and ports (a tunnel announced by a
    // service): other senders are dropped and never learned as targets. Not saved.
    bool acceptOnlyTargets() const { return _acceptOnlyTargets; }
    void setAcceptOnlyTargets(bool only) { _acceptOnlyTargets = only; }

    // "host:port", or a host alone, which then gets the local port.
    Q_INVOKABLE void addHost(const QString &host);
    void addTargetHost(const QString &host) override { addHost(host); }
    Q_INVOKABLE void addHost(const QString &host, quint16 port);
    Q_INVOKABLE void removeHost(const QString &host);
    Q_INVOKABLE void removeHost(const QString &host, quint16 port);

    // Looks the targets' names up again; the worker calls it on every connect, on its thread.
    void resolveHosts() const;
    // A copy of the targets as they are now, safe to take from the worker's thread.
    QList<UDPClient> targetHosts() const;

    void setAutoConnect(bool autoConnect) override;
    void copyFrom(const LinkConfiguration *source) override;
    LinkType linkType() const override { return TypeUdp; }
    void loadFromSettings(QSettings &settings, const QString &root) override;
    void saveToSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("UdpSettings.qml"); }
    QString settingsTitle() const override;

    // The resolved address text of a name or address: the text itself when it is an address,
    // else the first IPv4 address a (blocking) lookup gives, else empty.
    static QString lookupHostAddress(const QString &host);

signals:
    void localPortChanged();
    void hostListChanged();

private:
    // Splits "host:port" (exactly one colon); a text without a colon gets the local port.
    bool _splitHostText(const QString &text, QString &host, quint16 &port) const;
    void _updateHostList();
    bool _removeFirstTarget(const std::function<bool(const UDPClient &)> &matches);

    quint16 _localPort = 0;
    bool _acceptOnlyTargets = false;
    // Guards the list and the records' addresses: the worker reads and resolves them on its thread.
    mutable QMutex _targetHostsMutex;
    QList<SharedUDPClient> _targetHosts;
    QStringList _hostList;
};
