#pragma once

// The program's MAVLink 2 codec: frame layouts, X.25 CRC, the per-channel parser state,
// finalising, packing and signing. Message code (structs, pack, encode, decode, getters) is
// generated from the message definitions into mavlink_msg_<name>.h; MAVLinkLib.h has it all.
// Names follow the MAVLink C library so the rest of the program reads like ordinary MAVLink code.

#include <QtCore/QMetaType>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class QReadWriteLock;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the message structs are laid out in wire (little-endian) order");

inline constexpr uint8_t MAVLINK_STX = 253;
inline constexpr uint8_t MAVLINK_STX_MAVLINK1 = 254;
inline constexpr uint8_t MAVLINK_CORE_HEADER_LEN = 9;
inline constexpr uint8_t MAVLINK_CORE_HEADER_MAVLINK1_LEN = 5;
inline constexpr uint8_t MAVLINK_NUM_HEADER_BYTES = MAVLINK_CORE_HEADER_LEN + 1;
inline constexpr uint8_t MAVLINK_NUM_CHECKSUM_BYTES = 2;
inline constexpr uint8_t MAVLINK_SIGNATURE_BLOCK_LEN = 13;
inline constexpr uint16_t MAVLINK_MAX_PAYLOAD_LEN = 255;
inline constexpr uint16_t MAVLINK_MAX_PACKET_LEN =
    MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_HEADER_BYTES + MAVLINK_NUM_CHECKSUM_BYTES + MAVLINK_SIGNATURE_BLOCK_LEN;
inline constexpr uint8_t MAVLINK_COMM_NUM_BUFFERS = 16;
inline constexpr uint8_t MAVLINK_MAX_SIGNING_STREAMS = 16;

inline constexpr uint8_t MAVLINK_IFLAG_SIGNED = 0x01;
inline constexpr uint8_t MAVLINK_IFLAG_MASK = 0x01;

inline constexpr uint8_t MAVLINK_STATUS_FLAG_IN_MAVLINK1 = 0x01;  // the frame being received is MAVLink 1
inline constexpr uint8_t MAVLINK_STATUS_FLAG_OUT_MAVLINK1 = 0x02; // send MAVLink 1 on this channel

inline constexpr uint8_t MAVLINK_SIGNING_FLAG_SIGN_OUTGOING = 0x01;

inline constexpr uint8_t MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM = 0x01;
inline constexpr uint8_t MAV_MSG_ENTRY_FLAG_HAVE_TARGET_COMPONENT = 0x02;

enum mavlink_channel_t : uint8_t {
    MAVLINK_COMM_0, MAVLINK_COMM_1, MAVLINK_COMM_2, MAVLINK_COMM_3,
    MAVLINK_COMM_4, MAVLINK_COMM_5, MAVLINK_COMM_6, MAVLINK_COMM_7,
    MAVLINK_COMM_8, MAVLINK_COMM_9, MAVLINK_COMM_10, MAVLINK_COMM_11,
    MAVLINK_COMM_12, MAVLINK_COMM_13, MAVLINK_COMM_14, MAVLINK_COMM_15,
};

// Result of one byte given to the parser.
enum mavlink_framing_t : uint8_t {
    MAVLINK_FRAMING_INCOMPLETE = 0,
    MAVLINK_FRAMING_OK = 1,
    MAVLINK_FRAMING_BAD_CRC = 2,
    MAVLINK_FRAMING_BAD_SIGNATURE = 3,
};

enum mavlink_parse_state_t : uint8_t {
    MAVLINK_PARSE_STATE_UNINIT = 0,
    MAVLINK_PARSE_STATE_IDLE,
    MAVLINK_PARSE_STATE_GOT_STX,
    MAVLINK_PARSE_STATE_GOT_LENGTH,
    MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS,
    MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS,
    MAVLINK_PARSE_STATE_GOT_SEQ,
    MAVLINK_PARSE_STATE_GOT_SYSID,
    MAVLINK_PARSE_STATE_GOT_COMPID,
    MAVLINK_PARSE_STATE_GOT_MSGID1,
    MAVLINK_PARSE_STATE_GOT_MSGID2,
    MAVLINK_PARSE_STATE_GOT_MSGID3,
    MAVLINK_PARSE_STATE_GOT_PAYLOAD,
    MAVLINK_PARSE_STATE_GOT_CRC1,
    MAVLINK_PARSE_STATE_GOT_BAD_CRC1,
    MAVLINK_PARSE_STATE_SIGNATURE_WAIT,
};

