#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>

class QIODevice;

// The base of the objects that own a link's socket or port on the link's own thread. The link
// reaches a worker only by queued calls by name (its set-up, connect and disconnect slots, and
// "writeData"), and the worker reaches the link only by these queued signals.
class LinkWorker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Read from the link's thread: whether the socket or port is open.
    virtual bool isConnected() const = 0;

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    void dataReceived(const QByteArray &data);
    void dataSent(const QByteArray &data);

public slots:
    virtual void writeData(const QByteArray &data) = 0;

protected:
    // Writes all of data from the first unwritten byte on; a write that fails or writes
    // nothing ends it with an error and no dataSent.
    bool _writeAll(QIODevice *device, const QByteArray &data);
};
