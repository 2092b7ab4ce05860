/*
 * Moves datagrams between two loopback sockets: what arrives on one leaves from the other, after
 * two random draws decide whether it is lost, sent once or sent twice. The readyRead signal of
 * either socket leads to _read, which notes the sender as the address to answer and hands the
 * datagram to _forward. Vehicle datagrams that come while the station's port is still 0 are held,
 * and the next datagram from the station releases them in order, ahead of its own forwarding.
 */
#include "common/LossyUdpRelay.h"

#include <utility>

namespace {

// Enough for the first seconds of a vehicle's telemetry.
constexpr qsizetype kHeldDatagrams = 512;

} // namespace

LossyUdpRelay::LossyUdpRelay(QObject *parent)
    : QObject(parent)
{
    (void) connect(&_vehicleSide, &QUdpSocket::readyRead, this, [this] { _read(ToStation); });
    (void) connect(&_stationSide, &QUdpSocket::readyRead, this, [this] { _read(ToVehicle); });
}

bool LossyUdpRelay::start(QString *error)
{
    for (QUdpSocket *side : {&_vehicleSide, &_stationSide}) {
        if (!side->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress)) {
            *error = QStringLiteral("the relay could not bind: %1").arg(side->errorString());
            return false;
        }
        // A vehicle's parameter list comes as a burst of small datagrams.
        side->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    }
    return true;
}

void LossyUdpRelay::setRule(const Rule &rule, quint32 seed)
{
    _rule = rule;
    _random[ToStation].seed(seed);
    // The second seed differs, so the two directions do not draw the same sequence, yet one seed
    // still repeats both.
    _random[ToVehicle].seed(seed ^ 0x9E3779B9u);
}

void LossyUdpRelay::setStationPort(quint16 port)
{
    _stationAddress = QHostAddress(QHostAddress::LocalHost);
    _stationPeerPort = port;
}

void LossyUdpRelay::_read(Direction direction)
{
    QUdpSocket &socket = direction == ToStation ? _vehicleSide : _stationSide;
    while (socket.hasPendingDatagrams()) {
        QByteArray datagram(int(socket.pendingDatagramSize()), Qt::Uninitialized);
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 size = socket.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
        if (size < 0) {
            continue;
        }
        datagram.resize(size);
        if (direction == ToStation) {
            _vehicleAddress = from;
            _vehiclePeerPort = fromPort;
        } else {
            _stationAddress = from;
            _stationPeerPort = fromPort;
            // The list is emptied before it is forwarded, so the next station datagram finds
            // nothing to send again.
            const QByteArrayList held = std::exchange(_heldForStation, {});
            for (const QByteArray &early : held) {
                _forward(ToStation, early);
            }
        }
        if (direction == ToStation && _stationPeerPort == 0) {
            emit early(datagram);
            // Past 512 held datagrams the newest are dropped, and they enter no count.
            if (_heldForStation.size() < kHeldDatagrams) {
                _heldForStation.append(datagram);
            }
            continue;
        }
        _forward(direction, datagram);
    }
}

void LossyUdpRelay::_forward(Direction direction, const QByteArray &datagram)
{
    emit received(direction, datagram);
    QRandomGenerator &random = _random[direction];
    Counts &counts = _counts[direction];
    // Both draws are made for every datagram, so that one rule's share does not shift the other's.
    const bool lost = random.generateDouble() < _rule.loss;
    // A draw is at least 0 and below 1, so a share of 0 never applies and a share of 1 always
    // does.
    const bool duplicated = random.generateDouble() < _rule.duplicate;
    if (lost) {
        ++counts.lost;
        return;
    }
    QUdpSocket &socket = direction == ToStation ? _stationSide : _vehicleSide;
    const QHostAddress &to = direction == ToStation ? _stationAddress : _vehicleAddress;
    const quint16 port = direction == ToStation ? _stationPeerPort : _vehiclePeerPort;
    // The rule let this one through, but that side has not been heard from yet, so there is
    // nowhere to send it.
    if (port == 0) {
        ++counts.lost;
        return;
    }
    for (int copy = 0; copy < (duplicated ? 2 : 1); ++copy) {
        (void) socket.writeDatagram(datagram, to, port);
    }
    // A datagram sent twice adds one to passed and one to duplicated, not two to passed.
    ++counts.passed;
    counts.duplicated += duplicated ? 1 : 0;
}