enum mavlink_signing_status_t : uint8_t {
    MAVLINK_SIGNING_STATUS_NONE = 0,
    MAVLINK_SIGNING_STATUS_OK = 1,
    MAVLINK_SIGNING_STATUS_BAD_SIGNATURE = 2,
    MAVLINK_SIGNING_STATUS_NO_STREAMS = 3,
    MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS = 4,
    MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP = 5,
    MAVLINK_SIGNING_STATUS_REPLAY = 6,
};

#pragma pack(push, 1)
// Tagged as in the C library, so light headers can forward-declare it.
typedef struct __mavlink_message {
    uint16_t checksum;      ///< CRC of the frame (header after the start byte, payload, CRC extra)
    uint8_t magic;          ///< 254 for MAVLink 1, 253 for MAVLink 2
    uint8_t len;            ///< payload length
    uint8_t incompat_flags; ///< bit 0: signed
    uint8_t compat_flags;
    uint8_t seq;
    uint8_t sysid;
    uint8_t compid;
    uint32_t msgid : 24;
    uint64_t payload64[(MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_CHECKSUM_BYTES + 7) / 8];
    uint8_t ck[2];                                   ///< CRC bytes as received
    uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN]; ///< link id, 48-bit timestamp, 48-bit signature
} mavlink_message_t;
#pragma pack(pop)
Q_DECLARE_METATYPE(mavlink_message_t)

struct mavlink_status_t;
using mavlink_accept_unsigned_t = bool (*)(const mavlink_status_t *status, uint32_t msgid);

// A channel's signing record; the channel status points to it while a key is installed.
struct mavlink_signing_t {
    uint8_t flags = 0;     ///< MAVLINK_SIGNING_FLAG_*
    uint8_t link_id = 0;   ///< the channel number
    uint64_t timestamp = 0; ///< next timestamp to sign with, 10 us units since 2015-01-01 UTC
    uint8_t secret_key[32] = {};
    mavlink_accept_unsigned_t accept_unsigned_callback = nullptr;
    mavlink_signing_status_t last_status = MAVLINK_SIGNING_STATUS_NONE;
};

#pragma pack(push, 1)
struct mavlink_signing_streams_t {
    uint16_t count;
    struct mavlink_signing_stream_t {
        uint8_t link_id;
        uint8_t sysid;
        uint8_t compid;
        uint8_t timestamp_bytes[6];
    } stream[MAVLINK_MAX_SIGNING_STREAMS];
};
#pragma pack(pop)

struct mavlink_status_t {
    uint8_t msg_received;               ///< mavlink_framing_t of the last byte
    uint8_t buffer_overrun;
    uint8_t parse_error;                ///< parse errors of the last byte
    mavlink_parse_state_t parse_state;
    uint8_t packet_idx;                 ///< payload bytes received so far
    uint8_t current_rx_seq;
    uint8_t current_tx_seq;             ///< sequence number of the next frame sent
    uint16_t packet_rx_success_count;
    uint16_t packet_rx_drop_count;
    uint8_t flags;                      ///< MAVLINK_STATUS_FLAG_*
    uint8_t signature_wait;             ///< signature bytes still expected
    mavlink_signing_t *signing;
    mavlink_signing_streams_t *signing_streams;
};

struct mavlink_msg_entry_t {
    uint32_t msgid;
    uint8_t crc_extra;
    uint8_t min_msg_len;
    uint8_t max_msg_len; ///< including MAVLink 2 extensions
    uint8_t flags;       ///< MAV_MSG_ENTRY_FLAG_*
    uint8_t target_system_ofs;
    uint8_t target_component_ofs;
};

