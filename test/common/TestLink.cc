/*
 * Carries bytes between the link interface and a test, in memory or through a loopback socket, as
 * the configuration's behaviour and transport say. _connect() only starts the opening; the link
 * counts as open once _setConnected() has run. Data from either socket enters through feed(), the
 * same way a test injects bytes, and outgoing bytes are recorded before a socket gets them.
 */
#include "TestLink.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

TestLink::TestLink(const SharedLinkConfigurationPtr &config)
    : LinkInterface(config), _config(qobject_cast<TestLinkConfiguration *>(config.get()))
{
    Q_ASSERT(_config);
}

TestLink::~TestLink() = default;

void TestLink::disconnect()
{
    // Counted before the behaviour is looked at, so ignored requests count too.
    ++disconnectCalls;
    if (_config->behaviour == TestLinkConfiguration::IgnoresDisconnect) {
        return;
    }
    _closeSockets();
    // A link that never opened, or has already ended, closes without a second signal.
    if (_connected) {
        _connected = false;
        emit disconnected();
    }
}

void TestLink::_closeSockets()
{
    _udp.reset();
    if (_tcp) {
        // abort() can emit the socket's disconnected signal at once; with the handlers removed
        // first, the end is reported by disconnect() alone.
        _tcp->disconnect(this);
        _tcp->abort();
        // A link closed from inside its socket's own disconnected signal (its last vehicle let
        // go) must not delete the socket under that signal.
        _tcp.release()->deleteLater();
    }
}

void TestLink::_writeBytes(const QByteArray &bytes)
{
    written.append(bytes);
    writtenOnThreads.append(QThread::currentThread());
    if (_udp) {
        (void) _udp->writeDatagram(bytes, QHostAddress::LocalHost, _config->peerPort);
    } else if (_tcp) {
        (void) _tcp->write(bytes);
    }
    emit bytesSent(this, bytes);
}

bool TestLink::_connect()
{
    switch (_config->behaviour) {
    case TestLinkConfiguration::RefusesConnect:
        return false;
    case TestLinkConfiguration::StaysConnecting:
        return true;
    case TestLinkConfiguration::FailsToConnect:
        QTimer::singleShot(0, this, [this] {
            // As the real links do: the error, then the end of a link that never opened.
            emit communicationError(QStringLiteral("Test Link Error"), QStringLiteral("cannot open the port"));
            emit disconnected();
        });
        return true;
    default:
        break;
    }
    if (_config->transport == TestLinkConfiguration::Tcp) {
        _tcp = std::make_unique<QTcpSocket>();
        (void) connect(_tcp.get(), &QTcpSocket::connected, this, &TestLink::_setConnected);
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
    if (_config->transport == TestLinkConfiguration::Udp) {
        _udp = std::make_unique<QUdpSocket>();
        if (!_udp->bind(QHostAddress::LocalHost, 0)) {
            return false;
        }
        (void) connect(_udp.get(), &QUdpSocket::readyRead, this, [this] {
            // A receiver of feed() may call disconnect(), which resets _udp, so the pointer is
            // tested again before each datagram.
            while (_udp && _udp->hasPendingDatagrams()) {
                QByteArray datagram(int(_udp->pendingDatagramSize()), Qt::Uninitialized);
                (void) _udp->readDatagram(datagram.data(), datagram.size());
                feed(datagram);
            }
        });
    }
    // UDP has no handshake to wait for, so both it and the socketless link report connected from
    // the event loop, after the caller has its return value.
    QTimer::singleShot(0, this, &TestLink::_setConnected);
    return true;
}

void TestLink::_setConnected()
{
    // Set before the signal, so that a slot calling isConnected() sees true.
    _connected = true;
    emit connected();
}
