#include "MAVLinkCodec.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QReadWriteLock>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

// The channel status lookup logs in the category of the MAVLink names and helpers.
OBK_DECLARE_LOGGING_CATEGORY(OBKMAVLinkLog)

// Generated from the message definitions (mavlink_msg_entries.cc).
extern const mavlink_msg_entry_t mavlink_message_entries_table[];
extern const size_t mavlink_message_entries_count;
extern const mavlink_message_info_t mavlink_message_info_table[];

// Visible: the inline mavlink_parse_char works on them in its callers.
mavlink_status_t MAVLinkByteParser::channelStatus[MAVLINK_COMM_NUM_BUFFERS];
mavlink_message_t MAVLinkByteParser::channelBuffer[MAVLINK_COMM_NUM_BUFFERS];

// Hidden: the parser reaches its helpers directly, not through the library's symbol tables.
namespace [[gnu::visibility("hidden")]] MAVLinkCodecDetail {

using namespace MAVLinkByteParser;

inline QReadWriteLock *channelSigningLock(size_t chan)
{
    // Recursive, so that a thread that holds it for writing may still finalise on the channel.
    static const auto locks = [] {
        std::array<std::unique_ptr<QReadWriteLock>, MAVLINK_COMM_NUM_BUFFERS> all;
        for (auto &lock : all) {
            lock = std::make_unique<QReadWriteLock>(QReadWriteLock::Recursive);
        }
        return all;
    }();
    return locks[chan].get();
}

// Slice-by-8 tables of the X.25 CRC: table[0][x] is crc_accumulate(x) from 0, table[k] advances
// table[k - 1] by one more zero byte.
struct CrcTables {
    uint16_t table[8][256];
};

constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (int i = 0; i < 256; ++i) {
        uint8_t tmp = static_cast<uint8_t>(i);
        tmp ^= static_cast<uint8_t>(tmp << 4);
        tables.table[0][i] = static_cast<uint16_t>((tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
    }
    for (int k = 1; k < 8; ++k) {
        for (int i = 0; i < 256; ++i) {
            const uint16_t previous = tables.table[k - 1][i];
            tables.table[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables.table[0][previous & 0xFF]);
        }
    }
    return tables;
}

constexpr CrcTables crcTables = makeCrcTables();

inline void crcAccumulateBuffer(uint16_t *crcAccum, const uint8_t *p, size_t length)
{
    const auto &t = crcTables.table;
    uint16_t crc = *crcAccum;
    while (length >= 8) {
        const uint16_t low = static_cast<uint16_t>(crc ^ (p[0] | (p[1] << 8)));
        crc = t[7][low & 0xFF] ^ t[6][low >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^
              t[0][p[7]];
        p += 8;
        length -= 8;
    }
    while (length--) {
        crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
    }
    *crcAccum = crc;
}

inline const mavlink_msg_entry_t *findEntry(uint32_t msgid)
{
    // Nearly all traffic uses ids below 256: an index straight into the table, built once.
    static constexpr uint16_t noEntry = UINT16_MAX;
    static const auto lowIds = [] {
        std::array<uint16_t, 256> index;
        index.fill(noEntry);
        const mavlink_msg_entry_t *table = mavlink_message_entries_table;
        for (size_t i = 0; i < mavlink_message_entries_count && table[i].msgid < index.size(); ++i) {
            index[table[i].msgid] = static_cast<uint16_t>(i);
        }
        return index;
    }();
    if (msgid < lowIds.size()) {
        const uint16_t i = lowIds[msgid];
        return i == noEntry ? nullptr : &mavlink_message_entries_table[i];
    }
    const mavlink_msg_entry_t *begin = mavlink_message_entries_table;
    const mavlink_msg_entry_t *end = begin + mavlink_message_entries_count;
    const mavlink_msg_entry_t *found = std::lower_bound(
        begin, end, msgid, [](const mavlink_msg_entry_t &entry, uint32_t id) { return entry.msgid < id; });
    if (found != end && found->msgid == msgid) {
        return found;
    }
    return nullptr;
}

inline QReadWriteLock *signingLockFor(const mavlink_status_t *status)
{
    if (status != nullptr && status >= channelStatus && status < channelStatus + MAVLINK_COMM_NUM_BUFFERS) {
        return channelSigningLock(size_t(status - channelStatus));
    }
    return nullptr;
}

// The signing pointer is installed under the lock but peeked at without it, so that channels
// without signing pay nothing per frame.
inline bool hasSigning(mavlink_status_t *status)
{
    return std::atomic_ref<mavlink_signing_t *>(status->signing).load(std::memory_order_acquire) != nullptr;
}

// Holds the channel's signing lock (for a channel status record) for the scope.
class SigningLockGuard
{
public:
    explicit SigningLockGuard(const mavlink_status_t *status) : _lock(signingLockFor(status))
    {
        if (_lock) {
            _lock->lockForWrite();
        }
    }
    ~SigningLockGuard()
    {
        if (_lock) {
            _lock->unlock();
        }
    }
    SigningLockGuard(const SigningLockGuard &) = delete;
    SigningLockGuard &operator=(const SigningLockGuard &) = delete;

private:
    QReadWriteLock *_lock;
};

// The flags byte is read by senders on other threads while the parser flips the receive bit.
inline uint8_t loadFlags(mavlink_status_t *status)
{
    return std::atomic_ref<uint8_t>(status->flags).load(std::memory_order_relaxed);
}

inline void setFlag(mavlink_status_t *status, uint8_t flag, bool on)
{
    std::atomic_ref<uint8_t> flags(status->flags);
    if (((flags.load(std::memory_order_relaxed) & flag) != 0) == on) {
        return;
    }
    if (on) {
        flags.fetch_or(flag, std::memory_order_relaxed);
    } else {
        flags.fetch_and(static_cast<uint8_t>(~flag), std::memory_order_relaxed);
    }
}

inline uint8_t trimPayload(const char *payload, uint8_t length)
{
    while (length > 1 && payload[length - 1] == 0) {
        --length;
    }
    return length;
}

// The message struct is packed and channel buffers follow each other at odd sizes, so its
// 16-bit checksum may sit at an odd address: never hand out a pointer to it.
inline void startChecksum(mavlink_message_t *msg)
{
    uint16_t checksum;
    crc_init(&checksum);
    msg->checksum = checksum;
}

inline void updateChecksum(mavlink_message_t *msg, uint8_t c)
{
    uint16_t checksum = msg->checksum;
    crc_accumulate(c, &checksum);
    msg->checksum = checksum;
}

inline void parseError(mavlink_status_t *status)
{
    status->parse_error++;
}

// The verdict on a frame whose CRC is good: signature check for signed frames, the
// accept-unsigned rule for unsigned frames on a channel that has signing installed.
inline uint8_t signingVerdict(mavlink_status_t *status, const mavlink_message_t *rxmsg)
{
    if (!hasSigning(status)) {
        return MAVLINK_FRAMING_OK;
    }
    SigningLockGuard guard(status);
    mavlink_signing_t *signing = status->signing;
    if (signing == nullptr) {
        return MAVLINK_FRAMING_OK;
    }
    if (rxmsg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
        bool ok = mavlink_signature_check(signing, status->signing_streams, rxmsg);
        if (!ok && signing->accept_unsigned_callback && signing->accept_unsigned_callback(status, rxmsg->msgid)) {
            // accepted through the application's override
            ok = true;
        }
        return ok ? MAVLINK_FRAMING_OK : MAVLINK_FRAMING_BAD_SIGNATURE;
    }
    if (signing->accept_unsigned_callback == nullptr || !signing->accept_unsigned_callback(status, rxmsg->msgid)) {
        return MAVLINK_FRAMING_BAD_SIGNATURE;
    }
    return MAVLINK_FRAMING_OK;
}

inline void countGoodFrame(mavlink_status_t *status, const mavlink_message_t *rxmsg)
{
    status->current_rx_seq = rxmsg->seq;
    // Initial condition: if no packet has been received so far, the drop count is undefined.
    if (status->packet_rx_success_count == 0) {
        status->packet_rx_drop_count = 0;
    }
    status->packet_rx_success_count++;
}

// What mavlink_parse_char does after a bad CRC or signature.
inline void recoverFromBadFrame(mavlink_status_t *status, mavlink_message_t *rxmsg, uint8_t c)
{
    parseError(status);
    status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
    status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    if (c == MAVLINK_STX) {
        status->parse_state = MAVLINK_PARSE_STATE_GOT_STX;
        rxmsg->len = 0;
        startChecksum(rxmsg);
    }
}

inline void reportBadFrame(mavlink_frame_callback_t callback, void *context, uint8_t result, const mavlink_message_t *rxmsg)
{
    // As mavlink_frame_char does: the caller sees the CRC from the wire.
    mavlink_message_t copy;
    memcpy(&copy, rxmsg, sizeof(copy));
    copy.checksum = static_cast<uint16_t>(rxmsg->ck[0] | (rxmsg->ck[1] << 8));
    callback(context, result, &copy);
}

// The CRC of a frame whose header and payload have been received: the header after the start
// byte, then the payload. Taken once per frame, several bytes per step, rather than per byte.
inline uint16_t frameChecksum(const mavlink_message_t *rxmsg, bool mavlink1)
{
    uint16_t checksum = X25_INIT_CRC;
    const auto *payload = reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(rxmsg));
    if (mavlink1) {
        const uint8_t header[MAVLINK_CORE_HEADER_MAVLINK1_LEN] = {rxmsg->len, rxmsg->seq, rxmsg->sysid, rxmsg->compid,
                                                                  static_cast<uint8_t>(rxmsg->msgid)};
        crcAccumulateBuffer(&checksum, header, sizeof(header));
        crcAccumulateBuffer(&checksum, payload, rxmsg->len);
    } else {
        // The MAVLink 2 header after the start byte lies in the struct as on the wire, right
        // before the payload: one run.
        static_assert(offsetof(mavlink_message_t, payload64) - offsetof(mavlink_message_t, len) ==
                      MAVLINK_CORE_HEADER_LEN);
        crcAccumulateBuffer(&checksum, payload - MAVLINK_CORE_HEADER_LEN, size_t(MAVLINK_CORE_HEADER_LEN) + rxmsg->len);
    }
    return checksum;
}

// The byte after the payload, the checksum's low byte: the checksum is taken here, once per
// frame and several bytes per step, rather than byte by byte as the frame comes in.
[[gnu::noinline]] uint8_t takeFirstCrcByte(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                           mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    rxmsg->checksum = frameChecksum(rxmsg, status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1);
    const mavlink_msg_entry_t *entry = findEntry(rxmsg->msgid);
    rxmsg->ck[0] = c;
    if (entry == nullptr) {
        // An id outside the message set has no CRC extra to check with: a bad CRC.
        status->parse_state = MAVLINK_PARSE_STATE_GOT_BAD_CRC1;
    } else {
        updateChecksum(rxmsg, entry->crc_extra);
        status->parse_state = c != (rxmsg->checksum & 0xFF) ? MAVLINK_PARSE_STATE_GOT_BAD_CRC1
                                                             : MAVLINK_PARSE_STATE_GOT_CRC1;
        // MAVLink 2 drops trailing zero bytes: fill the payload back up to the message's length.
        if (status->packet_idx < entry->max_msg_len) {
            memset(&_MAV_PAYLOAD_NON_CONST(rxmsg)[status->packet_idx], 0, entry->max_msg_len - status->packet_idx);
        }
    }
    return reportByte(rxmsg, status, MAVLINK_FRAMING_INCOMPLETE, r_message, r_mavlink_status);
}

// The checksum's high byte and the signature bytes: the frame's verdict once it is complete.
// With recoverBadFrame (mavlink_parse_char), a bad frame counts as a parse error and gives 0.
[[gnu::noinline]] uint8_t takeTrailerByte(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                          mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status,
                                          bool recoverBadFrame)
{
    uint8_t result = MAVLINK_FRAMING_INCOMPLETE;
    bool complete = true;
    if (status->parse_state == MAVLINK_PARSE_STATE_SIGNATURE_WAIT) {
        rxmsg->signature[MAVLINK_SIGNATURE_BLOCK_LEN - status->signature_wait] = c;
        status->signature_wait--;
        complete = status->signature_wait == 0;
        if (complete) {
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            result = signingVerdict(status, rxmsg);
        }
    } else {
        rxmsg->ck[1] = c;
        if (status->parse_state == MAVLINK_PARSE_STATE_GOT_BAD_CRC1 || c != (rxmsg->checksum >> 8)) {
            // A bad frame is over here, signed or not: its signature bytes are scanned as any
            // other bytes, so a bad CRC is reported once and never followed by a verdict.
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            result = MAVLINK_FRAMING_BAD_CRC;
        } else if (rxmsg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
            status->parse_state = MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
            status->signature_wait = MAVLINK_SIGNATURE_BLOCK_LEN;
            complete = false;
        } else {
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            result = signingVerdict(status, rxmsg);
        }
    }
    if (complete && r_message != nullptr) {
        memcpy(r_message, rxmsg, sizeof(mavlink_message_t));
    }
    if (result == MAVLINK_FRAMING_OK) {
        countGoodFrame(status, rxmsg);
    }
    reportByte(rxmsg, status, result, r_message, r_mavlink_status);
    if (result == MAVLINK_FRAMING_BAD_CRC && r_message != nullptr) {
        // Keep the CRC from the wire, so that a caller forwarding the frame anyway does not
        // replace it with the computed one.
        r_message->checksum = static_cast<uint16_t>(rxmsg->ck[0] | (rxmsg->ck[1] << 8));
    }
    if (recoverBadFrame && (result == MAVLINK_FRAMING_BAD_CRC || result == MAVLINK_FRAMING_BAD_SIGNATURE)) {
        recoverFromBadFrame(status, rxmsg, c);
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    return result;
}

// The frame state machine, one byte at a time, with what the caller is shown after the byte.
// The header and payload bytes, nearly all of a stream, are a store and a state change each,
// without a call (takePayloadByte, takeHeaderByte); the work of a frame is done on its last bytes (the two
// functions above).
[[gnu::always_inline]] inline uint8_t frameByte(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                                mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status,
                                                bool recoverBadFrame)
{
    const uint8_t state = status->parse_state;
    // The frame's last bytes first: they are most of what mavlink_parse_char leaves to this.
    static_assert(MAVLINK_PARSE_STATE_SIGNATURE_WAIT == MAVLINK_PARSE_STATE_GOT_PAYLOAD + 3);
    if (state == MAVLINK_PARSE_STATE_GOT_PAYLOAD) {
        return takeFirstCrcByte(rxmsg, status, c, r_message, r_mavlink_status);
    }
    if (state > MAVLINK_PARSE_STATE_GOT_PAYLOAD) {
        return takeTrailerByte(rxmsg, status, c, r_message, r_mavlink_status, recoverBadFrame);
    }
    if (state == MAVLINK_PARSE_STATE_GOT_MSGID3) {
        takePayloadByte(rxmsg, status, c, status->packet_idx, rxmsg->len);
        return reportByte(rxmsg, status, MAVLINK_FRAMING_INCOMPLETE, r_message, r_mavlink_status);
    }
    if (takeHeaderByte(rxmsg, status, state, c)) {
        return reportByte(rxmsg, status, MAVLINK_FRAMING_INCOMPLETE, r_message, r_mavlink_status);
    }
    switch (state) {
    case MAVLINK_PARSE_STATE_UNINIT:
    case MAVLINK_PARSE_STATE_IDLE:
        if (c == MAVLINK_STX || c == MAVLINK_STX_MAVLINK1) {
            status->parse_state = MAVLINK_PARSE_STATE_GOT_STX;
            rxmsg->len = 0;
            rxmsg->magic = c;
            setFlag(status, MAVLINK_STATUS_FLAG_IN_MAVLINK1, c == MAVLINK_STX_MAVLINK1);
            startChecksum(rxmsg);
        }
        break;

    case MAVLINK_PARSE_STATE_GOT_STX:
        // MAVLink 1: no incompatibility or compatibility flags
        rxmsg->len = c;
        status->packet_idx = 0;
        rxmsg->incompat_flags = 0;
        rxmsg->compat_flags = 0;
        status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
        break;

    case MAVLINK_PARSE_STATE_GOT_LENGTH:
        // the frame uses an incompatible feature this codec does not know
        rxmsg->incompat_flags = c;
        parseError(status);
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        break;

    case MAVLINK_PARSE_STATE_GOT_COMPID:
        // MAVLink 1: a one-byte msgid, then the payload
        rxmsg->msgid = c;
        status->parse_state = rxmsg->len > 0 ? MAVLINK_PARSE_STATE_GOT_MSGID3 : MAVLINK_PARSE_STATE_GOT_PAYLOAD;
        break;

    default:
        // taken above
        break;
    }
    return reportByte(rxmsg, status, MAVLINK_FRAMING_INCOMPLETE, r_message, r_mavlink_status);
}

// The byte parser, as the buffer parser and mavlink_frame_char_buffer use it.
uint8_t frameCharBuffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c, mavlink_message_t *r_message,
                        mavlink_status_t *r_mavlink_status)
{
    return frameByte(rxmsg, status, c, r_message, r_mavlink_status, false);
}

// Checks a frame that lies entirely in the buffer, leaving the channel exactly as the byte
// parser would. Returns the bytes consumed, or 0 when the byte parser must take the frame
// (incomplete frame, unknown incompatibility flags).
inline size_t parseWholeFrame(mavlink_status_t *status, mavlink_message_t *rxmsg, const uint8_t *p, size_t available,
                       mavlink_frame_callback_t callback, void *context)
{
    const uint8_t magic = p[0];
    uint8_t headerLength;
    uint8_t incompat = 0;
    uint8_t compat = 0;
    uint8_t seq;
    uint8_t sysid;
    uint8_t compid;
    uint32_t msgid;
    if (magic == MAVLINK_STX) {
        if (available < MAVLINK_NUM_HEADER_BYTES) {
            return 0;
        }
        incompat = p[2];
        if ((incompat & ~MAVLINK_IFLAG_MASK) != 0) {
            return 0;
        }
        headerLength = MAVLINK_NUM_HEADER_BYTES;
        compat = p[3];
        seq = p[4];
        sysid = p[5];
        compid = p[6];
        msgid = p[7] | (p[8] << 8) | (static_cast<uint32_t>(p[9]) << 16);
    } else {
        if (available < MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1) {
            return 0;
        }
        headerLength = MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1;
        seq = p[2];
        sysid = p[3];
        compid = p[4];
        msgid = p[5];
    }
    const uint8_t len = p[1];
    const bool isSigned = (incompat & MAVLINK_IFLAG_SIGNED) != 0;
    const size_t crc2Index = size_t(headerLength) + len + 1;
    const size_t frameLength = crc2Index + 1 + (isSigned ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
    if (available < frameLength) {
        return 0;
    }

    setFlag(status, MAVLINK_STATUS_FLAG_IN_MAVLINK1, magic == MAVLINK_STX_MAVLINK1);
    rxmsg->magic = magic;
    rxmsg->len = len;
    rxmsg->incompat_flags = incompat;
    rxmsg->compat_flags = compat;
    rxmsg->seq = seq;
    rxmsg->sysid = sysid;
    rxmsg->compid = compid;
    rxmsg->msgid = msgid;
    status->packet_idx = len;
    char *payload = _MAV_PAYLOAD_NON_CONST(rxmsg);
    memcpy(payload, p + headerLength, len);

    const mavlink_msg_entry_t *entry = findEntry(msgid);
    uint16_t checksum = X25_INIT_CRC;
    crcAccumulateBuffer(&checksum, p + 1, size_t(headerLength) - 1 + len);
    if (entry) {
        crc_accumulate(entry->crc_extra, &checksum);
        if (len < entry->max_msg_len) {
            memset(payload + len, 0, entry->max_msg_len - len);
        }
    }
    rxmsg->checksum = checksum;
    rxmsg->ck[0] = p[crc2Index - 1];
    rxmsg->ck[1] = p[crc2Index];
    status->parse_error = 0;

    if (entry == nullptr || rxmsg->ck[0] != (checksum & 0xFF) || rxmsg->ck[1] != (checksum >> 8)) {
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        status->msg_received = MAVLINK_FRAMING_BAD_CRC;
        recoverFromBadFrame(status, rxmsg, p[crc2Index]);
        reportBadFrame(callback, context, MAVLINK_FRAMING_BAD_CRC, rxmsg);
        return crc2Index + 1;
    }
    if (isSigned) {
        memcpy(rxmsg->signature, p + crc2Index + 1, MAVLINK_SIGNATURE_BLOCK_LEN);
        status->signature_wait = 0;
    }
    status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    const uint8_t result = signingVerdict(status, rxmsg);
    status->msg_received = result;
    if (result == MAVLINK_FRAMING_OK) {
        countGoodFrame(status, rxmsg);
        callback(context, result, rxmsg);
    } else {
        recoverFromBadFrame(status, rxmsg, p[frameLength - 1]);
        reportBadFrame(callback, context, result, rxmsg);
    }
    return frameLength;
}

} // namespace MAVLinkCodecDetail

using namespace MAVLinkCodecDetail;

mavlink_status_t *mavlink_get_channel_status(uint8_t chan)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        qCWarning(OBKMAVLinkLog) << "struct __mavlink_status *__cdecl mavlink_get_channel_status(unsigned char)"
                                 << "Invalid Channel Number:" << chan;
        return nullptr;
    }
    return &channelStatus[chan];
}

