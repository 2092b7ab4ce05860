#pragma once

// The recorded telemetry the message benchmarks replay: a file of MAVLink frames, by default
// OBK_BENCH_DATA_DIR's mavlink-telemetry-mix.bin, else the program's first argument.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdio>
#include <optional>
#include <vector>

namespace BenchTelemetryMix {

// Every well-framed message of `bytes`, in order.
inline std::vector<mavlink_message_t> parse(const QByteArray &bytes)
{
    std::vector<mavlink_message_t> messages;
    mavlink_parse_buffer(MAVLINK_COMM_0, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                         [&messages](uint8_t framing, const mavlink_message_t &message) {
                             if (framing == MAVLINK_FRAMING_OK) {
                                 messages.push_back(message);
                             }
                         });
    return messages;
}

// The messages of the file named by argv[1], or of the shared mix; nothing (and a line on
// standard error) when it cannot be read.
inline std::optional<std::vector<mavlink_message_t>> read(int argc, char *argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(OBK_BENCH_DATA_DIR "/mavlink-telemetry-mix.bin");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return std::nullopt;
    }
    return parse(file.readAll());
}

} // namespace BenchTelemetryMix
