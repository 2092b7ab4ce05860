#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QVariant>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

// A UDP relay on 127.0.0.1 between a vehicle and the program that loses and duplicates datagrams
// in each direction, drawn from a seed, as a lossy radio link would. The vehicle sends to
// vehiclePort() and the program to stationPort(); each side is answered at the address it last
// sent from. What the vehicle sends before the program has said anything waits for it (a
// vehicle's first heartbeats would otherwise be lost before any loss is asked for).
class LossyUdpRelay : public QObject
{
    Q_OBJECT

public:
    enum Direction { ToStation, ToVehicle };
    struct Rule
    {
        double loss = 0;
        double duplicate = 0;
    };
    struct Counts
    {
        int passed = 0;
        int lost = 0;
        int duplicated = 0;
    };

    explicit LossyUdpRelay(QObject *parent = nullptr);

    // Binds both sides to ports the system chooses; false with the reason in *error.
    bool start(QString *error);
    quint16 vehiclePort() const { return _vehicleSide.localPort(); }
    quint16 stationPort() const { return _stationSide.localPort(); }

    // The same rule both ways, each direction drawing from its own generator seeded from `seed`.
    void setRule(const Rule &rule, quint32 seed);
    // The program's port, when the test knows it: nothing waits for the program to speak first.
    void setStationPort(quint16 port);
    const Counts &counts(Direction direction) const { return _counts[direction]; }

signals:
    // Every datagram that reached the relay, before its rule is drawn, for a test that reads the
    // exchange.
    void received(LossyUdpRelay::Direction direction, const QByteArray &datagram);
    // A datagram from the vehicle that came before the program's port was known (held or not).
    void early(const QByteArray &datagram);

private:
    void _read(Direction from);
    void _forward(Direction direction, const QByteArray &datagram);

    QUdpSocket _vehicleSide;
    QUdpSocket _stationSide;
    QHostAddress _vehicleAddress;
    quint16 _vehiclePeerPort = 0;
    QHostAddress _stationAddress;
    quint16 _stationPeerPort = 0;
    QByteArrayList _heldForStation;
    Rule _rule;
    QRandomGenerator _random[2];
    Counts _counts[2];
};
