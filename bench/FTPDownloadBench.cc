// The file transfer client on loopback: a burst download of a multi-megabyte file from the
// scripted vehicle's file server (node, test/peers/vehicle.js) into a temporary folder, with
// the throughput, the CPU time per data packet of the client alone (its reply handler, which
// writes the data and sends the next request, timed on the thread's CPU clock) against that of
// the whole process (link thread, parser, dispatch), the peak resident memory and how often
// progress was reported; then the cost the client adds to the vehicle's dispatch for messages
// that are not its own, and for its own while idle.
//
//   bench_FTPDownload [megabytes] [repetitions]

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "MAVLink/MAVLinkCodec.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_file_transfer_protocol.h"
#include "mavlink_msg_system_time.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

// Waits in the event loop until `done` holds or the bound passes.
template <typename Done>
bool spin(Done done, int boundMsecs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMsecs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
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
    MAVLinkProtocol protocol;
    auto *config = new UDPConfiguration(QStringLiteral("Bench"));
    config->setLocalPort(0);
    const SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);

    // The scripted vehicle listens first; the link then sends to it.
    const QString peerScript = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../test/peers/vehicle.js"));
    QProcess peer;
    const QJsonObject peerConfig{{"heartbeatMs", 0}, {"ftp", QJsonObject{{"root", remote.path()}, {"burstPackets", 64}}}};
    peer.start(QStringLiteral("node"), {peerScript, QString::fromUtf8(QJsonDocument(peerConfig).toJson(QJsonDocument::Compact))});
    if (!peer.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the scripted vehicle did not start\n");
        return 1;
    }
    const QJsonObject listening = QJsonDocument::fromJson(peer.readLine()).object();
    config->addHost(QStringLiteral("127.0.0.1"), quint16(listening.value("port").toInt()));
    LinkManager::instance()->createConnectedLink(shared);
    LinkInterface *link = shared->link();
    if (!link || !spin([link] { return link->isConnected(); }, 5000)) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    // The peer discards its report lines; only the transfer matters here.
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, &peer, [&peer] { (void)peer.readAllStandardOutput(); });

    Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // A client of the bench's own on the vehicle, fed here rather than by the dispatch so that
    // its handler alone can be timed; the vehicle's own client stays idle.
    FTPManager *ftp = new FTPManager(&vehicle, &vehicle);
    qint64 clientNanoseconds = 0;
    qint64 clientWallNanoseconds = 0;
    qint64 clientCalls = 0;
    QElapsedTimer wallClock;
    wallClock.start();
    QObject::connect(&protocol, &MAVLinkProtocol::messageReceived, ftp,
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

    peer.closeWriteChannel();
    peer.waitForFinished(5000);
    return 0;
}
