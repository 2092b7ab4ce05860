#pragma once

#include <cstdint>

// The payload of FILE_TRANSFER_PROTOCOL: a 12-byte header and up to 239 data bytes,
// little-endian without gaps.
namespace MavlinkFTP {

enum Opcode : uint8_t {
    kCmdNone = 0,
    kCmdTerminateSession = 1,
    kCmdResetSessions = 2,
    kCmdListDirectory = 3,
    kCmdOpenFileRO = 4,
    kCmdReadFile = 5,
    kCmdCreateFile = 6,
    kCmdWriteFile = 7,
    kCmdRemoveFile = 8,
    kCmdCreateDirectory = 9,
    kCmdRemoveDirectory = 10,
    kCmdOpenFileWO = 11,
    kCmdTruncateFile = 12,
    kCmdRename = 13,
    kCmdCalcFileCRC32 = 14,
    kCmdBurstReadFile = 15,
    kCmdListDirectoryWithTime = 16,
    kRspAck = 128,
    kRspNak = 129,
};

enum ErrorCode : uint8_t {
    kErrNone = 0,
    kErrFail = 1,
    kErrFailErrno = 2,
    kErrInvalidDataSize = 3,
    kErrInvalidSession = 4,
    kErrNoSessionsAvailable = 5,
    kErrEOF = 6,
    kErrUnknownCommand = 7,
    kErrFailFileExists = 8,
    kErrFailFileProtected = 9,
    kErrFailFileNotFound = 10,
};

#pragma pack(push, 1)
struct RequestHeader
{
    uint16_t seqNumber;
    uint8_t session;
    uint8_t opcode;
    uint8_t size;
    uint8_t req_opcode;
    uint8_t burstComplete;
    uint8_t padding;
    uint32_t offset;
};

struct Request
{
    RequestHeader hdr;
    uint8_t data[239];
};
#pragma pack(pop)

inline constexpr int kMaxDataLength = 239;
static_assert(sizeof(RequestHeader) == 12);
static_assert(sizeof(Request) == 251);

} // namespace MavlinkFTP