// Field type codes of the message information table.
enum mavlink_message_type_t : uint8_t {
    MAVLINK_TYPE_CHAR = 0,
    MAVLINK_TYPE_UINT8_T = 1,
    MAVLINK_TYPE_INT8_T = 2,
    MAVLINK_TYPE_UINT16_T = 3,
    MAVLINK_TYPE_INT16_T = 4,
    MAVLINK_TYPE_UINT32_T = 5,
    MAVLINK_TYPE_INT32_T = 6,
    MAVLINK_TYPE_UINT64_T = 7,
    MAVLINK_TYPE_INT64_T = 8,
    MAVLINK_TYPE_FLOAT = 9,
    MAVLINK_TYPE_DOUBLE = 10,
};

struct mavlink_field_info_t {
    const char *name;
    mavlink_message_type_t type;
    uint16_t array_length; ///< 0 for a scalar
    uint16_t wire_offset;  ///< offset in the payload
};

struct mavlink_message_info_t {
    uint32_t msgid;
    const char *name;
    uint8_t num_fields;
    const mavlink_field_info_t *fields; ///< in wire order
};

// ---- Channels -------------------------------------------------------------------------------

// The status record of a channel; null (with a warning) for a channel of 16 or more.
mavlink_status_t *mavlink_get_channel_status(uint8_t chan);
// The message a channel is assembling; null for a channel of 16 or more.
mavlink_message_t *mavlink_get_channel_buffer(uint8_t chan);
// Puts a channel's parser back to idle.
void mavlink_reset_channel_status(uint8_t chan);
// Chooses the framing a channel sends: 1 for MAVLink 1, anything else for MAVLink 2.
void mavlink_set_proto_version(uint8_t chan, unsigned int version);
unsigned int mavlink_get_proto_version(uint8_t chan);

// Signing hooks. Each channel's signing record and stream table are guarded by the channel's
// signing lock (recursive): the parser takes it around signature checks, the finaliser around
// signing, and whoever installs, reads or changes the record takes it too, so a channel can
// be signed on from any thread. Never give the channel's parser bytes while holding it for
// reading (the parser writes).
QReadWriteLock *mavlink_get_channel_signing_lock(uint8_t chan);
// Installs a channel's signing record and stream table (null for both removes signing).
void mavlink_set_channel_signing(uint8_t chan, mavlink_signing_t *signing, mavlink_signing_streams_t *streams);

// ---- Message table --------------------------------------------------------------------------

// The entry of a message id (binary search), or null for an id not in the message set.
const mavlink_msg_entry_t *mavlink_get_msg_entry(uint32_t msgid);
// The whole table, sorted by id.
const mavlink_msg_entry_t *mavlink_msg_entries(size_t *count);
// The name and fields of a message id, or null for an id not in the message set.
const mavlink_message_info_t *mavlink_get_message_info_by_id(uint32_t msgid);

// ---- CRC ------------------------------------------------------------------------------------

inline constexpr uint16_t X25_INIT_CRC = 0xFFFF;

inline void crc_init(uint16_t *crcAccum)
{
    *crcAccum = X25_INIT_CRC;
}