mavlink_message_t *mavlink_get_channel_buffer(uint8_t chan)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        return nullptr;
    }
    return &channelBuffer[chan];
}

void mavlink_reset_channel_status(uint8_t chan)
{
    if (mavlink_status_t *status = mavlink_get_channel_status(chan)) {
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    }
}

void mavlink_set_proto_version(uint8_t chan, unsigned int version)
{
    if (mavlink_status_t *status = mavlink_get_channel_status(chan)) {
        setFlag(status, MAVLINK_STATUS_FLAG_OUT_MAVLINK1, version == 1);
    }
}

unsigned int mavlink_get_proto_version(uint8_t chan)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    if (status && (loadFlags(status) & MAVLINK_STATUS_FLAG_OUT_MAVLINK1)) {
        return 1;
    }
    return 2;
}

QReadWriteLock *mavlink_get_channel_signing_lock(uint8_t chan)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        return nullptr;
    }
    return channelSigningLock(chan);
}

void mavlink_set_channel_signing(uint8_t chan, mavlink_signing_t *signing, mavlink_signing_streams_t *streams)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    if (status == nullptr) {
        return;
    }
    SigningLockGuard guard(status);
    status->signing_streams = streams;
    std::atomic_ref<mavlink_signing_t *>(status->signing).store(signing, std::memory_order_release);
}

