/*
 * Drains every waiting datagram on readyRead into one byte buffer and serves block and line reads
 * from that buffer rather than from the socket. Reads take bytes from the front and new datagrams
 * join at the back, so bytes leave in the order they came in.
 */
#include "UdpIODevice.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(UdpIODeviceLog, "Comms.UdpIODevice")

UdpIODevice::UdpIODevice(QObject *parent) : QUdpSocket(parent)
{
    (void)connect(this, &QIODevice::readyRead, this, &UdpIODevice::_readAvailableData);
}

UdpIODevice::~UdpIODevice() = default;

void UdpIODevice::setAllowedSender(const QString &address)
{
    const QString trimmed = address.trimmed();
    // Until this is called, only loopback senders are accepted.
    _anySender = trimmed.isEmpty();
    _allowedSender = _anySender ? QHostAddress() : QHostAddress(trimmed);
}

void UdpIODevice::_readAvailableData()
{
    while (hasPendingDatagrams()) {
        const qint64 size = pendingDatagramSize();
        const qsizetype oldSize = _buffer.size();
        _buffer.resize(oldSize + qMax<qint64>(size, 0));
        QHostAddress sender;
        const qint64 read = readDatagram(_buffer.data() + oldSize, qMax<qint64>(size, 0), &sender);
        const bool allowed = _anySender
                             || (!_allowedSender.isNull() && sender.isEqual(_allowedSender, QHostAddress::TolerantConversion));
        // Cuts the buffer back to the bytes really received, or to its old size for a refused
        // sender. The datagram has to be read even then, or it would stay pending and the loop
        // would not end.
        _buffer.resize(oldSize + (allowed ? qMax<qint64>(read, 0) : 0));
        if (!allowed) {
            qCDebug(UdpIODeviceLog) << "Ignoring NMEA datagram from" << sender.toString();
        }
    }
    if (_buffer.size() > maxBufferedBytes) {
        qCWarning(UdpIODeviceLog) << "Dropping" << _buffer.size() - maxBufferedBytes << "unread bytes";
        // With 20000 unread bytes the oldest 3616 go and 16384 stay, so the first line left may
        // begin in mid-sentence.
        _buffer.remove(0, _buffer.size() - maxBufferedBytes);
    }
}

bool UdpIODevice::canReadLine() const
{
    return _buffer.contains('\n');
}

qint64 UdpIODevice::bytesAvailable() const
{
    return _buffer.size() + QIODevice::bytesAvailable();
}

qint64 UdpIODevice::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin<qint64>(maxSize, _buffer.size());
    memcpy(data, _buffer.constData(), static_cast<size_t>(count));
    _buffer.remove(0, count);
    return count;
}

qint64 UdpIODevice::readLineData(char *data, qint64 maxSize)
{
    const qsizetype lineFeed = _buffer.indexOf('\n');
    if (lineFeed < 0) {
        return 0;
    }
    // The line feed is part of the line. If maxSize is smaller, the rest of the line waits for the
    // next call.
    const qint64 count = qMin<qint64>(maxSize, lineFeed + 1);
    memcpy(data, _buffer.constData(), static_cast<size_t>(count));
    _buffer.remove(0, count);
    return count;
}
