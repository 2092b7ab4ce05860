#pragma once

#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>

class QUdpSocket;

// Sends a copy of each block of correction data as one UDP datagram to a
// configured numeric address, so another device on the network can use the
// same corrections.
class UdpForwarder : public QObject
{
    Q_OBJECT

public:
    explicit UdpForwarder(QObject *parent = nullptr);
    ~UdpForwarder() override;

    bool configure(const QString &host, quint16 port);
    void stop();
    void forward(const QByteArray &data);

private:
    QUdpSocket *_socket = nullptr;
    QHostAddress _address;
    quint16 _port = 0;
    bool _enabled = false;
};