const mavlink_msg_entry_t *mavlink_get_msg_entry(uint32_t msgid)
{
    return findEntry(msgid);
}

const mavlink_message_info_t *mavlink_get_message_info_by_id(uint32_t msgid)
{
    const mavlink_msg_entry_t *entry = findEntry(msgid);
    return entry ? &mavlink_message_info_table[entry - mavlink_message_entries_table] : nullptr;
}

const mavlink_msg_entry_t *mavlink_msg_entries(size_t *count)
{
    if (count) {
        *count = mavlink_message_entries_count;
    }
    return mavlink_message_entries_table;
}

void crc_accumulate_buffer(uint16_t *crcAccum, const char *buffer, uint16_t length)
{
    crcAccumulateBuffer(crcAccum, reinterpret_cast<const uint8_t *>(buffer), length);
}

uint8_t mavlink_sign_packet(mavlink_signing_t *signing, uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN],
                            const uint8_t *header, uint8_t header_len, const uint8_t *packet, uint8_t packet_len,
                            const uint8_t crc[2])
{
    if (signing == nullptr || !(signing->flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING)) {
        return 0;
    }
    signature[0] = signing->link_id;
    const uint64_t timestamp = signing->timestamp;
    for (int i = 0; i < 6; ++i) {
        signature[1 + i] = static_cast<uint8_t>(timestamp >> (8 * i));
    }
    signing->timestamp++;

    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(signing->secret_key, sizeof(signing->secret_key)));
    hash.addData(QByteArrayView(header, header_len));
    hash.addData(QByteArrayView(packet, packet_len));
    hash.addData(QByteArrayView(crc, 2));
    hash.addData(QByteArrayView(signature, 7));
    memcpy(&signature[7], hash.resultView().constData(), 6);
    return MAVLINK_SIGNATURE_BLOCK_LEN;
}

