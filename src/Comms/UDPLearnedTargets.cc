/*
 * Keeps a bounded list of senders with the time each was last heard, and a map from MAVLink system
 * id to the peer its latest valid frame came from. Silent peers are dropped when the table is next
 * used, so expiry needs no timer. Removing a peer also removes its systems, so the map points only
 * at peers in the list. The static frame scanners share _forEachFrame and touch no members, which
 * lets UDPDirectSender call one from sending threads.
 */
#include "UDPLearnedTargets.h"

#include "MAVLink/MAVLinkCodec.h"
#include "mavlink_msg_setup_signing.h"

#include "Utilities/Time/OBKClock.h"

#include <algorithm>

bool UDPLearnedTargets::learn(const QHostAddress &address, quint16 port, const QByteArray &datagram)
{
    const qint64 now = OBKClock::nowMsecs();
    // Expiring first makes a sender that returns after the time-out count as new, so the worker
    // publishes it again.
    _expire(now);
    const Peer peer{address, port};
    bool added = false;
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry &entry) { return entry.peer == peer; });
    if (it != _entries.end()) {
        it->lastHeardMs = now;
    } else {
        if (_entries.size() >= maxPeers) {
            // Full: the sender heard from least recently makes room.
            auto oldest = std::min_element(_entries.begin(), _entries.end(), [](const Entry &a, const Entry &b) {
                return a.lastHeardMs < b.lastHeardMs;
            });
            // Copied because erase invalidates the iterator, and the peer is still needed to find
            // its systems.
            const Peer evicted = oldest->peer;
            _entries.erase(oldest);
            _systemPeers.removeIf([&](const QHash<uint8_t, Peer>::iterator &i) { return i.value() == evicted; });
        }
        _entries.append(Entry{peer, now});
        added = true;
    }
    for (const uint8_t systemId : frameSystemIds(datagram)) {
        _systemPeers.insert(systemId, peer);
    }
    return added;
}

QList<UDPLearnedTargets::Peer> UDPLearnedTargets::peers()
{
    _expire(OBKClock::nowMsecs());
    QList<Peer> result;
    result.reserve(_entries.size());
    for (const Entry &entry : std::as_const(_entries)) {
        result.append(entry.peer);
    }
    return result;
}

// Drops nothing itself, so the worker calls peers() first. Hearing a peer again only moves its
// expiry later, so a horizon taken earlier errs on the early side. Peers last heard at 5000 and
// 12000 give 35000: from that moment _expire drops the first and UDPDirectSender::trySend refuses
// the snapshot.
qint64 UDPLearnedTargets::nextExpiryMs() const
{
    qint64 expiry = std::numeric_limits<qint64>::max();
    for (const Entry &entry : _entries) {
        expiry = std::min(expiry, entry.lastHeardMs + silenceTimeoutMs);
    }
    return expiry;
}

bool UDPLearnedTargets::contains(const QHostAddress &address, quint16 port)
{
    return peers().contains(Peer{address, port});
}

std::optional<UDPLearnedTargets::Peer> UDPLearnedTargets::peerForSystem(uint8_t systemId)
{
    _expire(OBKClock::nowMsecs());
    // Only the latest peer of a system is kept. Once that one expires the system is unknown until
    // its next valid frame, even if an earlier peer that carried it is still listed.
    const auto it = _systemPeers.constFind(systemId);
    if (it == _systemPeers.cend()) {
        return std::nullopt;
    }
    return it.value();
}

void UDPLearnedTargets::clear()
{
    _entries.clear();
    _systemPeers.clear();
}

void UDPLearnedTargets::_expire(qint64 now)
{
    // Runs backwards so that removeAt shifts only entries already checked.
    for (qsizetype i = _entries.size() - 1; i >= 0; --i) {
        if (now - _entries.at(i).lastHeardMs >= silenceTimeoutMs) {
            const Peer gone = _entries.at(i).peer;
            _entries.removeAt(i);
            _systemPeers.removeIf([&](const QHash<uint8_t, Peer>::iterator &it) { return it.value() == gone; });
        }
    }
}

QList<uint8_t> UDPLearnedTargets::frameSystemIds(const QByteArray &bytes)
{
    QList<uint8_t> ids;
    _forEachFrame(bytes, [&](uint8_t sysid, uint32_t, const uint8_t *, uint8_t) {
        if (!ids.contains(sysid)) {
            ids.append(sysid);
        }
    });
    return ids;
}

std::optional<uint8_t> UDPLearnedTargets::setupSigningTarget(const QByteArray &bytes)
{
    std::optional<uint8_t> target;
    _forEachFrame(bytes, [&](uint8_t, uint32_t msgid, const uint8_t *payload, uint8_t length) {
        // The first match wins: the scan cannot stop early, so later frames are skipped here.
        if (target || msgid != MAVLINK_MSG_ID_SETUP_SIGNING) {
            return;
        }
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
        const uint8_t offset = entry ? entry->target_system_ofs : 0;
        // MAVLink 2 drops trailing zero bytes of the payload: a missing byte is a zero.
        target = offset < length ? payload[offset] : 0;
    });
    return target;
}

void UDPLearnedTargets::_forEachFrame(const QByteArray &bytes,
                                      const std::function<void(uint8_t, uint32_t, const uint8_t *, uint8_t)> &visit)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const uint8_t magic = data[i];
        if ((magic != MAVLINK_STX && magic != MAVLINK_STX_MAVLINK1) || i + 2 > size) {
            ++i;
            continue;
        }
        const bool v2 = magic == MAVLINK_STX;
        const uint8_t length = data[i + 1];
        const qsizetype headerLength = v2 ? MAVLINK_NUM_HEADER_BYTES : MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1;
        const bool isSigned = v2 && (data[i + 2] & MAVLINK_IFLAG_SIGNED);
        // A signed MAVLink 2 frame with 9 payload bytes takes 10 + 9 + 2 + 13 = 34 bytes; a
        // MAVLink 1 frame with the same payload takes 6 + 9 + 2 = 17.
        const qsizetype frameLength =
            headerLength + length + MAVLINK_NUM_CHECKSUM_BYTES + (isSigned ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
        if (i + frameLength > size) {
            ++i;
            continue;
        }
        const uint8_t sysid = v2 ? data[i + 5] : data[i + 3];
        const uint32_t msgid = v2 ? (data[i + 7] | (data[i + 8] << 8) | (uint32_t(data[i + 9]) << 16)) : data[i + 5];
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
        // Without the message's entry there is no crc_extra to check against, so frames of unknown
        // messages are passed over.
        if (entry == nullptr) {
            ++i;
            continue;
        }
        // The checksum leaves out the magic byte, hence the start at i + 1 and the length less
        // one, and ends with the message's crc_extra. It is stored low byte first, before any
        // signature.
        uint16_t crc = crc_calculate(data + i + 1, static_cast<uint16_t>(headerLength - 1 + length));
        crc_accumulate(entry->crc_extra, &crc);
        const qsizetype crcAt = i + headerLength + length;
        if ((crc & 0xFF) != data[crcAt] || (crc >> 8) != data[crcAt + 1]) {
            // Moves on one byte, not a frame length: the magic may have been a chance value with a
            // real frame starting just after it.
            ++i;
            continue;
        }
        visit(sysid, msgid, data + i + headerLength, length);
        // Skips the whole frame, so a magic value inside its payload or signature is not taken for
        // another frame.
        i += frameLength;
    }
}
