#include "GstSenderPeer.h"

#include "common/OBKTestHelpers.h"

GstSenderPeer::GstSenderPeer() = default;

GstSenderPeer::~GstSenderPeer()
{
    stop();
}

bool GstSenderPeer::sendsToUs() const
{
    return _kind == QLatin1String("rtp-h264") || _kind == QLatin1String("rtp-h265") || _kind == QLatin1String("mpegts-udp");
}

bool GstSenderPeer::start(const QString &kind, QString *error, const QString &user, const QString &password)
{
    _kind = kind;
    _user = user;
    _password = password;
    _port = 0;
    _heldPort.reset();
    _heldServerPort.reset();
    if (sendsToUs()) {
        // The OS hands out a free port, held here; the receiver binds it beside the holder once
        // the sender has started.
        _heldPort = std::make_unique<OBKTest::HeldUdpPort>();
        _port = _heldPort->port();
    } else if (_kind == QLatin1String("rtsp")) {
        // The RTSP server binds a port held here, and comes back on it after stop(): no other test
        // is handed it in between, and connections to it are refused while the server is away.
        _heldServerPort = std::make_unique<OBKTest::HeldTcpPort>();
        _port = _heldServerPort->port();
    }
    if (_port == 0 && (_heldPort || _heldServerPort)) {
        if (error) {
            *error = QStringLiteral("no port could be held");
        }
        return false;
    }
    return restart(error);
}

bool GstSenderPeer::restart(QString *error)
{
    stop();
    QStringList args{OBKTest::peersDir() + QStringLiteral("/gst_sender.py"), _kind};
    if (_heldPort || _heldServerPort) {
        args << QStringLiteral("--port") << QString::number(_port);
    }
    if (!_user.isEmpty()) {
        args << QStringLiteral("--user") << _user << QStringLiteral("--password") << _password;
    }
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral("/usr/bin/python3"), args);
    const QByteArray ready = OBKTest::waitForPeerLine(_process, "READY", OBKTest::peerStartMs, error);
    if (ready.isEmpty()) {
        return false;
    }
    if (!_heldPort && !_heldServerPort) {
        _port = quint16(ready.mid(ready.indexOf("port=") + 5).toUInt());
    }
    return true;
}

void GstSenderPeer::stop()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished();
    }
}
