/*
 * Streams channel vectors to one tower over the socket while running. A periodic tick sends a
 * frame when the channels differ from _lastSent, and a single-shot timer repeats that last frame
 * after a quiet second. Both go through _sendFrame(), which records what was sent and re-arms the
 * heartbeat. A stop clears _lastSent, and sending resumes only through start().
 */
#include "SarvoCrsfTx.h"

#include "SarvoChannelMap.h"
#include "SarvoSocketClient.h"

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include <cmath>

namespace {

constexpr int kHeartbeatMs = 1000;

} // namespace

SarvoCrsfTx::SarvoCrsfTx(SarvoSocketClient *socketClient, ChannelSource channelSource, const QString &towerId,
                         double rateHz, QObject *parent)
    : QObject(parent)
    , _socketClient(socketClient)
    , _channelSource(std::move(channelSource))
    , _towerId(towerId)
    , _sendTimer(new OBKTimer(this))
    , _heartbeatTimer(new OBKTimer(this))
{
    // 50 Hz gives 20 ms; 3000 Hz rounds to 0 and is raised to 1 ms. The upper bound keeps the
    // conversion to int defined, and an unusable rate leaves _intervalMs at its initial value.
    if (std::isfinite(rateHz) && rateHz > 0) {
        const double period = 1000.0 / rateHz;
        if (std::isfinite(period) && period <= 2147483647.0) {
            _intervalMs = std::max(1, int(std::round(period)));
        }
    }
    _sendTimer->setInterval(_intervalMs);
    _heartbeatTimer->setSingleShot(true);
    _heartbeatTimer->setInterval(kHeartbeatMs);
    connect(_sendTimer, &OBKTimer::timeout, this, &SarvoCrsfTx::_onSendTick);
    connect(_heartbeatTimer, &OBKTimer::timeout, this, &SarvoCrsfTx::_onHeartbeat);
    if (_socketClient) {
        connect(_socketClient, &SarvoSocketClient::stateChanged, this, &SarvoCrsfTx::_onSocketStateChanged);
        // QObject emits destroyed from its own destructor, when the SarvoSocketClient part no
        // longer exists, so the pointer is cleared before anything else can use it.
        connect(_socketClient, &QObject::destroyed, this, [this] {
            _socketClient = nullptr;
            stop();
        });
    }
}

SarvoCrsfTx::~SarvoCrsfTx()
{
    _running = false;
    _sendTimer->stop();
    _heartbeatTimer->stop();
}

bool SarvoCrsfTx::start()
{
    if (_running) {
        return true;
    }
    // The object must live in the main thread and be called from it. A second start while running
    // returns true above and keeps the current stream.
    QThread *mainThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    if (thread() != mainThread || QThread::currentThread() != mainThread || !_socketClient
        || _socketClient->state() != SarvoSocketClient::Connected || !_channelSource || _towerId.isEmpty() || _intervalMs <= 0) {
        return false;
    }
    // An empty list differs from a full vector, so the first valid tick sends even if the sticks
    // have not moved. That frame also arms the heartbeat, which is not started here.
    _lastSent.clear();
    _running = true;
    _sendTimer->start();
    return true;
}

void SarvoCrsfTx::stop()
{
    _running = false;
    _sendTimer->stop();
    _heartbeatTimer->stop();
    _lastSent.clear();
}

void SarvoCrsfTx::_fail()
{
    if (!_running) {
        return;
    }
    // A socket that is leaving its session is the control session's to handle (it resumes);
    // a frame refused by a connected socket ends the piloting.
    const bool connected = _socketClient && _socketClient->state() == SarvoSocketClient::Connected
                           && _socketClient->namespaceConnected();
    // The connection was read first, and the stop comes before the signal, so a slot on failed()
    // finds the transmitter already stopped.
    stop();
    if (connected) {
        emit failed();
    }
}

void SarvoCrsfTx::_onSendTick()
{
    if (!_running) {
        return;
    }
    // A vector of another length is skipped; the heartbeat then goes on repeating the last one
    // sent.
    const QList<int> vector = _channelSource();
    // Compared before any JSON is built: a resting stick costs one comparison per tick.
    if (vector.size() == SarvoChannelMap::kChannelCount && vector != _lastSent) {
        (void)_sendFrame(vector, false);
    }
}

void SarvoCrsfTx::_onHeartbeat()
{
    // With the last change at 0 ms, repeats go out at about 1000 and 2000 ms; a change at 2400 ms
    // moves the next one to 3400.
    if (_running && _lastSent.size() == SarvoChannelMap::kChannelCount) {
        (void)_sendFrame(_lastSent, true);
    }
}

bool SarvoCrsfTx::_sendFrame(const QList<int> &vector, bool heartbeat)
{
    QJsonArray all;
    for (int value : vector) {
        all.append(value);
    }
    const QJsonObject frame{{QStringLiteral("tower_id"), _towerId},
                            {QStringLiteral("allFlow"), QJsonObject{{QStringLiteral("all"), all}}},
                            {QStringLiteral("seq"), _sequence},
                            {QStringLiteral("isHeartbeat"), heartbeat},
                            {QStringLiteral("useSequence"), true}};
    const bool sent = _socketClient && _socketClient->state() == SarvoSocketClient::Connected
                      && _socketClient->namespaceConnected()
                      && _socketClient->emitEvent(QStringLiteral("tower:joystick_flow"), frame);
    if (!sent) {
        // From the heartbeat, vector refers to _lastSent itself, which this call may clear, so it
        // must not be read afterwards.
        _fail();
        return false;
    }
    // Reached only for an accepted frame, so a refused one uses up no sequence number. Heartbeats
    // count too, and stop() does not reset the count.
    _lastSent = vector;
    ++_sequence;
    _heartbeatTimer->start();
    return true;
}

void SarvoCrsfTx::_onSocketStateChanged()
{
    // Ends the stream without emitting failed().
    if (_running && (!_socketClient || _socketClient->state() != SarvoSocketClient::Connected)) {
        stop();
    }
}
