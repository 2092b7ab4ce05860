#pragma once

#include <QtCore/QList>
#include <QtCore/QtGlobal>
#include <QtNetwork/QHostAddress>

#include <atomic>
#include <memory>
#include <mutex>

// Sends a UDP link's datagrams on the calling thread, straight to the socket, so a joystick or
// the vehicle's thread never waits for the worker thread to wake. The worker publishes what a
// send needs (its own descriptor of the socket and the targets, configured and learned) and
// withdraws it when the socket closes; a caller that finds nothing published, a snapshot past
// its horizon, or writes of its own still queued to the worker hands its datagram to the worker
// instead, so each thread's datagrams keep their order. No heap allocation on the send path.
class UDPDirectSender
{
public:
    struct Target
    {
        QHostAddress address;
        quint16 port = 0;
    };

    UDPDirectSender() = default;
    ~UDPDirectSender();
    UDPDirectSender(const UDPDirectSender &) = delete;
    UDPDirectSender &operator=(const UDPDirectSender &) = delete;

    // Worker thread. Publishes the targets for the socket descriptor (duplicated here, so a
    // send in progress never reaches a descriptor the worker has closed and the system reused)
    // until validUntilMs on the clock service. A target that is not IPv4 publishes nothing:
    // those datagrams go through the worker.
    void publish(qintptr socketDescriptor, const QList<Target> &targets, qint64 validUntilMs);
    void withdraw();

    // Any thread. True when the datagram went to every target here; false when the caller
    // hands it to the worker (and then calls queuedToWorker first).
    bool trySend(const char *data, qsizetype length);
    void queuedToWorker() { (void) _queuedWrites.fetch_add(1, std::memory_order_acq_rel); }
    // Worker thread, after each write handed to it.
    void workerWrote() { (void) _queuedWrites.fetch_sub(1, std::memory_order_acq_rel); }

private:
    struct Snapshot;

    std::mutex _mutex;
    std::shared_ptr<const Snapshot> _snapshot;
    std::atomic<int> _queuedWrites{0};
};