inline void crc_accumulate(uint8_t data, uint16_t *crcAccum)
{
    uint8_t tmp = data ^ static_cast<uint8_t>(*crcAccum & 0xFF);
    tmp ^= static_cast<uint8_t>(tmp << 4);
    *crcAccum = static_cast<uint16_t>((*crcAccum >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

// Table-driven form of crc_accumulate over a buffer (same result, several bytes per step).
void crc_accumulate_buffer(uint16_t *crcAccum, const char *buffer, uint16_t length);

inline uint16_t crc_calculate(const uint8_t *buffer, uint16_t length)
{
    uint16_t crc = X25_INIT_CRC;
    crc_accumulate_buffer(&crc, reinterpret_cast<const char *>(buffer), length);
    return crc;
}

// ---- Payload access -------------------------------------------------------------------------

inline const char *_MAV_PAYLOAD(const mavlink_message_t *msg)
{
    return reinterpret_cast<const char *>(msg) + offsetof(mavlink_message_t, payload64);
}

inline char *_MAV_PAYLOAD_NON_CONST(mavlink_message_t *msg)
{
    return reinterpret_cast<char *>(msg) + offsetof(mavlink_message_t, payload64);
}

template <typename T>
inline T mavlink_payload_get(const mavlink_message_t *msg, uint8_t offset)
{
    T value;
    memcpy(&value, _MAV_PAYLOAD(msg) + offset, sizeof(T));
    return value;
}

template <typename T>
inline uint16_t mavlink_payload_get_array(const mavlink_message_t *msg, T *value, uint16_t count, uint8_t offset)
{
    memcpy(value, _MAV_PAYLOAD(msg) + offset, sizeof(T) * count);
    return count;
}

// Copies the payload into a message struct: the received length, zero beyond it.
inline void mavlink_payload_decode(const mavlink_message_t *msg, void *out, uint8_t maxLength)
{
    const uint8_t length = msg->len < maxLength ? msg->len : maxLength;
    memset(out, 0, maxLength);
    memcpy(out, _MAV_PAYLOAD(msg), length);
}

// Copies an array argument, char fields included: every byte of the field is taken (a char
// field may hold binary data), so a text argument must be a whole field (MAVLinkText::write).
// A null source gives zeros.
inline void mav_array_memcpy(void *dest, const void *src, size_t n)
{
    if (src == nullptr) {
        memset(dest, 0, n);
    } else {
        memcpy(dest, src, n);
    }
}

// ---- Sending --------------------------------------------------------------------------------

// Completes a message whose payload and msgid are set: start byte, trimmed length, sequence
// number of the channel, ids, CRC and (when the channel signs outgoing frames) the signature.
// Returns the frame length; 0 for a channel without status.
uint16_t mavlink_finalize_message_buffer(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                         mavlink_status_t *status, uint8_t min_length, uint8_t length,
                                         uint8_t crc_extra);
uint16_t mavlink_finalize_message_chan(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                       uint8_t chan, uint8_t min_length, uint8_t length, uint8_t crc_extra);
uint16_t mavlink_finalize_message(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                  uint8_t min_length, uint8_t length, uint8_t crc_extra);

// Writes the frame of a finalised message; buf must hold MAVLINK_MAX_PACKET_LEN bytes.
uint16_t mavlink_msg_to_send_buffer(uint8_t *buf, const mavlink_message_t *msg);
uint16_t mavlink_msg_get_send_buffer_length(const mavlink_message_t *msg);

// Signs a frame: the 13 signature bytes from the record's link id and timestamp (which then
// advances) and SHA-256 over key, header, payload, CRC, link id and timestamp. Returns 13, or
// 0 when the record does not sign outgoing frames.
uint8_t mavlink_sign_packet(mavlink_signing_t *signing, uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN],
                            const uint8_t *header, uint8_t header_len, const uint8_t *packet, uint8_t packet_len,
                            const uint8_t crc[2]);

// The first 6 bytes of SHA-256 over key | 10 header bytes | payload | CRC | link id and timestamp
// of a MAVLink 2 message, i.e. the signature the message should carry for this key.
void mavlink_compute_signature(const uint8_t key[32], const mavlink_message_t *msg, uint8_t signature[6]);

// Checks a received signed frame against the record and stream table, updating both; sets
// the record's last_status. True when there is no record.
bool mavlink_signature_check(mavlink_signing_t *signing, mavlink_signing_streams_t *signing_streams,
                             const mavlink_message_t *msg);

// ---- Receiving ------------------------------------------------------------------------------

// Gives one byte to a channel's parser and returns the mavlink_framing_t result; on a result
// other than incomplete the message is copied to r_message. The caller resets the parser after
// a bad CRC or signature (mavlink_parse_char does).
uint8_t mavlink_frame_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);
uint8_t mavlink_frame_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                  mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);
// mavlink_parse_char on a parser of the caller's own (its buffer and status, zeroed to start
// idle) rather than a channel's: for a reader that must not touch the links' parsers.
uint8_t mavlink_parse_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                  mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);

