// The u-blox driver, set up as a base station, decoding what a receiver sends at 921,600 baud
// (92,160 bytes a second): ten NAV-PVT and one NAV-SAT a second, the rest RTCM 3 frames. Goal:
// under 1 % of a core, no allocation per byte. The CPU time counts only the driver's receive calls
// (with the in-process receiver's hand-over of bytes); allocations are counted over the same calls,
// where the receiver keeps a copy of each RTCM frame passed on.
//
//   bench_GPSReceiverStream [seconds of stream]      (default 60)

#include "common/AllocationCount.h"

#include "FakeUbxPort.h"
#include "GPS/Driver/GPSDriverUBX.h"
#include "GPS/RTCM/RTCMFrameParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtEndian>

#include <cstdio>
#include <ctime>

static QByteArray receiverStreamRtcm(int payloadLength, int sequence)
{
    QByteArray frame;
    frame.append(char(0xD3)).append(char((payloadLength >> 8) & 0x03)).append(char(payloadLength & 0xFF));
    for (int i = 0; i < payloadLength; ++i) {
        frame.append(char((i * 31 + sequence) & 0xFF));
    }
    const uint32_t crc = RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
    return frame.append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
}

static QByteArray receiverStreamSecond(int second)
{
    QByteArray pvt(92, '\0');
    qToLittleEndian<uint16_t>(2026, pvt.data() + 4);
    pvt[6] = 12;
    pvt[7] = 15;
    pvt[11] = 0x07;
    pvt[20] = 3;
    pvt[21] = 0x01;
    pvt[23] = 14;
    qToLittleEndian<int32_t>(85417000, pvt.data() + 24);
    qToLittleEndian<int32_t>(473769000, pvt.data() + 28);
    QByteArray sat(8 + 12 * 20, '\0');
    sat[5] = 20;
    for (int i = 0; i < 20; ++i) {
        sat[8 + 12 * i + 1] = char(i + 1);
        sat[8 + 12 * i + 2] = 40;
    }
    QByteArray bytes = FakeUbxPort::frame(0x01, 0x35, sat);
    for (int i = 0; i < 10; ++i) {
        bytes += FakeUbxPort::frame(0x01, 0x07, pvt);
    }
    for (int sequence = 0; bytes.size() < 92160; ++sequence) {
        bytes += receiverStreamRtcm(qMin<int>(1000, int(92160 - bytes.size()) - 6), second + sequence);
    }
    return bytes.left(92160);
}

static double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;

    FakeUbxPort port;
    sensor_gps_s gps{};
    satellite_info_s satellites{};
    GPSDriverUBX driver(GPSDriverUBX::Interface::UART, &FakeUbxPort::callback, &port, &gps, &satellites, {});
    driver.setSurveyInSpecs(20000, 180);
    unsigned baudrate = 0;
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    if (driver.configure(baudrate, config) != 0) {
        std::fprintf(stderr, "the driver did not configure\n");
        return 1;
    }

    QList<QByteArray> stream;
    for (int second = 0; second < 8; ++second) {
        stream.append(receiverStreamSecond(second));
    }
    double cpu = 0;
    uint64_t allocations = 0;
    qint64 frames = 0;
    qint64 bytes = 0;
    for (int second = 0; second < seconds; ++second) {
        const QByteArray &chunk = stream.at(second % stream.size());
        // Handed over in 4 KiB pieces, as a serial port's buffer fills.
        for (qsizetype offset = 0; offset < chunk.size(); offset += 4096) {
            port.toDriver = chunk.mid(offset, 4096);
            port.rtcmFrames.reserve(64);
            const uint64_t allocationsBefore = BenchAllocations::count.load();
            const double start = threadCpuSeconds();
            while (!port.toDriver.isEmpty()) {
                (void)driver.receive(2);
            }
            cpu += threadCpuSeconds() - start;
            allocations += BenchAllocations::count.load() - allocationsBefore;
            frames += port.rtcmFrames.size();
            port.rtcmFrames.clear();
        }
        bytes += chunk.size();
    }
    std::printf("%d s of stream, %lld bytes, %lld RTCM frames passed on\n", seconds, static_cast<long long>(bytes),
                static_cast<long long>(frames));
    std::printf("CPU: %.3f s, %.3f %% of a core (goal under 1 %%)\n", cpu, 100.0 * cpu / seconds);
    std::printf("allocations: %llu, %.5f per byte, %.2f per RTCM frame (goal: none per byte)\n",
                static_cast<unsigned long long>(allocations), double(allocations) / double(bytes),
                frames ? double(allocations) / double(frames) : 0.0);
    return 0;
}
