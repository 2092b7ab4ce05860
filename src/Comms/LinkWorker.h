#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>

class QIODevice;
class QThread;

// The base of the objects that own a link's socket or port on the link's own thread. The link
// reaches a worker only by queued calls of these slots, and the worker reaches the link only by
// these queued signals.
class LinkWorker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Deletes worker, which lives on thread, on that thread as it ends: at once, not by a deferred
    // delete. Once the application object is gone no thread delivers events any more, so a link
    // let go as the application ends (its last holder a queued call that never ran) would
    // otherwise lose its worker, socket and all.
    static void deleteWhenThreadEnds(QObject *worker, QThread *thread);

    // Only on the worker's own thread: whether the socket or port is open. The link keeps its
    // own copy from the connected and disconnected signals.
    virtual bool isConnected() const = 0;

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    void dataReceived(const QByteArray &data);
    void dataSent(const QByteArray &data);

public slots:
    // Runs first on the worker's thread: creates the socket or port there.
    virtual void setup() = 0;
    // Both do nothing when already connected or disconnected.
    virtual void connectLink() = 0;
    virtual void disconnectLink() = 0;
    virtual void writeData(const QByteArray &data) = 0;

protected:
    // Writes all of data from the first unwritten byte on; a write that fails or writes
    // nothing ends it with an error and no dataSent.
    bool _writeAll(QIODevice *device, const QByteArray &data);
};
