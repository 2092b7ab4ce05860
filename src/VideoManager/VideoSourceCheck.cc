/*
 * Looks at a stream's source at a fixed interval and emits sourceBack() when it appears after
 * having been absent. start() splits the URI into host, port and transport; each timer tick runs
 * _look(), which drains a bound UDP socket or opens a TCP connection, and the outcome goes to
 * _conclude(). There _seenAway decides whether a present source is a return. stop() leaves that
 * flag alone, so it carries over to the next start() with the same URI.
 */
#include "VideoSourceCheck.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "VideoManager/VideoReceiver/VideoLog.h"

#include <QtCore/QUrl>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <utility>

OBK_LOGGING_CATEGORY(VideoSourceCheckLog, "Video.VideoSourceCheck")

namespace {

struct SchemeKind
{
    const char *scheme;
    bool udp;
    int defaultPort;
};

// What the receivers' URIs name: a server to connect to, or a port streams are sent to.
constexpr SchemeKind kinds[] = {
    {"rtsp", false, 554},  {"rtsps", false, 322}, {"rtspt", false, 554}, {"rtsph", false, 80}, {"rtspu", false, 554},
    {"rtspsh", false, 443}, {"rtspsu", false, 322}, {"tcp", false, -1},  {"whep", false, 80}, {"wheps", false, 443},
    {"http", false, 80},   {"https", false, 443}, {"udp", true, -1},    {"udp265", true, -1}, {"mpegts", true, -1},
};

const SchemeKind *kindOf(const QUrl &url)
{
    for (const SchemeKind &kind : kinds) {
        if (url.scheme().compare(QLatin1String(kind.scheme), Qt::CaseInsensitive) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace

VideoSourceCheck::VideoSourceCheck(QObject *parent)
    : QObject(parent)
    , _timer(this)
{
    _timer.setInterval(lookIntervalMs);
    (void) connect(&_timer, &OBKTimer::timeout, this, &VideoSourceCheck::_look);
}

VideoSourceCheck::~VideoSourceCheck() = default;

bool VideoSourceCheck::canCheck(const QString &uri)
{
    const QUrl url(uri);
    const SchemeKind *kind = kindOf(url);
    return kind && !url.host().isEmpty() && url.port(kind->defaultPort) > 0;
}

void VideoSourceCheck::start(const QString &uri)
{
    stop();
    if (!canCheck(uri)) {
        return;
    }
    const QUrl url(uri);
    const SchemeKind *kind = kindOf(url);
    if (uri != _uri) {
        forget();
    }
    _uri = uri;
    _host = url.host();
    _port = quint16(url.port(kind->defaultPort));
    _udp = kind->udp;
    if (_udp) {
        // Bound beside the receiver's own socket, which is closed while it waits to try again.
        _udpSocket = new QUdpSocket(this);
        // A host name gives a null address here, and then, as for a multicast group, the socket
        // listens on any IPv4 interface; a plain address is bound itself.
        const QHostAddress group(_host);
        const bool multicast = group.isMulticast();
        const QHostAddress bindTo = multicast || group.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : group;
        if (!_udpSocket->bind(bindTo, _port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
            || (multicast && !_udpSocket->joinMulticastGroup(group))) {
            qCDebug(VideoSourceCheckLog) << "Cannot listen on" << _port << "to look for the stream:" << _udpSocket->errorString();
            delete std::exchange(_udpSocket, nullptr);
            return;
        }
    }
    qCDebug(VideoSourceCheckLog).noquote() << "Looking for the source of" << VideoLog::loggableUri(uri);
    _timer.start();
}

void VideoSourceCheck::forget()
{
    _seenAway = false;
}

void VideoSourceCheck::stop()
{
    _timer.stop();
    if (_tcp) {
        _tcp->abort();
        _tcp->deleteLater();
        _tcp = nullptr;
    }
    if (_udpSocket) {
        _udpSocket->close();
        _udpSocket->deleteLater();
        _udpSocket = nullptr;
    }
}

void VideoSourceCheck::_look()
{
    if (_udp) {
        if (_udpSocket) {
            // Whatever came since the last look waits in the socket.
            bool received = false;
            // Each datagram is read with a size of zero, since its arrival is the answer and not
            // its content; emptying the queue keeps it from counting again at the next look.
            while (_udpSocket->hasPendingDatagrams()) {
                (void) _udpSocket->receiveDatagram(0);
                received = true;
            }
            _conclude(received);
        }
        return;
    }
    // A connection still pending from the look before found nothing within a second.
    if (_tcp) {
        _tcp->abort();
        _tcp->deleteLater();
        _tcp = nullptr;
        _conclude(false);
        // A slot on looked() may have called stop() meanwhile, and then no new connection is
        // opened.
        if (!active()) {
            return;
        }
    }
    _tcp = new QTcpSocket(this);
    QTcpSocket *socket = _tcp;
    (void) connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != _tcp) {
            return;
        }
        // Cleared first, so that a late signal of this socket is ignored and a stop() reached
        // through _conclude() does not touch it again.
        _tcp = nullptr;
        socket->abort();
        socket->deleteLater();
        _conclude(true);
    });
    (void) connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket != _tcp) {
            return;
        }
        _tcp = nullptr;
        socket->deleteLater();
        _conclude(false);
    });
    socket->connectToHost(_host, _port);
}

void VideoSourceCheck::_conclude(bool present)
{
    emit looked(present);
    if (!present) {
        _seenAway = true;
        return;
    }
    // Looks that find present, away, away, present emit sourceBack() at the last one only; a
    // source present from the start emits nothing.
    if (_seenAway) {
        qCDebug(VideoSourceCheckLog) << "Source back at" << _host << _port;
        _seenAway = false;
        // Stopped before the signal, so that a slot can call start() again without having it
        // undone here.
        stop();
        emit sourceBack();
    }
}
