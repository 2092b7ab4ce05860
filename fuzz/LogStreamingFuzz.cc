// A log streamed by the vehicle (LOGGING_DATA packets) cut into ULog messages. The input is a
// series of packets: a 16-bit sequence number, the offset of the first message start (255: none),
// a length and that many bytes.

#include "FuzzSupport.h"

#include "Vehicle/MAVLinkLogProcessor.h"

#include <QtCore/QtEndian>

namespace {

// One LOGGING_DATA payload holds at most this much log.
constexpr int kPacketBytes = 249;
constexpr uint8_t kNoMessageStart = 255;
// The largest ULog message: a 16-bit size and its 3-byte header.
constexpr qsizetype kLongestMessage = 65535 + 3;

void appendPacket(QByteArray &stream, uint16_t sequence, uint8_t first, const QByteArray &data)
{
    char head[4];
    qToLittleEndian(sequence, head);
    head[2] = char(first);
    head[3] = char(data.size());
    stream.append(head, 4).append(data);
}

// Cuts a ULog file into packets whose first-message offsets follow its real message bounds.
QByteArray packets(const QByteArray &log, uint16_t firstSequence, int skipEvery)
{
    QList<qsizetype> starts;
    for (qsizetype at = 16; at + 3 <= log.size();) {
        starts.append(at);
        at += 3 + qFromLittleEndian<uint16_t>(log.constData() + at);
    }
    QByteArray stream;
    uint16_t sequence = firstSequence;
    qsizetype startIndex = 0;
    for (qsizetype at = 0; at < log.size(); at += kPacketBytes, ++sequence) {
        const qsizetype end = std::min(at + kPacketBytes, log.size());
        while (startIndex < starts.size() && starts[startIndex] < at) {
            ++startIndex;
        }
        uint8_t first = kNoMessageStart;
        if (at == 0) {
            first = 16;
        } else if (startIndex < starts.size() && starts[startIndex] < end) {
            first = uint8_t(starts[startIndex] - at);
        }
        if (skipEvery > 0 && sequence % skipEvery == 0) {
            continue;
        }
        appendPacket(stream, sequence, first, log.mid(at, end - at));
    }
    return stream;
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    // A made log: the file header, a format message, then messages of growing size.
    QByteArray log = OBKFuzz::ulogHeader();
    const auto message = [&log](char type, const QByteArray &payload) { OBKFuzz::appendULogMessage(log, type, payload); };
    message('F', "sensor:uint64_t timestamp;float x;");
    for (int i = 0; i < 40; ++i) {
        message('D', QByteArray(i * 23 % 700, char('a' + i % 26)));
    }
    std::vector<QByteArray> out = {packets(log, 0, 0), packets(log, 65530, 7)};
    const QByteArray sample = autopilotDataFile(QStringLiteral("samples/px4-ulog/sample_log_small.ulg"));
    if (!sample.isEmpty()) {
        out.push_back(packets(sample.left(64 * 1024), 100, 0));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OBKFuzz::Reader input(data, size);
    MAVLinkLogProcessor processor;
    if (!processor.create(OBKFuzz::tempPath(QStringLiteral("stream.ulg")))) {
        OBKFuzz::fail("cannot create the log file");
    }
    while (!input.atEnd()) {
        const uint16_t sequence = input.word();
        const uint8_t first = input.byte();
        const QByteArray bytes = input.bytes(std::min<size_t>(input.byte(), kPacketBytes));
        if (!processor.processStreamData(sequence, first, bytes)) {
            break;
        }
        if (processor.pendingBytes() > kLongestMessage) {
            OBKFuzz::fail("more pending than one ULog message can hold");
        }
    }
    processor.close();
    return 0;
}
