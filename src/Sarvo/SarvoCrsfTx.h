#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class OBKTimer;
class SarvoSocketClient;

// Streams the 32 channel values to a tower's radio while a pilot flies it: a frame on each
// change (sampled at the configured rate) and the last frame again after a second of rest,
// every frame numbered. Stops for good when a frame cannot be sent or the socket drops.
class SarvoCrsfTx : public QObject
{
    Q_OBJECT

public:
    using ChannelSource = std::function<QList<int>()>;

    SarvoCrsfTx(SarvoSocketClient *socketClient, ChannelSource channelSource, const QString &towerId, double rateHz,
                QObject *parent = nullptr);
    ~SarvoCrsfTx() override;

    // False when transmission could not begin (no connected socket, unusable rate, wrong thread).
    bool start();
    void stop();
    bool running() const { return _running; }
    int intervalMs() const { return _intervalMs; }

signals:
    // A connected socket refused a frame: transmission has stopped.
    void failed();

private:
    void _onSendTick();
    void _onHeartbeat();
    bool _sendFrame(const QList<int> &vector, bool heartbeat);
    void _onSocketStateChanged();
    void _fail();

    QPointer<SarvoSocketClient> _socketClient;
    ChannelSource _channelSource;
    QString _towerId;
    OBKTimer *_sendTimer = nullptr;
    OBKTimer *_heartbeatTimer = nullptr;
    QList<int> _lastSent;
    int _intervalMs = 0;
    qint64 _sequence = 0;
    bool _running = false;
};