void mavlink_compute_signature(const uint8_t key[32], const mavlink_message_t *msg, uint8_t signature[6])
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(key, 32));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(msg) + offsetof(mavlink_message_t, magic),
                                MAVLINK_NUM_HEADER_BYTES + msg->len));
    hash.addData(QByteArrayView(msg->ck, 2));
    hash.addData(QByteArrayView(msg->signature, 7));
    memcpy(signature, hash.resultView().constData(), 6);
}

bool mavlink_signature_check(mavlink_signing_t *signing, mavlink_signing_streams_t *signing_streams,
                             const mavlink_message_t *msg)
{
    if (signing == nullptr) {
        return true;
    }
    uint8_t signature[6];
    mavlink_compute_signature(signing->secret_key, msg, signature);
    if (memcmp(signature, msg->signature + 7, 6) != 0) {
        signing->last_status = MAVLINK_SIGNING_STATUS_BAD_SIGNATURE;
        return false;
    }

    const uint8_t linkId = msg->signature[0];
    uint64_t timestamp = 0;
    memcpy(&timestamp, msg->signature + 1, 6);

    if (signing_streams == nullptr) {
        signing->last_status = MAVLINK_SIGNING_STATUS_NO_STREAMS;
        return false;
    }

    uint16_t i = 0;
    for (; i < signing_streams->count; ++i) {
        const auto &stream = signing_streams->stream[i];
        if (msg->sysid == stream.sysid && msg->compid == stream.compid && linkId == stream.link_id) {
            break;
        }
    }
    if (i == signing_streams->count) {
        if (signing_streams->count >= MAVLINK_MAX_SIGNING_STREAMS) {
            signing->last_status = MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS;
            return false;
        }
        // A new stream is only accepted when its timestamp is at most one minute old.
        if (timestamp + 6000000ULL < signing->timestamp) {
            signing->last_status = MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP;
            return false;
        }
        auto &stream = signing_streams->stream[i];
        stream.sysid = msg->sysid;
        stream.compid = msg->compid;
        stream.link_id = linkId;
        signing_streams->count++;
    } else {
        uint64_t last = 0;
        memcpy(&last, signing_streams->stream[i].timestamp_bytes, 6);
        if (timestamp <= last) {
            signing->last_status = MAVLINK_SIGNING_STATUS_REPLAY;
            return false;
        }
    }

    memcpy(signing_streams->stream[i].timestamp_bytes, msg->signature + 1, 6);
    // Our next timestamp must be at least this one.
    if (timestamp > signing->timestamp) {
        signing->timestamp = timestamp;
    }
    signing->last_status = MAVLINK_SIGNING_STATUS_OK;
    return true;
}

