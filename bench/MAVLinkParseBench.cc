// Parse throughput of the MAVLink codec on one core: the one-byte interface (mavlink_parse_char,
// the baseline) against the buffer interface (mavlink_parse_buffer), over the telemetry mix.
// Both must give the same messages, field for field. Every figure is given as a ratio to the
// baseline measured in the same run: a figure from another machine or another day compares
// nothing. Run it pinned (taskset -c N) on a quiet machine, since a loaded one lowers every figure.
//
//   mavlink_parse_bench [file] [repetitions]

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace MAVLinkParseBench {

// Runs one recorded byte stream through both parser interfaces twice over: first an untimed pass
// that folds each accepted message into a running hash, then timed passes that only count
// messages, so hashing costs nothing in the figures. The one-byte pass supplies the reference
// hash, and the buffer interface is compared with it at several read sizes. The one-byte timing is
// taken before the buffered ones because its seconds are the divisor for their ratios. A mismatch
// does not stop the timing; it shows in the output and in the exit code.
struct Result {
    size_t messages = 0;
    size_t badFrames = 0;
    uint64_t digest = 1469598103934665603ULL; // FNV-1a over every field of every message
    double seconds = 0;

    void add(const mavlink_message_t &msg)
    {
        ++messages;
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msg.msgid);
        // MAVLink 2 drops trailing zero bytes from a payload, so len can be shorter than the
        // message. Hashing up to max_msg_len also compares the tail the parser has to fill: a
        // 50-byte message received with len 42 contributes 50 bytes. An id without an entry falls
        // back to len.
        const size_t payloadLength = entry && entry->max_msg_len > msg.len ? entry->max_msg_len : msg.len;
        const uint8_t header[] = {msg.magic, msg.len, msg.incompat_flags, msg.compat_flags, msg.seq, msg.sysid,
                                  msg.compid, uint8_t(msg.msgid), uint8_t(msg.msgid >> 8), uint8_t(msg.msgid >> 16),
                                  uint8_t(msg.checksum), uint8_t(msg.checksum >> 8)};
        mix(header, sizeof(header));
        mix(reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(&msg)), payloadLength);
    }

    void mix(const uint8_t *data, size_t length)
    {
        for (size_t i = 0; i < length; ++i) {
            // Each step depends on the previous value, so the order of bytes and messages counts
            // as well as their content. The product wraps modulo 2^64, which is defined for
            // unsigned arithmetic.
            digest = (digest ^ data[i]) * 1099511628211ULL;
        }
    }
};

Result byteAtATime(const std::vector<uint8_t> &data, int repetitions, uint8_t channel)
{
    Result result;
    mavlink_message_t msg;
    mavlink_status_t status;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repetitions; ++r) {
        for (uint8_t c : data) {
            if (mavlink_parse_char(channel, c, &msg, &status) == MAVLINK_FRAMING_OK) {
                ++result.messages;
            }
        }
    }
    result.seconds = timer.nsecsElapsed() / 1e9;
    return result;
}

Result buffered(const std::vector<uint8_t> &data, int repetitions, uint8_t channel, size_t chunk)
{
    Result result;
    // Counted apart from the Result because the lambda's own parameter named result hides it.
    size_t count = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repetitions; ++r) {
        for (size_t offset = 0; offset < data.size(); offset += chunk) {
            // The last read is cut to what remains: 10000 bytes in chunks of 4096 give 4096, 4096
            // and 1808.
            const size_t length = std::min(chunk, data.size() - offset);
            mavlink_parse_buffer(channel, data.data() + offset, length, [&count](uint8_t result, const mavlink_message_t &) {
                count += result == MAVLINK_FRAMING_OK;
            });
        }
    }
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.messages = count;
    return result;
}

// One pass of each interface with every message digested, to show identical results.
Result digestByteAtATime(const std::vector<uint8_t> &data, uint8_t channel)
{
    Result result;
    mavlink_message_t msg;
    mavlink_status_t status;
    for (uint8_t c : data) {
        if (mavlink_parse_char(channel, c, &msg, &status) == MAVLINK_FRAMING_OK) {
            result.add(msg);
        }
    }
    return result;
}

Result digestBuffered(const std::vector<uint8_t> &data, uint8_t channel, size_t chunk)
{
    Result result;
    for (size_t offset = 0; offset < data.size(); offset += chunk) {
        const size_t length = std::min(chunk, data.size() - offset);
        mavlink_parse_buffer(channel, data.data() + offset, length, [&result](uint8_t framing, const mavlink_message_t &msg) {
            if (framing == MAVLINK_FRAMING_OK) {
                result.add(msg);
            } else {
                // Only this pass counts rejected frames; the one-byte pass leaves badFrames at
                // zero. One rejected frame is enough for main to report a mismatch.
                ++result.badFrames;
            }
        });
    }
    return result;
}

void report(const char *name, const Result &result, size_t bytes, int repetitions, double baselineSeconds)
{
    const double total = double(bytes) * repetitions;
    const double mbps = total / result.seconds / 1e6;
    std::printf("%-38s %8.1f MB/s %8.2f M msg/s  x%.2f baseline\n", name, mbps,
                double(result.messages) / result.seconds / 1e6, baselineSeconds / result.seconds);
}

} // namespace MAVLinkParseBench

int main(int argc, char *argv[])
{
    using namespace MAVLinkParseBench;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(OBK_BENCH_DATA_DIR "/mavlink-telemetry-mix.bin");
    // atoi gives 0 for text that is not a number, which is raised to one repetition.
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());

    const Result referenceDigest = digestByteAtATime(data, MAVLINK_COMM_1);
    bool identical = true;
    // The sizes run from the whole file in one call down to 7 bytes, less than the shortest
    // MAVLink frame, so there every frame spans several calls and the parser must resume from the
    // state kept in its channel.
    for (size_t chunk : {data.size(), size_t(4096), size_t(1500), size_t(64), size_t(7)}) {
        const Result digest = digestBuffered(data, MAVLINK_COMM_2, chunk);
        if (digest.messages != referenceDigest.messages || digest.digest != referenceDigest.digest || digest.badFrames) {
            std::printf("MISMATCH with %zu-byte reads: %zu messages (%zu bad) against %zu\n", chunk, digest.messages,
                        digest.badFrames, referenceDigest.messages);
            identical = false;
        }
    }
    std::printf("%s: %zu bytes, %zu messages; buffer interface %s the one-byte interface\n", qPrintable(path),
                data.size(), referenceDigest.messages, identical ? "identical to" : "DIFFERS from");

    const Result baseline = byteAtATime(data, repetitions, MAVLINK_COMM_3);
    report("mavlink_parse_char (baseline)", baseline, data.size(), repetitions, baseline.seconds);
    report("mavlink_parse_buffer, whole file", buffered(data, repetitions, MAVLINK_COMM_4, data.size()), data.size(),
           repetitions, baseline.seconds);
    report("mavlink_parse_buffer, 4096-byte reads", buffered(data, repetitions, MAVLINK_COMM_5, 4096), data.size(),
           repetitions, baseline.seconds);
    report("mavlink_parse_buffer, 512-byte reads", buffered(data, repetitions, MAVLINK_COMM_6, 512), data.size(),
           repetitions, baseline.seconds);
    // 2 means the interfaces disagreed, 1 that the file could not be opened.
    return identical ? 0 : 2;
}
