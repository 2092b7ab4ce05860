#pragma once

#include <QtCore/QByteArray>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

// A UDP socket read as one byte stream (NMEA sentences on a UDP port): datagram boundaries
// and senders are dropped. The unread bytes are bounded, so a sender that never ends a line
// cannot grow them without limit; past the bound the oldest bytes are dropped.
class UdpIODevice : public QUdpSocket
{
    Q_OBJECT

public:
    explicit UdpIODevice(QObject *parent = nullptr);
    ~UdpIODevice() override;

    // Far more than any NMEA sentence (at most 82 characters) needs.
    static constexpr qsizetype maxBufferedBytes = 16 * 1024;

    // Position sentences steer following vehicles: datagrams from anyone but this address are
    // dropped. An empty address takes them from anyone; one that does not parse from no one.
    void setAllowedSender(const QString &address);

    bool isSequential() const override { return true; }
    bool canReadLine() const override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 readLineData(char *data, qint64 maxSize) override;

private slots:
    void _readAvailableData();

private:
    QByteArray _buffer;
    QHostAddress _allowedSender{QHostAddress::LocalHost};
    bool _anySender = false;
};
