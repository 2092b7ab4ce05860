// Replies of a vehicle's file transfer server to a download, a listing, an upload and a removal.
// The first byte picks the operation; then come replies, each a length byte and that many
// payload bytes (a 12-byte header and up to 239 data bytes), delivered as FILE_TRANSFER_PROTOCOL
// messages from the vehicle.

#include "FuzzSupport.h"

#include "Comms/MAVLinkProtocol.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/FTP/MavlinkFTP.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_file_transfer_protocol.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstring>
#include <memory>

namespace {

// OperationCount is the modulus for an input's first byte, so it must stay last. A new operation
// needs its own case in the switch, or it runs as a removal; reordering changes what existing
// inputs do.
enum Operation : uint8_t { Download, List, Upload, Remove, OperationCount };

// Both the component each operation addresses and the sender of every reply, so the two agree.
constexpr uint8_t kComponent = MAV_COMP_ID_AUTOPILOT1;

Vehicle *vehicle()
{
    // Built on first use and kept for the whole process, so inputs share one vehicle and whatever
    // state it gathers. The FTPManager, by contrast, is made anew for each input.
    static Vehicle *made = new Vehicle(static_cast<MAV_AUTOPILOT>(Vehicle::offlineFirmwarePlaceholder),
                                       static_cast<MAV_TYPE>(Vehicle::offlineVehicleTypePlaceholder));
    return made;
}

// Builds one reply as the target reads it: a length byte, the header, then the data. An open reply
// carrying le32(300) has 12 + 4 = 16 payload bytes, so it takes 17 bytes of input.
QByteArray reply(uint16_t seq, uint8_t session, uint8_t opcode, uint8_t requestOpcode, uint32_t offset,
                 const QByteArray &data, uint8_t burstComplete = 0)
{
    MavlinkFTP::Request request{};
    request.hdr.seqNumber = seq;
    request.hdr.session = session;
    request.hdr.opcode = opcode;
    // The cap keeps the copy inside request.data and the total inside the length byte: 12 + 239 =
    // 251.
    request.hdr.size = uint8_t(std::min<qsizetype>(data.size(), MavlinkFTP::kMaxDataLength));
    request.hdr.req_opcode = requestOpcode;
    request.hdr.burstComplete = burstComplete;
    request.hdr.offset = offset;
    std::memcpy(request.data, data.constData(), request.hdr.size);
    const qsizetype length = qsizetype(sizeof(request.hdr)) + request.hdr.size;
    return char(length) + QByteArray(reinterpret_cast<const char *>(&request), length);
}

QByteArray le32(uint32_t value)
{
    // Copies the value in the host's byte order. On a little-endian host 300 becomes 2C 01 00 00,
    // the order in which the target decodes an announced size.
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    using namespace MavlinkFTP;
    // A complete download: the open announces 300 bytes, two bursts bring 239 + 61, and the
    // end-of-file refusal comes at offset 300.
    QByteArray download(1, char(Download));
    download += reply(0, 3, kRspAck, kCmdOpenFileRO, 0, le32(300));
    download += reply(0, 3, kRspAck, kCmdBurstReadFile, 0, QByteArray(239, 'a'));
    download += reply(0, 3, kRspAck, kCmdBurstReadFile, 239, QByteArray(61, 'b'), 1);
    download += reply(0, 3, kRspNak, kCmdBurstReadFile, 300, QByteArray(1, char(kErrEOF)));
    download += reply(0, 3, kRspAck, kCmdTerminateSession, 0, {});

    QByteArray list(1, char(List));
    // The length is given because the entries are separated by NULs, at which a plain C string
    // would stop. The last entry has a tab inside its name and a negative size.
    list += reply(0, 0, kRspAck, kCmdListDirectoryWithTime, 0,
                  QByteArray("Fparam.pck\t1024\t1700000000\0Dlogs\0S\0Fa\tb\t-1\0", 43));
    list += reply(0, 0, kRspNak, kCmdListDirectoryWithTime, 0, QByteArray(1, char(kErrUnknownCommand)));
    // 4294967296 is one more than 32 bits can hold. The 26 bytes include the literal's own
    // terminator, so an empty entry follows "D..".
    list += reply(0, 0, kRspAck, kCmdListDirectory, 0, QByteArray("Ffile.bin\t4294967296\0D..\0", 26));
    list += reply(0, 0, kRspNak, kCmdListDirectory, 3, QByteArray(1, char(kErrEOF)));

    QByteArray upload(1, char(Upload));
    upload += reply(0, 5, kRspAck, kCmdCreateFile, 0, {});
    upload += reply(0, 5, kRspAck, kCmdWriteFile, 0, {});
    // The second write is refused, at the offset where the first 239 bytes of the 600-byte source
    // end.
    upload += reply(0, 5, kRspNak, kCmdWriteFile, 239, QByteArray("\x02\x1c", 2));
    upload += reply(0, 5, kRspAck, kCmdTerminateSession, 0, {});

    QByteArray remove(1, char(Remove));
    remove += reply(0, 0, kRspNak, kCmdRemoveFile, 0, QByteArray("\x02\x0d", 2));

    // No size announced, and burst data near 4 GiB: it was written there (a 4 GiB sparse file) and
    // the expected offset wrapped.
    QByteArray farOffsets(1, char(Download));
    farOffsets += reply(0, 3, kRspAck, kCmdOpenFileRO, 0, le32(0));
    // This burst ends at 0xFFFFFFEF, still within 32 bits. The next starts at 0xFFFFFFF0 and ends
    // past 4 GiB, where a 32-bit sum would wrap to 223.
    farOffsets += reply(0, 3, kRspAck, kCmdBurstReadFile, 0xFFFFFF00u, QByteArray(239, 'a'));
    farOffsets += reply(0, 3, kRspAck, kCmdBurstReadFile, 0xFFFFFFF0u, QByteArray(239, 'b'), 1);
    farOffsets += reply(0, 3, kRspNak, kCmdBurstReadFile, 0, QByteArray(1, char(kErrEOF)));
    return {download, list, upload, remove, farOffsets};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    OBKFuzz::Reader input(data + 1, size - 1);
    const QString local = OBKFuzz::tempPath(QStringLiteral("ftp"));
    // Files left by the previous input would be measured by the checks at the end, so the folder
    // starts out empty.
    QDir(local).removeRecursively();
    QDir().mkpath(local);
    const QString source = QDir(local).filePath(QStringLiteral("upload.bin"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(600, 'u'));
    }

    FTPManager ftp(vehicle());
    // The modulus of 4 uses only the two lowest bits, which leaves bit 0x10 free for the
    // download's last argument: 0x00 and 0x10 both download, with it off and on.
    switch (data[0] % OperationCount) {
    case Download:
        ftp.download(kComponent, QStringLiteral("/fs/microsd/log.ulg"), local, {}, data[0] & 0x10);
        break;
    case List:
        ftp.listDirectory(kComponent, QStringLiteral("mftp://[;comp=1]/fs"));
        break;
    case Upload:
        ftp.upload(kComponent, QStringLiteral("/fs/microsd/upload.bin"), source);
        break;
    default:
        ftp.deleteFile(kComponent, QStringLiteral("/fs/microsd/old.txt"));
        break;
    }

    // What a download may write: the largest size an open announced, else the data sent.
    qint64 announced = -1;
    // Counts the data of every reply, not just bursts, so it is a generous limit. The first seed
    // reaches 4 + 239 + 61 + 1 = 305 against 300 announced.
    qint64 delivered = 0;
    while (!input.atEnd()) {
        const QByteArray payload = input.bytes(input.byte());
        if (payload.size() >= 12) {
            const uint8_t *header = reinterpret_cast<const uint8_t *>(payload.constData());
            const uint8_t dataSize = header[4];
            // The header's size field may claim more than was sent: 200 claimed in a 62-byte
            // payload counts as 50.
            delivered += qMin<qint64>(dataSize, payload.size() - 12);
            if (header[3] == MavlinkFTP::kRspAck && header[5] == MavlinkFTP::kCmdOpenFileRO && dataSize == 4
                && payload.size() >= 16) {
                // Several opens may be acknowledged, so the largest size stands. Without one it
                // stays -1 and the delivered count decides.
                announced = qMax(announced, qint64(uint32_t(header[12]) | uint32_t(header[13]) << 8
                                                   | uint32_t(header[14]) << 16 | uint32_t(header[15]) << 24));
            }
        }
        mavlink_message_t message{};
        uint8_t bytes[MAVLINK_MSG_FILE_TRANSFER_PROTOCOL_FIELD_PAYLOAD_LEN] = {};
        // A short payload leaves the rest of the field zero, and one longer than the field is cut.
        std::memcpy(bytes, payload.constData(), std::min<size_t>(size_t(payload.size()), sizeof(bytes)));
        (void) mavlink_msg_file_transfer_protocol_pack(uint8_t(vehicle()->id()), kComponent, &message, 0,
                                                       uint8_t(MAVLinkProtocol::getSystemId()), 0, bytes);
        // Handed straight to the manager's handler, so replies arrive in input order without a
        // link or an event loop.
        ftp._mavlinkMessageReceived(message);
    }
    const QFileInfo downloaded(QDir(local).filePath(QStringLiteral("log.ulg")));
    // No file at all is fine, since a download may fail before it writes.
    if (downloaded.exists() && downloaded.size() > qMax(announced, delivered)) {
        OBKFuzz::fail("a download wrote past the size announced and the data sent");
    }
    // Files the operation made must stay inside its folder.
    for (const QFileInfo &info : QDir(local).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.fileName() != QLatin1String("upload.bin") && info.fileName() != QLatin1String("log.ulg")) {
            OBKFuzz::fail("a download wrote a file under a name it was not given");
        }
    }
    return 0;
}