// The byte parser's channel records and the parts of it that its callers inline.
namespace MAVLinkByteParser {
extern mavlink_status_t channelStatus[MAVLINK_COMM_NUM_BUFFERS];
extern mavlink_message_t channelBuffer[MAVLINK_COMM_NUM_BUFFERS];
// mavlink_parse_char for any byte and any channel number.
uint8_t parseChar(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);

// Takes a payload byte (the state is MAVLINK_PARSE_STATE_GOT_MSGID3); returns the state after it.
[[gnu::always_inline]] inline uint8_t takePayloadByte(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                                      uint8_t index, uint8_t length)
{
    reinterpret_cast<uint8_t *>(rxmsg)[offsetof(mavlink_message_t, payload64) + index] = c;
    status->packet_idx = static_cast<uint8_t>(index + 1);
    if (index + 1 == length) {
        status->parse_state = MAVLINK_PARSE_STATE_GOT_PAYLOAD;
        return MAVLINK_PARSE_STATE_GOT_PAYLOAD;
    }
    return MAVLINK_PARSE_STATE_GOT_MSGID3;
}

// Takes a byte between frames or a MAVLink 2 header byte: stores it, moves the state on and
// returns true. Gives false, having changed nothing, for every other byte (frame end, payload,
// MAVLink 1 start and header, unknown incompatibility flags), which the full state machine takes.
[[gnu::always_inline]] inline bool takeHeaderByte(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t state,
                                                  uint8_t c)
{
    switch (state) {
    case MAVLINK_PARSE_STATE_UNINIT:
    case MAVLINK_PARSE_STATE_IDLE:
        if (c == MAVLINK_STX_MAVLINK1 || (c == MAVLINK_STX && (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1))) {
            return false;
        }
        if (c == MAVLINK_STX) {
            rxmsg->len = 0;
            rxmsg->magic = c;
            rxmsg->checksum = X25_INIT_CRC;
            status->parse_state = MAVLINK_PARSE_STATE_GOT_STX;
        }
        return true;
    case MAVLINK_PARSE_STATE_GOT_STX:
        if (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
            return false;
        }
        rxmsg->len = c;
        status->packet_idx = 0;
        break;
    case MAVLINK_PARSE_STATE_GOT_LENGTH:
        if ((c & ~MAVLINK_IFLAG_MASK) != 0) {
            return false;
        }
        rxmsg->incompat_flags = c;
        break;
    case MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS:
        rxmsg->compat_flags = c;
        break;
    case MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS:
        rxmsg->seq = c;
        break;
    case MAVLINK_PARSE_STATE_GOT_SEQ:
        rxmsg->sysid = c;
        break;
    case MAVLINK_PARSE_STATE_GOT_SYSID:
        rxmsg->compid = c;
        break;
    case MAVLINK_PARSE_STATE_GOT_COMPID:
        if (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
            return false;
        }
        rxmsg->msgid = c;
        break;
    case MAVLINK_PARSE_STATE_GOT_MSGID1:
        rxmsg->msgid = rxmsg->msgid | (c << 8);
        break;
    case MAVLINK_PARSE_STATE_GOT_MSGID2:
        rxmsg->msgid = rxmsg->msgid | (static_cast<uint32_t>(c) << 16);
        // an empty payload goes on to the checksum
        status->parse_state = rxmsg->len > 0 ? MAVLINK_PARSE_STATE_GOT_MSGID3 : MAVLINK_PARSE_STATE_GOT_PAYLOAD;
        return true;
    default:
        return false;
    }
    status->parse_state = static_cast<mavlink_parse_state_t>(state + 1);
    return true;
}

// What a caller of the byte interfaces is shown after each byte, given the parser's length,
// state and payload index after it; returns the byte's result.
[[gnu::always_inline]] inline uint8_t reportByte(mavlink_status_t *status, uint8_t result, uint8_t length,
                                                 uint8_t state, uint8_t index, mavlink_message_t *r_message,
                                                 mavlink_status_t *r_mavlink_status)
{
    status->msg_received = result;
    if (r_message != nullptr) {
        r_message->len = length; // shows how far into the current message the parser is
    }
    if (r_mavlink_status != nullptr) {
        r_mavlink_status->parse_state = static_cast<mavlink_parse_state_t>(state);
        r_mavlink_status->packet_idx = index;
        r_mavlink_status->current_rx_seq = static_cast<uint8_t>(status->current_rx_seq + 1);
        r_mavlink_status->packet_rx_success_count = status->packet_rx_success_count;
        r_mavlink_status->packet_rx_drop_count = status->parse_error;
        r_mavlink_status->flags = status->flags;
    }
    status->parse_error = 0;
    return result;
}

[[gnu::always_inline]] inline uint8_t reportByte(const mavlink_message_t *rxmsg, mavlink_status_t *status,
                                                 uint8_t result, mavlink_message_t *r_message,
                                                 mavlink_status_t *r_mavlink_status)
{
    return reportByte(status, result, rxmsg->len, status->parse_state, status->packet_idx, r_message,
                      r_mavlink_status);
}
} // namespace MAVLinkByteParser

