#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class QTcpSocket;
class QUdpSocket;

// Looks, between two tries to start a lost stream, whether its source is back: a connection to an
// RTSP, TCP or WHEP server that is accepted, or a datagram on the UDP port a stream comes to. It
// tells of a return only: the source seen away, then seen again, so that a server that answers
// while its stream stays away does not cut every wait short.
class VideoSourceCheck : public QObject
{
    Q_OBJECT

public:
    // Between two looks, on the program's clock.
    static constexpr int lookIntervalMs = 1000;

    explicit VideoSourceCheck(QObject *parent = nullptr);
    ~VideoSourceCheck() override;

    // Whether a receiver URI names a source this can look at.
    static bool canCheck(const QString &uri);

    // Looks at the source of `uri` once a second until stop(), or until it is back. What earlier
    // looks at the same source saw counts: a source seen away before a stop and back after the
    // next start has returned.
    void start(const QString &uri);
    void stop();
    // Starts afresh: only a source seen away from now on can return.
    void forget();
    bool active() const { return _timer.isActive(); }

signals:
    // One look ended: whether the source answered.
    void looked(bool present);
    void sourceBack();

private:
    void _look();
    void _conclude(bool present);

    OBKTimer _timer;
    QString _uri;
    QString _host;
    quint16 _port = 0;
    bool _udp = false;
    bool _seenAway = false;
    QTcpSocket *_tcp = nullptr;
    QUdpSocket *_udpSocket = nullptr;
};
