/*
 * Sends datagrams on the calling thread from an immutable snapshot of a duplicated descriptor,
 * IPv4 socket addresses and an expiry time. The worker replaces the snapshot through publish and
 * drops it through withdraw; trySend copies the pointer under the mutex and sends outside it, so a
 * send in progress never holds up the worker. A false result comes before the first sendto, so the
 * caller can hand the whole datagram over without any target getting it twice.
 */
#include "UDPDirectSender.h"

#include "Comms/UDPConfiguration.h"
#include "Comms/UDPLearnedTargets.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// Owns its descriptor: the last holder closes it, which may be a sender that finishes after
// withdraw. A copy would close the same number twice, so copying is deleted.
struct UDPDirectSender::Snapshot
{
    Snapshot(int descriptor, std::vector<sockaddr_in> addresses, qint64 until)
        : fd(descriptor), targets(std::move(addresses)), validUntilMs(until)
    {
    }
    ~Snapshot() { (void) ::close(fd); }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    const int fd;
    const std::vector<sockaddr_in> targets;
    const qint64 validUntilMs;
};

UDPDirectSender::~UDPDirectSender() = default;

void UDPDirectSender::publish(qintptr socketDescriptor, const QList<Target> &targets, qint64 validUntilMs)
{
    std::vector<sockaddr_in> addresses;
    addresses.reserve(size_t(targets.size()));
    for (const Target &target : targets) {
        bool ipv4 = false;
        const quint32 address = target.address.toIPv4Address(&ipv4);
        if (!ipv4) {
            withdraw();
            return;
        }
        sockaddr_in socketAddress{};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_addr.s_addr = htonl(address);
        socketAddress.sin_port = htons(target.port);
        addresses.push_back(socketAddress);
    }
    const int fd = socketDescriptor < 0 ? -1 : ::dup(int(socketDescriptor));
    if (fd < 0) {
        qCWarning(UDPLinkLog) << "No descriptor for sends from other threads: they go through the link's thread";
        withdraw();
        return;
    }
    // Declared before the lock, so the old snapshot swapped into it is released, and its
    // descriptor perhaps closed, after the mutex is unlocked.
    auto snapshot = std::make_shared<const Snapshot>(fd, std::move(addresses), validUntilMs);
    const std::lock_guard<std::mutex> locker(_mutex);
    _snapshot.swap(snapshot);
}

void UDPDirectSender::withdraw()
{
    std::shared_ptr<const Snapshot> gone;
    const std::lock_guard<std::mutex> locker(_mutex);
    _snapshot.swap(gone);
}

bool UDPDirectSender::trySend(const char *data, qsizetype length)
{
    if (_queuedWrites.load(std::memory_order_acquire) > 0) {
        return false;
    }
    std::shared_ptr<const Snapshot> snapshot;
    {
        const std::lock_guard<std::mutex> locker(_mutex);
        snapshot = _snapshot;
    }
    if (!snapshot || OBKClock::nowMsecs() >= snapshot->validUntilMs) {
        return false;
    }
    // The signing set-up carries the key and goes to one peer only: the worker knows which.
    if (UDPLearnedTargets::setupSigningTarget(QByteArray::fromRawData(data, length))) {
        return false;
    }
    for (const sockaddr_in &target : snapshot->targets) {
        // MSG_DONTWAIT makes a full send buffer fail at once instead of blocking the caller. A
        // failure is logged and the remaining targets are still tried; the result stays true,
        // since a second pass by the worker would duplicate what already went out.
        if (::sendto(snapshot->fd, data, size_t(length), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&target),
                     sizeof(target)) < 0) {
            qCWarning(UDPLinkLog) << "Could Not Send Data - Write Failed!";
        }
    }
    return true;
}