// mavlink_frame_char that treats a bad CRC or signature as a parse error: it counts it, puts
// the parser back to idle (or to "start byte seen" when the byte is 253) and returns 0.
// Inline, so that the bytes in the middle of a frame cost a store and a state change in the
// caller's loop; the frame's first and last bytes, the rarely taken ones, go out of line.
[[gnu::always_inline]] inline uint8_t mavlink_parse_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message,
                                                         mavlink_status_t *r_mavlink_status)
{
    using namespace MAVLinkByteParser;
    if (chan < MAVLINK_COMM_NUM_BUFFERS) [[likely]] {
        mavlink_status_t *status = &channelStatus[chan];
        mavlink_message_t *rxmsg = &channelBuffer[chan];
        // Held in registers: left to itself the compiler recomputes the addresses from the
        // symbol table at every use.
        asm("" : "+r"(status), "+r"(rxmsg));
        const uint8_t state = status->parse_state;
        if (state == MAVLINK_PARSE_STATE_GOT_MSGID3) [[likely]] {
            const uint8_t index = status->packet_idx;
            const uint8_t length = rxmsg->len;
            const uint8_t next = takePayloadByte(rxmsg, status, c, index, length);
            return reportByte(status, MAVLINK_FRAMING_INCOMPLETE, length, next, static_cast<uint8_t>(index + 1),
                              r_message, r_mavlink_status);
        }
        if (takeHeaderByte(rxmsg, status, state, c)) {
            return reportByte(rxmsg, status, MAVLINK_FRAMING_INCOMPLETE, r_message, r_mavlink_status);
        }
    }
    return parseChar(chan, c, r_message, r_mavlink_status);
}

// Parses a whole buffer on a channel with the results of mavlink_parse_char for every byte, but
// checks frames that lie entirely in the buffer at once. The callback sees every completed
// frame: MAVLINK_FRAMING_OK, or a bad CRC or signature (the parser was already reset, as
// mavlink_parse_char does). The message is valid only during the call.
using mavlink_frame_callback_t = void (*)(void *context, uint8_t result, const mavlink_message_t *msg);
void mavlink_parse_buffer(uint8_t chan, const uint8_t *data, size_t length, mavlink_frame_callback_t callback,
                          void *context);

template <typename Callback>
void mavlink_parse_buffer(uint8_t chan, const uint8_t *data, size_t length, Callback &&callback)
{
    mavlink_parse_buffer(
        chan, data, length,
        [](void *context, uint8_t result, const mavlink_message_t *msg) {
            (*static_cast<std::remove_reference_t<Callback> *>(context))(result, *msg);
        },
        &callback);
}
