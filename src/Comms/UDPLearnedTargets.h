#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtNetwork/QHostAddress>

#include <functional>
#include <limits>
#include <optional>

// The senders a UDP link has heard from, answered like configured targets. The table is
// bounded and forgets a sender that stayed silent, so a flood of forged source addresses can
// neither grow it without end nor turn every outgoing frame into a flood of its own. It also
// remembers which peer each MAVLink system's frames come from, so that a frame meant for one
// vehicle only (the signing set-up, which carries the key) goes to that peer alone.
// Used on the UDP worker's thread only.
class UDPLearnedTargets
{
public:
    struct Peer
    {
        QHostAddress address;
        quint16 port = 0;
        bool operator==(const Peer &other) const { return address == other.address && port == other.port; }
    };

    static constexpr int maxPeers = 64;
    // Longer than a vehicle's communication-lost time-out, so a peer that the vehicle code
    // still counts as present is never forgotten.
    static constexpr qint64 silenceTimeoutMs = 30000;

    // Records a datagram from a sender: the sender is (re)learned and becomes the latest peer
    // of every MAVLink system whose valid frame the datagram holds. Returns true when the
    // sender was new.
    bool learn(const QHostAddress &address, quint16 port, const QByteArray &datagram);

    // The senders heard from within the silence time-out, oldest learned first.
    QList<Peer> peers();
    bool contains(const QHostAddress &address, quint16 port);
    // The peer the latest valid frame of this system came from, if it is still a peer.
    std::optional<Peer> peerForSystem(uint8_t systemId);
    void clear();
    // When the peer heard from least recently is forgotten unless it is heard again; the far
    // future while there is none. Until then peers() stays as it is unless a new sender comes.
    qint64 nextExpiryMs() const;

    // The source system ids of the complete MAVLink frames with a valid checksum in bytes.
    static QList<uint8_t> frameSystemIds(const QByteArray &bytes);
    // The target system of the first signing set-up frame in bytes, if there is one.
    static std::optional<uint8_t> setupSigningTarget(const QByteArray &bytes);

private:
    struct Entry
    {
        Peer peer;
        qint64 lastHeardMs = 0;
    };

    void _expire(qint64 now);
    // Calls visit(sysid, msgid, payload, payload length) for each valid frame.
    static void _forEachFrame(const QByteArray &bytes,
                              const std::function<void(uint8_t, uint32_t, const uint8_t *, uint8_t)> &visit);

    QList<Entry> _entries;
    QHash<uint8_t, Peer> _systemPeers;
};
