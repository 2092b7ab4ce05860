// The file transfer client on loopback: a burst download of a multi-megabyte file from the
// scripted vehicle's file server (node, test/peers/vehicle.js) into a temporary folder, with
// the throughput, the CPU time per data packet of the client alone (its reply handler, which
// writes the data and sends the next request, timed on the thread's CPU clock) against that of
// the whole process (link thread, parser, dispatch), the peak resident memory and how often
// progress was reported; then the cost the client adds to the vehicle's dispatch for messages
// that are not its own, and for its own while idle.
//
//   bench_FTPDownload [megabytes] [repetitions]

#include "common/PeerLink.h"

#include "MAVLink/MAVLinkCodec.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_file_transfer_protocol.h"
#include "mavlink_msg_system_time.h"

#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <ctime>
#include <memory>

namespace {

qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What one reading of the thread's CPU clock costs, taken off each timed call.
double threadClockCostNanoseconds()
{
    constexpr int kReadings = 100000;
    const qint64 start = threadCpuNanoseconds();
    for (int i = 0; i < kReadings; ++i) {
        (void)threadCpuNanoseconds();
    }
    return double(threadCpuNanoseconds() - start) / kReadings;
}

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir remote;
    QTemporaryDir local;
    {
        QFile file(QDir(remote.path()).filePath(QStringLiteral("big.bin")));
        if (!file.open(QFile::WriteOnly)) {
            return 1;
        }
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < megabytes; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            file.write(block);
        }
    }
    const qint64 fileSize = qint64(megabytes) * 1024 * 1024;

    SettingsManager::instance()->init();
    PeerLink peer;
    if (!peer.start({{"heartbeatMs", 0}, {"ftp", QJsonObject{{"root", remote.path()}, {"burstPackets", 64}}}})) {
        return 1;
    }
    LinkInterface *link = peer.link();

    Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // A client of the bench's own on the vehicle, fed here rather than by the dispatch so that
    // its handler alone can be timed; the vehicle's own client stays idle.
    FTPManager *ftp = new FTPManager(&vehicle, &vehicle);
    qint64 clientNanoseconds = 0;
    qint64 clientWallNanoseconds = 0;
    qint64 clientCalls = 0;
    QElapsedTimer wallClock;
    wallClock.start();
    QObject::connect(&peer.protocol(), &MAVLinkProtocol::messageReceived, ftp,
                     [&](LinkInterface *, const mavlink_message_t &message) {
                         if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
                             return;
                         }
                         const qint64 wallStart = wallClock.nsecsElapsed();
                         const qint64 start = threadCpuNanoseconds();
                         ftp->_mavlinkMessageReceived(message);
                         clientNanoseconds += threadCpuNanoseconds() - start;
                         clientWallNanoseconds += wallClock.nsecsElapsed() - wallStart;
                         ++clientCalls;
                     });
    const double clockCost = threadClockCostNanoseconds();
    int progressReports = 0;
    QObject::connect(ftp, &FTPManager::commandProgress, [&progressReports](float) { ++progressReports; });

    const qint64 packets = (fileSize + 238) / 239;
    std::printf("download of %d MB (%lld packets of 239 bytes) from the scripted vehicle on loopback\n", megabytes,
                packets);
    for (int run = 0; run < repetitions; ++run) {
        progressReports = 0;
        clientNanoseconds = 0;
        clientWallNanoseconds = 0;
        clientCalls = 0;
        QString error = QStringLiteral("none");
        bool finished = false;
        const QMetaObject::Connection connection = QObject::connect(
            ftp, &FTPManager::downloadComplete, [&](const QString &, const QString &message) {
                error = message;
                finished = true;
            });
        QElapsedTimer wall;
        const double cpuBefore = cpuSeconds();
        wall.start();
        if (!ftp->download(1, QStringLiteral("/big.bin"), local.path(), QStringLiteral("run.bin"))) {
            std::fprintf(stderr, "download did not start\n");
            return 1;
        }
        spin([&finished] { return finished; }, 600000);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        QObject::disconnect(connection);
        const double processUs = cpu * 1e6 / double(packets);
        const double clientUs = (double(clientNanoseconds) - clockCost * double(clientCalls)) / 1e3 / double(packets);
        // The wall time inside the handler bounds its CPU time from above (it also holds waits for
        // the processor on a busy machine), with a clock that costs next to nothing to read.
        const double clientWallUs = double(clientWallNanoseconds) / 1e3 / double(packets);
        std::printf("run %d: %s, %.2f s, %.2f MB/s, CPU per packet: client %.2f us (wall in its handler %.2f us), "
                    "whole process %.2f us (client %.0f%%), %lld replies handled, %d progress reports "
                    "(%.0f per second), peak RSS %ld KB\n",
                    run + 1, error.isEmpty() ? "ok" : qPrintable(error), seconds, megabytes / seconds, clientUs,
                    clientWallUs, processUs, 100.0 * clientUs / processUs, clientCalls, progressReports,
                    progressReports / seconds, peakResidentKilobytes());
    }

    // The hook: the vehicle hands the client only message 110, so other messages cost it the
    // dispatch's compare; an FTP message while idle is turned away at the client's first test.
    mavlink_message_t other{};
    mavlink_msg_system_time_pack_chan(1, 1, MAVLINK_COMM_1, &other, 1, 2);
    mavlink_message_t ftpMessage{};
    uint8_t payload[251] = {};
    mavlink_msg_file_transfer_protocol_pack_chan(1, 1, MAVLINK_COMM_1, &ftpMessage, 0, 255, 190, payload);
    constexpr int kCalls = 10000000;
    volatile int sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCalls; ++i) {
        if (other.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
            ftp->_mavlinkMessageReceived(other);
        }
        sink = sink + 1;
    }
    const double otherNs = timer.nsecsElapsed() / double(kCalls);
    timer.restart();
    for (int i = 0; i < kCalls; ++i) {
        ftp->_mavlinkMessageReceived(ftpMessage);
    }
    const double idleNs = timer.nsecsElapsed() / double(kCalls);
    std::printf("hook: %.3f us per other message, %.3f us per FTP message while idle; thread clock reading %.0f ns\n",
                otherNs / 1e3, idleNs / 1e3, clockCost);

    return 0;
}
