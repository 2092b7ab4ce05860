#pragma once

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <memory>

// The configuration of the links the link-manager tests make: any link type, how its link
// behaves when asked to connect, and optionally a real socket to a peer on 127.0.0.1.
class LoopbackConfiguration : public LinkConfiguration
{
    Q_OBJECT

public:
    enum Behaviour {
        Connects,          // reports connected from the event loop
        RefusesConnect,    // the connect request cannot be queued
        FailsToConnect,    // reports an error from the event loop and never connects
        IgnoresDisconnect, // connects, and a disconnect request does nothing (a stuck worker)
        StaysConnecting,   // takes the request and never reports anything
    };
    enum Transport { NoSocket, Udp, Tcp };

    LoopbackConfiguration(const QString &name, LinkType type = TypeUdp) : LinkConfiguration(name), _type(type) {}
    LoopbackConfiguration(const LoopbackConfiguration *copy)
        : LinkConfiguration(copy), behaviour(copy->behaviour), transport(copy->transport), peerPort(copy->peerPort),
          _type(copy->_type)
    {
    }

    LinkType linkType() const override { return _type; }
    void loadFromSettings(QSettings &settings, const QString &root) override
    {
        settings.beginGroup(root);
        peerPort = quint16(settings.value(QStringLiteral("peerPort")).toUInt());
        settings.endGroup();
    }
    void saveToSettings(QSettings &settings, const QString &root) const override
    {
        settings.beginGroup(root);
        settings.setValue(QStringLiteral("peerPort"), peerPort);
        settings.endGroup();
    }
    QString settingsURL() const override { return QStringLiteral("LoopbackSettings.qml"); }
    // The UDP configuration's way of taking a target, "host:port": the forwarding links use it.
    Q_INVOKABLE void addHost(const QString &host)
    {
        transport = Udp;
        peerPort = quint16(host.section(QLatin1Char(':'), 1).toUInt());
    }
    QString settingsTitle() const override { return QStringLiteral("Loopback Link Settings"); }

    Behaviour behaviour = Connects;
    Transport transport = NoSocket;
    quint16 peerPort = 0;

private:
    LinkType _type;
};

// A link without a worker thread. Without a socket it records what it writes and receives
// what a test feeds it; with one it talks to a peer on 127.0.0.1 over UDP or TCP.
class LoopbackLink : public LinkInterface
{
    Q_OBJECT

public:
    explicit LoopbackLink(const SharedLinkConfigurationPtr &config)
        : LinkInterface(config), _config(static_cast<LoopbackConfiguration *>(config.get()))
    {
    }

    void disconnect() override
    {
        ++disconnectCalls;
        if (_config->behaviour == LoopbackConfiguration::IgnoresDisconnect) {
            return;
        }
        _udp.reset();
        if (_tcp) {
            _tcp->disconnect(this);
            _tcp->abort();
            _tcp.reset();
        }
        if (_connected) {
            _connected = false;
            emit disconnected();
        }
    }
    bool isConnected() const override { return _connected; }

    void feed(const QByteArray &bytes) { emit bytesReceived(this, bytes); }

    QByteArrayList written;
    int disconnectCalls = 0;

protected:
    void _writeBytes(const QByteArray &bytes) override
    {
        written.append(bytes);
        if (_udp) {
            (void) _udp->writeDatagram(bytes, QHostAddress::LocalHost, _config->peerPort);
        } else if (_tcp) {
            (void) _tcp->write(bytes);
        }
        emit bytesSent(this, bytes);
    }

    bool _connect() override
    {
        switch (_config->behaviour) {
        case LoopbackConfiguration::RefusesConnect:
            return false;
        case LoopbackConfiguration::StaysConnecting:
            return true;
        case LoopbackConfiguration::FailsToConnect:
            QTimer::singleShot(0, this, [this] {
                emit communicationError(QStringLiteral("Loopback Link Error"), QStringLiteral("cannot open the port"));
            });
            return true;
        default:
            break;
        }
        if (_config->transport == LoopbackConfiguration::Tcp) {
            _tcp = std::make_unique<QTcpSocket>();
            (void) connect(_tcp.get(), &QTcpSocket::connected, this, &LoopbackLink::_setConnected);
            (void) connect(_tcp.get(), &QTcpSocket::readyRead, this, [this] { feed(_tcp->readAll()); });
            (void) connect(_tcp.get(), &QTcpSocket::disconnected, this, [this] {
                if (_connected) {
                    _connected = false;
                    emit disconnected();
                }
            });
            _tcp->connectToHost(QHostAddress::LocalHost, _config->peerPort);
            return true;
        }
        if (_config->transport == LoopbackConfiguration::Udp) {
            _udp = std::make_unique<QUdpSocket>();
            if (!_udp->bind(QHostAddress::LocalHost, 0)) {
                return false;
            }
            (void) connect(_udp.get(), &QUdpSocket::readyRead, this, [this] {
                while (_udp && _udp->hasPendingDatagrams()) {
                    QByteArray datagram(int(_udp->pendingDatagramSize()), Qt::Uninitialized);
                    (void) _udp->readDatagram(datagram.data(), datagram.size());
                    feed(datagram);
                }
            });
        }
        QTimer::singleShot(0, this, &LoopbackLink::_setConnected);
        return true;
    }

private:
    void _setConnected()
    {
        _connected = true;
        emit connected();
    }

    LoopbackConfiguration *_config;
    bool _connected = false;
    std::unique_ptr<QUdpSocket> _udp;
    std::unique_ptr<QTcpSocket> _tcp;
};

// The link manager with loopback links and configurations for every link type.
class TestLinkManager : public LinkManager
{
    Q_OBJECT

public:
    TestLinkManager() = default;

    uint32_t usedChannelMask() const { return _usedChannelMask; }

    // The live loopback link of a configuration, null when it has none.
    static LoopbackLink *loopbackLink(const LinkConfiguration *config)
    {
        return qobject_cast<LoopbackLink *>(config->link());
    }

protected:
    SharedLinkInterfacePtr _createLink(const SharedLinkConfigurationPtr &config) override
    {
        if (!qobject_cast<LoopbackConfiguration *>(config.get())) {
            return nullptr;
        }
        return std::make_shared<LoopbackLink>(config);
    }
    LinkConfiguration *_createConfigurationOfType(int type, const QString &name) override
    {
        if (type < 0 || type >= LinkConfiguration::TypeLast) {
            return nullptr;
        }
        return new LoopbackConfiguration(name, static_cast<LinkConfiguration::LinkType>(type));
    }
};
