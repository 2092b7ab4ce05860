#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>

#include <memory>

namespace OBKTest {
class HeldTcpPort;
class HeldUdpPort;
}

// A video sender on this machine (test/peers/gst_sender.py, Debian's python3 with
// GStreamer's own encoders): RTP H.264/H.265 or MPEG-TS to a UDP port of ours, or
// an MPEG-TS TCP server or an RTSP server on a port the OS chose.
class GstSenderPeer
{
public:
    GstSenderPeer();
    ~GstSenderPeer();

    // Kinds: "rtp-h264", "rtp-h265", "mpegts-udp", "mpegts-tcp", "rtsp". For the UDP
    // kinds a port is picked, and held, for us to listen on, and for "rtsp" one for its server;
    // a user name turns on basic auth for "rtsp". False with the reason in *error.
    bool start(const QString &kind, QString *error, const QString &user = {}, const QString &password = {});
    // Sends again to the same port (UDP kinds), or serves again on it (RTSP), after stop().
    bool restart(QString *error);
    void stop();
    // Where the receiver finds the stream: the URI with %1 filled in by port().
    quint16 port() const { return _port; }
    bool sendsToUs() const;
    // The sender's process, to starve it as a busy machine would.
    qint64 processId() const { return _process.processId(); }

private:
    QProcess _process;
    QString _kind;
    QString _user;
    QString _password;
    quint16 _port = 0;
    // Kept from start() to the end, so that no other process takes the port before our receiver binds it.
    std::unique_ptr<OBKTest::HeldUdpPort> _heldPort;
    // The RTSP server's port, kept from start() to the end, so that a restarted server finds it free.
    std::unique_ptr<OBKTest::HeldTcpPort> _heldServerPort;
};
