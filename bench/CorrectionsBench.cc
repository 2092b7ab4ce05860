// Throughput of the correction and traffic paths' parsers, each against a plain copy of its input
// in the same run as baseline:
//   - RTCM 3 frame finding and CRC checking (RTCMFrameParser::extractValidFrames);
//   - SBS-1 line parsing (ADSBTCPLink::parseLine);
//   - a 10,000-stream NTRIP source table (NTRIPSourceTableModel::parseSourceTable).
//
//   bench_Corrections [megabytes of RTCM]      (default 64)

#include "ADSB/ADSBTCPLink.h"
#include "GPS/NTRIP/NTRIPSourceTableModel.h"
#include "GPS/RTCM/RTCMFrameParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

// Every input is built in memory before its timer starts, so the figures hold parsing and no file
// or network time. Frames made by correctionsBenchFrame are repeated into one long stream, which
// is first copied and then parsed in the same chunks. SBS-1 lines and a generated source table
// follow, timed with the same restarted timer. The frame, record and stream counts are printed
// beside the times, so a parser that rejects its input shows up as a low count.
static QByteArray correctionsBenchFrame(int messageId, int payloadLength)
{
    QByteArray bytes;
    bytes.append(char(0xD3));
    // The payload length has ten bits: the top two go in this byte, under six zero bits, and the
    // rest in the next. A length of 400 (0x190) gives 0x01 and 0x90; 1023 is the largest that
    // fits.
    bytes.append(char((payloadLength >> 8) & 0x03));
    bytes.append(char(payloadLength & 0xFF));
    // The 12-bit message number fills one byte and the high half of the next: 1077 (0x435) becomes
    // 0x43 and 0x50.
    bytes.append(char(messageId >> 4));
    bytes.append(char((messageId & 0x0F) << 4));
    // Starts at 2 because the two message number bytes already count towards payloadLength.
    for (int i = 2; i < payloadLength; ++i) {
        bytes.append(char(i * 13 + 7));
    }
    // The checksum covers the header and payload, so it must be taken before its own three bytes
    // are appended, high byte first.
    const uint32_t crc = RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    bytes.append(char(crc >> 16));
    bytes.append(char(crc >> 8));
    bytes.append(char(crc));
    return bytes;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 64;

    // A mix of the usual MSM and station messages, in 4 KiB chunks as a socket delivers them.
    QByteArray stream;
    const QByteArray frames = correctionsBenchFrame(1077, 400) + correctionsBenchFrame(1005, 19)
                              + correctionsBenchFrame(1087, 300) + correctionsBenchFrame(1230, 1023);
    // One set of four frames is 406 + 25 + 306 + 1029 = 1766 bytes. The loop adds whole sets, so
    // the stream ends on a frame boundary, slightly over the requested size: 64 MB takes 38,001
    // sets, or 152,004 frames.
    while (stream.size() < megabytes * 1024 * 1024) {
        stream += frames;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray copy;
    for (qsizetype offset = 0; offset < stream.size(); offset += 4096) {
        copy = stream.mid(offset, 4096);
    }
    const qint64 copyNs = timer.nsecsElapsed();
    // One parser takes all chunks in order, because 1766 does not divide 4096 and frames therefore
    // straddle chunk borders.
    RTCMFrameParser parser;
    qint64 valid = 0;
    timer.restart();
    // Makes the same mid() copy per chunk as the baseline loop, so the parse time includes the
    // copying.
    for (qsizetype offset = 0; offset < stream.size(); offset += 4096) {
        int count = 0;
        (void) parser.extractValidFrames(stream.mid(offset, 4096), &count);
        valid += count;
    }
    const qint64 parseNs = timer.nsecsElapsed();
    const double mb = double(stream.size()) / (1024.0 * 1024.0);
    std::printf("RTCM: %.0f MB, %lld frames, %.1f MB/s (copy alone %.1f MB/s)\n", mb, static_cast<long long>(valid),
                mb / (double(parseNs) / 1e9), mb / (double(copyNs) / 1e9));

    const QString lines[] = {
        QStringLiteral("MSG,3,1,1,4CA2D6,1,2024/01/01,12:00:00.000,2024/01/01,12:00:00.000,,2500,,,47.3769,8.5417,,,0,0,0,0\r\n"),
        QStringLiteral("MSG,4,1,1,4CA2D6,1,2024/01/01,12:00:00.000,2024/01/01,12:00:00.000,,,100,270,,,1000,,0,0,0,0\r\n"),
        QStringLiteral("MSG,1,1,1,4CA2D6,1,2024/01/01,12:00:00.000,2024/01/01,12:00:00.000,SWR123,,,,,,,,0,0,0,0\r\n"),
        QStringLiteral("MSG,8,1,1,4CA2D6,1,2024/01/01,12:00:00.000,2024/01/01,12:00:00.000,,,,,,,,,,,,0\r\n"),
    };
    constexpr int kLines = 400000;
    timer.restart();
    int records = 0;
    for (int i = 0; i < kLines; ++i) {
        // A fresh record for each line keeps fields of the previous message type from carrying
        // over.
        ADSB::VehicleInfo_t info;
        records += ADSBTCPLink::parseLine(lines[i % 4], &info) ? 1 : 0;
    }
    const qint64 sbsNs = timer.nsecsElapsed();
    std::printf("SBS-1: %d lines, %d records, %.0f lines/s\n", kLines, records, kLines / (double(sbsNs) / 1e9));

    QString table = QStringLiteral("SOURCETABLE 200 OK\r\n\r\n");
    // Spreads the streams over a 100 by 100 grid of distinct positions: i = 1234 gives latitude
    // 46.34 and longitude 7.12.
    for (int i = 0; i < 10000; ++i) {
        table += QStringLiteral("STR;MP%1;Station %1;RTCM 3.2;1004(1),1005(10);2;GPS+GLO;NET;CHE;%2;%3;1;1;sNTRIP;none;B;N;9600;\r\n")
                     .arg(i)
                     .arg(46.0 + (i % 100) * 0.01)
                     .arg(7.0 + (i / 100) * 0.01);
    }
    table += QStringLiteral("ENDSOURCETABLE\r\n");
    NTRIPSourceTableModel model;
    timer.restart();
    model.parseSourceTable(table);
    const qint64 tableNs = timer.nsecsElapsed();
    std::printf("Source table: %d streams in %.1f ms\n", model.count(), double(tableNs) / 1e6);
    return 0;
}