uint16_t mavlink_finalize_message_buffer(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                         mavlink_status_t *status, uint8_t min_length, uint8_t length,
                                         uint8_t crc_extra)
{
    if (status == nullptr) {
        return 0;
    }
    const bool mavlink1 = (loadFlags(status) & MAVLINK_STATUS_FLAG_OUT_MAVLINK1) != 0;
    const bool maySign = !mavlink1 && hasSigning(status);
    SigningLockGuard guard(maySign ? status : nullptr);
    mavlink_signing_t *signing = maySign ? status->signing : nullptr;
    const bool sign = signing && (signing->flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING);
    uint8_t headerLength = MAVLINK_NUM_HEADER_BYTES;
    uint8_t header[MAVLINK_NUM_HEADER_BYTES];
    if (mavlink1) {
        msg->magic = MAVLINK_STX_MAVLINK1;
        headerLength = MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1;
    } else {
        msg->magic = MAVLINK_STX;
    }
    msg->len = mavlink1 ? min_length : trimPayload(_MAV_PAYLOAD(msg), length);
    msg->sysid = system_id;
    msg->compid = component_id;
    msg->incompat_flags = sign ? MAVLINK_IFLAG_SIGNED : 0;
    msg->compat_flags = 0;
    // The main thread and a sender thread (joystick) may finalise on the same channel.
    msg->seq = std::atomic_ref<uint8_t>(status->current_tx_seq).fetch_add(1, std::memory_order_relaxed);

    header[0] = msg->magic;
    header[1] = msg->len;
    if (mavlink1) {
        header[2] = msg->seq;
        header[3] = msg->sysid;
        header[4] = msg->compid;
        header[5] = msg->msgid & 0xFF;
    } else {
        header[2] = msg->incompat_flags;
        header[3] = msg->compat_flags;
        header[4] = msg->seq;
        header[5] = msg->sysid;
        header[6] = msg->compid;
        header[7] = msg->msgid & 0xFF;
        header[8] = (msg->msgid >> 8) & 0xFF;
        header[9] = (msg->msgid >> 16) & 0xFF;
    }

    uint16_t checksum = X25_INIT_CRC;
    crc_accumulate_buffer(&checksum, reinterpret_cast<const char *>(&header[1]), headerLength - 1);
    crc_accumulate_buffer(&checksum, _MAV_PAYLOAD(msg), msg->len);
    crc_accumulate(crc_extra, &checksum);
    char *payload = _MAV_PAYLOAD_NON_CONST(msg);
    payload[msg->len] = static_cast<char>(checksum & 0xFF);
    payload[msg->len + 1] = static_cast<char>(checksum >> 8);
    msg->ck[0] = static_cast<uint8_t>(checksum & 0xFF);
    msg->ck[1] = static_cast<uint8_t>(checksum >> 8);
    msg->checksum = checksum;

    if (sign) {
        mavlink_sign_packet(signing, msg->signature, header, headerLength,
                            reinterpret_cast<const uint8_t *>(payload), msg->len, msg->ck);
    }
    return msg->len + headerLength + 2 + (sign ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
}

uint16_t mavlink_finalize_message_chan(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id, uint8_t chan,
                                       uint8_t min_length, uint8_t length, uint8_t crc_extra)
{
    return mavlink_finalize_message_buffer(msg, system_id, component_id, mavlink_get_channel_status(chan), min_length,
                                           length, crc_extra);
}

uint16_t mavlink_finalize_message(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id, uint8_t min_length,
                                  uint8_t length, uint8_t crc_extra)
{
    return mavlink_finalize_message_chan(msg, system_id, component_id, MAVLINK_COMM_0, min_length, length, crc_extra);
}

uint16_t mavlink_msg_to_send_buffer(uint8_t *buf, const mavlink_message_t *msg)
{
    uint8_t signatureLength = 0;
    uint8_t headerLength;
    uint8_t length = msg->len;
    if (msg->magic == MAVLINK_STX_MAVLINK1) {
        headerLength = MAVLINK_CORE_HEADER_MAVLINK1_LEN;
        buf[0] = msg->magic;
        buf[1] = length;
        buf[2] = msg->seq;
        buf[3] = msg->sysid;
        buf[4] = msg->compid;
        buf[5] = msg->msgid & 0xFF;
        memcpy(&buf[6], _MAV_PAYLOAD(msg), msg->len);
    } else {
        signatureLength = (msg->incompat_flags & MAVLINK_IFLAG_SIGNED) ? MAVLINK_SIGNATURE_BLOCK_LEN : 0;
        length = trimPayload(_MAV_PAYLOAD(msg), length);
        headerLength = MAVLINK_CORE_HEADER_LEN;
        buf[0] = msg->magic;
        buf[1] = length;
        buf[2] = msg->incompat_flags;
        buf[3] = msg->compat_flags;
        buf[4] = msg->seq;
        buf[5] = msg->sysid;
        buf[6] = msg->compid;
        buf[7] = msg->msgid & 0xFF;
        buf[8] = (msg->msgid >> 8) & 0xFF;
        buf[9] = (msg->msgid >> 16) & 0xFF;
        memcpy(&buf[10], _MAV_PAYLOAD(msg), length);
    }
    uint8_t *ck = buf + headerLength + 1 + length;
    ck[0] = static_cast<uint8_t>(msg->checksum & 0xFF);
    ck[1] = static_cast<uint8_t>(msg->checksum >> 8);
    if (signatureLength > 0) {
        memcpy(&ck[2], msg->signature, signatureLength);
    }
    return headerLength + 1 + 2 + length + signatureLength;
}

uint16_t mavlink_msg_get_send_buffer_length(const mavlink_message_t *msg)
{
    if (msg->magic == MAVLINK_STX_MAVLINK1) {
        return msg->len + MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1 + 2;
    }
    const uint16_t signatureLength = (msg->incompat_flags & MAVLINK_IFLAG_SIGNED) ? MAVLINK_SIGNATURE_BLOCK_LEN : 0;
    return msg->len + MAVLINK_NUM_HEADER_BYTES + 2 + signatureLength;
}

uint8_t mavlink_frame_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                  mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    return frameCharBuffer(rxmsg, status, c, r_message, r_mavlink_status);
}

uint8_t mavlink_parse_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                  mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    return frameByte(rxmsg, status, c, r_message, r_mavlink_status, true);
}

uint8_t mavlink_frame_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        mavlink_get_channel_status(chan); // warns
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    return frameCharBuffer(&channelBuffer[chan], &channelStatus[chan], c, r_message, r_mavlink_status);
}

uint8_t MAVLinkByteParser::parseChar(uint8_t chan, uint8_t c, mavlink_message_t *r_message,
                                     mavlink_status_t *r_mavlink_status)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        mavlink_get_channel_status(chan); // warns
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    return frameByte(&channelBuffer[chan], &channelStatus[chan], c, r_message, r_mavlink_status, true);
}

void mavlink_parse_buffer(uint8_t chan, const uint8_t *data, size_t length, mavlink_frame_callback_t callback,
                          void *context)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    if (status == nullptr) {
        return;
    }
    mavlink_message_t *rxmsg = mavlink_get_channel_buffer(chan);
    size_t i = 0;
    while (i < length) {
        if (status->parse_state == MAVLINK_PARSE_STATE_UNINIT || status->parse_state == MAVLINK_PARSE_STATE_IDLE) {
            // Between frames: skip to the next start byte, then take the frame whole if it is here.
            const uint8_t *p = data + i;
            const uint8_t *end = data + length;
            while (p < end && *p != MAVLINK_STX && *p != MAVLINK_STX_MAVLINK1) {
                ++p;
            }
            if (p != data + i) {
                status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
                status->parse_error = 0;
                i = size_t(p - data);
                if (p == end) {
                    break;
                }
            }
            if (const size_t used = parseWholeFrame(status, rxmsg, p, size_t(end - p), callback, context)) {
                i += used;
                continue;
            }
        }
        // Inside a frame that started in an earlier buffer, or one that ends beyond this one.
        const uint8_t c = data[i++];
        const uint8_t result = frameCharBuffer(rxmsg, status, c, nullptr, nullptr);
        if (result == MAVLINK_FRAMING_OK) {
            callback(context, result, rxmsg);
        } else if (result != MAVLINK_FRAMING_INCOMPLETE) {
            recoverFromBadFrame(status, rxmsg, c);
            reportBadFrame(callback, context, result, rxmsg);
        }
    }
}
